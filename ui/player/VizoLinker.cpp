#include "ui/player/VizoLinker.h"

#include <cstdlib>
#include <cstring>

#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoGC.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoLoader.h"

namespace {

void Announce(VizoFile* file, void* linker) { static_cast<VizoLinker*>(linker)->Notify(file); }
bool Imported(const VizoFile* file, void* linker) { return static_cast<VizoLinker*>(linker)->isFileImported(file); }

}  // namespace

VizoLinker::VizoLinker(VizoLoader* loader) : mpLoader(loader) {
  if (mpLoader != nullptr) {
    mpLoader->mpNotify = Announce;
    mpLoader->mpIsFileImported = Imported;
    mpLoader->mpNotifyContext = this;
  }
}

VizoLinker::~VizoLinker() {
  while (mpHead != nullptr) Remove(&mpHead);
  for (int i = 0; i < mReadyCount; ++i) mReady[i] = VizoSharedPtr<VizoFile>();
  if (mpLoader != nullptr && mpLoader->mpNotifyContext == this) {
    mpLoader->mpNotify = nullptr;
    mpLoader->mpIsFileImported = nullptr;
    mpLoader->mpNotifyContext = nullptr;
  }
}

VizoLinker::Thingy** VizoLinker::Find(const VizoValue* target) {
  for (Thingy** p = &mpHead; *p != nullptr; p = &(*p)->next) {
    if ((*p)->target == target) return p;
  }
  return nullptr;
}

void VizoLinker::Remove(Thingy** at) {
  Thingy* dead = *at;
  *at = dead->next;
  if (dead->target != nullptr) dead->target->Release();
  delete dead;
}

// "_levelN" names a level, made empty when it does not exist yet; any other
// path is a variable path from level 0.
VizoValue* VizoLinker::TargetOf(const VornStringC& path) {
  const char* p = path.c_str();
  if (std::strncmp(p, "_level", 6) == 0 && p[6] >= '0' && p[6] <= '9') {
    char* end = nullptr;
    const long level = std::strtol(p + 6, &end, 10);
    if (*end == 0 && level >= 0 && level < 25) {
      VizoCIH* clip = _VizoGetAnimationAtLevel(static_cast<int>(level));
      if (clip == nullptr) {
        VornStringC name;
        name.Format("_level%ld", level);
        clip = VizoCIH::Create(name.c_str(), nullptr);
        VizoSetAnimationAtLevel(static_cast<int>(level), clip);
      }
      return clip;
    }
  }
  VizoCIH* level0 = _VizoGetAnimationAtLevel(0);
  return level0 != nullptr ? gVizoActionInterpreter.getVariable(level0, nullptr, path, true, false) : nullptr;
}

void VizoLinker::Load(const VornStringC& movie, const VornStringC& targetPath) {
  VizoValue* target = TargetOf(targetPath);
  if (target == nullptr || !target->isCIH()) return;
  auto* clip = static_cast<VizoCIH*>(target);
  // A removed clip is no target; a listed zombie keeps its state for the zombie list.
  if ((clip->GetKind() == VizoValue::kCIH && !clip->IsDefined()) || clip->IsZombie()) return;
  VizoSharedPtr<VizoFile> file;
  if (!movie.IsEmpty() && mpLoader != nullptr) {
    if (VizoFile* loaded = mpLoader->IsLoaded(movie)) {
      file = VizoSharedPtr<VizoFile>(loaded);
      Notify(loaded);
    } else {
      file = mpLoader->Load(movie);
      if (file && file->mState == VizoFile::kUnloadMarker) {
        file->setState(file->mPreviousState);
        if (file->mState == VizoFile::kLinked) Notify(file.get());
      }
    }
  }
  // The target waits for its movie: it stops ticking until the attachment.
  clip->setIsDefined(true);
  clip->SetLoadState(VizoCIH::kLoadWaiting);
  clip->SetDirtyState(false, false);
  if (Thingy** old = Find(target)) Remove(old);
  if (!file) {
    // An empty target has nothing to unload; the newer request only cancelled
    // a pending one, and nothing is left for it to wait for.
    if (clip->GetInstanceKind() == VizoCharacterInst::kLevel) {
      clip->SetLoadState(VizoCIH::kLoadNormal);
      return;
    }
    // Unload: a file of its own with the empty name stands for the emptied
    // target. Marking the movie's own file would unload every other target
    // that shows the same movie, since their requests share it.
    file = VizoSharedPtr<VizoFile>(new VizoFile(VornStringC()));
    if (!file) return;
    file->setState(VizoFile::kUnloadMarker);
  }
  auto* t = new Thingy;
  t->file = file;
  t->target = target;
  target->AddRef();
  t->next = mpHead;
  mpHead = t;
}

