/*
 * Builds two character records by hand in pool memory, on first request, and keeps each in a
 * static pointer that later calls return as it is. Both getters need a movie at level 0; without
 * one, or without memory, they store nothing, so a later call tries again. Shutdown frees the
 * records, whereas Initialize only clears the pointers and so belongs before first use.
 */
#include "ui/player/VizoCharacterHelper.h"

#include <cstring>

#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoImage.h"

using namespace vizo_image;

Text* VizoCharacterHelper::pDynamicText = nullptr;
Sprite* VizoCharacterHelper::pDynamicMovie = nullptr;

namespace {

// Both records sit in one 64-byte block, as the movie records they stand for.
constexpr uint32_t kBlock = 64;
static_assert(sizeof(Text) <= kBlock && sizeof(Sprite) <= kBlock);

const Root* Level0Movie() {
  VizoCIH* level = _VizoGetAnimationAtLevel(0);
  const VizoCharacterInst* inst = level != nullptr ? level->GetInstance() : nullptr;
  return inst != nullptr ? inst->GetMovie() : nullptr;
}

// Cleared because the getters fill only a few fields and the rest must read as zero.
void* Block() {
  void* p = gpNonGCPoolManager != nullptr ? gpNonGCPoolManager->Allocate(kBlock) : nullptr;
  if (p != nullptr) std::memset(p, 0, kBlock);
  return p;
}

void Free(void* p) {
  if (p != nullptr && gpNonGCPoolManager != nullptr) gpNonGCPoolManager->Deallocate(p, kBlock);
}

}  // namespace

void VizoCharacterHelper::Initialize() {
  pDynamicText = nullptr;
  pDynamicMovie = nullptr;
}

void VizoCharacterHelper::Shutdown() {
  Free(pDynamicText);
  Free(pDynamicMovie);
  pDynamicText = nullptr;
  pDynamicMovie = nullptr;
}

Text* VizoCharacterHelper::GetVizoTextCharacter() {
  if (pDynamicText != nullptr) return pDynamicText;
  const Root* movie = Level0Movie();
  if (movie == nullptr) return nullptr;
  void* block = Block();
  if (block == nullptr) return nullptr;
  auto* t = static_cast<Text*>(block);
  t->kind = kText;
  t->owner = MEMHostToWord(movie);
  t->bounds.left = -2.0f;
  t->bounds.top = -2.0f;
  t->bounds.right = 2.0f;
  t->bounds.bottom = 2.0f;
  t->height = 12.0f;
  SetMovieOwner(t, movie);
  pDynamicText = t;
  return t;
}

// The font is an index into the movie's character table: with a shape, an empty entry and then a
// font, it becomes 2. It stays -1 when the movie has no font.
void VizoCharacterHelper::SetMovieOwner(Text* character, const Root* movie) {
  if (character == nullptr || movie == nullptr) return;
  character->owner = MEMHostToWord(movie);
  character->font = -1;
  const auto* table = At<be_u32>(movie->characters);
  for (uint32_t i = 0; i < movie->characterCount; ++i) {
    const Character* c = At<Character>(table[i]);
    if (c != nullptr && c->kind == kFont) {
      character->font = static_cast<int32_t>(i);
      break;
    }
  }
}

Sprite* VizoCharacterHelper::GetVizoMovieCharacter() {
  if (pDynamicMovie != nullptr) return pDynamicMovie;
  const Root* movie = Level0Movie();
  if (movie == nullptr) return nullptr;
  void* block = Block();
  if (block == nullptr) return nullptr;
  auto* s = static_cast<Sprite*>(block);
  s->kind = kSprite;
  s->owner = MEMHostToWord(movie);
  pDynamicMovie = s;
  return s;
}

// An instance takes its movie from the owner word when it is constructed, so this reaches only
// instances made afterwards.
void VizoCharacterHelper::SetMovieOwner(Sprite* character, const Root* movie) {
  if (character != nullptr && movie != nullptr) character->owner = MEMHostToWord(movie);
}
