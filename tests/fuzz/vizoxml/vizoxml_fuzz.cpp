// XML documents on arbitrary text, read back through the script wrappers. A text
// that parses must write back as a text that parses to the same writing, and
// every document must end with the last script object that shows it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/vizo_fuzz_player.h"
#include "ui/player/VizoArray.h"
#include "ui/player/VizoGC.h"
#include "ui/player/VizoXml.h"
#include "ui/player/VizoXmlDocument.h"

namespace {

VizoXmlDocumentFactory gFactory;

bool SetUp() {
  VizoFuzzPlayerUp();
  gpVizoXmlImpl = &gFactory;
  return true;
}

VizoValue* Member(VizoValue* v, const char* name) {
  const VornStringC n(name);
  return v->objectMemberLookup(v, &n);
}

// Every member a script could read, down the tree through new wrappers.
void Walk(VizoValue* node, int depth, int* budget) {
  if (node == nullptr || node->GetKind() != VizoValue::kXmlNode || --*budget < 0 || depth > 300) return;
  for (const char* m : {"nodeName", "nodeValue", "nodeType", "attributes", "nextSibling", "previousSibling",
                        "parentNode", "lastChild"}) {
    VornStringC text;
    VizoValue* v = Member(node, m);
    if (v != nullptr) v->toString(text);
  }
  VizoValue* children = Member(node, "childNodes");
  if (children != nullptr && children->GetKind() == VizoValue::kArray) {
    auto* list = static_cast<VizoArray*>(children);
    for (int i = 0; i < list->GetCount(); ++i) Walk(list->get(i), depth + 1, budget);
  }
}

std::string Written(IVizoXmlNode* root) {
  const char* t = root->ToString();
  return t != nullptr ? t : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  if (size > (1u << 16)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  VizoXml* x = new VizoXml(gFactory.CreateDocument(text.c_str()));
  if (x == nullptr) __builtin_trap();
  int budget = 2000;
  Walk(Member(x, "firstChild"), 0, &budget);
  IVizoXmlNode* root = x->GetNode();
  if (root->GetStatus() == VizoXmlDocumentFactory::kOk) {
    const std::string once = Written(root);
    IVizoXmlNode* again = gFactory.CreateDocument(once.c_str());
    if (again->GetStatus() != VizoXmlDocumentFactory::kOk || Written(again) != once) __builtin_trap();
    delete again;
  }
  // Values past the deferred-release list's room are the collector's.
  VizoUpdateEndOfFrame();
  VizoGC::CleanUnreachable();
  if (VizoXmlDocumentFactory::LiveDocuments() != 0) __builtin_trap();
  return 0;
}
