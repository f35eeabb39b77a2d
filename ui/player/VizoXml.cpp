/*
 * Shows a host's XML tree to scripts as values. A member lookup turns the name into a number, and
 * the number picks a shared native method, a fresh wrapper round a related node, or a text, number
 * or boolean read from the node at that moment. Node and attribute wrappers retain their node and
 * drop it once, while the document wrapper owns its root and deletes it. A wrapper without a node
 * still answers, with undefined, false, 0 or the text "null" depending on the member.
 */
#include "ui/player/VizoXml.h"

#include <cstring>

#include "ui/player/VizoArray.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoMemberTables.h"
#include "ui/player/VizoNativeArgs.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"

IVizoXmlImpl* gpVizoXmlImpl = nullptr;
VizoNativeFunction* VizoXmlNode::psMethods[VizoXmlNode::kMethodCount] = {};
VizoNativeFunction* VizoXml::psMethods[VizoXml::kMethodCount] = {};

namespace {

// The lookups compare these with the numbers in XmlMemberIndex, so both must agree. Node members
// run from 1 to 16 and document members start at 100, which lets each lookup turn away the other's
// names with one comparison against kToString or kContentType.
enum NodeMember {
  kAppendChild = 1, kAttributes, kChildNodes, kCloneNode, kFirstChild, kHasChildNodes, kInsertBefore, kLastChild,
  kNextSibling, kNodeName, kNodeType, kNodeValue, kParentNode, kPreviousSibling, kRemoveNode, kToString,
};
enum DocumentMember {
  kContentType = 100, kCreateElement, kCreateTextNode, kDocTypeDecl, kGetBytesTotal, kGetBytesLoaded, kIgnoreWhite,
  kLoad, kLoaded, kParseXml, kSend, kSendAndLoad, kStatus,
};

// The position here is also the slot in psMethods, and the lookup switch uses the same literal
// index for both, so a new method has to take the same place in all of them.
constexpr VizoNativeEntry kNodeEntries[VizoXmlNode::kMethodCount] = {
    VizoXmlNode::sMethod_appendChild,  VizoXmlNode::sMethod_cloneNode,  VizoXmlNode::sMethod_hasChildNodes,
    VizoXmlNode::sMethod_insertBefore, VizoXmlNode::sMethod_removeNode, VizoXmlNode::sMethod_toString,
};
constexpr VizoNativeEntry kDocumentEntries[VizoXml::kMethodCount] = {
    VizoXml::sMethod_getBytesTotal, VizoXml::sMethod_getBytesLoaded, VizoXml::sMethod_load, VizoXml::sMethod_parseXml,
};

// A missing text becomes the string "null", not an undefined value: nodeName of a text node reads
// as "null". Undefined means that the string could not be made.
VizoValue* Text(const char* text) {
  VizoValue* s = VizoString::Create(text != nullptr ? text : "null");
  return s != nullptr ? s : gpUndefinedValue;
}

// Makes a new wrapper on each call, so reading firstChild twice gives two values over one node,
// each with its own retain.
VizoValue* Wrap(IVizoXmlNode* node) {
  if (node == nullptr) return gpUndefinedValue;
  VizoValue* w = VizoXmlNode::Create(VizoValue::kXmlNode, node);
  return w != nullptr ? w : gpUndefinedValue;
}

VizoValue* Integer(int v) {
  VizoValue* i = VizoInteger::Create(v);
  return i != nullptr ? i : gpUndefinedValue;
}

// The kind is tested before the cast, so a method called on some other value gets null and answers
// as if there were no node.
IVizoXmlNode* NodeOfKind(VizoValue* self, int kind) {
  if (self == nullptr || !self->IsDefined() || self->GetKind() != kind) return nullptr;
  return static_cast<VizoXmlNode*>(self)->GetNode();
}

bool Named(const VornStringC* name, const char* text) {
  const VornStringC t(text);
  return name != nullptr && name->EqualNoCase(t);
}

}  // namespace

// --- nodes ---

VizoXmlNode* VizoXmlNode::Create(int kind, IVizoXmlNode* node) { return new VizoXmlNode(kind, node); }

