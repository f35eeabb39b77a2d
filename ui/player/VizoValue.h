// Every value a movie script touches. One header word packs the kind, the
// reference count, the collector's root count and the flags; values are made only
// through the player's pools and the classes' factories, and a value nobody took a
// reference to is freed at the end of the player update.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 8, "immediate numbers need 64-bit slots");

class VizoNativeHash;
class VornStringC;

class VizoValue {
 public:
  enum Kind : int {
    kString = 1,
    kUndefined = 3,
    kRegister = 4,
    kBoolean = 5,
    kFloat = 6,
    kInteger = 7,
    kLookup = 8,
    kNativeFunction = 9,
    kFrameStack = 10,
    kExtern = 11,
    kCIH = 12,
    kSound = 13,
    kArray = 14,
    kMath = 15,
    kKey = 16,
    kGlobal = 17,
    kColor = 18,
    kObject = 19,
    kPrototype = 20,
    kDate = 21,
    kMovieClipObject = 22,
    kMouse = 23,
    kXmlNode = 24,
    kXml = 25,
    kXmlAttributes = 26,
    kLoadVars = 27,
    kTextFormat = 28,
    kExtObject = 29,
    kGlobalExtension = 30,
    kStage = 31,
    kError = 32,
    kStringObject = 33,
    kScriptFunction1 = 34,
    kScriptFunction2 = 35,
    kByteCodeBlock = 36,
    kCIHNone = 37,
    kKindCount = 39,
  };
  // Header word fields.
  static constexpr uint32_t kKindMask = 0x7F;
  static constexpr uint32_t kSticky = 1u << 7;
  static constexpr int kRootShift = 8;
  static constexpr uint32_t kRootMask = 0x3Fu << kRootShift;
  static constexpr int kRefShift = 14;
  static constexpr uint32_t kRefMask = 0xFFFu << kRefShift;
  static constexpr uint32_t kAllowDelayedDeletion = 1u << 26;
  static constexpr uint32_t kDefined = 1u << 27;
  // A shared constant whose AddRef and Release do nothing (undefined, the booleans,
  // the index tables, the empty clip): Retain and Drop skip it without a call.
  static constexpr uint32_t kUncounted = 1u << 28;
  static constexpr uint32_t kQueued = 1u << 29;
  static constexpr uint32_t kGCMark = 1u << 30;
  static constexpr uint32_t kPoolMark = 1u << 31;  // the value pool's, never the value's
  static constexpr int kMaxRefCount = 4095;
  static constexpr int kMaxRoot = 63;
  // Where the header word sits in a record: right after the dispatch pointer.
  static constexpr unsigned kHeaderOffset = sizeof(void*);

  struct CIHOnlyT {};
  explicit VizoValue(int kind);
  VizoValue(int kind, CIHOnlyT);
  VizoValue(const VizoValue&) = delete;
  VizoValue& operator=(const VizoValue&) = delete;

