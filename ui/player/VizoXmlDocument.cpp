/*
 * Builds XML trees from text with expat and serves them through the IVizoXmlNode interface.
 * CreateDocument parses the text into a Document, which owns every node, and returns a RootHandle
 * that stands for the tree's root. Expat's callbacks grow the tree through a Builder, and a later
 * parse replaces the root's children in place. Nodes link to each other with plain pointers, which
 * hold because the Document frees its nodes only all together. That happens once the RootHandle is
 * deleted and the retain count shared by all nodes is zero, whichever comes last.
 */
#include "ui/player/VizoXmlDocument.h"

#include <expat.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using F = VizoXmlDocumentFactory;
int gLiveDocuments = 0;

struct Document;

struct Node final : IVizoXmlNode {
  Node(Document* d, int t) : doc(d), type(t) {}

  void GetFirstAttribute(const char** n, const char** v) override {
    // The position is kept in the node, so only one loop over its attributes can run at a time.
    attributeAt = 0;
    GetNextAttribute(n, v);
  }
  void GetNextAttribute(const char** n, const char** v) override {
    if (attributeAt < attributes.size()) {
      *n = attributes[attributeAt].first.c_str();
      *v = attributes[attributeAt].second.c_str();
      ++attributeAt;
    } else {
      *n = nullptr;
      *v = nullptr;
    }
  }
  void SetAttribute(const char* n, const char* v) override {
    if (n == nullptr || v == nullptr || type != F::kElementNode) return;
    for (auto& a : attributes) {
      // An existing name is overwritten where it stands, which keeps the order and leaves one
      // entry for it.
      if (a.first == n) {
        a.second = v;
        return;
      }
    }
    attributes.emplace_back(n, v);
  }
  IVizoXmlNode* BeginChildIteration() override {
    childAt = 0;
    return NextChildIteration();
  }
  IVizoXmlNode* NextChildIteration() override { return childAt < children.size() ? children[childAt++] : nullptr; }
  IVizoXmlNode* GetFirstChild() override { return children.empty() ? nullptr : children.front(); }
  int HasChildNodes() override { return children.empty() ? 0 : 1; }
  IVizoXmlNode* GetLastChild() override { return children.empty() ? nullptr : children.back(); }
  IVizoXmlNode* GetNextSibling() override { return Sibling(+1); }
  IVizoXmlNode* GetPreviousSibling() override { return Sibling(-1); }
  // The tree's root is an element made without a name, so it gives null here, as text nodes do.
  const char* GetNodeName() override { return type == F::kElementNode && !name.empty() ? name.c_str() : nullptr; }
  void SetNodeName(const char* n) override {
    if (n != nullptr && type == F::kElementNode) name = n;
  }
  int GetNodeType() override { return type; }
  const char* GetNodeValue() override { return type == F::kTextNode ? value.c_str() : nullptr; }
  void SetNodeValue(const char* v) override {
    if (v != nullptr && type == F::kTextNode) value = v;
  }
  IVizoXmlNode* GetParentNode() override { return parent; }
  const char* ToString() override;
  const char* GetContentType() override;
  const char* GetDocTypeDecl() override;
  int GetBytesTotal() override;
  int GetBytesLoaded() override;
  int GetIgnoreWhite() override;
  void Load(const char* url) override;
  int IsLoaded() override;
  void Parse(const char* text) override;
  int GetStatus() override;
  void Retain() override;
  void Drop() override;

  // Only while this node is still where its parent lists it.
  Node* Sibling(int step) {
    // After a new parse an old top-level node still has its parent and index, but the root's list
    // is empty or holds another node in that slot, so it has no siblings.
    if (parent == nullptr || index >= parent->children.size() || parent->children[index] != this) return nullptr;
    // From index 0 a step of -1 wraps to the largest size_t, so the one bound test below covers
    // both ends.
    const size_t at = index + static_cast<size_t>(step);
    return at < parent->children.size() ? parent->children[at] : nullptr;
  }
  void Write(std::string& out) const;

  Document* doc;
  int type;
  std::string name;
  std::string value;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<Node*> children;
  Node* parent = nullptr;
  size_t index = 0;
  size_t attributeAt = 0;
  size_t childAt = 0;
  std::string text;
};

// Every node a document ever made stays until the document ends, so a script
// object keeps a valid node even after a new parse replaced the tree.
struct Document {
  Document() : root(MakeNode(F::kElementNode)) { ++gLiveDocuments; }
  ~Document() { --gLiveDocuments; }
  Node* MakeNode(int type) {
    // The limit counts the root and the nodes of earlier parses too, as the list never shrinks.
    if (nodes.size() >= F::kMaxNodes) return nullptr;
    nodes.push_back(std::make_unique<Node>(this, type));
    return nodes.back().get();
  }
  void Parse(const char* text);
  void EndIfUnused() {
    // Callers do this last: a node's Drop runs inside an object that this deletion frees.
    if (ownerGone && retains == 0) delete this;
  }