// A document wrapper takes no retain because it ends its hold by deleting the root. A retain taken
// here would have no matching Drop and would keep the document alive for good.
VizoXmlNode::VizoXmlNode(int kind, IVizoXmlNode* node) : VizoObject(kind, 8), mpNode(node) {
  if (mpNode != nullptr && kind != kXml) mpNode->Retain();
}

VizoXmlNode::~VizoXmlNode() { VizoXmlNode::ForgetNode(); }

// The member is cleared before Drop, because Drop may end the document and the node with it.
// PreDestroy and the destructor can both come here, and the second one finds null.
void VizoXmlNode::ForgetNode() {
  IVizoXmlNode* n = mpNode;
  mpNode = nullptr;
  if (n != nullptr) n->Drop();
}

// Dispatched virtually, so on a document wrapper this deletes the root instead of dropping it.
void VizoXmlNode::PreDestroy() { ForgetNode(); }

VizoValue* VizoXmlNode::objectMemberLookup(VizoValue* target, const VornStringC* name) {
  if (target == nullptr || name == nullptr) return nullptr;
  const VizoMemberEntry* e = XmlMemberIndex::in_word_set(name->c_str(), name->GetLength());
  // Document names share the table; null for them here lets VizoXml::objectMemberLookup go on to
  // its own members.
  if (e == nullptr || e->number > kToString) return nullptr;
  IVizoXmlNode* n = mpNode;
  switch (e->number) {
    case kAppendChild: return VizoSharedMethod(psMethods[0], kNodeEntries[0]);
    case kCloneNode: return VizoSharedMethod(psMethods[1], kNodeEntries[1]);
    case kHasChildNodes: return VizoSharedMethod(psMethods[2], kNodeEntries[2]);
    case kInsertBefore: return VizoSharedMethod(psMethods[3], kNodeEntries[3]);
    case kRemoveNode: return VizoSharedMethod(psMethods[4], kNodeEntries[4]);
    case kToString: return VizoSharedMethod(psMethods[5], kNodeEntries[5]);
    // Without a node this is still an object, only an empty one.
    case kAttributes: {
      VizoValue* a = VizoXmlAttributes::Create(n);
      return a != nullptr ? a : gpUndefinedValue;
    }
    case kChildNodes: {
      if (n == nullptr) return gpUndefinedValue;
      VizoArray* list = VizoArray::Create();
      if (list == nullptr) return gpUndefinedValue;
      // The node itself keeps the iteration position, and Wrap does not disturb it. A child whose
      // wrapper cannot be made is stored as undefined, so the later children keep their places.
      for (IVizoXmlNode* c = n->BeginChildIteration(); c != nullptr; c = n->NextChildIteration()) {
        if (!list->set(list->GetCount(), Wrap(c))) break;
      }
      return list;
    }
    case kFirstChild: return n != nullptr ? Wrap(n->GetFirstChild()) : gpUndefinedValue;
    case kLastChild: return n != nullptr ? Wrap(n->GetLastChild()) : gpUndefinedValue;
    case kNextSibling: return n != nullptr ? Wrap(n->GetNextSibling()) : gpUndefinedValue;
    case kPreviousSibling: return n != nullptr ? Wrap(n->GetPreviousSibling()) : gpUndefinedValue;
    case kParentNode: return n != nullptr ? Wrap(n->GetParentNode()) : gpUndefinedValue;
    case kNodeName: return Text(n != nullptr ? n->GetNodeName() : nullptr);
    case kNodeValue: return Text(n != nullptr ? n->GetNodeValue() : nullptr);
    case kNodeType: return n != nullptr ? Integer(n->GetNodeType()) : gpUndefinedValue;
    default: return nullptr;
  }
}

// Returns 1 on every path, also when the store is ignored: on a document wrapper, without a node,
// or for a value that is not a string.
int VizoXmlNode::objectMemberSet(VizoValue*, const VornStringC* name, VizoValue* value) {
  if (GetKind() != kXmlNode || mpNode == nullptr || value == nullptr || !value->IsDefined() || !value->isString()) {
    return 1;
  }
  VornStringC text;
  value->toString(text);
  if (Named(name, "NodeName")) mpNode->SetNodeName(text.c_str());
  if (Named(name, "NodeValue")) mpNode->SetNodeValue(text.c_str());
  return 1;
}

