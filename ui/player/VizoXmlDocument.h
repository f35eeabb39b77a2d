// A document implementation for the script XML classes: a tree of elements and
// text nodes parsed with expat. Texts come from outside, so parsing is bounded in
// length, depth and node count; a document ends with the last wrapper that shows
// one of its nodes.
#pragma once

#include <cstddef>

#include "ui/player/VizoXml.h"

class VizoXmlDocumentFactory : public IVizoXmlImpl {
 public:
  static constexpr size_t kMaxTextBytes = 1u << 20;
  static constexpr int kMaxDepth = 256;
  static constexpr size_t kMaxNodes = 1u << 16;
  // GetStatus values.
  enum Status {
    kOk = 0,
    kMalformed = -2,
    kTooDeep = -3,
    kTooManyNodes = -4,
    kTooLong = -5,
    kNoLoader = -6,
  };
  enum NodeType { kElementNode = 1, kTextNode = 3 };

  IVizoXmlNode* CreateDocument(const char* text) override;
  // How many documents are alive now.
  static int LiveDocuments();
};
