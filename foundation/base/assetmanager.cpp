/*
 * Keeps loaded assets in fixed tables, one per kind, and shares entries between callers by name
 * and reference count. A load first calls Find; on a miss the file is read through bkIO, and
 * Process takes a free slot and checks or builds the asset, for four kinds through TypeOps that
 * other libraries can install. Process leaves the count at zero and the calling loader raises it;
 * Free lowers it and at zero calls Release, which returns the slot. Whole archives follow the same
 * path entry by entry and can keep a record, so that one call gives their references back.
 */
#include "foundation/base/assetmanager.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/base/bkFile.h"
#include "foundation/system/creates.h"
#include "foundation/system/locatbig.h"
#include "foundation/system/printstr.h"
#include "foundation/system/refdecode.h"
#include "sdk/mem/endian.h"
#include "sdk/os/os.h"

AssetManager* AssetManager::sAssetManagerInstance = nullptr;

namespace {

bool gFromPool = false;  // where the manager's memory came from

// Stand-ins for the kinds whose libraries have not installed their own
// operations (see SetTypeOps): they refuse every file with a line, so a
// caller sees a missing asset instead of unlinked data.
bool ModelNotAvailable(BaseAsset* e) {
  PRINT_string("AssetManager: %s: models are not available (the graphics library has not installed them)\n",
               e->mName);
  return false;
}
bool SkeletonNotAvailable(BaseAsset* e) {
  PRINT_string("AssetManager: %s: skeletons are not available (the animation library has not installed them)\n",
               e->mName);
  return false;
}
bool AnimBankNotAvailable(BaseAsset* e) {
  PRINT_string("AssetManager: %s: animation banks are not available (the animation library has not installed them)\n",
               e->mName);
  return false;
}
void NothingToRelease(BaseAsset*) {}
void NoTextures(VornGL::Model*, const char* textureFile) {
  PRINT_string("AssetManager: models cannot take the textures of %s (the graphics library has not installed them)\n", textureFile ? textureFile : "(none)");
}

// Shape files need no other library: images without a palette that are typed
// as palette indexes are re-typed as intensities of the same depth.
bool LoadShape(BaseAsset* base) {
  TextureAsset* e = static_cast<TextureAsset*>(base);
  if (!SHAPE_check(e->mData, static_cast<uint32_t>(e->mSize))) {
    PRINT_string("AssetManager: %s is not a usable shape file\n", e->mName);
    return false;
  }
  const int n = SHAPE_count(e->mData);
  for (int i = 0; i < n; ++i) {
    SHAPE* image = SHAPE_image(e->mData, i);
    if (image == nullptr || SHAPE_clut(image) != nullptr) continue;
    const int type = SHAPE_gettype(image);
    // -1 leaves images of other types as they are. The new type is written to the top byte and the
    // low 24 bits stay, so 0x18000040 becomes 0x10000040. The file data itself is changed, so an
    // archive image used in place is altered too.
    const int intensity = type == 0x18 ? 0x10 : type == 0x19 ? 0x11 : -1;
    if (intensity >= 0)
      image->typeNext = (image->typeNext.get() & 0x00FFFFFFu) | (static_cast<uint32_t>(intensity) << 24);
  }
  return true;
}

// Indexed by AssetType, so the order must be model, texture, skeleton, animation bank. SetTypeOps
// falls back to these rows when a library passes an incomplete set.
const AssetManager::TypeOps kDefaultOps[4] = {
    {"none", ModelNotAvailable, NothingToRelease, NoTextures},
    {"shape files", LoadShape, NothingToRelease, nullptr},
    {"none", SkeletonNotAvailable, NothingToRelease, nullptr},
    {"none", AnimBankNotAvailable, NothingToRelease, nullptr},
};
// The operations in force. Process and Release call through this table without a null test, so
// SetTypeOps must keep load and release filled in.
AssetManager::TypeOps gOps[4] = {kDefaultOps[0], kDefaultOps[1], kDefaultOps[2], kDefaultOps[3]};

// Assembles the word byte by byte, so it works at any address and on a host of either byte order:
// 00 00 01 02 gives 258.
uint32_t Be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
float BeF32(const uint8_t* p) {
  const uint32_t bits = Be32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Marker set: count, then that many 76-byte records (kind byte, 3 bytes, two
// words, a 4x4 matrix).
bool ParseMarkers(MarkerSetAsset* e, const uint8_t* d, int size) {
  // Nothing is written to the arrays until the file has passed these three tests, and mCount is
  // set last, so a refused set still reads as free.
  if (size < 4) {
    PRINT_string("AssetManager: marker set %s is too short\n", e->mName);
    return false;
  }
  const uint32_t n = Be32(d);
  if (n > static_cast<uint32_t>(MarkerSetAsset::kMaxMarkers)) {
    PRINT_string("AssetManager: marker set %s has %u markers (at most %d)\n", e->mName, n, MarkerSetAsset::kMaxMarkers);
    return false;
  }
  // Counts the whole records that fit after the count word: a 155-byte file has room for 151 / 76
  // = 1, so a count of 2 is refused. Extra bytes at the end are accepted.
  if (static_cast<uint32_t>(size - 4) / MarkerSetAsset::kRecordSize < n) {
    PRINT_string("AssetManager: marker set %s is cut short\n", e->mName);
    return false;
  }
  for (uint32_t i = 0; i < n; ++i) {
    // The kind is at byte 0, the two words at 4 and 8, and the matrix at 12 in row order, so
    // element [1][2] is k = 6 at byte 36.
    const uint8_t* r = d + 4 + i * MarkerSetAsset::kRecordSize;
    e->mKind[i] = r[0];
    e->mValue1[i] = static_cast<int32_t>(Be32(r + 4));
    e->mValue2[i] = static_cast<int32_t>(Be32(r + 8));
    for (int k = 0; k < 16; ++k) e->mMatrix[i][k / 4][k % 4] = BeF32(r + 12 + 4 * k);
  }
  e->mCount = static_cast<int>(n);
  return true;
}

// Checkpoint set: a count of 100-byte records kept as they are, then the
// point lists, each a point count, a list number and its points.
bool ParseCheckpoints(CheckpointSetAsset* e, const uint8_t* d, int size) {
  const uint32_t total = static_cast<uint32_t>(size);
  if (total < 8) {
    PRINT_string("AssetManager: checkpoint set %s is too short\n", e->mName);
    return false;
  }
  const uint32_t c = Be32(d);
  // The 8 bytes of the two counts are taken off first, so after this test the list count is sure
  // to lie inside the file.
  if (c > (total - 8) / CheckpointSetAsset::kRecordSize) {
    PRINT_string("AssetManager: checkpoint set %s is cut short in its records\n", e->mName);
    return false;
  }
  // With c = 2 records the list count is at 4 + 200 = 204 and the first list starts at 208.
  uint32_t at = 4 + c * CheckpointSetAsset::kRecordSize;
  const uint32_t lists = Be32(d + at);
  at += 4;
  if (lists > static_cast<uint32_t>(CheckpointSetAsset::kMaxLists)) {
    PRINT_string("AssetManager: checkpoint set %s has %u lists (at most %d)\n", e->mName, lists,
                 CheckpointSetAsset::kMaxLists);
    return false;
  }
  // Counts are gathered here and copied at the end, so a list number that the file does not
  // mention gets 0 points and a refused file leaves mNumPoints alone.
  int numPoints[CheckpointSetAsset::kMaxLists] = {};
  for (uint32_t l = 0; l < lists; ++l) {
    // The offset never passes total, because each step below is tested before it is added; the
    // unsigned subtraction therefore cannot wrap.
    if (total - at < 8) {
      PRINT_string("AssetManager: checkpoint set %s is cut short in list %u\n", e->mName, l);
      return false;
    }
    const uint32_t m = Be32(d + at);
    const uint32_t k = Be32(d + at + 4);
    at += 8;
    if (m > static_cast<uint32_t>(CheckpointSetAsset::kMaxPoints) ||
        k >= static_cast<uint32_t>(CheckpointSetAsset::kMaxLists)) {
      PRINT_string("AssetManager: checkpoint set %s: list %u has %u points and number %u (at most %d and below %d)\n",
                   e->mName, l, m, k, CheckpointSetAsset::kMaxPoints, CheckpointSetAsset::kMaxLists);
      return false;
    }
    if ((total - at) / 12 < m) {
      PRINT_string("AssetManager: checkpoint set %s is cut short in list %u\n", e->mName, l);
      return false;
    }
    for (uint32_t j = 0; j < m; ++j)
      for (int a = 0; a < 3; ++a) e->mPoints[k][j][a] = BeF32(d + at + 12 * j + 4 * a);
    // If a list number occurs twice, the later list replaces the count and overwrites the points
    // from the start.
    numPoints[k] = static_cast<int>(m);
    at += 12 * m;
  }
  std::memcpy(e->mNumPoints, numPoints, sizeof numPoints);
  e->mNumLists = static_cast<int>(lists);
  e->mCount = static_cast<int>(c);
  return true;
}

void ClearCommon(BaseAsset* e) {
  e->mRefCount = 0;
  e->mHash = 0;
  e->mName[0] = 0;
  e->mOwned = false;
}

// How many of the declared entries the directory really holds. Whether entry i
// is there only falls as i grows, so a binary search needs a few directory walks
// where a damaged count would otherwise cost one walk per declared entry.
int HeldEntries(const void* image, int imageSize, int declared) {
  if (declared <= 0) return 0;
  int offset = 0, size = 0;
  if (BIG_locateentry(image, imageSize, nullptr, declared - 1, &offset, &size) != nullptr) return declared;
  int lo = 0, hi = declared - 1;  // entry lo - 1 is held (or lo is 0), entry hi is not
  while (lo < hi) {
    // For 8 declared and 5 held: mid 3 is held, so lo = 4; mid 5 is not, so hi = 5; mid 4 is held,
    // so lo = 5, the answer.
    const int mid = lo + (hi - lo) / 2;
    if (BIG_locateentry(image, imageSize, nullptr, mid, &offset, &size) != nullptr) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

void FreeOwned(void* data) {
  if (data) MemMgr::Free(data);
}

}  // namespace

// --- life -----------------------------------------------------------------

AssetManager::AssetManager() {
  std::memset(mModels, 0, sizeof mModels);
  std::memset(mTextures, 0, sizeof mTextures);
  std::memset(mSkeletons, 0, sizeof mSkeletons);
  std::memset(mAnimBanks, 0, sizeof mAnimBanks);
  std::memset(mMarkerSets, 0, sizeof mMarkerSets);
  std::memset(mCheckpointSets, 0, sizeof mCheckpointSets);
  std::memset(mCSVs, 0, sizeof mCSVs);
  // Zero is a valid count for an empty set, so a free marker or checkpoint entry needs -1.
  for (MarkerSetAsset& m : mMarkerSets) m.mCount = -1;
  for (CheckpointSetAsset& c : mCheckpointSets) c.mCount = -1;
  for (int t = 0; t < NUM_ASSET_TYPES; ++t) {
    BaseAsset* first;
    int stride, capacity;
    uint16_t* stack;
    Describe(static_cast<AssetType>(t), first, stride, capacity, stack);
    // Popped from the top: slot 0 first.
    for (int i = 0; i < capacity; ++i) stack[i] = static_cast<uint16_t>(capacity - 1 - i);
    // mFreeTop counts the free slots; with a capacity of 4 the stack is 3, 2, 1, 0 and the first
    // pop takes stack[3], which is slot 0.
    mFreeTop[t] = capacity;
    mHighWater[t] = 0;
  }
  for (BigFileRecord& r : mBigFiles) r = {0, nullptr};
}

AssetManager::~AssetManager() {
  for (BigFileRecord& r : mBigFiles) {
    if (r.list) MemMgr::Free(r.list);
    r = {0, nullptr};
  }
}

void AssetManager::Create() {
  if (sAssetManagerInstance) return;
  // Before the pools exist this gives null, and host memory is used below. With the pools up, null
  // means the default pool is exhausted, and then no manager is made.
  void* p = MemMgr::Alloc(sizeof(AssetManager), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "AssetManager");
  // Set before the host fallback, so that Destroy hands the memory back to the allocator it came
  // from.
  gFromPool = p != nullptr;
  if (p == nullptr && !MemMgr::IsUp()) p = ::operator new(sizeof(AssetManager), std::nothrow);
  if (p == nullptr) {
    PRINT_string("AssetManager: no memory for the manager\n");
    return;
  }
  sAssetManagerInstance = new (p) AssetManager;
}

void AssetManager::Destroy() {
  AssetManager* m = sAssetManagerInstance;
  if (m == nullptr) return;
  m->FreeAllModels();
  m->FreeAllTextures();
  m->FreeAllSkeletons();
  m->FreeAllAnimBanks();
  m->FreeAllMarkerSets();
  m->FreeAllCheckpointSets();
  m->FreeAllCSVs();
  sAssetManagerInstance = nullptr;
  m->~AssetManager();
  if (gFromPool)
    MemMgr::Free(m);
  else
    ::operator delete(m);
}

// Installs a library's operations for the four kinds in gOps; other types are ignored. Files
// already loaded would later be released through the new operations, so install them before
// loading.
void AssetManager::SetTypeOps(AssetType type, const TypeOps& ops) {
  if (type < ASSET_MODEL || type > ASSET_ANIMBANK) return;
  TypeOps& o = gOps[type];
  o = ops;
  // Load and release have to come as a pair: if one is null, the whole default row returns.
  if (o.load == nullptr || o.release == nullptr) o = kDefaultOps[type];
  if (type == ASSET_MODEL && o.setTextures == nullptr) o.setTextures = NoTextures;
  if (o.provider == nullptr) o.provider = "?";
}

const AssetManager::TypeOps& AssetManager::GetTypeOps(AssetType type) {
  static const TypeOps none = {"none", nullptr, nullptr, nullptr};
  return type >= ASSET_MODEL && type <= ASSET_ANIMBANK ? gOps[type] : none;
}

// --- names ----------------------------------------------------------------

uint32_t AssetManager::CalculateHash(const char* name) {
  if (name == nullptr) name = "Asset_Unknown";
  uint32_t hash = 0;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(name);
  // The loop also takes in the terminating zero, which multiplies by 33 once more: "A" gives 65,
  // then 65 * 33 + 0 = 2145. Leaving that step out would change the hashes.
  do {
    hash = hash * 33u + *s;
  } while (*s++ != 0);
  return hash;
}

uint32_t AssetManager::ExtToUINT32(const char* name) {
  if (name == nullptr) return 0;
  uint32_t code = 0;
  const char* p = name + std::strlen(name);
  // Reads backwards from the end to the dot, three characters at most, so the last character lands
  // highest: .gsh gives 0x687367 and .o gives 0x6F. A longer extension counts by its last three
  // characters.
  for (int n = 0; n < 3 && p > name && p[-1] != '.'; ++n) {
    --p;
    // The sign extension fills the upper bits for bytes from 0x80 up, so such an extension cannot
    // match the known ones, whose top byte is 0.
    code = (code << 8) | static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  }
  return code;
}

AssetType AssetManager::GetAssetTypeFromFileName(const char* name) {
  // The order must follow AssetType, because the index found is returned as the type. The
  // comparison is case-sensitive: .CSV is not .csv.
  static const char* const kExt[NUM_ASSET_TYPES] = {".o", ".gsh", ".ske", ".anm", ".mkr", ".cpt", ".csv"};
  if (name == nullptr) return ASSET_NONE;
  const uint32_t code = ExtToUINT32(name);
  for (int t = 0; t < NUM_ASSET_TYPES; ++t)
    if (ExtToUINT32(kExt[t]) == code) return static_cast<AssetType>(t);
  return ASSET_NONE;
}

// --- tables ---------------------------------------------------------------

bool AssetManager::Describe(AssetType type, BaseAsset*& first, int& stride, int& capacity,
                            uint16_t*& freeStack) const {
  AssetManager* self = const_cast<AssetManager*>(this);
  switch (type) {
    case ASSET_MODEL:
      first = self->mModels, stride = sizeof(ModelAsset), capacity = kNumModels, freeStack = self->mFreeModels;
      return true;
    case ASSET_TEXTURE:
      first = self->mTextures, stride = sizeof(TextureAsset), capacity = kNumTextures, freeStack = self->mFreeTextures;
      return true;
    case ASSET_SKELETON:
      first = self->mSkeletons, stride = sizeof(SkeletonAsset), capacity = kNumSkeletons,
      freeStack = self->mFreeSkeletons;
      return true;
    case ASSET_ANIMBANK:
      first = self->mAnimBanks, stride = sizeof(AnimBankAsset), capacity = kNumAnimBanks,
      freeStack = self->mFreeAnimBanks;
      return true;
    case ASSET_MARKERSET:
      first = self->mMarkerSets, stride = sizeof(MarkerSetAsset), capacity = kNumMarkerSets,
      freeStack = self->mFreeMarkerSets;
      return true;
    case ASSET_CHECKPOINTSET:
      first = self->mCheckpointSets, stride = sizeof(CheckpointSetAsset), capacity = kNumCheckpointSets,
      freeStack = self->mFreeCheckpointSets;
      return true;
    case ASSET_CSV:
      first = self->mCSVs, stride = sizeof(CSVAsset), capacity = kNumCSVs, freeStack = self->mFreeCSVs;
      return true;
    default:
      first = nullptr, stride = 0, capacity = 0, freeStack = nullptr;
      return false;
  }
}

BaseAsset* AssetManager::Entry(AssetType type, int slot) {
  return const_cast<BaseAsset*>(static_cast<const AssetManager*>(this)->Entry(type, slot));
}

const BaseAsset* AssetManager::Entry(AssetType type, int slot) const {
  BaseAsset* first;
  int stride, capacity;
  uint16_t* stack;
  if (!Describe(type, first, stride, capacity, stack) || slot < 0 || slot >= capacity) return nullptr;
  // The tables hold different derived types, so the step is the table's stride in bytes and not
  // the size of BaseAsset.
  return reinterpret_cast<const BaseAsset*>(reinterpret_cast<const char*>(first) + std::ptrdiff_t(stride) * slot);
}

bool AssetManager::EntryInUse(AssetType type, const BaseAsset* e) const {
  if (e == nullptr) return false;
  // Tests the field that Process fills and Release clears for that kind; both must stay in step
  // with this list.
  switch (type) {
    case ASSET_MODEL: return static_cast<const ModelAsset*>(e)->mModels[0] != nullptr;
    case ASSET_TEXTURE: return static_cast<const TextureAsset*>(e)->mData != nullptr;
    case ASSET_SKELETON: return static_cast<const SkeletonAsset*>(e)->mSkeleton != nullptr;
    case ASSET_ANIMBANK: return static_cast<const AnimBankAsset*>(e)->mBank != nullptr;
    case ASSET_MARKERSET: return static_cast<const MarkerSetAsset*>(e)->mCount >= 0;
    case ASSET_CHECKPOINTSET: return static_cast<const CheckpointSetAsset*>(e)->mCount >= 0;
    case ASSET_CSV: return static_cast<const CSVAsset*>(e)->mData != nullptr;
    default: return false;
  }
}

const BaseAsset* AssetManager::GetEntry(AssetType type, int slot) const { return Entry(type, slot); }

bool AssetManager::IsInUse(AssetType type, int slot) const { return EntryInUse(type, Entry(type, slot)); }

int AssetManager::GetHighWater(AssetType type) const {
  return type >= 0 && type < NUM_ASSET_TYPES ? mHighWater[type] : 0;
}

int AssetManager::GetRefCount(AssetType type, int slot) const {
  const BaseAsset* e = Entry(type, slot);
  return EntryInUse(type, e) ? e->mRefCount : 0;
}

const int32_t* AssetManager::GetBigFileRecord(int record, int* count) const {
  if (count) *count = 0;
  if (record < 0 || record >= kNumBigFileRecords || mBigFiles[record].list == nullptr) return nullptr;
  if (count) *count = mBigFiles[record].count;
  return mBigFiles[record].list;
}

int AssetManager::Find(AssetType type, const char* name) const {
  if (type < 0 || type >= NUM_ASSET_TYPES) return -1;
  // Compares hashes of the full name rather than mName, which may be cut to its buffer.
  const uint32_t hash = CalculateHash(name);
  // Freed slots are pushed on top of the stack and reused before untouched ones, so a slot at or
  // above the high-water mark has held no asset yet and can be skipped.
  for (int i = 0; i < mHighWater[type]; ++i) {
    const BaseAsset* e = Entry(type, i);
    if (EntryInUse(type, e) && e->mHash == hash) return i;
  }
  return -1;
}

int AssetManager::Process(AssetType type, void* data, int size, const char* name, bool owned) {
  BaseAsset* first;
  int stride, capacity;
  uint16_t* stack;
  if (!Describe(type, first, stride, capacity, stack) || data == nullptr) return -1;
  int& top = mFreeTop[type];
  if (top == 0) {
    PRINT_string("AssetManager: all %d slots of asset type %d are in use; %s not loaded\n", capacity, type,
                 name ? name : "(null)");
    return -1;
  }
  // The slot is looked at here and popped only after success, so a refusal has nothing to push
  // back.
  const int slot = stack[top - 1];
  BaseAsset* e = Entry(type, slot);
  std::snprintf(e->mName, sizeof e->mName, "%s", name ? name : "");
  // Ownership passes on success only. After -1 the data still belongs to the caller, who has to
  // free it.
  e->mOwned = owned;
  e->mHash = CalculateHash(name);

  // For the kinds other libraries build: whether their load succeeded (its
  // work must then be undone if the entry is still refused).
  bool loaded = false;
  bool ok = true;
  switch (type) {
    case ASSET_MODEL: {
      ModelAsset* m = static_cast<ModelAsset*>(e);
      m->mData = data, m->mSize = size;
      loaded = gOps[ASSET_MODEL].load(m);
      // mModels[0] is what EntryInUse tests, so a load that leaves it null would occupy a slot
      // that reads as free.
      ok = loaded && m->mModels[0] != nullptr;
      break;
    }
    case ASSET_TEXTURE: {
      TextureAsset* t = static_cast<TextureAsset*>(e);
      t->mData = data, t->mSize = size;
      ok = loaded = gOps[ASSET_TEXTURE].load(t);
      break;
    }
    case ASSET_SKELETON: {
      SkeletonAsset* s = static_cast<SkeletonAsset*>(e);
      s->mData = data, s->mSize = size;
      loaded = gOps[ASSET_SKELETON].load(s);
      ok = loaded && s->mSkeleton != nullptr;
      break;
    }
    case ASSET_ANIMBANK: {
      AnimBankAsset* b = static_cast<AnimBankAsset*>(e);
      b->mData = data, b->mSize = size;
      loaded = gOps[ASSET_ANIMBANK].load(b);
      ok = loaded && b->mBank != nullptr;
      break;
    }
    case ASSET_MARKERSET: {
      MarkerSetAsset* m = static_cast<MarkerSetAsset*>(e);
      m->mData = data;
      ok = ParseMarkers(m, static_cast<const uint8_t*>(data), size);
      break;
    }
    case ASSET_CHECKPOINTSET: {
      CheckpointSetAsset* c = static_cast<CheckpointSetAsset*>(e);
      c->mData = data;
      ok = ParseCheckpoints(c, static_cast<const uint8_t*>(data), size);
      break;
    }
    case ASSET_CSV: {
      CSVAsset* c = static_cast<CSVAsset*>(e);
      c->mData = data, c->mSize = size;
      break;
    }
    default: break;
  }
  if (!ok) {
    // Nothing of the refused file stays: the entry reads free again.
    if (loaded) gOps[type].release(e);
    // A library's load may have filled further fields, so the whole entry is zeroed for these
    // kinds; that also clears the pointers that mark it as in use.
    switch (type) {
      case ASSET_MODEL: std::memset(static_cast<ModelAsset*>(e), 0, sizeof(ModelAsset)); break;
      case ASSET_TEXTURE: std::memset(static_cast<TextureAsset*>(e), 0, sizeof(TextureAsset)); break;
      case ASSET_SKELETON: std::memset(static_cast<SkeletonAsset*>(e), 0, sizeof(SkeletonAsset)); break;
      case ASSET_ANIMBANK: std::memset(static_cast<AnimBankAsset*>(e), 0, sizeof(AnimBankAsset)); break;
      case ASSET_MARKERSET: {
        MarkerSetAsset* m = static_cast<MarkerSetAsset*>(e);
        // Zeroing the entry would leave a count of 0, which means a loaded empty set, so -1 is
        // written instead.
        m->mCount = -1, m->mData = nullptr;
        break;
      }
      case ASSET_CHECKPOINTSET: {
        CheckpointSetAsset* c = static_cast<CheckpointSetAsset*>(e);
        c->mCount = -1, c->mNumLists = 0, c->mData = nullptr;
        break;
      }
      default: break;
    }
    ClearCommon(e);
    return -1;
  }
  --top;
  // The top has already dropped: with a capacity of 16 and top at 13, three slots are in use. The
  // mark does not fall on release, as Find relies on it to cover the highest slot used.
  const int inUse = capacity - top;
  if (inUse > mHighWater[type]) mHighWater[type] = inUse;
  return slot;
}

void AssetManager::Release(AssetType type, int slot) {
  // Does not look at the reference count; callers must pass a slot that is in use.
  BaseAsset* e = Entry(type, slot);
  void* data = nullptr;
  switch (type) {
    case ASSET_MODEL: {
      ModelAsset* m = static_cast<ModelAsset*>(e);
      // The library's release runs first, while the entry's pointers and the file data are still
      // there.
      gOps[ASSET_MODEL].release(m);
      for (VornGL::Model*& p : m->mModels) p = nullptr;
      m->mNumModels = 0, m->mLoader = nullptr, data = m->mData, m->mData = nullptr, m->mSize = 0;
      break;
    }
    case ASSET_TEXTURE: {
      TextureAsset* t = static_cast<TextureAsset*>(e);
      gOps[ASSET_TEXTURE].release(t);
      data = t->mData, t->mData = nullptr, t->mSize = 0;
      break;
    }
    case ASSET_SKELETON: {
      SkeletonAsset* s = static_cast<SkeletonAsset*>(e);
      gOps[ASSET_SKELETON].release(s);
      s->mSkeleton = nullptr, s->mLoader = nullptr, data = s->mData, s->mData = nullptr, s->mSize = 0;
      break;
    }
    case ASSET_ANIMBANK: {
      AnimBankAsset* b = static_cast<AnimBankAsset*>(e);
      gOps[ASSET_ANIMBANK].release(b);
      b->mBank = nullptr, b->mFnAnimBank = nullptr, b->mLoader = nullptr;
      data = b->mData, b->mData = nullptr, b->mSize = 0;
      break;
    }
    case ASSET_MARKERSET: {
      MarkerSetAsset* m = static_cast<MarkerSetAsset*>(e);
      m->mCount = -1, data = m->mData, m->mData = nullptr;
      break;
    }
    case ASSET_CHECKPOINTSET: {
      CheckpointSetAsset* c = static_cast<CheckpointSetAsset*>(e);
      c->mCount = -1, c->mNumLists = 0, data = c->mData, c->mData = nullptr;
      break;
    }
    case ASSET_CSV: {
      CSVAsset* c = static_cast<CSVAsset*>(e);
      data = c->mData, c->mData = nullptr, c->mSize = 0;
      break;
    }
    default: return;
  }
  // Has to happen before ClearCommon resets mOwned. Data in a caller's buffer or an archive image
  // is left to its owner.
  if (e->mOwned) FreeOwned(data);
  BaseAsset* first;
  int stride, capacity;
  uint16_t* stack;
  Describe(type, first, stride, capacity, stack);
  stack[mFreeTop[type]++] = static_cast<uint16_t>(slot);
  ClearCommon(e);
}

void AssetManager::Free(AssetType type, int slot) {
  BaseAsset* e = Entry(type, slot);
  if (!EntryInUse(type, e)) {
    PRINT_string("AssetManager: freeing slot %d of asset type %d, which is not in use\n", slot, type);
    return;
  }
  // An entry that was processed but not yet referenced has count 0, drops to -1 and is released
  // too.
  if (--e->mRefCount <= 0) Release(type, slot);
}

void AssetManager::FreeAll(AssetType type) {
  // Gives back one reference per used slot; an entry held twice stays loaded with a count of 1.
  for (int i = 0; i < GetHighWater(type); ++i)
    if (IsInUse(type, i)) Free(type, i);
}

// --- lookups --------------------------------------------------------------

namespace {
void SetSlot(int* slot, int value) {
  if (slot) *slot = value;
}
}  // namespace

// This and the lookups below take no reference, so the pointer is good only as long as some holder
// keeps the asset loaded. The slot is reported even when n is out of range and the result is null.
VornGL::Model* AssetManager::CheckForModel(const char* name, int* slot, int n) {
  const int s = Find(ASSET_MODEL, name);
  SetSlot(slot, s);
  if (s < 0) return nullptr;
  const ModelAsset& m = mModels[s];
  return n >= 0 && n < m.mNumModels ? m.mModels[n] : nullptr;
}

void* AssetManager::CheckForTexture(const char* name, int* slot) {
  const int s = Find(ASSET_TEXTURE, name);
  SetSlot(slot, s);
  return s < 0 ? nullptr : mTextures[s].mData;
}

VornGLAnim::Skeleton* AssetManager::CheckForSkeleton(const char* name, int* slot) {
  const int s = Find(ASSET_SKELETON, name);
  SetSlot(slot, s);
  return s < 0 ? nullptr : mSkeletons[s].mSkeleton;
}

AnimBankAsset* AssetManager::CheckForAnimBank(const char* name, int* slot) {
  const int s = Find(ASSET_ANIMBANK, name);
  SetSlot(slot, s);
  return s < 0 ? nullptr : &mAnimBanks[s];
}

MarkerSetAsset* AssetManager::CheckForMarkerSet(const char* name, int* slot) {
  const int s = Find(ASSET_MARKERSET, name);
  SetSlot(slot, s);
  return s < 0 ? nullptr : &mMarkerSets[s];
}

CheckpointSetAsset* AssetManager::CheckForCheckpointSet(const char* name, int* slot) {
  const int s = Find(ASSET_CHECKPOINTSET, name);
  SetSlot(slot, s);
  return s < 0 ? nullptr : &mCheckpointSets[s];
}

void* AssetManager::CheckForCSV(const char* name, int* size, int* slot) {
  const int s = Find(ASSET_CSV, name);
  SetSlot(slot, s);
  if (size) *size = s < 0 ? 0 : mCSVs[s].mSize;
  return s < 0 ? nullptr : mCSVs[s].mData;
}

void* AssetManager::CheckForFile(const char* name, AssetType type, int* slot) {
  const int s = Find(type, name);
  SetSlot(slot, s);
  if (s < 0) return nullptr;
  switch (type) {
    case ASSET_MODEL: return mModels[s].mModels;
    case ASSET_TEXTURE: return mTextures[s].mData;
    case ASSET_SKELETON: return mSkeletons[s].mSkeleton;
    case ASSET_ANIMBANK: return &mAnimBanks[s];
    case ASSET_MARKERSET: return &mMarkerSets[s];
    case ASSET_CHECKPOINTSET: return &mCheckpointSets[s];
    case ASSET_CSV: return mCSVs[s].mData;
    default: return nullptr;
  }
}

// --- loading one file -----------------------------------------------------

void* AssetManager::LoadFile(const char* name, const char* archive, int& size) {
  size = 0;
  if (bkIO::mInstance == nullptr || name == nullptr) return nullptr;
  bkIO::Handle big = 0;
  // The archive is mounted for this one load and taken away again straight after, whether the load
  // worked or not.
  if (archive) {
    big = bkIO::mInstance->AddBigFile(archive);
    if (big == 0) {
      PRINT_string("AssetManager: archive %s could not be mounted for %s\n", archive, name);
      return nullptr;
    }
  }
  void* data = bkIO::mInstance->LoadFile(name, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, &size, true);
  if (archive) bkIO::mInstance->DelBigFile(big);
  if (data && size <= 0) {
    MemMgr::Free(data);
    data = nullptr;
  }
  if (data == nullptr) {
    size = 0;
    PRINT_string("AssetManager: %s could not be loaded\n", name);
  }
  return data;
}

// Loads and registers a file not loaded yet; its slot or -1.
namespace {
// The entry comes back with a reference count of 0, and the caller must raise it or release the
// entry. Process does not free data it refuses, so that is done here.
int LoadAndProcess(AssetManager* m, AssetType type, const char* name, const char* archive,
                   int (AssetManager::*process)(AssetType, void*, int, const char*, bool)) {
  int size = 0;
  void* data = m->LoadFile(name, archive, size);
  if (data == nullptr) return -1;
  const int slot = (m->*process)(type, data, size, name, true);
  if (slot < 0) {
    MemMgr::Free(data);
    return -1;
  }
  // Writes the CPU data cache back to memory, after Process because that may have changed the
  // data, as LoadShape does. Marker values have already been copied into the entry.
  if (type != ASSET_MARKERSET) DCStoreRange(data, static_cast<uint32_t>(size));
  return slot;
}
}  // namespace

VornGL::Model* AssetManager::LoadModel(const char* name, const char* archive, int* slot, int n) {
  int s = Find(ASSET_MODEL, name);
  const bool fresh = s < 0;
  if (fresh) s = LoadAndProcess(this, ASSET_MODEL, name, archive, &AssetManager::Process);
  if (s < 0) {
    SetSlot(slot, -1);
    return nullptr;
  }
  ModelAsset& m = mModels[s];
  if (n < 0 || n >= m.mNumModels) {
    // Nobody will hold this reference, so none is taken.
    PRINT_string("AssetManager: %s has no model %d (it has %d)\n", m.mName, n, m.mNumModels);
    // A model loaded by this call has no other holder, so it goes; one found in the table is left
    // alone. The message comes first because Release clears mName.
    if (fresh) Release(ASSET_MODEL, s);
    SetSlot(slot, -1);
    return nullptr;
  }
  ++m.mRefCount;
  SetSlot(slot, s);
  return m.mModels[n];
}

VornGL::Model* AssetManager::LoadModelTextured(const char* name, const char* archive, const char* textureFile,
                                               int* slot) {
  VornGL::Model* model = LoadModel(name, archive, slot, 0);
  if (model) gOps[ASSET_MODEL].setTextures(model, textureFile);
  return model;
}

void* AssetManager::LoadTexture(const char* name, const char* archive, int* slot, int* size) {
  int s = Find(ASSET_TEXTURE, name);
  if (s < 0) s = LoadAndProcess(this, ASSET_TEXTURE, name, archive, &AssetManager::Process);
  if (size) *size = s < 0 ? 0 : mTextures[s].mSize;
  SetSlot(slot, s);
  if (s < 0) return nullptr;
  ++mTextures[s].mRefCount;
  return mTextures[s].mData;
}

void* AssetManager::LoadTexture(const char* name, const char* archive, void* buffer, int bufferSize, int* slot) {
  // The key joins archive and file, so road.gsh from a.big is found as a.big|road.gsh and stays
  // apart from the same name in another archive.
  char joined[BaseAsset::kMaxName * 2];
  if (archive)
    std::snprintf(joined, sizeof joined, "%s|%s", archive, name ? name : "");
  else
    std::snprintf(joined, sizeof joined, "%s", name ? name : "");
  // On a hit the buffer is not touched, and the result may lie in the buffer of an earlier call.
  int s = Find(ASSET_TEXTURE, joined);
  if (s < 0) {
    if (bkIO::mInstance == nullptr || buffer == nullptr || name == nullptr) {
      SetSlot(slot, -1);
      return nullptr;
    }
    bkIO::Handle big = 0;
    if (archive && (big = bkIO::mInstance->AddBigFile(archive)) == 0) {
      PRINT_string("AssetManager: archive %s could not be mounted for %s\n", archive, name);
      SetSlot(slot, -1);
      return nullptr;
    }
    int size = 0;
    void* data = bkIO::mInstance->LoadFile(name, buffer, bufferSize, &size, true);
    if (archive) bkIO::mInstance->DelBigFile(big);
    if (data == nullptr || size <= 0) {
      PRINT_string("AssetManager: %s could not be loaded into its buffer\n", name);
      SetSlot(slot, -1);
      return nullptr;
    }
    // Not owned: Release will not free the buffer, so the caller must keep it until the last
    // reference is gone.
    s = Process(ASSET_TEXTURE, data, size, joined, false);
    if (s < 0) {
      SetSlot(slot, -1);
      return nullptr;
    }
    DCStoreRange(buffer, static_cast<uint32_t>(bufferSize));
  }
  ++mTextures[s].mRefCount;
  SetSlot(slot, s);
  return mTextures[s].mData;
}

MarkerSetAsset* AssetManager::LoadMarkerSet(const char* name, const char* archive, int* slot) {
  int s = Find(ASSET_MARKERSET, name);
  if (s < 0) s = LoadAndProcess(this, ASSET_MARKERSET, name, archive, &AssetManager::Process);
  SetSlot(slot, s);
  if (s < 0) return nullptr;
  ++mMarkerSets[s].mRefCount;
  return &mMarkerSets[s];
}

// --- whole archives -------------------------------------------------------

int AssetManager::LoadEverythingInBigfile(const char* archive, bool keepRecord, MemMgr::PoolType pool) {
  if (bkIO::mInstance == nullptr || archive == nullptr) return -1;
  int size = 0;
  // The image is temporary and taken from the top, while the copied entries go to the bottom of
  // their pool, so freeing it leaves no gap among them.
  void* image = bkIO::mInstance->LoadFile(archive, MemMgr::DEF_POOL, MemMgr::ALLOC_TOP, &size, true);
  if (image == nullptr || size <= 0) {
    if (image) MemMgr::Free(image);
    PRINT_string("AssetManager: archive %s could not be loaded\n", archive);
    return -1;
  }
  // A result of -1 does not by itself mean failure: it also comes back when no record was asked
  // for or could be kept.
  const int record = LoadEverythingInBigfileInternal(archive, image, size, keepRecord, false, pool);
  MemMgr::Free(image);
  return record;
}

int AssetManager::LoadEverythingInBigfileInPlace(const char* archive, void* image, int imageSize, bool keepRecord) {
  if (image == nullptr || imageSize <= 0) return -1;
  // Entries point into the image and are not unpacked, so the image has to outlive them. The pool
  // serves for the record alone.
  return LoadEverythingInBigfileInternal(archive, image, imageSize, keepRecord, true, MemMgr::DEF_POOL);
}

int AssetManager::LoadEverythingInBigfileInternal(const char* archive, void* image, int imageSize, bool keepRecord,
                                                  bool inPlace, MemMgr::PoolType pool) {
  if (BIG_typeofheader(image, imageSize) == 0) {
    PRINT_string("AssetManager: %s is not an archive\n", archive ? archive : "(image)");
    return -1;
  }
  const int declared = BIG_count(image, imageSize);
  const int n = HeldEntries(image, imageSize, declared);
  if (n < declared)
    PRINT_string("AssetManager: %s declares %d entries but its directory holds %d\n", archive ? archive : "(image)",
                 declared, n);
  int record = -1;
  int32_t* list = nullptr;
  if (keepRecord) {
    // A null list marks a free record. If none is free the archive is loaded all the same, and the
    // caller gets -1.
    for (int r = 0; r < kNumBigFileRecords && record < 0; ++r)
      if (mBigFiles[r].list == nullptr) record = r;
    if (record >= 0) {
      char label[BaseAsset::kMaxName + 32];
      std::snprintf(label, sizeof label, "AssetManger::BFList::%s", archive ? archive : "");
      // Two integers per entry: 10 entries take 80 bytes. An empty archive still gets room for one
      // pair, so its list is not null and the record reads as taken.
      list = static_cast<int32_t*>(
          MemMgr::Alloc(static_cast<unsigned long>(n > 0 ? n : 1) * 2 * sizeof(int32_t), pool, MemMgr::ALLOC_BOTTOM, label));
      if (list == nullptr) {
        PRINT_string("AssetManager: no memory for the record of %s\n", archive ? archive : "(image)");
        record = -1;
      } else {
        mBigFiles[record] = {n, list};
      }
    }
  }

  const uint8_t* bytes = static_cast<const uint8_t*>(image);
  for (int i = 0; i < n; ++i) {
    int type = ASSET_NONE, slot = -1;
    char name[BaseAsset::kMaxName] = {};
    // One directory walk per entry gives its name, offset and size together.
    int offset = 0, size = 0;
    const char* entry = BIG_locateentry(image, imageSize, nullptr, i, &offset, &size);
    if (entry != nullptr) {
      std::snprintf(name, sizeof name, "%s", entry);
      type = GetAssetTypeFromFileName(name);
    }
    if (type != ASSET_NONE) {
      const AssetType t = static_cast<AssetType>(type);
      // An asset already loaded is shared and its data in the archive is not read; a name that
      // occurs twice gets two references and two pairs in the list.
      slot = Find(t, name);
      if (slot < 0) {
        void* data = nullptr;
        bool owned = false;
        if (!BIG_entryfits(offset, size, imageSize)) {
          PRINT_string("AssetManager: entry %s lies outside its archive\n", name);
        } else if (inPlace) {
          data = const_cast<uint8_t*>(bytes + offset);
        } else {
          // A result above 0 is the unpacked size: 1000 stored bytes that unpack to 4000 need a
          // 4000-byte block. Otherwise the entry is copied as stored, with at least one byte
          // allocated.
          const int unpacked = unpacksizez(bytes + offset, size);
          const int blockSize = unpacked > 0 ? unpacked : size;
          data = MemMgr::Alloc(static_cast<unsigned long>(blockSize > 0 ? blockSize : 1), pool, MemMgr::ALLOC_BOTTOM, name);
          owned = data != nullptr;
          if (data == nullptr) {
            PRINT_string("AssetManager: no memory for %s\n", name);
          } else if (unpacked > 0) {
            if (unpack(bytes + offset, size, data, unpacked) != unpacked) {
              PRINT_string("AssetManager: %s does not unpack\n", name);
              MemMgr::Free(data);
              data = nullptr;
            }
          } else {
            std::memcpy(data, bytes + offset, static_cast<size_t>(size));
          }
          // From here size means the bytes in the block, which Process and DCStoreRange need;
          // before this, unpack and memcpy needed the stored size.
          size = blockSize;
        }
        if (data) {
          slot = Process(t, data, size, name, owned);
          if (slot < 0) {
            // An in-place entry belongs to the image, so it must not be freed on its own.
            if (owned) MemMgr::Free(data);
          } else {
            DCStoreRange(data, static_cast<uint32_t>(size));
          }
        }
      }
      // Process leaves the count at 0, so the archive's reference is added here for new and shared
      // assets alike. A failed entry is recorded as ASSET_NONE, which the later delete skips.
      if (slot >= 0)
        ++Entry(t, slot)->mRefCount;
      else
        type = ASSET_NONE;
    }
    if (list) {
      list[2 * i] = type;
      list[2 * i + 1] = slot;
    }
  }
  return record;
}

void AssetManager::DeleteEverythingLoadedFromBigfile(int record) {
  if (record < 0 || record >= kNumBigFileRecords) return;
  BigFileRecord& r = mBigFiles[record];
  if (r.list == nullptr) return;
  // Gives back the one reference the load took per pair; assets that others hold as well stay
  // loaded.
  for (int i = 0; i < r.count; ++i) {
    const int type = r.list[2 * i];
    const int slot = r.list[2 * i + 1];
    // An asset can have been freed through other calls meanwhile, so a slot that is not in use is
    // passed over.
    if (type >= 0 && type < NUM_ASSET_TYPES && IsInUse(static_cast<AssetType>(type), slot)) {
      Free(static_cast<AssetType>(type), slot);
      r.list[2 * i] = ASSET_NONE;
    }
  }
  MemMgr::Free(r.list);
  r = {0, nullptr};
}
