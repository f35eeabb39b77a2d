/*
 * Round-trip checks between the tools that write XML and URL variables and the player code that
 * reads them. Each test compares the written text exactly and then reads it back with the player,
 * so a change to the escaping on one side alone makes a test fail.
 */
#include <gtest/gtest.h>

#include <string>

#include "script_fixture.h"
#include "tools/vizoxml/vizoxml_write.h"
#include "ui/player/VizoUrlVariables.h"
#include "ui/player/VizoXmlDocument.h"

namespace {

using brisko::tools::VizoXmlElement;

class WritersTest : public ScriptTest {};

TEST_F(WritersTest, TheDocumentWritesBackWhatTheWriterWrote) {
  VizoXmlElement menu{"menu", "", {{"id", "m"}, {"q", "a<\"b\">&"}}, {}};
  // A child with an empty name and a value is a text node.
  menu.children.push_back({"item", "", {}, {{"", "x & y < z", {}, {}}}});
  menu.children.push_back({"empty", "", {{"k", ""}}, {}});
  const std::string text = brisko::tools::VizoXmlWrite(menu);
  EXPECT_EQ(text, "<menu id=\"m\" q=\"a&lt;&quot;b&quot;&gt;&amp;\"><item>x &amp; y &lt; z</item><empty k=\"\" /></menu>");
  VizoXmlDocumentFactory factory;
  IVizoXmlNode* doc = factory.CreateDocument(text.c_str());
  EXPECT_EQ(doc->GetStatus(), 0);
  // The player's own output must match the tool's character for character, down to the space
  // before the slash in an empty element.
  EXPECT_EQ(std::string(doc->ToString()), text);
  IVizoXmlNode* item = doc->GetFirstChild()->GetFirstChild();
  EXPECT_STREQ(item->GetFirstChild()->GetNodeValue(), "x & y < z");
  const char* name = nullptr;
  const char* value = nullptr;
  doc->GetFirstChild()->GetFirstAttribute(&name, &value);
  doc->GetFirstChild()->GetNextAttribute(&name, &value);
  EXPECT_STREQ(name, "q");
  EXPECT_STREQ(value, "a<\"b\">&");
  // Deleting the document brings the live count to zero; its nodes are not deleted one by one.
  delete doc;
  EXPECT_EQ(VizoXmlDocumentFactory::LiveDocuments(), 0);
}

TEST_F(WritersTest, UrlVariablesDecodeToWhatWasEncoded) {
  const std::string text =
      brisko::tools::VizoUrlWriteVariables({{"a&b", "c=d"}, {"pct", "100%"}, {"sp ace", "x y+z"}, {"e", ""}});
  EXPECT_EQ(text, "a%26b=c%3Dd&pct=100%25&sp+ace=x+y%2Bz&e=");
  VizoObject* o = VizoObject::Create();
  // The count includes e, whose value is empty. Names are decoded as well as values, so "a%26b"
  // becomes the member "a&b".
  EXPECT_EQ(VizoLoadUrlVariables(o, text.c_str(), text.size()), 4);
  EXPECT_EQ(Show(Get(o, "a&b")), "c=d");
  EXPECT_EQ(Show(Get(o, "pct")), "100%");
  EXPECT_EQ(Show(Get(o, "sp ace")), "x y+z");
  EXPECT_EQ(Show(Get(o, "e")), "");
}

}  // namespace
