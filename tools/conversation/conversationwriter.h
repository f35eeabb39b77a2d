// Conversation records and their archive for building test data and disc
// files, from a readable description:
//
//   # a comment
//   conversation NAME [kind=K] [entry=ENTRY] [packed]
//   root TEXT VALUE [CHILD...]       children index the responses
//   dialog TEXT VALUE [CHILD...]
//   response TEXT ACTION CHILD       the child indexes the dialogs, -1 none
//
// TEXT is a string-table id: a number, or $KEY for the hash of the table's
// key KEY. Records are little-endian with signed
// 8-bit counts; the archive entry is ENTRY (NAME plus ".cnv" by default),
// RefPack-compressed when packed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brisko::tools {

struct ConvNode {
  uint32_t text = 0;
  int32_t value = 0;           // roots and dialogs: the speech event
  std::vector<int> children;   // roots and dialogs
  int32_t action = 0;          // responses
  int child = -1;              // responses
};

struct ConvSpec {
  std::string name;
  std::string entry;  // empty: name + ".cnv"
  int kind = 0;
  bool packed = false;
  std::vector<ConvNode> roots, dialogs, responses;
};

// The record bytes; counts and values are written as given (so tests can
// write refused ones), each cut to its field's width.
std::vector<uint8_t> ConvWriteRecord(const ConvSpec& conv);
// A BIG archive with one entry per conversation.
std::vector<uint8_t> ConvWriteArchive(const std::vector<ConvSpec>& specs);
// Parses the description; false with a message naming the line on error.
bool ConvParse(const std::string& text, std::vector<ConvSpec>* out, std::string* error);

}  // namespace brisko::tools
