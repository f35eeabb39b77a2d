/*
 * Tests the script's XML object, its nodes and its attribute objects on top of a document factory
 * reached through gpVizoXmlImpl. A test chooses whether a factory is present by setting that
 * pointer before it constructs anything. Since script nodes share the document they came from, the
 * factory's count of live documents is used to show that each document goes away once nothing
 * refers to it.
 */
#include <gtest/gtest.h>

#include <string>

#include "script_fixture.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoXml.h"
#include "ui/player/VizoXmlDocument.h"

namespace {

class XmlTest : public ScriptTest {
 protected:
  void TearDown() override {
    // The pointer leads to a member of the fixture, so it is cleared before the fixture is
    // destroyed. The count is checked after the base tear-down, when the script objects that held
    // documents are gone.
    gpVizoXmlImpl = nullptr;
    ScriptTest::TearDown();
    EXPECT_EQ(VizoXmlDocumentFactory::LiveDocuments(), 0) << "a document outlived every script object";
  }
  static VizoXml* New(const char* text) { return Construct(VizoXml::Construct, {S(text)}); }
  VizoXmlDocumentFactory mFactory;
};

TEST_F(XmlTest, WithoutAFactoryEveryXmlObjectHasNoDocument) {
  // The text is well formed on purpose: what is absent here is the factory, not good input.
  VizoXml* x = New("<a b=\"1\"><c/></a>");
  EXPECT_EQ(x->GetNode(), nullptr);
  EXPECT_EQ(Get(x, "firstChild"), nullptr);  // no node, and no member of that name
  EXPECT_EQ(Show(Get(x, "nodeName")), "null");
  EXPECT_EQ(Show(Get(x, "nodeValue")), "null");
  EXPECT_EQ(Show(Get(x, "contentType")), "null");
  EXPECT_EQ(Show(Get(x, "docTypeDecl")), "null");
  EXPECT_EQ(Get(x, "childNodes"), nullptr);
  EXPECT_EQ(Show(Invoke(x, "getBytesTotal", {})), "0");
  EXPECT_EQ(Invoke(x, "hasChildNodes", {}), VizoBoolean::spBooleanFalse);
  EXPECT_EQ(Invoke(x, "toString", {}), gpUndefinedValue);
  EXPECT_EQ(Get(x, "loaded"), VizoBoolean::spBooleanFalse);
  EXPECT_EQ(Get(x, "ignoreWhite"), VizoBoolean::spBooleanFalse);
  EXPECT_EQ(Get(x, "status"), gpUndefinedValue);
  EXPECT_EQ(Get(x, "createElement"), nullptr);
  EXPECT_EQ(Invoke(x, "parseXml", {S("<a/>")}), gpUndefinedValue);
  // The store is swallowed: without a document the object still does not fall back to a member
  // table.
  Put(x, "mine", I(1));
  EXPECT_EQ(Get(x, "mine"), nullptr);
  // Even with no node, attributes gives an object of the right kind, just an empty one, so a
  // script can read from it.
  VizoValue* attributes = Get(x, "attributes");
  ASSERT_EQ(attributes->GetKind(), VizoValue::kXmlAttributes);
  EXPECT_EQ(static_cast<VizoObject*>(attributes)->GetHash().GetFirstItem(), nullptr);
}

TEST_F(XmlTest, ASmallTextParsesIntoItsNodeTree) {
  gpVizoXmlImpl = &mFactory;
  VizoXml* x = New("<!DOCTYPE menu><menu id=\"main\" v=\"a&amp;b\"><item>Play &lt;now&gt;</item><item x=\"1\"/></menu>");
  EXPECT_EQ(Get(x, "status")->toInteger(), 0);
  EXPECT_EQ(Get(x, "loaded"), VizoBoolean::spBooleanTrue);
  EXPECT_EQ(Show(Get(x, "docTypeDecl")), "<!DOCTYPE menu>");
  EXPECT_EQ(Show(Get(x, "contentType")), "text/xml");
  EXPECT_GT(Invoke(x, "getBytesTotal", {})->toInteger(), 0);
  VizoValue* menu = Get(x, "firstChild");
  ASSERT_EQ(menu->GetKind(), VizoValue::kXmlNode);
  EXPECT_EQ(Show(Get(menu, "nodeName")), "menu");
  EXPECT_EQ(Get(menu, "nodeType")->toInteger(), 1);
  EXPECT_EQ(Show(Get(menu, "nodeValue")), "null");
  VizoValue* attributes = Get(menu, "attributes");
  EXPECT_EQ(Show(Get(attributes, "id")), "main");
  EXPECT_EQ(Show(Get(attributes, "v")), "a&b");
  EXPECT_NE(Get(menu, "attributes"), attributes) << "each read is a new snapshot";
  VizoValue* items = Get(menu, "childNodes");
  ASSERT_EQ(items->GetKind(), VizoValue::kArray);
  ASSERT_EQ(static_cast<VizoArray*>(items)->GetCount(), 2);
  VizoValue* play = static_cast<VizoArray*>(items)->get(0);
  VizoValue* text = Get(play, "firstChild");
  // Type 3 is a text node, and 1, seen on menu, is an element. Text has its content in nodeValue
  // and "null" as its nodeName; elements have it the other way round.
  EXPECT_EQ(Get(text, "nodeType")->toInteger(), 3);
  EXPECT_EQ(Show(Get(text, "nodeValue")), "Play <now>");
  EXPECT_EQ(Show(Get(text, "nodeName")), "null");
  VizoValue* second = Get(play, "nextSibling");
  EXPECT_EQ(Show(Get(Get(second, "attributes"), "x")), "1");
  EXPECT_EQ(Show(Get(Get(second, "previousSibling"), "nodeName")), "item");
  // At the end of a list the sibling is undefined, a member that exists but has no value.
  EXPECT_EQ(Get(second, "nextSibling"), gpUndefinedValue);
  EXPECT_EQ(Show(Get(Get(second, "parentNode"), "nodeName")), "menu");
  EXPECT_EQ(Show(Get(Get(menu, "lastChild"), "attributes")), "[object]");
  EXPECT_EQ(Invoke(menu, "hasChildNodes", {}), VizoBoolean::spBooleanTrue);
  EXPECT_EQ(Invoke(second, "hasChildNodes", {}), VizoBoolean::spBooleanFalse);
  // Writing escapes the decoded text again, and the empty item comes out with a space before its
  // slash, unlike in the source.
  EXPECT_EQ(Show(Invoke(menu, "toString", {})),
            "<menu id=\"main\" v=\"a&amp;b\"><item>Play &lt;now&gt;</item><item x=\"1\" /></menu>");
  // The document itself is not of the node kind.
  EXPECT_EQ(Invoke(x, "hasChildNodes", {}), VizoBoolean::spBooleanFalse);
  EXPECT_EQ(Invoke(x, "toString", {}), gpUndefinedValue);
  EXPECT_EQ(Invoke(menu, "appendChild", {second}), gpUndefinedValue);
  EXPECT_EQ(Invoke(menu, "removeNode", {}), gpUndefinedValue);
}

TEST_F(XmlTest, StoresReachTheNodeButNeverTheMemberTable) {
  gpVizoXmlImpl = &mFactory;
  VizoXml* x = New("<a k=\"1\">t</a>");
  VizoValue* a = Get(x, "firstChild");
  // Stores match the member name without regard to case; the same holds for nodevalue below.
  Put(a, "NODENAME", S("b"));
  Put(a, "nodeName", I(5));  // not a string: nothing
  EXPECT_EQ(Show(Get(a, "nodeName")), "b");
  VizoValue* t = Get(a, "firstChild");
  Put(t, "nodevalue", S("u"));
  VizoValue* attributes = Get(a, "attributes");
  // A store into the attributes object goes through to the node, as the text written below shows,
  // but the snapshot it was made on keeps its old value. The integer for m is ignored, so m does
  // not appear in the output.
  Put(attributes, "k", S("2"));
  Put(attributes, "n", S("3"));
  Put(attributes, "m", I(4));
  EXPECT_EQ(Show(Get(attributes, "k")), "1") << "the snapshot is not updated";
  EXPECT_EQ(Show(Invoke(a, "toString", {})), "<b k=\"2\" n=\"3\">u</b>");
  Put(x, "extra", S("e"));
  EXPECT_EQ(Get(x, "extra"), nullptr);
}

TEST_F(XmlTest, BadTextsGiveAStatusAndNodesOutliveTheirDocumentObject) {
  gpVizoXmlImpl = &mFactory;
  // The 300 nested elements are also never closed, but the depth limit is reached first, so the
  // status is kTooDeep. The 300 opening brackets start no element and count as malformed.
  struct Case {
    std::string text;
    int status;
  } cases[] = {
      {"<a><b></a>", VizoXmlDocumentFactory::kMalformed},
      {std::string(300, '<'), VizoXmlDocumentFactory::kMalformed},
      {[] {
         std::string deep;
         for (int i = 0; i < 300; ++i) deep += "<d>";
         return deep;
       }(),
       VizoXmlDocumentFactory::kTooDeep},
      {"<ok/>", VizoXmlDocumentFactory::kOk},
  };
  for (const Case& c : cases) {
    VizoXml* x = New(c.text.c_str());
    EXPECT_EQ(Get(x, "status")->toInteger(), c.status) << c.text.substr(0, 20);
    EXPECT_EQ(Get(x, "loaded"), VizoBoolean::Get(c.status == 0));
  }
  // Ending the frame releases the XML objects from the loop, and their documents with them, so the
  // count below starts from zero.
  EndFrame();
  EXPECT_EQ(VizoXmlDocumentFactory::LiveDocuments(), 0);

  VizoXml* x = New("<keep><me/></keep>");
  VizoValue* keep = Get(x, "firstChild");
  // Holds the node across the frame ends; without this reference it would go together with the XML
  // object.
  keep->AddRef();
  Invoke(x, "parseXml", {S("<other/>")});
  EXPECT_EQ(Show(Get(Get(x, "firstChild"), "nodeName")), "other");
  EXPECT_EQ(Show(Get(keep, "nodeName")), "keep") << "a node of the old tree stays readable";
  EXPECT_EQ(Get(keep, "nextSibling"), gpUndefinedValue);
  EndFrame();  // the XML object goes; its document waits for the node
  // The one left is the document of keep. The document of other had no node held from outside and
  // went with the XML object.
  EXPECT_EQ(VizoXmlDocumentFactory::LiveDocuments(), 1);
  EXPECT_EQ(Show(Get(Get(keep, "firstChild"), "nodeName")), "me");
  keep->Release();
  EndFrame();
  EXPECT_EQ(VizoXmlDocumentFactory::LiveDocuments(), 0);
  // No text: an empty document.
  VizoXml* empty = Construct(VizoXml::Construct, {});
  ASSERT_NE(empty->GetNode(), nullptr);
  EXPECT_EQ(Get(empty, "loaded"), VizoBoolean::spBooleanFalse);
  EXPECT_EQ(Get(empty, "childNodes")->GetKind(), VizoValue::kArray);
  EXPECT_EQ(Show(Get(empty, "childNodes")), "");
}

}  // namespace
