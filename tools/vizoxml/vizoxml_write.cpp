/*
 * Both writers append to one output string through small helpers: Write recurses through the
 * element tree and escapes its text, while Encode handles the names and values of variables.
 */
#include "tools/vizoxml/vizoxml_write.h"

#include <cstdio>

namespace brisko::tools {

namespace {

// Quotes are escaped only in attributes, which Write encloses in double quotes. Names do not pass
// through here, so they must already be valid XML.
void Escape(const std::string& s, bool attribute, std::string& out) {
  for (char c : s) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"' && attribute) {
      out += "&quot;";
    } else {
      out += c;
    }
  }
}

void Write(const VizoXmlElement& e, std::string& out) {
  // A text node's attributes and children are ignored, just as a named element's text is.
  if (e.name.empty()) {
    Escape(e.text, false, out);
    return;
  }
  out += '<' + e.name;
  for (const auto& [name, value] : e.attributes) {
    out += ' ' + name + "=\"";
    Escape(value, true, out);
    out += '"';
  }
  if (e.children.empty()) {
    out += " />";
    return;
  }
  out += '>';
  for (const VizoXmlElement& c : e.children) Write(c, out);
  out += "</" + e.name + '>';
}

void Encode(const std::string& s, std::string& out) {
  // Unsigned, so that a UTF-8 byte such as 0xC3 prints as %C3 and not as a sign-extended value.
  for (unsigned char c : s) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '*';
    if (plain) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      // Room for the percent sign, two digits and the terminator.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
}

}  // namespace

std::string VizoXmlWrite(const VizoXmlElement& element) {
  std::string out;
  Write(element, out);
  return out;
}

std::string VizoUrlWriteVariables(const std::vector<std::pair<std::string, std::string>>& variables) {
  std::string out;
  for (const auto& [name, value] : variables) {
    // Every pair adds at least "=", so the text is empty only before the first pair.
    if (!out.empty()) out += '&';
    Encode(name, out);
    out += '=';
    Encode(value, out);
  }
  return out;
}

}  // namespace brisko::tools