void VizoXmlNode::CleanNativeFunctions() {
  for (VizoNativeFunction*& f : psMethods) VizoCleanSharedMethod(f);
}

VizoValue* VizoXmlNode::sMethod_appendChild(VizoValue*, int) { return gpUndefinedValue; }
VizoValue* VizoXmlNode::sMethod_cloneNode(VizoValue*, int) { return gpUndefinedValue; }
VizoValue* VizoXmlNode::sMethod_insertBefore(VizoValue*, int) { return gpUndefinedValue; }
VizoValue* VizoXmlNode::sMethod_removeNode(VizoValue*, int) { return gpUndefinedValue; }

VizoValue* VizoXmlNode::sMethod_hasChildNodes(VizoValue* self, int) {
  IVizoXmlNode* n = NodeOfKind(self, kXmlNode);
  return VizoBoolean::Get(n != nullptr && n->HasChildNodes() != 0);
}

VizoValue* VizoXmlNode::sMethod_toString(VizoValue* self, int) {
  // Not done through NodeOfKind, whose null would hide the difference: a wrong kind gives
  // undefined, a node wrapper without a node gives the text "null".
  if (self == nullptr || !self->IsDefined() || self->GetKind() != kXmlNode) return gpUndefinedValue;
  IVizoXmlNode* n = static_cast<VizoXmlNode*>(self)->GetNode();
  return Text(n != nullptr ? n->ToString() : nullptr);
}

// --- documents ---

VizoXml* VizoXml::Construct(int argc) {
  IVizoXmlNode* root = nullptr;
  if (gpVizoXmlImpl != nullptr) {
    VizoValue* a = VizoNativeArg(0, argc);
    VornStringC text;
    // The text counts only if it is the single argument and a string; otherwise the implementation
    // gets null and makes an empty document. With argc tested first, the argument is looked at
    // only when there is one.
    const bool given = argc == 1 && a->IsDefined() && a->isString();
    if (given) a->toString(text);
    root = gpVizoXmlImpl->CreateDocument(given ? text.c_str() : nullptr);
  }
  VizoXml* x = new VizoXml(root);
  // Without a wrapper nobody else owns the root yet.
  if (x == nullptr) delete root;
  return x;
}

// Runs before the base destructor, which then finds mpNode null and does not call Drop on a
// deleted root.
VizoXml::~VizoXml() { VizoXml::ForgetNode(); }

void VizoXml::ForgetNode() {
  IVizoXmlNode* root = mpNode;
  mpNode = nullptr;
  delete root;
}

VizoValue* VizoXml::objectMemberLookup(VizoValue* target, const VornStringC* name) {
  if (target == nullptr || name == nullptr) return nullptr;
  // Looked up as a node: the node methods then see a node of the document kind.
  setVtblIndex(kXmlNode);
  VizoValue* v = VizoXmlNode::objectMemberLookup(target, name);
  // Set back before any return, since the document methods accept only a value of kind kXml.
  setVtblIndex(kXml);
  // An undefined answer does not end the search. For an empty document firstChild comes back
  // undefined, is found again as number 5, and ends as null because 5 is below kContentType.
  if (v != nullptr && v->IsDefined()) return v;
  const VizoMemberEntry* e = XmlMemberIndex::in_word_set(name->c_str(), name->GetLength());
  if (e == nullptr || e->number < kContentType) return nullptr;
  IVizoXmlNode* n = mpNode;
  switch (e->number) {
    case kContentType: return Text(n != nullptr ? n->GetContentType() : nullptr);
    case kDocTypeDecl: return Text(n != nullptr ? n->GetDocTypeDecl() : nullptr);
    case kGetBytesTotal: return VizoSharedMethod(psMethods[0], kDocumentEntries[0]);
    case kGetBytesLoaded: return VizoSharedMethod(psMethods[1], kDocumentEntries[1]);
    case kLoad: return VizoSharedMethod(psMethods[2], kDocumentEntries[2]);
    case kParseXml: return VizoSharedMethod(psMethods[3], kDocumentEntries[3]);
    case kIgnoreWhite: return VizoBoolean::Get(n != nullptr && n->GetIgnoreWhite() != 0);
    case kLoaded: return VizoBoolean::Get(n != nullptr && n->IsLoaded() != 0);
    case kStatus: return n != nullptr ? Integer(n->GetStatus()) : gpUndefinedValue;
    default: return nullptr;
  }
}

