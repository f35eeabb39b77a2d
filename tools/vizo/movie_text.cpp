/*
 * Reads a text form of a movie into a VizoMovieSource and writes one back out as the same form.
 * VizoParseText goes line by line: Tokenize splits a line into words and quoted texts, a Line
 * walks over them, and a Parser stores the result in the movie. The Parser remembers the current
 * character and the current timeline between lines, so statements depend on what came before them.
 * VizoFormatText therefore writes a character's details straight after its own line, and the
 * root's frames before any character. The writing helpers mirror the reading ones, so a change to
 * the form on one side needs its match on the other.
 */
#include "tools/vizo/movie_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tools/vizo/actions.h"

namespace brisko::tools {
namespace {

// The position of a name is the kind number itself: CharacterLine stores the index it finds and
// VizoFormatText indexes with the stored kind. The order must match the VizoCharacterSource
// constants, and the literal 11 in both places must match the length.
const char* const kKindNames[] = {"none", "shape", "text", "font", "button", "sprite",
                                  "sound", "image", "morph", "movie", "statictext"};

struct Token {
  std::string text;
  // Keeps a quoted "name" apart from the bare word name, so a text can never be taken for a
  // keyword.
  bool quoted = false;
};

// Splits one line into tokens, dropping blanks and everything from an unquoted '#'. False, with
// the reason in *why, for a text that is still open at the end of the line; *out may then already
// hold earlier tokens.
bool Tokenize(const std::string& line, std::vector<Token>* out, std::string* why) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token t;
      t.quoted = true;
      for (++i;; ++i) {
        if (i >= line.size()) return *why = "a text has no closing quote", false;
        if (line[i] == '"') break;
        // A backslash makes the next character literal, except that \n is a newline: \" gives a
        // quote without ending the text. A backslash as the last character of the line is kept,
        // and the missing closing quote is then reported.
        if (line[i] == '\\' && i + 1 < line.size()) {
          const char e = line[++i];
          t.text += e == 'n' ? '\n' : e;
        } else {
          t.text += line[i];
        }
      }
      ++i;
      out->push_back(std::move(t));
    } else {
      Token t;
      // A '#' ends a word even without a blank before it: 12#x gives the word 12. A quote does not
      // end a word, so ab"c stays one token. A word made here has at least one character.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
        t.text += line[i++];
      out->push_back(std::move(t));
    }
  }
  return true;
}

// A forward-only cursor over the tokens of one line. The reading methods return false on a
// mismatch and record a reason through Fail; Peek and Take only test, and leave the reason alone.
class Line {
 public:
  Line(std::vector<Token> t, std::string* why) : mTokens(std::move(t)), mWhy(why) {}
  bool Done() const { return mAt >= mTokens.size(); }
  bool Word(std::string* w) {
    if (Done() || mTokens[mAt].quoted) return Fail("a word is missing");
    *w = mTokens[mAt++].text;
    return true;
  }
  bool Peek(const char* w) const { return !Done() && !mTokens[mAt].quoted && mTokens[mAt].text == w; }
  bool Text(std::string* s) {
    if (Done() || !mTokens[mAt].quoted) return Fail("a quoted text is missing");
    *s = mTokens[mAt++].text;
    return true;
  }
  // Reads with base 0, so 16, 0x10 and 020 are the same number.
  template <typename T> bool Int(T* v) {
    std::string w;
    if (!Word(&w)) return false;
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(w.c_str(), &end, 0);
    // The range spans both signed and unsigned 32-bit values, so -1 and 0xFFFFFFFF are both
    // accepted and give the same bits in a 32-bit field. errno catches what does not fit in a long
    // long.
    if (*end != 0 || errno != 0 || n < -0x80000000LL || n > 0xFFFFFFFFLL) return Fail("not a number: " + w);
    *v = static_cast<T>(n);
    return true;
  }
  bool Float(float* v) {
    std::string w;
    if (!Word(&w)) return false;
    char* end = nullptr;
    *v = std::strtof(w.c_str(), &end);
    // Only the syntax is checked, not the range: strtof also takes inf and nan, and gives infinity
    // for a number too large for a float.
    return *end == 0 || Fail("not a number: " + w);
  }
  // Needs exactly N numbers. On a failure the elements before the bad one have already been
  // overwritten.
  template <size_t N> bool Floats(std::array<float, N>* a) {
    for (float& f : *a)
      if (!Float(&f)) return false;
    return true;
  }
  // Takes everything up to the end of the line as hex bytes, so nothing can follow it in a
  // statement. The bytes need no 0x: "code 1F 00" gives 31 and 0, and "code" alone gives an empty
  // list.
  bool Code(std::vector<uint8_t>* code) {
    if (!Peek("code")) return Fail("code is missing");
    ++mAt;
    code->clear();
    while (!Done()) {
      const std::string& w = mTokens[mAt++].text;
      char* end = nullptr;
      const unsigned long b = std::strtoul(w.c_str(), &end, 16);
      if (w.empty() || *end != 0 || b > 0xFF) return Fail("not a byte: " + w);
      code->push_back(static_cast<uint8_t>(b));
    }
    return true;
  }
  bool Fail(const std::string& why) {
    // The first reason wins. A caller can thus add a general one such as "bad record" without
    // hiding the "not a number" that caused it.
    if (mWhy->empty()) *mWhy = why;
    return false;
  }
  // Consumes the word only if it is next, which is how optional fields and field names are tried
  // one after another.
  bool Take(const char* w) {
    if (!Peek(w)) return false;
    ++mAt;
    return true;
  }

