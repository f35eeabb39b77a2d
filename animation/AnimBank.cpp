/*
 * Checks banks of serialised animations against the file image they came from and keeps the result
 * in a record beside the bank. Prepare holds the tables, names and maps to the image, links a
 * record of the accepted maps into gBanks and initialises them; the getters answer from that
 * record, so a bank without one reads as empty. Objects made by MakeInBankObject hang off the
 * record in preparation, or off gLoose when there is none, and GetInBankObject finds them by map
 * address. Unprepare unlinks the record and frees its objects.
 */
#include "animation/AnimBank.h"

#include <cstring>
#include <new>

#include "animation/AllKinds.h"
#include "animation/InBankObject.h"
#include "animation/MemoryPoolManager.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/dlopen.h"

namespace VornGLAnim {

// One persistent object and its place on the bank's list.
struct InBankObject {
  ptr32<InBankObject> next;
  ptr32<AnimMemoryMap> map;
  // Room for one of three kinds; MakeInBankObject constructs exactly one by placement new. The
  // empty constructor and destructor leave the member alone, so FreeObjects has to end it
  // explicitly.
  union {
    FnStatelessQ q;
    FnStatelessF3 f3;
    FnPoseAnim pose;
  };
  InBankObject() {}
  ~InBankObject() {}
  FnAnimMemoryMap* Object() { return reinterpret_cast<FnAnimMemoryMap*>(&q); }
};

namespace {

// The persistent objects of one prepared bank. Kept here rather than in the
// bank, so that nothing read from the file decides what is freed.
struct BankRecord {
  const AnimBank* bank;
  InBankObject* objects;
  BankRecord* next;
  int count;
  AnimMemoryMap** maps;  // count entries, null where a map was dropped
};
BankRecord* gBanks = nullptr;

const BankRecord* FindRecord(const AnimBank* bank) {
  for (const BankRecord* r = gBanks; r != nullptr; r = r->next)
    if (r->bank == bank) return r;
  return nullptr;
}

void FreeRecord(BankRecord* r) {
  if (r->maps != nullptr) VornGLInternal::VornGLFree(r->maps, static_cast<unsigned>(r->count) * sizeof(AnimMemoryMap*));
  VornGLInternal::VornGLFree(r, sizeof(BankRecord));
}
// The record of the bank whose maps are being prepared; objects made outside a
// bank's preparation (a client preparing a map itself) go on a loose list.
BankRecord* gPreparing = nullptr;
BankRecord gLoose{nullptr, nullptr, nullptr, 0, nullptr};

BankRecord* Current() { return gPreparing ? gPreparing : &gLoose; }

void FreeObjects(InBankObject* n) {
  while (n != nullptr) {
    // Read before the node is freed, since the link lives inside it.
    InBankObject* next = n->next.get();
    n->Object()->~FnAnimMemoryMap();
    n->~InBankObject();
    VornGLInternal::VornGLFree(n, sizeof(InBankObject));
    n = next;
  }
}

}  // namespace

// Builds the object for the map's kind and puts it at the head of the current list; null when
// memory fails. Only the current list is searched for an existing object, so the same map can have
// another one on a different record.
FnAnimMemoryMap* MakeInBankObject(AnimMemoryMap* map) {
  // A map listed twice (or shared by two compounds) keeps its first object.
  for (InBankObject* n = Current()->objects; n != nullptr; n = n->next.get())
    if (n->map.get() == map) return n->Object();
  auto* node = static_cast<InBankObject*>(VornGLInternal::VornGLMalloc(sizeof(InBankObject), "VornGLAnim::bank object"));
  // The object is built inside this block, so a block that is not 8-byte aligned is given back and
  // treated like a failed allocation.
  if (node == nullptr || (reinterpret_cast<uintptr_t>(node) & 7) != 0) {
    if (node) VornGLInternal::VornGLFree(node, sizeof(InBankObject));
    PRINT_string(PRINT_CH_ALERT, "VornGLAnim: no memory for an animation of a bank\n");
    return nullptr;
  }
  new (node) InBankObject;
  switch (map->GetType()) {
    case AnimTypeId::kStatelessQ: new (&node->q) FnStatelessQ; break;
    case AnimTypeId::kStatelessF3: new (&node->f3) FnStatelessF3; break;
    default: new (&node->pose) FnPoseAnim; break;
  }
  node->map = map;
  node->next = Current()->objects;
  Current()->objects = node;
  return node->Object();
}

void ReleaseLooseBankObjects() {
  FreeObjects(gLoose.objects);
  gLoose.objects = nullptr;
}

FnAnimMemoryMap* GetInBankObject(const AnimMemoryMap* map) {
  // Found on the lists rather than through the word the bank tools reserve in
  // front of the map: that word is file data, and writing it could change a
  // neighbouring map after it was checked.
  if (InBankImageSize(map->GetType()) == 0) return nullptr;
  // Runs through the bank records, then once through gLoose: a null r is swapped for it, and the
  // test at the bottom returns before its null next could start the walk again.
  for (const BankRecord* r = gBanks;; r = r->next) {
    if (r == nullptr) r = &gLoose;
    for (InBankObject* n = r->objects; n != nullptr; n = n->next.get())
      if (n->map.get() == map) return n->Object();
    if (r == &gLoose) return nullptr;
  }
}

// Depth 0 is a bank's own entry and 8 the deepest accepted: a compound that lists itself is
// entered at depths 0 to 8, fails at 9, and the refusal carries back to the top. The header is
// held first because GetType reads it.
bool CheckAnimMemoryMap(const AnimMemoryMap* map, const MapRegion& region, int depth) {
  if (depth > kMaxMapDepth || !region.Holds(map, sizeof(AnimMemoryMap))) return false;
  switch (map->GetType()) {
    case AnimTypeId::kRawPoseChannel: return RawPoseChannel::CheckMap(map, region);
    case AnimTypeId::kRawEventChannel: return RawEventChannel::CheckMap(map, region);
    case AnimTypeId::kRawLinearChannel: return RawLinearChannel::CheckMap(map, region);
    case AnimTypeId::kDeltaLerpChan:
    case AnimTypeId::kDeltaQuatChan: return DeltaChan::CheckMap(map, region);
    case AnimTypeId::kKeyLerpChan:
    case AnimTypeId::kKeyQuatChan: return KeyDeltaChan::CheckMap(map, region);
    case AnimTypeId::kPhaseChan: return PhaseChan::CheckMap(map, region);
    case AnimTypeId::kCompoundChannel: return CompoundChannel::CheckMap(map, region, depth);
    case AnimTypeId::kRawStateChan: return RawStateChan::CheckMap(map, region);
    case AnimTypeId::kDeltaQ: return DeltaQ::CheckMap(map, region);
    case AnimTypeId::kDeltaQFast: return DeltaQFast::CheckMap(map, region);
    case AnimTypeId::kDeltaSingleQ: return DeltaSingleQ::CheckMap(map, region);
    case AnimTypeId::kDeltaF3: return DeltaF3::CheckMap(map, region);
    case AnimTypeId::kDeltaF1: return DeltaF1::CheckMap(map, region);
    case AnimTypeId::kStatelessQ: return StatelessQ::CheckMap(map, region);
    case AnimTypeId::kStatelessF3: return StatelessF3::CheckMap(map, region);
    case AnimTypeId::kTivsEventChannel: return TivsEventChannel::CheckMap(map, region);
    case AnimTypeId::kPoseAnim: return PoseAnim::CheckMap(map, region);
    default: return false;  // blenders have no map; other ids do not exist
  }
}

// Takes the count from the record, not from mNumAnims, which is file data that Prepare may have
// refused.
int AnimBank::GetNumAnims() const {
  const BankRecord* r = FindRecord(this);
  return r != nullptr ? r->count : 0;
}

AnimMemoryMap* AnimBank::GetAnim(int i) const {
  const BankRecord* r = FindRecord(this);
  return r != nullptr && i >= 0 && i < r->count ? r->maps[i] : nullptr;
}

const char* AnimBank::GetAnimName(int i) const {
  const BankRecord* r = FindRecord(this);
  return r != nullptr && i >= 0 && i < r->count ? mNames.get()[i].get() : nullptr;
}

int AnimBank::GetAnimIndex(const char* name) const {
  if (name == nullptr) return -1;
  // Needs the names in strcmp order. With five names and a match at 3, mid 2 compares greater, lo
  // becomes 3, and mid 3 is returned. A bank without a record gives hi = -1, so the loop does not
  // run.
  int lo = 0, hi = GetNumAnims() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = std::strcmp(name, GetAnimName(mid));
    if (c > 0) lo = mid + 1;
    else if (c < 0) hi = mid - 1;
    else return mid;
  }
  return -1;
}

