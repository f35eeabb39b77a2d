/*
 * Tracks movie files by name and takes them from request to linked. Load adds a file to the list
 * and Update hands it to the host, which answers through CompleteLoad with an image to resolve. A
 * later pass of Update links the file once its imports are loaded and announces it through
 * mpNotify. The list holds plain pointers, so a file's life depends on its counted holders and its
 * node must go through Invalidate before the file does. CancelPreloadedAnimation takes a file out
 * together with imports that no pending request needs.
 */
#include "ui/player/VizoLoader.h"

#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoHost.h"

using namespace vizo_image;

VizoLoader* VizoLoader::spCurrent = nullptr;

namespace {

char Fold(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return c == '\\' ? '/' : c;
}

void Print(const char* format, const char* name) {
  if (gVizoFuncs.pPrint != nullptr) gVizoFuncs.pPrint(format, name);
}

}  // namespace

// Equal lengths are settled first, so one index is valid in both names. "ui\hud" matches "UI/HUD";
// a null name matches nothing, not even another null.
bool FileNameCompare(const VornStringC* a, const VornStringC* b) {
  if (a == nullptr || b == nullptr || a->GetLength() != b->GetLength()) return false;
  for (unsigned i = 0; i < a->GetLength(); ++i)
    if (Fold((*a)[i]) != Fold((*b)[i])) return false;
  return true;
}

VizoLoader::~VizoLoader() {
  while (mpHead != nullptr) {
    Node* before = mpHead;
    CancelPreloadedAnimation(mpHead->file->mName);
    // Cancelling may remove several nodes through imports, so the head is read afresh each time.
    // If it did not move, the node is dropped directly, which keeps the loop advancing.
    if (mpHead == before) Invalidate(before->file);
  }
  if (spCurrent == this) spCurrent = nullptr;
}

VizoFile* VizoLoader::findFile(const VornStringC& name) const {
  for (Node* n = mpHead; n != nullptr; n = n->next)
    if (FileNameCompare(&n->file->mName, &name)) return n->file;
  return nullptr;
}

VizoSharedPtr<VizoFile> VizoLoader::Load(const VornStringC& name) {
  if (VizoFile* known = findFile(name)) return VizoSharedPtr<VizoFile>(known);
  // The node is allocated before the file, so a failure of either leaves the list unchanged.
  auto* node = static_cast<Node*>(gpNonGCPoolManager->Allocate(sizeof(Node)));
  if (node == nullptr) return {};
  auto* file = new VizoFile(name);
  if (file == nullptr) {
    gpNonGCPoolManager->Deallocate(node, sizeof(Node));
    return {};
  }
  node->file = file;
  node->next = mpHead;
  mpHead = node;
  return VizoSharedPtr<VizoFile>(file);
}

VizoFile* VizoLoader::IsLoaded(const VornStringC& name) const {
  VizoFile* f = findFile(name);
  return f != nullptr && f->IsLoaded() ? f : nullptr;
}

void VizoLoader::CompleteLoad(VizoFile* file, uint8_t* image, uint32_t imageSize, uint8_t* constants,
                              uint32_t constantsSize, void* hostData) {
  if (file == nullptr || image == nullptr) return;
  Root* root = VizoCharacterAnimation::Resolve(image, imageSize, constants, constantsSize, hostData, this);
  if (root == nullptr) {
    // A refused image is given back at once; the file waits as if never answered.
    Print("Vizo: movie '%s' could not be used\n", file->mName.c_str());
    if (gVizoFuncs.pFreeMovie != nullptr) gVizoFuncs.pFreeMovie(hostData);
  } else {
    // The root and host data are in place before the state changes, since Update reads both from a
    // resolved file.
    file->mpImage = image;
    file->mpRoot = root;
    file->mpHostData = hostData;
    file->setState(VizoFile::kResolved);
  }
  if (gVizoFuncs.pFreeConstantTable != nullptr) gVizoFuncs.pFreeConstantTable(constants);
}

bool VizoLoader::AllImportsAvailable(const VizoFile* file) const {
  const Root* root = file->mpRoot;
  if (root == nullptr) return true;
  const Import* imports = At<Import>(root->imports);
  for (uint32_t k = 0; k < root->importCount; ++k)
    if (IsLoaded(VornStringC(At<char>(imports[k].movie))) == nullptr) return false;
  return true;
}

// A resolved file that waits, through resolved files only, for itself never links.
bool VizoLoader::WaitsInCycle(const VizoFile* start) const {
  // A depth-first walk without recursion: path holds the current chain and next the import to try
  // at each depth. If A imports B and B imports A, B is pushed at depth 1 and its import equals
  // start, so the answer is true. Chains deeper than 64 files are not followed.
  constexpr int kMaxDepth = 64;
  const VizoFile* path[kMaxDepth];
  uint32_t next[kMaxDepth];
  int depth = 0;
  path[0] = start;
  next[0] = 0;
  while (depth >= 0) {
    const Root* root = path[depth]->mpRoot;
    if (root == nullptr || next[depth] >= root->importCount) {
      --depth;
      continue;
    }
    const Import& im = At<Import>(root->imports)[next[depth]++];
    const VizoFile* f = findFile(VornStringC(At<char>(im.movie)));
    if (f == start) return true;
    // A file not yet resolved may still arrive, so waiting for it is no cycle.
    if (f == nullptr || f->mState != VizoFile::kResolved || depth + 1 >= kMaxDepth) continue;
    bool onPath = false;
    for (int i = 0; i <= depth; ++i) onPath |= path[i] == f;
    // A loop that does not pass through start is left alone, or the walk would circle in it.
    if (onPath) continue;
    path[++depth] = f;
    next[depth] = 0;
  }
  return false;
}