  // Must stay declared before root, whose initializer already adds a node to this list.
  std::vector<std::unique_ptr<Node>> nodes;
  Node* root;
  std::string docType;
  int status = F::kOk;
  bool loaded = false;
  int bytes = 0;
  int retains = 0;
  bool ownerGone = false;
};

// The XML object's hold on its document: deleting it ends the document once no
// wrapper shows one of its nodes.
struct RootHandle final : IVizoXmlNode {
  explicit RootHandle(Document* d) : doc(d) {}
  ~RootHandle() override {
    doc->ownerGone = true;
    doc->EndIfUnused();
  }
  void GetFirstAttribute(const char** n, const char** v) override { doc->root->GetFirstAttribute(n, v); }
  void GetNextAttribute(const char** n, const char** v) override { doc->root->GetNextAttribute(n, v); }
  void SetAttribute(const char* n, const char* v) override { doc->root->SetAttribute(n, v); }
  IVizoXmlNode* BeginChildIteration() override { return doc->root->BeginChildIteration(); }
  IVizoXmlNode* NextChildIteration() override { return doc->root->NextChildIteration(); }
  IVizoXmlNode* GetFirstChild() override { return doc->root->GetFirstChild(); }
  int HasChildNodes() override { return doc->root->HasChildNodes(); }
  IVizoXmlNode* GetLastChild() override { return doc->root->GetLastChild(); }
  IVizoXmlNode* GetNextSibling() override { return nullptr; }
  const char* GetNodeName() override { return nullptr; }
  void SetNodeName(const char*) override {}
  int GetNodeType() override { return F::kElementNode; }
  const char* GetNodeValue() override { return nullptr; }
  void SetNodeValue(const char*) override {}
  IVizoXmlNode* GetParentNode() override { return nullptr; }
  IVizoXmlNode* GetPreviousSibling() override { return nullptr; }
  const char* ToString() override { return doc->root->ToString(); }
  const char* GetContentType() override { return doc->root->GetContentType(); }
  const char* GetDocTypeDecl() override { return doc->root->GetDocTypeDecl(); }
  int GetBytesTotal() override { return doc->bytes; }
  int GetBytesLoaded() override { return doc->bytes; }
  int GetIgnoreWhite() override { return 0; }
  void Load(const char* url) override { doc->root->Load(url); }
  int IsLoaded() override { return doc->loaded ? 1 : 0; }
  void Parse(const char* text) override { doc->Parse(text); }
  int GetStatus() override { return doc->status; }
  void Retain() override { ++doc->retains; }
  void Drop() override {
    if (doc->retains > 0) --doc->retains;
    doc->EndIfUnused();
  }
  Document* doc;
};

// One pass over the characters, so the ampersands it writes are not escaped again. Quotes matter
// only inside an attribute: the text a"b stays as it is, while as an attribute value its quote is
// replaced.
void Escape(const std::string& s, bool attribute, std::string& out) {
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute) {
          out += "&quot;";
          break;
        }
        out += c;
        break;
      default: out += c;
    }
  }
}

// Recursive, with the depth bounded by the kMaxDepth check in OnStart. The root has no tag of its
// own and writes the document type followed by its children.
void Node::Write(std::string& out) const {
  if (type == F::kTextNode) {
    Escape(value, false, out);
    return;
  }
  const bool isRoot = this == doc->root;
  if (!isRoot) {
    out += '<';
    out += name;
    for (const auto& a : attributes) {
      out += ' ';
      out += a.first;
      out += "=\"";
      Escape(a.second, true, out);
      out += '"';
    }
    // An element without children is closed within its start tag.
    if (children.empty()) {
      out += " />";
      return;
    }
    out += '>';
  } else {
    out += doc->docType;
  }
  for (const Node* c : children) c->Write(out);
  if (!isRoot) {
    out += "</";
    out += name;
    out += '>';
  }
}

const char* Node::ToString() {
  // The result points into this node's own buffer, so the next ToString on the same node
  // overwrites it.
  text.clear();
  Write(text);
  return text.c_str();
}
const char* Node::GetContentType() { return "text/xml"; }
const char* Node::GetDocTypeDecl() { return doc->docType.empty() ? nullptr : doc->docType.c_str(); }
int Node::GetBytesTotal() { return doc->bytes; }
int Node::GetBytesLoaded() { return doc->bytes; }
// Matches the parser side: OnText keeps text made only of white space, so a blank between two
// elements is a child node of its own.
int Node::GetIgnoreWhite() { return 0; }
// The host has no callback that fetches a document by address.
void Node::Load(const char*) {
  // Only the state changes; the tree and the byte counts stay as they were.
  doc->loaded = false;
  doc->status = F::kNoLoader;
}
int Node::IsLoaded() { return doc->loaded ? 1 : 0; }
void Node::Parse(const char* t) { doc->Parse(t); }
int Node::GetStatus() { return doc->status; }
void Node::Retain() { ++doc->retains; }
void Node::Drop() {
  if (doc->retains > 0) --doc->retains;
  doc->EndIfUnused();
}