// False means either that the bank was refused whole and has no record, or that it was recorded
// with some maps dropped; in the second case the getters still serve the rest.
bool AnimBank::Prepare(AnimBank* bank, const void* image, unsigned imageSize, const char* name) {
  const auto* lo = static_cast<const uint8_t*>(image);
  const MapRegion region{lo, lo + imageSize};
  if (name == nullptr) name = "";
  if (!region.Holds(bank, sizeof(AnimBank))) {
    ReportBadData("animation bank", "header outside the file");
    return false;
  }
  const int n = bank->mNumAnims;
  const be_ptr32<const char>* names = bank->mNames.get();
  // The sign is tested first, since a negative n would become a huge unsigned size. Four bytes per
  // entry cannot overflow in 64 bits, and Holds refuses a null table even when n is 0.
  bool namesOk = n >= 0 && region.Holds(bank->mAnims.get(), 4ull * n) && region.Holds(names, 4ull * n);
  for (int i = 0; namesOk && i < n; ++i) {
    const char* s = names[i].get();
    // Demands a terminator before the image ends, so that strcmp in GetAnimIndex and the printing
    // below stay inside it.
    namesOk = region.Holds(s, 1) && std::memchr(s, 0, static_cast<size_t>(region.hi - reinterpret_cast<const uint8_t*>(s)));
  }
  if (!namesOk) {
    PRINT_string(PRINT_CH_ALERT, "VornGLAnim: animation bank %s refused (its tables lie outside the file)\n", name);
    return false;
  }
  if (MemoryPoolManager::gMemoryManager == nullptr) {
    PRINT_string(PRINT_CH_ALERT, "VornGLAnim: animation bank %s linked before the animation library started\n", name);
    return false;
  }
  auto* record = static_cast<BankRecord*>(VornGLInternal::VornGLMalloc(sizeof(BankRecord), "VornGLAnim::bank record"));
  auto* maps = n > 0 ? static_cast<AnimMemoryMap**>(VornGLInternal::VornGLMalloc(static_cast<unsigned>(n) * sizeof(AnimMemoryMap*), "VornGLAnim::bank maps")) : nullptr;
  if (record == nullptr || (n > 0 && maps == nullptr)) {
    if (record != nullptr) VornGLInternal::VornGLFree(record, sizeof(BankRecord));
    if (maps != nullptr) VornGLInternal::VornGLFree(maps, static_cast<unsigned>(n) * sizeof(AnimMemoryMap*));
    PRINT_string(PRINT_CH_ALERT, "VornGLAnim: no memory to prepare animation bank %s\n", name);
    return false;
  }
  bool all = true;
  const be_ptr32<AnimMemoryMap>* table = bank->mAnims.get();
  for (int i = 0; i < n; ++i) {
    maps[i] = table[i].get();
    if (maps[i] != nullptr && !CheckAnimMemoryMap(maps[i], region, 0)) {
      PRINT_string(PRINT_CH_ALERT, "VornGLAnim: animation %s of bank %s refused (bad data)\n", names[i].get(), name);
      // The slot stays and reads as null, which keeps the other indices in step with the names.
      maps[i] = nullptr;
      all = false;
    }
  }
  *record = BankRecord{bank, nullptr, gBanks, n, maps};
  gBanks = record;
  // While this is set, MakeInBankObject adds to this record; clearing it afterwards sends later
  // objects to gLoose. Initialising starts only once the whole table has been checked.
  gPreparing = record;
  for (int i = n - 1; i >= 0; --i)
    if (maps[i] != nullptr) MemoryPoolManager::gMemoryManager->InitAnimMemoryMapAux(maps[i]);
  gPreparing = nullptr;
  return all;
}

