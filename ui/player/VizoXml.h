// The script XML, XMLNode and attribute objects: thin wrappers over a document
// implementation that a host may install as a factory. Without a factory every
// XML object exists without a document and answers as a node without one.
#pragma once

#include "ui/player/VizoObject.h"

// One node of a document implementation.
class IVizoXmlNode {
 public:
  // Deleting destructor: the XML object destroys its document root through it.
  virtual ~IVizoXmlNode() = default;
  // Attribute pairs; a null name ends them.
  virtual void GetFirstAttribute(const char** name, const char** value) = 0;
  virtual void GetNextAttribute(const char** name, const char** value) = 0;
  virtual void SetAttribute(const char* name, const char* value) = 0;
  virtual IVizoXmlNode* BeginChildIteration() = 0;
  virtual IVizoXmlNode* NextChildIteration() = 0;
  virtual IVizoXmlNode* GetFirstChild() = 0;
  virtual int HasChildNodes() = 0;
  virtual IVizoXmlNode* GetLastChild() = 0;
  virtual IVizoXmlNode* GetNextSibling() = 0;
  virtual const char* GetNodeName() = 0;
  virtual void SetNodeName(const char* name) = 0;
  virtual int GetNodeType() = 0;
  virtual const char* GetNodeValue() = 0;
  virtual void SetNodeValue(const char* value) = 0;
  virtual IVizoXmlNode* GetParentNode() = 0;
  virtual IVizoXmlNode* GetPreviousSibling() = 0;
  // Texts stay valid until the next call on the node.
  virtual const char* ToString() = 0;
  virtual const char* GetContentType() = 0;
  virtual const char* GetDocTypeDecl() = 0;
  virtual int GetBytesTotal() = 0;
  virtual int GetBytesLoaded() = 0;
  virtual int GetIgnoreWhite() = 0;
  virtual void Load(const char* url) = 0;
  virtual int IsLoaded() = 0;
  virtual void Parse(const char* text) = 0;
  virtual int GetStatus() = 0;
  // A wrapper holds its node for as long as it lives, so a node never goes away
  // under a script object that shows it.
  virtual void Retain() = 0;
  virtual void Drop() = 0;
};

class IVizoXmlImpl {
 public:
  virtual ~IVizoXmlImpl() = default;
  // The root of a document made from the text (null: an empty one), or null.
  virtual IVizoXmlNode* CreateDocument(const char* text) = 0;
};

// Null in this system: no document implementation is installed.
extern IVizoXmlImpl* gpVizoXmlImpl;

class VizoXmlNode : public VizoObject {
 public:
  static constexpr int kMethodCount = 6;
  // Null when the pool is exhausted.
  static VizoXmlNode* Create(int kind, IVizoXmlNode* node);
  VizoXmlNode(int kind, IVizoXmlNode* node);
  ~VizoXmlNode() override;
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;
  int objectMemberSet(VizoValue* target, const VornStringC* name, VizoValue* value) override;
  void PreDestroy() override;
  IVizoXmlNode* GetNode() const { return mpNode; }
  static void CleanNativeFunctions();

  static VizoValue* sMethod_appendChild(VizoValue* self, int argc);
  static VizoValue* sMethod_cloneNode(VizoValue* self, int argc);
  static VizoValue* sMethod_hasChildNodes(VizoValue* self, int argc);
  static VizoValue* sMethod_insertBefore(VizoValue* self, int argc);
  static VizoValue* sMethod_removeNode(VizoValue* self, int argc);
  static VizoValue* sMethod_toString(VizoValue* self, int argc);
  static VizoNativeFunction* psMethods[kMethodCount];

 protected:
  // Lets go of the node (the XML object also destroys its document).
  virtual void ForgetNode();
  IVizoXmlNode* mpNode = nullptr;
};

class VizoXml : public VizoXmlNode {
 public:
  static constexpr int kMethodCount = 4;
  // new XML(text); null when the pool is exhausted.
  static VizoXml* Construct(int argumentCount);
  explicit VizoXml(IVizoXmlNode* root) : VizoXmlNode(kXml, root) {}
  ~VizoXml() override;
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;
  static void CleanNativeFunctions();

  static VizoValue* sMethod_getBytesTotal(VizoValue* self, int argc);
  static VizoValue* sMethod_getBytesLoaded(VizoValue* self, int argc);
  static VizoValue* sMethod_load(VizoValue* self, int argc);
  static VizoValue* sMethod_parseXml(VizoValue* self, int argc);
  static VizoNativeFunction* psMethods[kMethodCount];

 protected:
  void ForgetNode() override;
};

class VizoXmlAttributes : public VizoObject {
 public:
  // A snapshot of the node's attributes as string members; null when the pool is exhausted.
  static VizoXmlAttributes* Create(IVizoXmlNode* node);
  VizoXmlAttributes(int kind, IVizoXmlNode* node);
  ~VizoXmlAttributes() override;
  // Every store is consumed; a string value goes to the node's attribute, not to the table.
  int objectMemberSet(VizoValue* target, const VornStringC* name, VizoValue* value) override;
  void PreDestroy() override;

 private:
  IVizoXmlNode* mpNode = nullptr;
};
