// vizoxmlseeds DIR_XML DIR_VARS: writes the seed texts of the XML document and
// URL-encoded variable fuzz targets.
#include <cstdio>
#include <string>

#include "tools/vizoxml/vizoxml_write.h"

using brisko::tools::VizoXmlElement;

namespace {

// Builds small XML trees and variable lists in memory, turns them into text with the writer, and
// saves each as a seed file under the two given directories. Save closes the file even after a
// short write, so one false result covers open, write and close failures. The first failed save
// stops the rest, and main then returns 1.
bool Save(const std::string& path, const std::string& text) {
  // Binary mode keeps newline bytes as they are. fopen creates no directories, so both must exist
  // already.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

// The empty name is what makes the writer treat this element as text.
VizoXmlElement Text(const std::string& t) { return {"", t, {}, {}}; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vizoxmlseeds DIR_XML DIR_VARS\n");
    return 2;
  }
  const std::string xml = argv[1];
  const std::string vars = argv[2];
  // The title holds both an ampersand and quotes, so it goes through the attribute escapes.
  VizoXmlElement menu{"menu", "", {{"id", "main"}, {"title", "Fish & \"Chips\""}}, {}};
  menu.children.push_back({"item", "", {{"action", "play"}}, {Text("Play <now>")}});
  menu.children.push_back({"item", "", {{"action", "quit"}, {"x", "1"}}, {}});
  // A text child of only whitespace, which the writer keeps as it is.
  menu.children.push_back(Text("\n  "));
  VizoXmlElement scores{"scores", "", {}, {}};
  // Ranks run 1 to 4 with names P0 to P3 and texts 1000, 925, 850 and 775.
  for (int i = 0; i < 4; ++i) {
    scores.children.push_back({"entry", "", {{"rank", std::to_string(i + 1)}, {"name", "P" + std::to_string(i)}},
                               {Text(std::to_string(1000 - i * 75))}});
  }
  VizoXmlElement deep{"d", "", {}, {}};
  // Each round copies the tree so far into a new parent, so level 19 ends up outermost and the
  // bare d innermost, 21 elements deep.
  for (int i = 0; i < 20; ++i) deep = VizoXmlElement{"d", "", {{"level", std::to_string(i)}}, {deep}};
  bool ok = Save(xml + "/menu.xml", brisko::tools::VizoXmlWrite(menu)) &&
            Save(xml + "/scores.xml", "<!DOCTYPE scores>" + brisko::tools::VizoXmlWrite(scores)) &&
            Save(xml + "/deep.xml", brisko::tools::VizoXmlWrite(deep)) &&
            Save(xml + "/text.xml", brisko::tools::VizoXmlWrite({"t", "", {}, {Text("caf\xC3\xA9 \xE2\x82\xAC")}}));
  // The escapes come out as a%26b=c%3Dd&pct=100%25&utf=caf%C3%A9, and the empty value as
  // flag=&x=1.
  ok = ok && Save(vars + "/scores.txt",
                  brisko::tools::VizoUrlWriteVariables({{"name", "Player One"}, {"score", "1200"}, {"rank", "3"}})) &&
       Save(vars + "/escapes.txt",
            brisko::tools::VizoUrlWriteVariables({{"a&b", "c=d"}, {"pct", "100%"}, {"utf", "caf\xC3\xA9"}})) &&
       Save(vars + "/empty.txt", brisko::tools::VizoUrlWriteVariables({{"flag", ""}, {"x", "1"}}));
  if (!ok) {
    std::fprintf(stderr, "vizoxmlseeds: cannot write the seeds\n");
    return 1;
  }
  return 0;
}