 private:
  std::vector<Token> mTokens;
  // Index of the next unread token.
  size_t mAt = 0;
  // Owned by the caller and must outlive the Line. Empty means that nothing has failed yet.
  std::string* mWhy;
};

// Applies statements to the movie one by one. It holds indices into the character table rather
// than pointers, because a character or import line can resize the table and move its entries.
class Parser {
 public:
  // Entry 0 is the root movie, so real characters start at id 1. Both mCurrent and mTimeline begin
  // on it.
  explicit Parser(VizoMovieSource* m) : mMovie(m) {
    m->characters.assign(1, {});
    m->characters[0].kind = VizoCharacterSource::kMovie;
  }

  bool Statement(Line& l) {
    std::string w;
    if (!l.Word(&w)) return false;
    if (w == "movie") return MovieLine(l);
    if (w == "character") return CharacterLine(l);
    if (w == "frame") {
      Timeline().emplace_back();
      return End(l);
    }
    if (w == "action" || w == "label" || w == "place" || w == "remove" || w == "background" || w == "sound" ||
        w == "init")
      return ControlLine(w, l);
    if (w == "clip") {
      // The pointer goes into the controls vector and is good only until a control or frame is
      // added, so it is used at once and not kept.
      VizoControlSource* p = LastPlace();
      if (p == nullptr) return l.Fail("clip without a place");
      VizoClipActionSource a;
      if (!l.Take("cond") || !l.Int(&a.condition[0]) || !l.Int(&a.condition[1]) || !CodeOrScript(l, &a.code, &a.script))
        return false;
      // Set here as well as by the "clipactions" field of a place, so a clip line works without
      // that field, and the field can mark a place that has no clips.
      p->hasClipActions = true;
      p->clipActions.push_back(std::move(a));
      return true;
    }
    if (w == "vertex") {
      std::pair<float, float> v;
      if (!l.Float(&v.first) || !l.Float(&v.second)) return false;
      Current().vertices.push_back(v);
      return End(l);
    }
    if (w == "triangle") {
      std::array<uint16_t, 3> t;
      for (uint16_t& i : t)
        if (!l.Int(&i)) return false;
      Current().triangles.push_back(t);
      return End(l);
    }
    if (w == "record") {
      VizoButtonRecordSource r;
      if (!l.Take("states") || !l.Int(&r.states) || !l.Take("char") || !l.Int(&r.character)) return l.Fail("bad record");
      // The optional parts have a fixed order: matrix, then cx. The other way round, cx is read,
      // matrix is left over, and End rejects the line.
      if (l.Take("matrix") && !l.Floats(&r.matrix)) return false;
      if (l.Take("cx") && !l.Floats(&r.cx)) return false;
      Current().records.push_back(r);
      return End(l);
    }
    if (w == "buttonaction") {
      VizoButtonActionSource a;
      if (!l.Take("cond") || !l.Int(&a.condition)) return l.Fail("bad button action");
      if (!CodeOrScript(l, &a.code, &a.script)) return false;
      Current().actions.push_back(std::move(a));
      return true;
    }
    if (w == "sounds") {
      Current().hasSounds = true;
      for (uint32_t& s : Current().sounds)
        if (!l.Int(&s)) return false;
      return End(l);
    }
    if (w == "textrecord") return TextRecordLine(l);
    if (w == "import") {
      VizoImportSource im;
      if (!l.Text(&im.movie) || !l.Text(&im.name) || !l.Int(&im.id)) return false;
      if (im.id == 0 || im.id > 0xFFFF) return l.Fail("character ids run from 1 to 65535");
      // The imported id has a place in the table, empty in this file.
      if (mMovie->characters.size() <= im.id) mMovie->characters.resize(im.id + 1);
      mMovie->imports.push_back(im);
      return End(l);
    }
    if (w == "export") {
      VizoExportSource ex;
      if (!l.Text(&ex.name) || !l.Int(&ex.id)) return false;
      mMovie->exports.push_back(ex);
      return End(l);
    }
    if (w == "constant") return ConstantLine(l);
    return l.Fail("unknown statement: " + w);
  }