// The expat handlers' state during one parse.
struct Builder {
  Document* doc;
  XML_Parser parser;
  Node* at;
  Node* openText = nullptr;
  int depth = 0;

  // The first failure wins. Stopping makes XML_Parse report an error, and Document::Parse leaves a
  // status that is already set alone.
  void Fail(int status) {
    if (doc->status == F::kOk) doc->status = status;
    XML_StopParser(parser, XML_FALSE);
  }
  Node* Add(int type) {
    Node* n = doc->MakeNode(type);
    if (n == nullptr) {
      Fail(F::kTooManyNodes);
      return nullptr;
    }
    n->parent = at;
    // Taken before the push, so it is the node's own place: a third child gets 2. Sibling relies
    // on it.
    n->index = at->children.size();
    at->children.push_back(n);
    return n;
  }
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* b = static_cast<Builder*>(data);
  b->openText = nullptr;
  // depth is the number of elements already open, so kMaxDepth nested ones are accepted and the
  // next one fails.
  if (b->depth >= F::kMaxDepth) return b->Fail(F::kTooDeep);
  Node* n = b->Add(F::kElementNode);
  if (n == nullptr) return;
  n->name = name;
  for (int i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
    n->attributes.emplace_back(attributes[i], attributes[i + 1]);
  }
  b->at = n;
  ++b->depth;
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
  auto* b = static_cast<Builder*>(data);
  b->openText = nullptr;
  // Expat may still report the end of an empty element whose start handler stopped the parser. The
  // test keeps the position from climbing above the root then.
  if (b->at->parent != nullptr) b->at = b->at->parent;
  --b->depth;
}

// Expat may deliver one run of text in pieces, for instance around an entity or a line break. They
// are joined in one node until an element starts or ends.
void XMLCALL OnText(void* data, const XML_Char* s, int length) {
  auto* b = static_cast<Builder*>(data);
  if (b->openText == nullptr) {
    b->openText = b->Add(F::kTextNode);
    if (b->openText == nullptr) return;
  }
  b->openText->value.append(s, static_cast<size_t>(length));
}

void XMLCALL OnDocType(void* data, const XML_Char* name, const XML_Char*, const XML_Char*, int) {
  auto* b = static_cast<Builder*>(data);
  // Keeps the name alone; the identifiers and any internal subset are left out.
  b->doc->docType = std::string("<!DOCTYPE ") + name + ">";
}

void Document::Parse(const char* t) {
  // Only unlinks the old tree, since wrappers may still show its nodes.
  root->children.clear();
  docType.clear();
  status = F::kOk;
  loaded = false;
  bytes = 0;
  // No text leaves an empty document with status kOk, yet not loaded.
  if (t == nullptr) return;
  const size_t length = std::strlen(t);
  bytes = static_cast<int>(length < F::kMaxTextBytes ? length : F::kMaxTextBytes);
  // Checked before the length is narrowed to the int that XML_Parse takes. The byte count of a
  // refused text is the limit itself.
  if (length > F::kMaxTextBytes) {
    status = F::kTooLong;
    return;
  }
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (parser == nullptr) {
    status = F::kMalformed;
    return;
  }
  Builder b{this, parser, root};
  XML_SetUserData(parser, &b);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser, OnText);
  XML_SetStartDoctypeDeclHandler(parser, OnDocType);
  // A status set by a handler says more than the general error and is kept. What was built before
  // the error stays in the tree, with loaded false.
  if (XML_Parse(parser, t, static_cast<int>(length), XML_TRUE) == XML_STATUS_ERROR && status == F::kOk) {
    status = F::kMalformed;
  }
  XML_ParserFree(parser);
  loaded = status == F::kOk;
}

}  // namespace

IVizoXmlNode* VizoXmlDocumentFactory::CreateDocument(const char* text) {
  auto* doc = new Document();
  // A text that fails to parse still gives a document; the caller learns of it from GetStatus.
  doc->Parse(text);
  return new RootHandle(doc);
}

// Includes documents whose XML object is gone but whose nodes are still retained.
int VizoXmlDocumentFactory::LiveDocuments() { return gLiveDocuments; }
