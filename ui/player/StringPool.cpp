/*
 * Interns C strings in a table of hash buckets, whose chains run through the strings' own
 * mpPoolNext. The pool holds one reference to each interned string, while collector roots count
 * the calls that asked for it; when the last root is given back, the string leaves its chain and
 * the reference is released. Dead strings wait on a separate list through the same link field.
 * Initialize has to succeed before strings can be interned, and Teardown releases those still
 * held.
 */
#include "ui/player/StringPool.h"

#include <cstring>

#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoString.h"

VizoString** StringPool::spPool = nullptr;
int StringPool::spPoolSize = 0;
VizoString* StringPool::spFirstFree = nullptr;
VornStringC StringPool::saConstant[kConstantCount];
VornStringC::StaticStringHelperT StringPool::sStringPoolData[kConstantCount];

namespace {

// Alphabetical ignoring case; the index is the name's number.
const char* const kPredefinedNames[StringPool::kConstantCount] = {
    "__proto__", "_alpha", "_currentframe", "_down", "_droptarget", "_focusrect", "_framesloaded", "_global",
    "_height", "_highquality", "_left", "_name", "_quality", "_right", "_rotation", "_soundbuftime", "_target",
    "_totalframes", "_type", "_up", "_url", "_visible", "_width", "_x", "_xmouse", "_xscale", "_y", "_ymouse",
    "_yscale", "aa", "ab", "array", "ba", "bb", "boolean", "center", "color", "controller", "date", "error",
    "false", "function", "ga", "gb", "getRGB", "getTransform", "left", "loadvars", "movieclip", "none", "null",
    "number", "object", "onData", "onDragOut", "onDragOver", "onEnterFrame", "onKeyDown", "onKeyUp", "onLoad",
    "onMouseDown", "onMouseMove", "onMouseUp", "onMouseWheel", "onPress", "onRelease", "onReleaseOutside",
    "onRollOut", "onRollOver", "onUnload", "prototype", "ra", "rb", "right", "setRGB", "setTransform", "sound",
    "string", "super", "textformat", "this", "true", "undefined", "xMax", "xMin", "XML", "yMax", "yMin",
};

// The static blocks get their texts and lengths once, before any name is used.
struct StaticBlocksInit {
  // Runs during static initialisation, after the blocks defined above it in this file. Capacity
  // leaves out the terminator, and the range's end is one past the last block.
  StaticBlocksInit() {
    for (int i = 0; i < StringPool::kConstantCount; ++i) {
      VornStringC::StaticStringHelperT& b = StringPool::sStringPoolData[i];
      const size_t n = std::strlen(kPredefinedNames[i]);
      std::memcpy(b.text, kPredefinedNames[i], n + 1);
      b.header.refCount = 1;
      b.header.length = static_cast<uint16_t>(n);
      b.header.capacity = sizeof(b.text) - 1;
      b.header.hash = 0;
    }
    VornStringC::SetStaticBlockRange(&StringPool::sStringPoolData[0],
                                     &StringPool::sStringPoolData[StringPool::kConstantCount]);
  }
} gStaticBlocksInit;

void Unlink(VizoString* s) {
  // Has to pick the same bucket as GetFromPool, so an interned string's text must not change, or
  // the wrong chain is searched.
  const int bucket = s->GetText().UpdateHashValue() % StringPool::spPoolSize;
  for (VizoString** link = &StringPool::spPool[bucket]; *link != nullptr; link = &(*link)->mpPoolNext) {
    if (*link == s) {
      *link = s->mpPoolNext;
      s->mpPoolNext = nullptr;
      return;
    }
  }
}

}  // namespace

bool StringPool::Initialize(int buckets) {
  // The names are set before the checks, so they are filled in even when this returns false.
  for (int i = 0; i < kConstantCount; ++i) saConstant[i] = sStringPoolData[i];
  if (gpNonGCPoolManager == nullptr || buckets <= 0) return false;
  const uint32_t bytes = static_cast<uint32_t>(buckets) * sizeof(VizoString*);
  spPool = static_cast<VizoString**>(gpNonGCPoolManager->Allocate(bytes));
  if (spPool == nullptr) return false;
  std::memset(static_cast<void*>(spPool), 0, bytes);
  spPoolSize = buckets;
  return true;
}

VizoString* StringPool::GetFromPool(const char* text) {
  if (spPool == nullptr || text == nullptr) return nullptr;
  const uint16_t h = VornStringC::CalculateHashValue(text);
  VizoString*& head = spPool[h % spPoolSize];
  for (VizoString* s = head; s != nullptr; s = s->mpPoolNext) {
    // Different hashes can share a bucket (5 and 69 with 64 buckets), so the hash is compared
    // first and the text only when it agrees.
    if (s->GetText().UpdateHashValue() == h && std::strcmp(s->GetText().c_str(), text) == 0) {
      s->incGCRoot();
      return s;
    }
  }
  VizoString* s = VizoString::Create("");
  if (s == nullptr) return nullptr;
  s->cpy(text);
  s->GetText().UpdateHashValue();
  s->mpPoolNext = head;
  head = s;
  // This reference is the pool's own; the root added next is the caller's, to be given back
  // through RemoveFromPool.
  s->AddRef();
  s->incGCRoot();
  return s;
}

void StringPool::RemoveFromPool(VizoString* s) {
  // A count at kMaxRoot is never lowered, so such a string stays interned until Teardown.
  if (s == nullptr || s->GetGCRoot() == VizoValue::kMaxRoot || s->GetGCRoot() == 0) return;
  s->decGCRoot();
  if (s->GetGCRoot() != 0 || spPool == nullptr) return;
  // Unlinking comes first, since it reads the string's text and the release may destroy it.
  Unlink(s);
  s->Release();
}

void StringPool::ClearTemporaryPool() {
  // The head is read anew each time, so strings added to the list while others are destroyed are
  // deleted too.
  while (VizoString* s = spFirstFree) {
    spFirstFree = s->mpPoolNext;
    s->mpPoolNext = nullptr;
    s->DestroyGCPointers();
    delete s;
  }
}

void StringPool::Teardown() {
  if (spPool != nullptr) {
    for (int b = 0; b < spPoolSize; ++b) {
      if (spPool[b] == nullptr) continue;
      while (VizoString* s = spPool[b]) {
        spPool[b] = s->mpPoolNext;
        s->mpPoolNext = nullptr;
        s->Release();
      }
      if (gpValuesToRelease != nullptr) gpValuesToRelease->ReleaseValues();
    }
    gpNonGCPoolManager->Deallocate(spPool, static_cast<uint32_t>(spPoolSize) * sizeof(VizoString*));
  }
  spPool = nullptr;
  spPoolSize = 0;
  for (VornStringC& name : saConstant) name.ForgetData();
}