 private:
  // Rejects leftover tokens, so a misspelt or extra field is an error instead of being ignored.
  static bool End(Line& l) { return l.Done() || l.Fail("more than the statement takes"); }
  VizoCharacterSource& Current() { return mMovie->characters[mCurrent]; }
  std::vector<VizoFrameSource>& Timeline() { return mMovie->characters[mTimeline].frames; }
  // Finds the place that a clip line belongs to. It must be the very last control of the last
  // frame: a label or a new frame in between gives null.
  VizoControlSource* LastPlace() {
    auto& frames = Timeline();
    if (frames.empty() || frames.back().controls.empty()) return nullptr;
    VizoControlSource& c = frames.back().controls.back();
    return c.kind == VizoControlSource::kPlace ? &c : nullptr;
  }

  bool MovieLine(Line& l) {
    while (!l.Done()) {
      if (l.Take("version")) {
        if (!l.Int(&mMovie->version)) return false;
      } else if (l.Take("size")) {
        if (!l.Int(&mMovie->width) || !l.Int(&mMovie->height)) return false;
      } else if (l.Take("ms")) {
        if (!l.Int(&mMovie->msPerFrame)) return false;
      } else {
        return l.Fail("unknown movie field");
      }
    }
    return true;
  }

  // Creates a character and makes it the target of the detail lines that follow, such as vertex or
  // record. Fields can come in any order, and a field is not checked against the kind.
  bool CharacterLine(Line& l) {
    uint32_t id = 0;
    std::string kind;
    if (!l.Int(&id) || !l.Word(&kind)) return false;
    if (id == 0 || id > 0xFFFF) return l.Fail("character ids run from 1 to 65535");
    // "button" stops at k = 4, which becomes the kind. An unknown name runs to 11 and is rejected
    // below, as are "none" at 0 and the movie kind, which belongs to the root.
    uint32_t k = 0;
    while (k < 11 && kind != kKindNames[k]) ++k;
    if (k == 0 || k >= 11 || k == VizoCharacterSource::kMovie) return l.Fail("unknown character kind: " + kind);
    // Ids can come in any order and leave gaps: id 5 in a table of 2 grows it to 6, and the unused
    // entries keep the default kind.
    if (mMovie->characters.size() <= id) mMovie->characters.resize(id + 1);
    if (mMovie->characters[id].kind != VizoCharacterSource::kNone) return l.Fail("character id used twice");
    // Taken only after the resize, which could otherwise leave the reference dangling.
    VizoCharacterSource& c = mMovie->characters[id];
    c.kind = k;
    mCurrent = id;
    // Only a sprite moves the timeline. A frame after a later shape still goes to the last sprite,
    // and no statement leads back to the root, so root frames must come before the first sprite.
    if (k == VizoCharacterSource::kSprite) mTimeline = id;
    while (!l.Done()) {
      if (l.Take("bounds")) {
        if (!l.Floats(&c.bounds)) return false;
      } else if (l.Take("font")) {
        if (!l.Int(&c.font)) return false;
      } else if (l.Take("align")) {
        if (!l.Int(&c.alignment)) return false;
      } else if (l.Take("colour")) {
        if (!l.Int(&c.colour)) return false;
      } else if (l.Take("height")) {
        if (!l.Float(&c.height)) return false;
      } else if (l.Take("field")) {
        if (!l.Int(&c.fieldWord)) return false;
      } else if (l.Take("multiline")) {
        // Two spellings for one field; the writer uses "wordwrap".
        if (!l.Int(&c.multiLine)) return false;
      } else if (l.Take("wordwrap") || l.Take("further")) {
        if (!l.Int(&c.further)) return false;
      } else if (l.Take("text")) {
        // The flag keeps an empty text distinct from no text at all. The variable, the font name
        // and the name of a place work the same way.
        c.hasInitialText = true;
        if (!l.Text(&c.initialText)) return false;
      } else if (l.Take("variable")) {
        c.hasVariableName = true;
        if (!l.Text(&c.variableName)) return false;
      } else if (l.Take("name")) {
        c.hasName = true;
        if (!l.Text(&c.name)) return false;
      } else if (l.Take("glyphs")) {
        // Runs to the end of the line, so glyphs must be the last field; a field name after it
        // would fail as a number.
        while (!l.Done()) {
          uint32_t g = 0;
          if (!l.Int(&g)) return false;
          c.glyphs.push_back(g);
        }
      } else if (l.Take("start")) {
        if (!l.Int(&c.start)) return false;
      } else if (l.Take("end")) {
        if (!l.Int(&c.end)) return false;
      } else if (l.Take("matrix")) {
        if (!l.Floats(&c.matrix)) return false;
      } else {
        return l.Fail("unknown character field");
      }
    }
    return true;
  }