void VizoLinker::Notify(VizoFile* file) {
  for (int i = 0; i < mReadyCount; ++i) {
    if (mReady[i].get() == file) return;
  }
  if (mReadyCount < kReadyMax) mReady[mReadyCount++] = VizoSharedPtr<VizoFile>(file);
}

void VizoLinker::Update() {
  if (mpLoader != nullptr) mpLoader->Update();
  // Unloads: each request goes before its target is emptied, and the walk
  // starts over, as emptying may run scripts that change the list.
  for (Thingy** p = &mpHead; *p != nullptr;) {
    if ((*p)->file->mState != VizoFile::kUnloadMarker || (*p)->target == nullptr) {
      p = &(*p)->next;
      continue;
    }
    VizoValue* target = (*p)->target;
    target->AddRef();
    Remove(p);
    if (mpUnload != nullptr) mpUnload(target, mpContext);
    target->Release();
    p = &mpHead;
  }
  // Attachments, file by file in the order they became ready.
  const int ready = mReadyCount;
  for (int i = 0; i < ready && i < mReadyCount; ++i) {
    VizoSharedPtr<VizoFile> file = mReady[i];
    // The request is marked done before the attachment runs, and the walk
    // starts over after it: attaching may run scripts and change the list.
    for (Thingy* t = mpHead; t != nullptr;) {
      if (t->file.get() != file.get() || t->done) {
        t = t->next;
        continue;
      }
      t->done = true;
      VizoValue* target = t->target;
      target->AddRef();
      if (VizoGetSwfVersion() == 0 && file->mpImage != nullptr)
        VizoSetSwfVersion(VizoCharacterAnimation::GetSwfVersion(file->mpImage, 16));
      if (mpAttach != nullptr) mpAttach(file.get(), target, mpContext);
      if (gVizoFuncs.pMovieAttached != nullptr) {
        VornStringC name;
        target->toString(name);
        gVizoFuncs.pMovieAttached(file->mName.c_str(), name.c_str());
      }
      target->Release();
      t = mpHead;
    }
  }
  if (mReadyCount > 0) {
    for (int i = 0; i < mReadyCount; ++i) mReady[i] = VizoSharedPtr<VizoFile>();
    mReadyCount = 0;
    if (mpRunActions != nullptr) mpRunActions(mpContext);
  }
}

void VizoLinker::CancelLoad(VizoValue* target) {
  if (Thingy** t = Find(target)) Remove(t);
}

bool VizoLinker::isFileImported(const VizoFile* file) const {
  for (const Thingy* t = mpHead; t != nullptr; t = t->next) {
    if (t->file && t->file->isFileImported(file->mName)) return true;
  }
  return false;
}

int VizoLinker::GetRequestCount() const {
  int n = 0;
  for (const Thingy* t = mpHead; t != nullptr; t = t->next) ++n;
  return n;
}

VizoFile* VizoLinker::RequestedFile(const VizoValue* target) const {
  for (const Thingy* t = mpHead; t != nullptr; t = t->next) {
    if (t->target == target) return t->file.get();
  }
  return nullptr;
}

bool VizoLinker::IsDone(const VizoValue* target) const {
  for (const Thingy* t = mpHead; t != nullptr; t = t->next) {
    if (t->target == target) return t->done;
  }
  return false;
}

VizoCIH* VizoLinker::ConvertToZombie(VizoCIH* old) {
  if (old == nullptr) return nullptr;
  if (!old->IsZombie()) {
    old->SetLoadState(VizoCIH::kLoadWaiting);
    return old;
  }
  if (Thingy** t = Find(old)) Remove(t);
  VizoFile* file = old->GetInstance() != nullptr ? old->GetInstance()->GetFile() : nullptr;
  if (file != nullptr && file->mState != VizoFile::kZombie) file->setState(VizoFile::kZombie);
  VizoCIH* parent = old->GetParent();
  VizoCIH* fresh = VizoCIH::Create(static_cast<const vizo_image::Character*>(nullptr), parent);
  if (fresh == nullptr) return old;
  if (parent != nullptr) {
    if (parent->ReplaceZombieChild(fresh, old) == nullptr) {
      fresh->AddRef();
      fresh->Release();
      return old;
    }
  } else {
    int level = 0;
    while (level < 25 && _VizoGetAnimationAtLevel(level) != old) ++level;
    if (level == 25) {
      fresh->AddRef();
      fresh->Release();
      return old;
    }
    fresh->SetName(old->GetName().c_str());
    if (fresh->GetInstance() != nullptr && old->GetInstance() != nullptr) {
      fresh->GetInstance()->CopyRenderDataFrom(*old->GetInstance());
      fresh->SetDepth(old->GetDepth());
    }
    // The level's reference stays with the zombie.
    old->AddRef();
    VizoSetAnimationAtLevel(level, fresh);
  }
  old->setIsDefined(true);
  ReplaceReferences(old, fresh);
  return fresh;
}