void AnimBank::Unprepare(AnimBank* bank) {
  // at points at the link leading to the record, so removing the head needs no special case. A
  // bank with no record, such as one refused whole, is left alone.
  for (BankRecord** at = &gBanks; *at != nullptr; at = &(*at)->next) {
    BankRecord* r = *at;
    if (r->bank != bank) continue;
    *at = r->next;
    FreeObjects(r->objects);
    FreeRecord(r);
    return;
  }
}

void AnimBank::Constructor(void* bank, VornGL::DynamicLoader* loader, const char* name) {
  if (loader == nullptr) return;
  auto* b = static_cast<AnimBank*>(bank);
  // Preparing writes the header, so it must be clear of the linker's tables.
  if (!loader->HoldsObject(b, sizeof(AnimBank))) {
    PRINT_string(PRINT_CH_ALERT, "VornGLAnim: animation bank %s refused (its header lies outside the file's data)\n",
                 name ? name : "");
    loader->RefuseObject(bank);
    return;
  }
  // A bank refused whole is left empty.
  Prepare(b, loader->GetImage(), loader->GetImageSize(), name);
}

void AnimBank::Destructor(void* bank) { Unprepare(static_cast<AnimBank*>(bank)); }

// Null both for an unknown name and for a map that was dropped; GetAnimIndex tells them apart.
// Init must have set the bank first.
AnimMemoryMap* FnDefaultAnimBank::GetAnim(const char* name) {
  const int i = mBank->GetAnimIndex(name);
  return i < 0 ? nullptr : mBank->GetAnim(i);
}

}  // namespace VornGLAnim
