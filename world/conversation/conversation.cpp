/*
 * Turns one packed conversation record into arrays of roots, dialog lines and responses, and
 * fetches their texts. Conversation::Load drops the old nodes, then Read takes the header, the
 * counts and the nodes in record order through a ConversationReader; a failure on the way frees
 * the nodes again. Nodes refer to each other by array index: roots and dialog lines index
 * responses, and a response indexes a dialog line. Nodes hold only text ids, looked up at each
 * call. ConversationPool keeps short lists of the hashed names by which records are found.
 */
#include "world/conversation/conversation.h"

#include <cstring>

#include "foundation/base/Locale.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/textconv.h"
#include "foundation/system/printstr.h"
#include "world/worldhud.h"

uint32_t ComputeHash32(const char* text) {
  uint32_t h = 0xFFFFFFFFu;
  // The sum wraps modulo 2^32: "A" gives 0xFFFFFFFF * 33 + 65 = 32, and "AB" gives 32 * 33 + 66 =
  // 1122. The int8_t cast makes bytes from 0x80 up count as negative even where char is unsigned,
  // so ids do not depend on the platform.
  for (const char* p = text; *p != '\0'; ++p) h = h * 33u + static_cast<uint32_t>(static_cast<int8_t>(*p));
  return h;
}

int8_t ConversationReader::ReadByte() {
  if (mEnd - mCursor < 1) {
    mFailed = true;
    return 0;
  }
  return static_cast<int8_t>(*mCursor++);
}

uint32_t ConversationReader::ReadUInt() {
  if (mEnd - mCursor < 4) {
    mFailed = true;
    // Jumping to the end makes later reads fail too, instead of picking up misaligned values from
    // the bytes left over.
    mCursor = mEnd;
    return 0;
  }
  uint32_t v = 0;
  // The uint8_t cast stops a byte such as 0xF0 from sign-extending over the higher bits. Bytes 10
  // 27 00 00 give 0x2710, which is 10000.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(mCursor[i])) << (8 * i);
  mCursor += 4;
  return v;
}

int32_t ConversationReader::ReadInt() { return static_cast<int32_t>(ReadUInt()); }

void ConversationReader::ReadString(int length, char* dst, int dstSize) {
  if (length < 0 || mEnd - mCursor < length) {
    mFailed = true;
    mCursor = mEnd;
    if (dstSize > 0) dst[0] = '\0';
    return;
  }
  if (dstSize > 0) {
    const int n = length < dstSize - 1 ? length : dstSize - 1;
    std::memcpy(dst, mCursor, static_cast<size_t>(n));
    dst[n] = '\0';
  }
  // The full length is skipped even when the copy was cut, so the next field starts in the right
  // place: a 40-byte name with dstSize 32 keeps 31 bytes but moves 40.
  mCursor += length;
}

namespace {

const char16_t* LookUp(uint32_t id) {
  const Locale* strings = WorldHud::Get().GetStringTable();
  if (strings == nullptr) return nullptr;
  return strings->GetString(static_cast<int>(id));
}

void CopyWide(const char16_t* text, char16_t* out, int max) {
  if (max <= 0) return;
  int n = 0;
  if (text != nullptr)
    for (; n < max - 1 && text[n] != 0; ++n) out[n] = text[n];
  out[n] = 0;
}

void CopyNarrow(const char16_t* text, char* out, int max) {
  if (max <= 0) return;
  if (text == nullptr) {
    out[0] = '\0';
    return;
  }
  UniToUtf8(out, text, max);
}

const char* FixedResponseText(uint32_t id) {
  static const char* const kTexts[] = {"Yes", "No", "DONE", "GAUNTLET", "STORE", "Next"};
  // Id 4 picks kTexts[3], "GAUNTLET". Null tells the caller to use the string table instead.
  return id >= 1 && id <= 6 ? kTexts[id - 1] : nullptr;
}

}  // namespace

void ConversationNode::GetText(char16_t* out, int max) const { CopyWide(LookUp(mTextId), out, max); }
void ConversationNode::GetText(char* out, int max) const { CopyNarrow(LookUp(mTextId), out, max); }

ConversationBranchNode::~ConversationBranchNode() { delete[] mChildren; }

bool ConversationBranchNode::Load(ConversationReader& reader) {
  mTextId = reader.ReadUInt();
  mValue = reader.ReadInt();
  const int8_t count = reader.ReadByte();
  if (reader.mFailed || count < 0) return false;
  if (count > 0) {
    mChildren = new ("ConversationRoot::mChild", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) int8_t[count];
    if (mChildren == nullptr) return false;
  }
  mNumChildren = count;
  for (int i = 0; i < count; ++i) {
    mChildren[i] = reader.ReadByte();
    // A negative response index would only ever be read as "no node"; refuse
    // it here so the runner never meets one.
    if (mChildren[i] < 0) return false;
  }
  // A failed ReadByte yields 0, which passes the negative check above, so the flag has to be
  // looked at once more here.
  return !reader.mFailed;
}