  virtual void AddRef();
  virtual void Release();
  virtual VizoNativeHash* GetNativeHashVirtual();
  virtual bool ContainsNativeHashVirtual() const;
  virtual int GetHasClass() const;
  virtual void SetHasClass(int);
  // Null: not handled, the caller goes on with its own search.
  virtual VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name);
  // 0: not handled, the caller stores the value in the member table.
  virtual int objectMemberSet(VizoValue* target, const VornStringC* name, VizoValue* value);
  virtual void DeleteThis();
  virtual void PreDestroy();
  virtual void DestroyGCPointers();
  virtual void ForceDelete();
  virtual bool IsGarbageCollected() const = 0;
  virtual void RegisterReferences();
  virtual ~VizoValue();

  // Header accessors.
  int GetKind() const { return static_cast<int8_t>(static_cast<uint8_t>((mHeader & kKindMask) << 1)) >> 1; }
  int GetRefCount() const { return static_cast<int>((mHeader & kRefMask) >> kRefShift); }
  int GetGCRoot() const { return static_cast<int>((mHeader & kRootMask) >> kRootShift); }
  bool IsSticky() const { return (mHeader & kSticky) != 0; }
  bool IsDefined() const { return (mHeader & kDefined) != 0; }
  bool GetGCMark() const { return (mHeader & kGCMark) != 0; }
  bool IsReleaseAtEnd() const { return (mHeader & kQueued) != 0; }
  bool GetAllowDelayedDeletion() const { return (mHeader & kAllowDelayedDeletion) != 0; }
  void setRefCount(int n);
  void setVtblIndex(int kind) { mHeader = (mHeader & ~kKindMask) | (static_cast<uint32_t>(kind) & kKindMask); }
  void setIsDefined(bool on) { SetBit(kDefined, on); }
  void setGCMark(bool on) { SetBit(kGCMark, on); }
  void setGCRoot(int n) { mHeader = (mHeader & ~kRootMask) | ((static_cast<uint32_t>(n) & 0x3F) << kRootShift); }
  void incGCRoot();
  void decGCRoot();
  void SetReleaseAtEnd() { SetBit(kQueued, true); }
  void ClearReleaseAtEnd() { SetBit(kQueued, false); }
  void SetAllowDelayedDeletion(bool on) { SetBit(kAllowDelayedDeletion, on); }
  void IncrementVizoValue();
  int DecrementVizoValue();
  // AddRef and Release without the virtual call where the outcome is plain
  // counting: a kind that overrides AddRef must be uncounted, and a clip handle
  // or a last reference still goes through Release. Always in line: a handful
  // of instructions that every push and pop runs, which the compiler would
  // otherwise call once a file's in-line budget is spent.
  __attribute__((always_inline)) void Retain() {
    if (mHeader & kUncounted) return;
    if ((mHeader & kRefMask) == kRefMask) {
      mHeader |= kSticky;
      return;
    }
    mHeader += 1u << kRefShift;
  }
  __attribute__((always_inline)) void Drop() {
    if (mHeader & kUncounted) return;
    if ((mHeader & kRefMask) > (1u << kRefShift) && (mHeader & kKindMask) != kCIH) {
      mHeader -= 1u << kRefShift;
      return;
    }
    Release();
  }
  bool IsUncounted() const { return (mHeader & kUncounted) != 0; }

  // Immediate numbers: the interpreter's value stack and registers may hold an
  // int32 or a float in the slot itself (low bit set, bit 1 set for a float, the
  // number's bits in the upper half), made and dropped without a record or a
  // count. Everything that reads a slot from outside gets a real number value
  // made on the spot.
  static bool IsImmediate(const VizoValue* v) { return (reinterpret_cast<uintptr_t>(v) & 1u) != 0; }
  static bool IsImmediateFloat(const VizoValue* v) { return (reinterpret_cast<uintptr_t>(v) & 3u) == 3u; }
  static VizoValue* MakeImmediate(int n) {
    return reinterpret_cast<VizoValue*>((static_cast<uintptr_t>(static_cast<uint32_t>(n)) << 32) | 1u);
  }
  static VizoValue* MakeImmediateFloat(float f) {
    return reinterpret_cast<VizoValue*>((static_cast<uintptr_t>(std::bit_cast<uint32_t>(f)) << 32) | 3u);
  }
  // The int32 of an immediate integer.
  static int ImmediateValue(const VizoValue* v) {
    return static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v) >> 32));
  }
  // The float of an immediate float.
  static float ImmediateFloat(const VizoValue* v) {
    return std::bit_cast<float>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v) >> 32));
  }
  // A real value for a slot: an immediate is replaced by a counted integer or
  // float (the undefined value when the pool is exhausted).
  static VizoValue* Materialize(VizoValue** slot);
  // What a slot holds is let go of: nothing for an immediate.
  // Whether a Drop of one reference to the value only counts down, with nothing
  // released: the value is held by someone else as well (or not counted at all).
  bool HeldElsewhere() const {
    if (mHeader & kUncounted) return true;
    return (mHeader & kRefMask) > (1u << kRefShift) && (mHeader & kKindMask) != kCIH;
  }
  __attribute__((always_inline)) static void DropSlot(VizoValue* v) {
    if (!IsImmediate(v)) v->Drop();
  }
  uint32_t HeaderWord() const { return mHeader; }

  // Conversions: every kind has a result, malformed text converts to 0.
  int toInteger() const;
  float toFloat() const;
  bool toBool() const;
  void toString(VornStringC& out) const;
  // Bounded: at most size - 1 bytes and the terminator (the undefined value reads
  // "undefined" here). Returns the full length of the text form.
  unsigned toString(char* buffer, unsigned size) const;
  // The string value holding the text (kinds 1 and 33), else null.
  const class VizoString* c_string() const;

  // Kind tests.
  bool isPrototype() const { return GetKind() == kPrototype && IsDefined(); }
  bool isString() const { return GetKind() == kString || GetKind() == kStringObject; }
  bool isInteger() const { return GetKind() == kInteger; }
  bool isFloat() const { return GetKind() == kFloat; }
  bool isCIH(bool acceptUndefined = false) const {
    return (GetKind() == kCIH && (IsDefined() || acceptUndefined)) || GetKind() == kCIHNone;
  }
  bool CanCreateScriptObject() const;
  bool isMCInParentChain() const;

  // Name resolution: what a name denotes on this value (null when nothing).
  VizoValue* findChild(const VornStringC* name, VizoValue* scope = nullptr);
  // What findChild gives for "this" and for "super", without the name's look-up.
  VizoValue* findThis();
  VizoValue* findSuper();
  // The members as name=value pairs joined by "&".
  void urlEncode(VornStringC& out);
  void urlEncodeCustomRender(VornStringC& out);

  // Set while the collector dismantles unreachable values.
  static bool sbSuspendRefcountDeletions;
  using ReferenceRegistrationCb = void (*)(VizoValue* owner, VizoValue** slot, const char* label, int kind);
  static ReferenceRegistrationCb sReferenceRegistrationCb;
  // Reports one held slot through the installed callback (nothing for an empty slot).
  static void ReportReference(VizoValue* owner, VizoValue** slot, const char* label, int kind);

 protected:
  void SetBit(uint32_t bit, bool on) { mHeader = on ? (mHeader | bit) : (mHeader & ~bit); }
  void MarkUncounted() { mHeader |= kUncounted; }
  // Destroy and give the record back, whatever the kind's recycling.
  void DestroyRecord() { delete this; }

  uint32_t mHeader;
};

