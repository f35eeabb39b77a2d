// The movie files of one player target and their load states: requested, handed
// to the host, resolved when the host completes the load, linked once every
// movie they import is loaded too.
#pragma once

#include <cstdint>

#include "ui/player/VizoFile.h"

class VizoLoader {
 public:
  VizoLoader() = default;
  ~VizoLoader();
  VizoLoader(const VizoLoader&) = delete;
  VizoLoader& operator=(const VizoLoader&) = delete;

  // The loader of the current target: files leave it when they die, and images
  // request their imports from it.
  static VizoLoader* spCurrent;

  // The known file of that name, or a new one in state 1 at the front.
  VizoSharedPtr<VizoFile> Load(const VornStringC& name);
  VizoFile* IsLoaded(const VornStringC& name) const;
  VizoFile* findFile(const VornStringC& name) const;
  // The host's answer to a load: the image is checked and resolved in place and
  // the constant file goes back to the host. A null or refused image leaves the
  // file waiting in state 2.
  void CompleteLoad(VizoFile* file, uint8_t* image, uint32_t imageSize, uint8_t* constants, uint32_t constantsSize,
                    void* hostData);
  // Hands new files to the host and links resolved ones whose imports are there.
  void Update();
  bool AllImportsAvailable(const VizoFile* file) const;
  void Invalidate(const VizoFile* file);
  // Counted references in list order, at most max; the count put in.
  int GetFileVector(VizoSharedPtr<VizoFile>* array, int max) const;
  void CancelPreloadedAnimation(const VornStringC& name);

  // Where linked files are announced (the target's linker).
  void (*mpNotify)(VizoFile* file, void* context) = nullptr;
  void* mpNotifyContext = nullptr;
  // Whether a pending request of the linker imports the file (kept while it is loaded).
  bool (*mpIsFileImported)(const VizoFile* file, void* context) = nullptr;

 private:
  struct Node {
    VizoFile* file;
    Node* next;
  };
  void notify(VizoFile* file);
  bool WaitsInCycle(const VizoFile* file) const;
  Node* mpHead = nullptr;
};

// Same length, and every character equal after folding a-z to upper case and a
// backslash to a slash.
bool FileNameCompare(const VornStringC* a, const VornStringC* b);

// The host's answer to slot 8, with the sizes of the two blocks so that the
// image can be checked; goes to the current target's loader. The host gives
// its own reference back with VizoFile::Release when it is done with the file.
void VizoCompleteAnimationAsyncLoad(VizoFile* file, uint8_t* image, uint32_t imageSize, uint8_t* constants,
                                    uint32_t constantsSize, void* hostData);
