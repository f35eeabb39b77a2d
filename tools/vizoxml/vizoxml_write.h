// Writes XML documents and URL-encoded variable texts from small in-memory forms,
// in the exact form the player's document writes back.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace brisko::tools {

struct VizoXmlElement {
  std::string name;  // empty: a text node holding text
  std::string text;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<VizoXmlElement> children;
};

// Elements with their attributes in order, "<a />" for one without children,
// and &amp; &lt; &gt; (and &quot; in attributes) escaped.
std::string VizoXmlWrite(const VizoXmlElement& element);
// name=value pairs joined by "&": space as "+", every byte outside A-Z a-z 0-9
// and "-_.*" as %XX.
std::string VizoUrlWriteVariables(const std::vector<std::pair<std::string, std::string>>& variables);

}  // namespace brisko::tools
