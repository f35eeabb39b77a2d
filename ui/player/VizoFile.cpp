/*
 * Ends a movie file's life and answers questions about its resolved image: which character an
 * export names, and whether a movie is imported.
 */
#include "ui/player/VizoFile.h"

#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoLoader.h"

using namespace vizo_image;

VizoFile::~VizoFile() {
  if (VizoLoader::spCurrent != nullptr) VizoLoader::spCurrent->Invalidate(this);
  // States 3 to 6 with a root count as resolved; the image is unresolved before the host gets its
  // data back.
  if (mState >= kResolved && mState <= kUnloadMarker && mpRoot != nullptr) {
    VizoCharacterAnimation::Unresolve(mpRoot, mpImage, mbLinked);
    if (gVizoFuncs.pFreeMovie != nullptr) gVizoFuncs.pFreeMovie(mpHostData);
  }
}

void* VizoFile::operator new(std::size_t size) noexcept {
  // As this is noexcept, a null result makes the new expression yield null without running the
  // constructor.
  return gpNonGCPoolManager != nullptr ? gpNonGCPoolManager->Allocate(static_cast<uint32_t>(size)) : nullptr;
}

void VizoFile::operator delete(void* p, std::size_t size) {
  if (p != nullptr && gpNonGCPoolManager != nullptr) gpNonGCPoolManager->Deallocate(p, static_cast<uint32_t>(size));
}

void VizoFile::Release(VizoFile* file) {
  // The count starts at 0, so a counted reference must be taken before the first Release.
  if (file != nullptr && --file->mRefCount == 0) delete file;
}

Character* VizoFile::FindExport(const char* name) const {
  return mpRoot != nullptr ? VizoCharacterAnimation::FindExport(mpRoot, name) : nullptr;
}

bool VizoFile::isFileImported(const VornStringC& movie) const {
  if (mpRoot == nullptr) return false;
  const Import* imports = At<Import>(mpRoot->imports);
  for (uint32_t k = 0; k < mpRoot->importCount; ++k)
    if (VornStringC(At<char>(imports[k].movie)) == movie) return true;
  return false;
}
