// The requests of one player target to attach movie files to targets (levels
// and clips), the files whose loading finished since the last update, and the
// carrying out of attachments and unloads. What an attachment or an unload does
// to the target's instance belongs to the movie instances, which fill in the two
// entries below; without them the requests are kept and marked done.
#pragma once

#include "ui/player/VizoFile.h"

class VizoCIH;
class VizoLoader;
class VizoValue;

class VizoLinker {
 public:
  explicit VizoLinker(VizoLoader* loader);
  ~VizoLinker();
  VizoLinker(const VizoLinker&) = delete;
  VizoLinker& operator=(const VizoLinker&) = delete;

  // Asks for movie (empty: unload) to be shown in the target that the path names
  // from level 0 ("_levelN" makes that level when it does not exist yet).
  void Load(const VornStringC& movie, const VornStringC& targetPath);
  // The loader's update, then unloads, then attachments of the files now ready.
  void Update();
  // A file that finished loading (kept once until the next update).
  void Notify(VizoFile* file);
  void CancelLoad(VizoValue* target);
  bool isFileImported(const VizoFile* file) const;

  // After an unload left the target a zombie: a fresh empty clip takes its place
  // (and every reference to it) and is returned; the zombie waits on the zombie
  // list. A target that is no zombie is marked waiting and returned.
  VizoCIH* ConvertToZombie(VizoCIH* old);

  int GetRequestCount() const;
  // The file of the target's request, or null.
  VizoFile* RequestedFile(const VizoValue* target) const;
  bool IsDone(const VizoValue* target) const;

  // Filled by the movie instances: a new instance of the file's root in the
  // target, and an emptied target. Then the queued actions run.
  void (*mpAttach)(VizoFile* file, VizoValue* target, void* context) = nullptr;
  void (*mpUnload)(VizoValue* target, void* context) = nullptr;
  void (*mpRunActions)(void* context) = nullptr;
  void* mpContext = nullptr;

 private:
  struct Thingy {
    VizoSharedPtr<VizoFile> file;
    VizoValue* target = nullptr;  // counted
    bool done = false;
    Thingy* next = nullptr;
  };
  Thingy** Find(const VizoValue* target);
  void Remove(Thingy** at);
  VizoValue* TargetOf(const VornStringC& path);

  VizoLoader* mpLoader;
  Thingy* mpHead = nullptr;
  static constexpr int kReadyMax = 96;
  VizoSharedPtr<VizoFile> mReady[kReadyMax];
  int mReadyCount = 0;
};