int ConversationBranchNode::GetChildId(int i) const {
  if (mNumChildren <= 0 || i < 0 || i >= mNumChildren) return -1;
  return mChildren[i];
}

bool ConversationResponse::Load(ConversationReader& reader) {
  mTextId = reader.ReadUInt();
  mAction = reader.ReadInt();
  mChild = reader.ReadByte();
  // Only the lower bound is checked, since a response does not know how many dialog lines there
  // are; ProcessPlayerResponse checks the upper one.
  return !reader.mFailed && mChild >= -1;
}

void ConversationResponse::GetText(char16_t* out, int max) const {
  const char* fixed = FixedResponseText(mTextId);
  if (fixed == nullptr) return ConversationNode::GetText(out, max);
  if (max <= 0) return;
  int n = 0;
  for (; n < max - 1 && fixed[n] != '\0'; ++n) out[n] = static_cast<char16_t>(fixed[n]);
  out[n] = 0;
}

void ConversationResponse::GetText(char* out, int max) const {
  const char* fixed = FixedResponseText(mTextId);
  if (fixed == nullptr) return ConversationNode::GetText(out, max);
  if (max <= 0) return;
  std::strncpy(out, fixed, static_cast<size_t>(max - 1));
  // strncpy adds no terminator when the text fills the space: with max 4, "DONE" becomes "DON" and
  // this zero.
  out[max - 1] = '\0';
}

Conversation::~Conversation() { Free(); }

// Resetting the pointers and counts lets this run again after a failed Load and once more in the
// destructor. Deleting the arrays also runs the node destructors, which give back the child lists.
void Conversation::Free() {
  delete[] mRoots;
  delete[] mDialogs;
  delete[] mResponses;
  mRoots = nullptr;
  mDialogs = nullptr;
  mResponses = nullptr;
  mNumRoots = mNumDialogs = mNumResponses = 0;
}

bool Conversation::Load(const void* data, int size) {
  Free();
  ConversationReader reader(data, size);
  // The null check comes before Read because the reader checks only distances between its two
  // pointers. The name printed on failure is whatever Read had stored by then.
  if (data != nullptr && Read(reader)) return true;
  PRINT_string("Conversation: record \"%s\" is damaged or cut short (%d bytes); it has no lines\n", mName, size);
  Free();
  return false;
}

bool Conversation::Read(ConversationReader& reader) {
  mKind = reader.ReadByte();
  const int8_t nameLength = reader.ReadByte();
  if (reader.mFailed || nameLength < 0) return false;
  reader.ReadString(nameLength, mName, kNameSize);
  const int8_t roots = reader.ReadByte();
  const int8_t dialogs = reader.ReadByte();
  const int8_t responses = reader.ReadByte();
  if (reader.mFailed || roots < 0 || dialogs < 0 || responses < 0) return false;
  // Each node takes at least 9 bytes: a count the record cannot hold is
  // refused before anything is allocated for it.
  const long least = 9L * (roots + dialogs + responses);
  // Two roots, three dialog lines and four responses need 9 * 9 = 81 bytes after the counts.
  if (reader.mEnd - reader.mCursor < least) return false;
  if (roots > 0) mRoots = new ("ConversationRoot", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) ConversationRoot[roots];
  if (dialogs > 0)
    mDialogs = new ("ConversationDialog", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) ConversationDialog[dialogs];
  if (responses > 0)
    mResponses = new ("ConversationResponse", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) ConversationResponse[responses];
  if ((roots > 0 && mRoots == nullptr) || (dialogs > 0 && mDialogs == nullptr) ||
      (responses > 0 && mResponses == nullptr))
    return false;
  // Counts are set only once the arrays exist, so a nonzero count means a non-null array.
  mNumRoots = roots;
  mNumDialogs = dialogs;
  mNumResponses = responses;
  for (int i = 0; i < roots; ++i)
    if (!mRoots[i].Load(reader)) return false;
  for (int i = 0; i < dialogs; ++i)
    if (!mDialogs[i].Load(reader)) return false;
  for (int i = 0; i < responses; ++i)
    if (!mResponses[i].Load(reader)) return false;
  return true;
}

bool ConversationPool::AddConversation(uint32_t id) {
  // A repeated id takes no second place, so ids stand in the order they were first added.
  for (int i = 0; i < mCount; ++i)
    if (mIds[i] == id) return true;
  if (mCount >= kMaxConversations) return false;
  mIds[mCount++] = id;
  return true;
}

uint32_t ConversationPool::GetConversation(int i) const { return i >= 0 && i < mCount ? mIds[i] : 0; }

void ConversationPool::Load(const char* name, bool addSelf) {
  const uint32_t hash = ComputeHash32(name);
  if (addSelf) AddConversation(hash);
  // The stored hash is also what marks the pool's slot as taken; Clear puts it back to 0.
  mNameHash = hash;
}

void ConversationPool::Clear() { *this = ConversationPool{}; }
