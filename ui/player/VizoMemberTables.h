// Fixed name tables of the built-in classes and of name resolution: exact,
// case-sensitive matches of the whole name, each giving a member number.
#pragma once

#include <cstddef>

struct VizoMemberEntry {
  const char* name;
  int number;
};

// Movie-clip members: properties 1-29, methods 100-131, clip events 200-218.
struct SpriteMembersIndex {
  static const VizoMemberEntry* in_word_set(const char* name, size_t length);
};
// Text-field members 1-21, looked up before the movie-clip members.
struct TextMembersIndex {
  static const VizoMemberEntry* in_word_set(const char* name, size_t length);
};
struct StageMembersIndex {
  static const VizoMemberEntry* in_word_set(const char* name, size_t length);
};
struct StringMembersIndex {
  static const VizoMemberEntry* in_word_set(const char* name, size_t length);
};
// The keywords of name resolution (`this`, `_root`, `_levelN` and the rest).
struct ObjectIndex {
  static const VizoMemberEntry* in_word_set(const char* name, size_t length);
};

// The clip-event flag of an event-handler member number (200-218), 0 for none.
unsigned VizoSpriteEventFlag(int memberNumber);

// The script classes' member numbers.
struct ArrayMembersIndex {
  static const VizoMemberEntry* in_word_set(const char* name, size_t length);
};
struct MathMembersIndex {
  static const VizoMemberEntry* in_word_set(const char* name, size_t length);
};
// Key constants 1-18 and methods 100-107.
struct KeyMembersIndex {
  static const VizoMemberEntry* in_word_set(const char* name, size_t length);
};
struct LoadVarsMembersIndex {
  static const VizoMemberEntry* in_word_set(const char* name, size_t length);
};
struct DateMembersIndex {
  static const VizoMemberEntry* in_word_set(const char* name, size_t length);
};
// Node members 1-16, document members 100-112.
struct XmlMemberIndex {
  static const VizoMemberEntry* in_word_set(const char* name, size_t length);
};
struct SoundMembersIndex {
  static const VizoMemberEntry* in_word_set(const char* name, size_t length);
};
struct TextFormatMembersIndex {
  static const VizoMemberEntry* in_word_set(const char* name, size_t length);
};
