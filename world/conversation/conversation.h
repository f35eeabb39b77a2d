// Conversation records: one conversation is a small tree of text nodes (roots,
// dialog lines and the player's responses) whose texts are keys into the
// localised string table, read from one entry of the conversation archive.
#pragma once

#include <cstdint>

// Conversation identifiers and pool names: h = h * 33 + c from 0xFFFFFFFF over
// the text's bytes taken as signed.
uint32_t ComputeHash32(const char* text);

// A cursor over one loaded record. Every read is checked against the end: a
// read past it sets failed and yields 0, so a cut record never reads beyond
// what was loaded. Integers are little-endian and read byte by byte.
struct ConversationReader {
  const char* mCursor;
  const char* mEnd;
  bool mFailed = false;

  ConversationReader(const void* data, int size)
      : mCursor(static_cast<const char*>(data)), mEnd(static_cast<const char*>(data) + (size > 0 ? size : 0)) {}
  int8_t ReadByte();
  int32_t ReadInt();
  uint32_t ReadUInt();
  // Copies min(length, dstSize - 1) bytes, terminates, and moves past all
  // length bytes.
  void ReadString(int length, char* dst, int dstSize);
};

// What choosing a response does.
enum ResponseActionTypes : int32_t {
  RESPONSE_GOTO_CHILD = 0,
  RESPONSE_START_MINIGAME = 1,
  RESPONSE_START_DARE1 = 2,
  RESPONSE_START_DARE2 = 3,
  RESPONSE_START_DARE3 = 4,
  RESPONSE_EXIT = 5,
  RESPONSE_EXIT_TO_STORE = 6,
  RESPONSE_EXIT2 = 7,
  RESPONSE_GAUNTLET_BRANCH = 8,
  RESPONSE_RANDOM_BRANCH = 9,
  RESPONSE_BRANCH16 = 10,
  RESPONSE_EXIT_FAREWELL = 11,
};

class ConversationNode {
 public:
  virtual ~ConversationNode() = default;
  // False when the record ends early or holds a refused value.
  virtual bool Load(ConversationReader& reader) = 0;
  // The text from the string table, at most max units with the terminator;
  // empty when the table has no such text.
  virtual void GetText(char16_t* out, int max) const;
  virtual void GetText(char* out, int max) const;
  virtual int GetNumChild() const = 0;
  virtual int GetChildId(int i) const = 0;

  uint32_t mTextId = 0;
};

// A root or a dialog line: its children index the response array.
class ConversationBranchNode : public ConversationNode {
 public:
  ~ConversationBranchNode() override;
  bool Load(ConversationReader& reader) override;
  int GetNumChild() const override { return mNumChildren; }
  int GetChildId(int i) const override;

  int8_t* mChildren = nullptr;
  int8_t mNumChildren = 0;
  int32_t mValue = 0;  // the speech event played with the line
};

class ConversationRoot : public ConversationBranchNode {};
class ConversationDialog : public ConversationBranchNode {};

class ConversationResponse : public ConversationNode {
 public:
  bool Load(ConversationReader& reader) override;
  // The ids 1 to 6 are the fixed choices "Yes", "No", "DONE", "GAUNTLET",
  // "STORE" and "Next".
  void GetText(char16_t* out, int max) const override;
  void GetText(char* out, int max) const override;
  int GetNumChild() const override { return 1; }
  int GetChildId(int) const override { return mChild; }

  int8_t mChild = -1;  // index into the dialog array; -1 none
  int32_t mAction = RESPONSE_GOTO_CHILD;
};

class Conversation {
 public:
  static constexpr int kNameSize = 32;

  Conversation() = default;
  ~Conversation();
  Conversation(const Conversation&) = delete;
  Conversation& operator=(const Conversation&) = delete;

  // Reads one record of size bytes. On failure prints a line, keeps no
  // nodes and returns false.
  bool Load(const void* data, int size);

  uint32_t mId = 0;
  char mName[kNameSize] = {};
  ConversationRoot* mRoots = nullptr;
  ConversationDialog* mDialogs = nullptr;
  ConversationResponse* mResponses = nullptr;
  int8_t mNumRoots = 0;
  int8_t mNumDialogs = 0;
  int8_t mNumResponses = 0;
  int32_t mKind = -1;

 private:
  bool Read(ConversationReader& reader);
  void Free();
};

// A kid's short list of conversations.
class ConversationPool {
 public:
  static constexpr int kMaxConversations = 9;

  // True when the id is present or was added; false when the pool is full.
  bool AddConversation(uint32_t id);
  // Identifier i, 0 past the count.
  uint32_t GetConversation(int i) const;
  void Load(const char* name, bool addSelf);
  void Clear();

  uint32_t mIds[kMaxConversations] = {};
  int8_t mCount = 0;
  uint32_t mNameHash = 0;  // 0: the slot is free
};