// Freed through its count only; records from the small-block pool.
class VizoValueNoGC : public VizoValue {
 public:
  using VizoValue::VizoValue;
  bool IsGarbageCollected() const override { return false; }
  void RegisterReferences() override {}
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);
};

// Also reachable by the collector; records from the collected-value pool, which
// finds every live one by its allocated mark.
class VizoValueGC : public VizoValue {
 public:
  explicit VizoValueGC(int kind) : VizoValue(kind) { mHeader |= kPoolMark; }
  VizoValueGC(int kind, CIHOnlyT t) : VizoValue(kind, t) { mHeader |= kPoolMark; }
  bool IsGarbageCollected() const override { return true; }
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);
};

// A fixed-capacity list of values, its array from the small-block pool.
class VizoValueVector {
 public:
  // Null when the pool has no room.
  static VizoValueVector* Create(int capacity);
  static void Destroy(VizoValueVector* v);
  // When full the value's queued bit is cleared and it is not listed.
  void PushValue(VizoValue* value);
  // Last in, first out: values still counted are unlisted, the rest freed.
  void ReleaseValues();
  int GetCount() const { return mCount; }
  int GetCapacity() const { return mCapacity; }
  bool HasRoom() const { return mCount < mCapacity; }
  VizoValue* At(int i) const { return mpValues[i]; }
  // Takes one entry out, the later ones moving down; nothing for a bad index.
  void RemoveAt(int i);

 private:
  int mCapacity = 0;
  int mCount = 0;
  VizoValue** mpValues = nullptr;
};

extern VizoValueVector* gpValuesToRelease;
extern VizoValueVector* gpZombieVector;

// Record size of each kind (0 for kinds that name no value or are not built).
extern uint32_t VizoValueSizesByVType[VizoValue::kKindCount];
// The size of a live collected record (an extension object keeps its own).
uint32_t VizoGetSizeOfVizoValue(const VizoValue* value);

// The C library's atof of the decimal number the text begins with, as a float.
float Vizo_atoff(const char* text);