  // Byte code as hex, or "asm" and the assembler's form (';' between lines),
  // checked here and assembled where the writer places it.
  static bool CodeOrScript(Line& l, std::vector<uint8_t>* code, std::string* script) {
    if (!l.Peek("asm")) return l.Code(code);
    // Only steps over the word "asm", which Peek has just confirmed; the next line overwrites
    // *script with the real text.
    l.Word(script);
    if (!l.Text(script)) return false;
    for (char& ch : *script)
      if (ch == ';') ch = '\n';
    // The constants and bytes of this trial run are thrown away. Only the script is kept and *code
    // stays empty, which is how CodeText later tells the two forms apart.
    std::vector<VizoConstantSource> scratch;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!VizoAssembleActions(*script, 4, &scratch, &bytes, &error)) return l.Fail("script: " + error);
    return true;
  }

  // Builds the control completely before adding it to the last frame. Statement passes in just the
  // seven control words, so the final else has only remove, background and sound left to tell
  // apart.
  bool ControlLine(const std::string& w, Line& l) {
    using C = VizoControlSource;
    // Without a frame, back() below would be undefined behaviour.
    if (Timeline().empty()) return l.Fail("a control before the first frame");
    C c;
    if (w == "action") {
      c.kind = C::kAction;
      if (!CodeOrScript(l, &c.code, &c.script)) return false;
    } else if (w == "label") {
      c.kind = C::kLabel;
      if (!l.Text(&c.text)) return false;
    } else if (w == "init") {
      c.kind = C::kInit;
      if (!l.Int(&c.value) || !CodeOrScript(l, &c.code, &c.script)) return false;
    } else if (w == "place") {
      c.kind = C::kPlace;
      if (!PlaceFields(l, &c)) return false;
    } else {
      c.kind = w == "remove" ? C::kRemove : w == "background" ? C::kBackground : C::kSound;
      if (!l.Int(&c.value)) return false;
    }
    Timeline().back().controls.push_back(std::move(c));
    return End(l);
  }

  // Reads fields in any order until the line ends. A repeated field overwrites the earlier value,
  // and one that is left out keeps its default.
  static bool PlaceFields(Line& l, VizoControlSource* c) {
    while (!l.Done()) {
      if (l.Take("depth")) {
        if (!l.Int(&c->depth)) return false;
      } else if (l.Take("char")) {
        if (!l.Int(&c->character)) return false;
      } else if (l.Take("flags")) {
        if (!l.Int(&c->flags)) return false;
      } else if (l.Take("name")) {
        c->hasText = true;
        if (!l.Text(&c->text)) return false;
      } else if (l.Take("matrix")) {
        if (!l.Floats(&c->matrix)) return false;
      } else if (l.Take("cx")) {
        if (!l.Int(&c->cxMult) || !l.Int(&c->cxAdd)) return false;
      } else if (l.Take("ratio")) {
        if (!l.Float(&c->ratio)) return false;
      } else if (l.Take("clipdepth")) {
        if (!l.Int(&c->clipDepth)) return false;
      } else if (l.Take("clipactions")) {
        c->hasClipActions = true;
      } else {
        return l.Fail("unknown place field");
      }
    }
    return true;
  }

  bool TextRecordLine(Line& l) {
    VizoStaticTextRecordSource r;
    if (!l.Take("font") || !l.Int(&r.font) || !l.Take("at") || !l.Float(&r.x) || !l.Float(&r.y) ||
        !l.Take("height") || !l.Float(&r.height))
      return l.Fail("bad text record");
    if (l.Take("cx") && !l.Floats(&r.cx)) return false;
    if (!l.Take("glyphs")) return l.Fail("glyphs are missing");
    while (!l.Done()) {
      std::string w;
      if (!l.Word(&w)) return false;
      int index = 0, advance = 0;
      char tail = 0;
      // The extra %c detects trailing characters, so only a count of 2 is good: "12:340" gives 2,
      // "12:340x" gives 3 and "12" gives 1.
      if (std::sscanf(w.c_str(), "%d:%d%c", &index, &advance, &tail) != 2) return l.Fail("not a glyph: " + w);
      r.glyphs.emplace_back(static_cast<int16_t>(index), static_cast<int16_t>(advance));
    }
    Current().textRecords.push_back(std::move(r));
    return true;
  }

  // Appends one constant. A constant's index is its position in the list, so the order of the
  // lines matters and duplicates are kept.
  bool ConstantLine(Line& l) {
    using K = VizoConstantSource;
    VizoConstantSource k;
    std::string type;
    if (!l.Word(&type)) return false;
    if (type == "string") {
      k.type = K::kString;
      if (!l.Text(&k.text)) return false;
    } else if (type == "float") {
      k.type = K::kFloat;
      float f = 0;
      if (!l.Float(&f)) return false;
      // Stores the bits of the float, not its rounded value: 1.0 becomes 0x3F800000. The writer
      // copies them back the same way.
      std::memcpy(&k.value, &f, 4);
    } else if (type == "undefined") {
      k.type = K::kUndefined;
    } else {
      const char* const names[] = {"integer", "boolean", "register", "lookup"};
      const uint32_t types[] = {K::kInteger, K::kBoolean, K::kRegister, K::kLookup};
      // 0 stands for "no match" here, which works only while none of the four types in the table
      // is 0.
      k.type = 0;
      for (int n = 0; n < 4; ++n)
        if (type == names[n]) k.type = types[n];
      if (k.type == 0) return l.Fail("unknown constant type: " + type);
      if (!l.Int(&k.value)) return false;
    }
    mMovie->constants.push_back(std::move(k));
    return End(l);
  }

  VizoMovieSource* mMovie;
  // Id of the character that gets detail lines; changed by every accepted character id.
  uint32_t mCurrent = 0;
  // Id of the character that gets frames and controls; 0 is the root.
  uint32_t mTimeline = 0;
};