void VizoLoader::Update() {
  // Linking one file can free an importer earlier in the list. With A importing B and A first, one
  // pass links B, the next links A, and a last one finds nothing to do.
  bool linked = true;
  while (linked) {
    linked = false;
    Node* n = mpHead;
    while (n != nullptr) {
      VizoSharedPtr<VizoFile> file(n->file);
      switch (file->mState) {
        case VizoFile::kRequested: {
          // Set before the host is called, because the host may complete the load inside that call
          // and this state must not overwrite the resolved one.
          file->setState(VizoFile::kLoading);
          if (gVizoFuncs.pLoadMovie != nullptr) {
            // The host holds a reference until it completes the load or gives up.
            ++file->mRefCount;
            gVizoFuncs.pLoadMovie(file->mName.c_str(), file.get());
          }
          // The host's call may have added or removed nodes, so n is stale and the walk restarts;
          // this file is past the requested state and is not handed over again.
          n = mpHead;
          continue;
        }
        case VizoFile::kResolved:
          if (AllImportsAvailable(file.get())) {
            file->setState(VizoFile::kLinked);
            VizoCharacterAnimation::Link(file->mpRoot, file->mpHostData);
            file->mbLinked = true;
            notify(file.get());
            linked = true;
          } else if (!file->mbCycleReported && WaitsInCycle(file.get())) {
            file->mbCycleReported = true;
            Print("Vizo: movie '%s' waits for itself through its imports\n", file->mName.c_str());
          }
          break;
        case VizoFile::kLoading:
        case VizoFile::kLinked:
        case VizoFile::kZombie:
        case VizoFile::kUnloadMarker: break;
        default: {
          Node* after = n->next;
          Invalidate(file.get());
          n = after;
          continue;
        }
      }
      // Releasing the file may take its node out of the list, so step first.
      n = n->next;
    }
  }
}

void VizoLoader::notify(VizoFile* file) {
  if (mpNotify != nullptr) mpNotify(file, mpNotifyContext);
}

// Walking the links themselves removes the head and inner nodes alike. The file is compared by
// address and not read; an unlisted one changes nothing.
void VizoLoader::Invalidate(const VizoFile* file) {
  for (Node** p = &mpHead; *p != nullptr; p = &(*p)->next) {
    if ((*p)->file != file) continue;
    Node* dead = *p;
    *p = dead->next;
    gpNonGCPoolManager->Deallocate(dead, sizeof(Node));
    return;
  }
}

int VizoLoader::GetFileVector(VizoSharedPtr<VizoFile>* array, int max) const {
  int count = 0;
  for (Node* n = mpHead; n != nullptr && count < max; n = n->next) array[count++] = VizoSharedPtr<VizoFile>(n->file);
  return count;
}

void VizoLoader::CancelPreloadedAnimation(const VornStringC& name) {
  VizoFile* file = findFile(name);
  if (file == nullptr) return;
  // Keeps the file alive to the end of the function, as its fields are read after it has left the
  // list.
  VizoSharedPtr<VizoFile> hold(file);
  // The list holds no reference of its own: the file leaves it first (so that an
  // import cycle ends here) and dies with its last holder.
  Invalidate(file);
  if (file->mState == VizoFile::kLoading && file->mpHostData != nullptr && gVizoFuncs.pFreeMovie != nullptr) {
    gVizoFuncs.pFreeMovie(file->mpHostData);
    file->mpHostData = nullptr;
  }
  if (file->mState >= VizoFile::kResolved && file->mState <= VizoFile::kZombie && file->mpRoot != nullptr) {
    const Import* imports = At<Import>(file->mpRoot->imports);
    for (uint32_t k = 0; k < file->mpRoot->importCount; ++k) {
      const VizoFile* other = At<VizoFile>(imports[k].file);
      // An import that has already left the list is skipped, which ends the recursion: with A and
      // B importing each other, cancelling A removes A, then B, and B no longer finds A.
      if (other == nullptr || other == file || findFile(other->mName) != other) continue;
      if (mpIsFileImported != nullptr && mpIsFileImported(other, mpNotifyContext)) continue;
      CancelPreloadedAnimation(other->mName);
    }
  }
  // A file that never linked needs its imports no more; letting them go here
  // also frees movies that import each other.
  if (file->mState == VizoFile::kResolved && file->mpRoot != nullptr) {
    Import* imports = At<Import>(file->mpRoot->imports);
    for (uint32_t k = 0; k < file->mpRoot->importCount; ++k) {
      VizoFile* other = At<VizoFile>(imports[k].file);
      // The slot is emptied before the release, so nothing that runs as the import dies can find
      // the old pointer there.
      imports[k].file = 0u;
      VizoFile::Release(other);
    }
  }
}

void VizoCompleteAnimationAsyncLoad(VizoFile* file, uint8_t* image, uint32_t imageSize, uint8_t* constants,
                                    uint32_t constantsSize, void* hostData) {
  if (VizoLoader::spCurrent != nullptr)
    VizoLoader::spCurrent->CompleteLoad(file, image, imageSize, constants, constantsSize, hostData);
}