void VizoXml::CleanNativeFunctions() {
  for (VizoNativeFunction*& f : psMethods) VizoCleanSharedMethod(f);
}

VizoValue* VizoXml::sMethod_getBytesTotal(VizoValue* self, int) {
  IVizoXmlNode* n = NodeOfKind(self, kXml);
  return Integer(n != nullptr ? n->GetBytesTotal() : 0);
}

VizoValue* VizoXml::sMethod_getBytesLoaded(VizoValue* self, int) {
  IVizoXmlNode* n = NodeOfKind(self, kXml);
  return Integer(n != nullptr ? n->GetBytesLoaded() : 0);
}

VizoValue* VizoXml::sMethod_load(VizoValue* self, int argc) {
  IVizoXmlNode* n = NodeOfKind(self, kXml);
  VizoValue* a = VizoNativeArg(0, argc);
  if (n == nullptr || a == nullptr || !a->IsDefined() || !a->isString()) return gpUndefinedValue;
  VornStringC text;
  a->toString(text);
  // The call itself returns undefined whatever happens; the outcome shows in the loaded and status
  // members.
  n->Load(text.c_str());
  return gpUndefinedValue;
}

VizoValue* VizoXml::sMethod_parseXml(VizoValue* self, int argc) {
  IVizoXmlNode* n = NodeOfKind(self, kXml);
  VizoValue* a = VizoNativeArg(0, argc);
  if (n == nullptr || a == nullptr || !a->IsDefined() || !a->isString()) return gpUndefinedValue;
  VornStringC text;
  a->toString(text);
  n->Parse(text.c_str());
  return gpUndefinedValue;
}

// --- attributes ---

VizoXmlAttributes* VizoXmlAttributes::Create(IVizoXmlNode* node) {
  VizoXmlAttributes* a = new VizoXmlAttributes(kXmlAttributes, node);
  if (a == nullptr || node == nullptr) return a;
  const char* name = nullptr;
  const char* value = nullptr;
  // A null value ends the loop just as a null name does. If a string cannot be made, that
  // attribute is left out and the copying goes on.
  for (node->GetFirstAttribute(&name, &value); name != nullptr && value != nullptr;
       node->GetNextAttribute(&name, &value)) {
    const VornStringC n(name);
    VizoValue* v = VizoString::Create(value);
    if (v != nullptr) a->GetHash().Set(&n, v);
  }
  return a;
}

VizoXmlAttributes::VizoXmlAttributes(int kind, IVizoXmlNode* node) : VizoObject(kind, 8), mpNode(node) {
  if (mpNode != nullptr) mpNode->Retain();
}

VizoXmlAttributes::~VizoXmlAttributes() { VizoXmlAttributes::PreDestroy(); }

// Also called by the destructor, where the cleared member makes a second run do nothing.
void VizoXmlAttributes::PreDestroy() {
  IVizoXmlNode* n = mpNode;
  mpNode = nullptr;
  if (n != nullptr) n->Drop();
}

int VizoXmlAttributes::objectMemberSet(VizoValue*, const VornStringC* name, VizoValue* value) {
  if (GetKind() != kXmlAttributes || mpNode == nullptr || name == nullptr || value == nullptr || !value->IsDefined() ||
      !value->isString()) {
    return 1;
  }
  VornStringC text;
  value->toString(text);
  // The snapshot keeps its old value; the next read of attributes builds a new object that shows
  // the change.
  mpNode->SetAttribute(name->c_str(), text.c_str());
  return 1;
}