// The reverse of the quoted branch of Tokenize. A newline has to be escaped because the parser
// splits its input at newlines before it looks at quotes.
std::string Quote(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    if (c == '\n') {
      q += "\\n";
      continue;
    }
    q += c;
  }
  return q + '"';
}
// Nine significant digits are enough to get the same float back: 0.1f is written as 0.100000001.
// Fewer digits could change values on a round trip.
std::string F(float f) {
  char b[32];
  std::snprintf(b, sizeof b, "%.9g", static_cast<double>(f));
  return b;
}
std::string H(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%X", v);
  return b;
}
template <size_t N> std::string Fs(const std::array<float, N>& a) {
  std::string s;
  for (float f : a) {
    s += ' ';
    s += F(f);
  }
  return s;
}
std::string Code(const std::vector<uint8_t>& code) {
  std::string s = "code";
  // Just fits a blank, two hex digits and the terminating zero.
  char b[4];
  for (uint8_t c : code) {
    std::snprintf(b, sizeof b, " %02X", c);
    s += b;
  }
  return s;
}
// The script takes precedence over the bytes if there is one. Newlines become ';', which
// CodeOrScript turns back, and quotes and backslashes are escaped so that Tokenize restores them.
std::string CodeText(const std::vector<uint8_t>& code, const std::string& script) {
  if (script.empty()) return Code(code);
  std::string t;
  for (char ch : script) t += ch == '\n' ? std::string(";") : (ch == '"' || ch == '\\') ? std::string("\\") + ch : std::string(1, ch);
  return "asm \"" + t + "\"";
}

