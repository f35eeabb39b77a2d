/*
 * Reads conversation descriptions and writes them as binary records packed into one archive.
 * ConvParse appends a ConvSpec for each "conversation" line and gives the node lines after it to
 * that spec. ConvWriteArchive turns each spec into bytes with ConvWriteRecord, compresses those
 * marked packed and hands them to BigWrite. Links between nodes are plain indexes that are not
 * checked here, so the order of the node lines sets what they point at.
 */
#include "tools/conversation/conversationwriter.h"

#include <cstdlib>
#include <sstream>

#include "tools/big/big.h"
#include "tools/loc/locwriter.h"
#include "tools/refpack/refpack.h"

namespace brisko::tools {

namespace {

void Put8(std::vector<uint8_t>& b, int v) { b.push_back(static_cast<uint8_t>(v)); }
// Lowest byte first, the reverse of the archive's own big-endian directory.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The shared form of roots and dialogs: text, value, child count, then one byte for each child.
void PutBranch(std::vector<uint8_t>& b, const ConvNode& n) {
  Put32(b, n.text);
  Put32(b, static_cast<uint32_t>(n.value));
  Put8(b, static_cast<int>(n.children.size()));
  for (int c : n.children) Put8(b, c);
}

// The whole word must be a number, in decimal, hex or octal: "12x" and the empty word are refused.
bool Number(const std::string& word, long* out) {
  char* end = nullptr;
  *out = std::strtol(word.c_str(), &end, 0);
  return !word.empty() && *end == '\0';
}

}  // namespace

std::vector<uint8_t> ConvWriteRecord(const ConvSpec& conv) {
  std::vector<uint8_t> b;
  Put8(b, conv.kind);
  Put8(b, static_cast<int>(conv.name.size()));
  for (char c : conv.name) b.push_back(static_cast<uint8_t>(c));
  // The three counts come together before the nodes, so a reader knows them all before the first
  // node.
  Put8(b, static_cast<int>(conv.roots.size()));
  Put8(b, static_cast<int>(conv.dialogs.size()));
  Put8(b, static_cast<int>(conv.responses.size()));
  for (const ConvNode& n : conv.roots) PutBranch(b, n);
  for (const ConvNode& n : conv.dialogs) PutBranch(b, n);
  for (const ConvNode& n : conv.responses) {
    Put32(b, n.text);
    Put32(b, static_cast<uint32_t>(n.action));
    // A response has one child and no count, so it takes 9 bytes; -1 for none is stored as 0xFF.
    Put8(b, n.child);
  }
  return b;
}

std::vector<uint8_t> ConvWriteArchive(const std::vector<ConvSpec>& specs) {
  std::vector<BigEntry> entries;
  for (const ConvSpec& s : specs) {
    BigEntry e;
    e.name = s.entry.empty() ? s.name + ".cnv" : s.entry;
    e.data = ConvWriteRecord(s);
    if (s.packed) e.data = RefPackCompress(e.data.data(), e.data.size());
    entries.push_back(std::move(e));
  }
  // Default options give a "BIGF" archive with 32-byte alignment. If BigWrite refuses the entries,
  // its empty vector is passed on.
  return BigWrite(entries);
}

// Adds to what `out` already holds and does not clear it. On failure the conversations read so far
// stay in it.
bool ConvParse(const std::string& text, std::vector<ConvSpec>* out, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    // Counted before blank and comment lines are skipped, so messages match the lines of the text.
    ++lineNo;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    if (w[0] == "conversation") {
      if (w.size() < 2) return fail("conversation needs a name");
      ConvSpec conv;
      conv.name = w[1];
      for (size_t i = 2; i < w.size(); ++i) {
        // A "kind=" whose value is not a number fails its test, matches no later one and is
        // reported as an unknown option.
        long v = 0;
        if (w[i] == "packed")
          conv.packed = true;
        else if (w[i].rfind("kind=", 0) == 0 && Number(w[i].substr(5), &v))
          conv.kind = static_cast<int>(v);
        else if (w[i].rfind("entry=", 0) == 0)
          conv.entry = w[i].substr(6);
        else
          return fail("unknown option " + w[i]);
      }
      out->push_back(std::move(conv));
      continue;
    }
    if (out->empty()) return fail("a node before any conversation");
    ConvSpec& conv = out->back();
    std::vector<long> n;
    // Reads the words after the keyword as numbers. The $KEY form is taken only for the first of
    // them, the text id; elsewhere it is refused as not a number.
    for (size_t i = 1; i < w.size(); ++i) {
      long v = 0;
      // A text id may name its string-table key: "$KEY" is the key's hash.
      if (i == 1 && w[i].size() > 1 && w[i][0] == '$')
        v = static_cast<long>(LocKeyHash(w[i].substr(1)));
      else if (!Number(w[i], &v))
        return fail("not a number: " + w[i]);
      n.push_back(v);
    }
    ConvNode node;
    if (w[0] == "root" || w[0] == "dialog") {
      // Text and value are required, children are not: "root 5 7 0 2" has text 5, value 7 and
      // children 0 and 2.
      if (n.size() < 2) return fail(w[0] + " needs a text and a value");
      node.text = static_cast<uint32_t>(n[0]);
      node.value = static_cast<int32_t>(n[1]);
      node.children.assign(n.begin() + 2, n.end());
      (w[0] == "root" ? conv.roots : conv.dialogs).push_back(node);
    } else if (w[0] == "response") {
      // The count must be exact, so a response without a child has to say -1.
      if (n.size() != 3) return fail("response needs a text, an action and a child");
      node.text = static_cast<uint32_t>(n[0]);
      node.action = static_cast<int32_t>(n[1]);
      node.child = static_cast<int>(n[2]);
      conv.responses.push_back(node);
    } else {
      return fail("unknown line " + w[0]);
    }
  }
  return true;
}

}  // namespace brisko::tools