// Writes a timeline in the order the parser needs: a frame line, then its controls. The pad only
// indents, as the parser skips leading blanks.
void FormatFrames(std::ostringstream& o, const std::vector<VizoFrameSource>& frames, const char* pad) {
  using C = VizoControlSource;
  for (const auto& f : frames) {
    o << pad << "frame\n";
    for (const auto& c : f.controls) {
      o << pad << "  ";
      switch (c.kind) {
        case C::kAction:
          o << "action " << CodeText(c.code, c.script);
          break;
        case C::kLabel: o << "label " << Quote(c.text); break;
        case C::kInit: o << "init " << c.value << " " << CodeText(c.code, c.script); break;
        case C::kPlace:
          o << "place depth " << c.depth << " char " << c.character << " flags " << H(c.flags);
          if (c.hasText) o << " name " << Quote(c.text);
          o << " matrix" << Fs(c.matrix) << " cx " << H(c.cxMult) << " " << H(c.cxAdd) << " ratio " << F(c.ratio)
            << " clipdepth " << c.clipDepth;
          if (c.hasClipActions) o << " clipactions";
          // Clips follow their place directly, since LastPlace looks no further back. Each one
          // starts with its own newline; the one after the switch ends the last line.
          for (const auto& a : c.clipActions)
            o << "\n" << pad << "    clip cond " << H(a.condition[0]) << " " << H(a.condition[1]) << " " << CodeText(a.code, a.script);
          break;
        case C::kRemove: o << "remove " << c.value; break;
        case C::kBackground: o << "background " << H(c.value); break;
        default: o << "sound " << c.value; break;
      }
      o << "\n";
    }
  }
}

}  // namespace

// Clears *movie first and stops at the first bad line, leaving what was read up to then in *movie.
// error may be null. An empty text succeeds and gives just the root.
bool VizoParseText(const std::string& text, VizoMovieSource* movie, std::string* error) {
  *movie = {};
  Parser parser(movie);
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::string why;
    std::vector<Token> tokens;
    // Blank and comment lines are skipped but still counted, so the reported number matches the
    // text. An unclosed quote also gets past this test, with why set, and is reported below
    // without reaching the parser.
    if (Tokenize(line, &tokens, &why) && tokens.empty()) continue;
    Line l(std::move(tokens), &why);
    if (why.empty() && parser.Statement(l)) continue;
    // A missing keyword such as "cond" in a clip line fails through Take, which gives no reason;
    // the general wording covers that.
    if (error != nullptr) *error = "line " + std::to_string(n) + ": " + (why.empty() ? "bad statement" : why);
    return false;
  }
  return true;
}

// Writes the root line and its frames first, while the parser's timeline is still the root, then
// the characters by id, then imports, exports and constants.
std::string VizoFormatText(const VizoMovieSource& m) {
  using K = VizoCharacterSource;
  std::ostringstream o;
  o << "movie";
  if (m.version >= 0) o << " version " << m.version;
  o << " size " << m.width << " " << m.height << " ms " << m.msPerFrame << "\n";
  if (!m.characters.empty()) FormatFrames(o, m.characters[0].frames, "");
  for (size_t i = 1; i < m.characters.size(); ++i) {
    const K& c = m.characters[i];
    // Skips the gaps in the table and kinds without a name to write, which also keeps the index
    // into kKindNames in range. Ids are written out, so skipping an entry does not renumber the
    // others.
    if (c.kind == K::kNone || c.kind >= 11 || c.kind == K::kMovie) continue;
    o << "character " << i << " " << kKindNames[c.kind];
    switch (c.kind) {
      case K::kShape:
      case K::kButton: o << " bounds" << Fs(c.bounds); break;
      case K::kText:
        o << " bounds" << Fs(c.bounds) << " font " << c.font << " align " << c.alignment << " colour " << H(c.colour)
          << " height " << F(c.height) << " field " << c.fieldWord << " multiline " << c.multiLine << " wordwrap "
          << c.further;
        if (c.hasInitialText) o << " text " << Quote(c.initialText);
        if (c.hasVariableName) o << " variable " << Quote(c.variableName);
        break;
      case K::kFont:
        if (c.hasName) o << " name " << Quote(c.name);
        o << " glyphs";
        for (uint32_t g : c.glyphs) o << " " << g;
        break;
      case K::kMorph: o << " start " << c.start << " end " << c.end; break;
      case K::kStaticText: o << " bounds" << Fs(c.bounds) << " matrix" << Fs(c.matrix); break;
      default: break;
    }
    o << "\n";
    // These details carry no id: the parser gives them to the latest character, so they must be
    // written before the next character line.
    for (const auto& v : c.vertices) o << "  vertex " << F(v.first) << " " << F(v.second) << "\n";
    for (const auto& t : c.triangles) o << "  triangle " << t[0] << " " << t[1] << " " << t[2] << "\n";
    for (const auto& r : c.records)
      o << "  record states " << r.states << " char " << r.character << " matrix" << Fs(r.matrix) << " cx" << Fs(r.cx)
        << "\n";
    for (const auto& a : c.actions) o << "  buttonaction cond " << H(a.condition) << " " << CodeText(a.code, a.script) << "\n";
    if (c.hasSounds)
      o << "  sounds " << c.sounds[0] << " " << c.sounds[1] << " " << c.sounds[2] << " " << c.sounds[3] << "\n";
    for (const auto& r : c.textRecords) {
      o << "  textrecord font " << r.font << " at " << F(r.x) << " " << F(r.y) << " height " << F(r.height) << " cx"
        << Fs(r.cx) << " glyphs";
      for (const auto& g : r.glyphs) o << " " << g.first << ":" << g.second;
      o << "\n";
    }
    // Written before the next character too, because a later sprite would take over the timeline.
    if (c.kind == K::kSprite) FormatFrames(o, c.frames, "  ");
  }
  for (const auto& im : m.imports) o << "import " << Quote(im.movie) << " " << Quote(im.name) << " " << im.id << "\n";
  for (const auto& ex : m.exports) o << "export " << Quote(ex.name) << " " << ex.id << "\n";
  for (const auto& k : m.constants) {
    using C = VizoConstantSource;
    o << "constant ";
    switch (k.type) {
      case C::kString: o << "string " << Quote(k.text); break;
      case C::kUndefined: o << "undefined"; break;
      case C::kFloat: {
        float f;
        std::memcpy(&f, &k.value, 4);
        o << "float " << F(f);
        break;
      }
      // Shown as signed, so 0xFFFFFFFF is written as -1; Int reads that back to the same 32 bits.
      case C::kInteger: o << "integer " << static_cast<int32_t>(k.value); break;
      case C::kBoolean: o << "boolean " << k.value; break;
      case C::kRegister: o << "register " << k.value; break;
      default: o << "lookup " << k.value; break;
    }
    o << "\n";
  }
  return o.str();
}

}  // namespace brisko::tools
