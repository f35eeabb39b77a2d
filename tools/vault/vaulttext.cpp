// The readable form of a vault description (see vault.h).
#include <cstdlib>
#include <sstream>

#include "tools/vault/vault.h"

namespace brisko::tools::vault {

namespace {

// Parallel lists: quoted[k] belongs to t[k], so both must grow together. ParseValues needs the
// flag to keep a quoted "(" or "3" a text and not a bracket or number.
struct Tokens {
  std::vector<std::string> t;
  std::vector<bool> quoted;
};

// Appends the line's tokens to out and fails only on a quote that is not closed. A '#' ends the
// line except inside quotes, which are consumed whole. Brackets [ ], ':', '/' and '@' do not split
// words, so float[4] and @bin arrive as one token.
bool Tokenize(const std::string& line, Tokens* out, std::string* error) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '"') {
      std::string s;
      ++i;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) {
          // \n and \t become control characters and any other escaped character stands for itself,
          // which is how a text can hold a quote or a backslash.
          const char e = line[++i];
          s += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          s += line[i];
        }
        ++i;
      }
      if (i >= line.size()) return *error = "unterminated text", false;
      ++i;
      out->t.push_back(s);
      out->quoted.push_back(true);
      continue;
    }
    if (c == '(' || c == ')' || c == '{' || c == '}' || c == '=') {
      out->t.push_back(std::string(1, c));
      out->quoted.push_back(false);
      ++i;
      continue;
    }
    // The character at i is no separator here, so the word has at least one character and the
    // outer loop moves on.
    size_t j = i;
    while (j < line.size() && std::string(" \t\r\"(){}=#").find(line[j]) == std::string::npos) ++j;
    out->t.push_back(line.substr(i, j - i));
    out->quoted.push_back(false);
    i = j;
  }
  return true;
}

// Fills both number and integer, whichever form was read; the whole token must be used up.
bool ParseNumber(const std::string& s, Value* v) {
  if (s == "true" || s == "false") {
    v->kind = Value::Number;
    v->integer = s == "true";
    v->number = double(v->integer);
    return true;
  }
  const char* b = s.c_str();
  char* end = nullptr;
  // Hex is recognised first because E is also a hex digit: 0x1E has to be read as 30, not as a
  // number with an exponent.
  const bool hex = s.size() > 2 && (s.compare(0, 2, "0x") == 0 || s.compare(0, 3, "-0x") == 0);
  const bool integral = hex || s.find_first_of(".eE") == std::string::npos;
  if (integral) {
    // Base 0 lets the prefix choose: 0x10 is 16, and a leading zero means octal, so 010 is 8.
    const long long n = std::strtoll(b, &end, 0);
    if (end == b || *end != '\0') {
      const unsigned long long u = std::strtoull(b, &end, 0);
      if (end == b || *end != '\0') return false;
      v->integer = static_cast<int64_t>(u);
    } else {
      v->integer = n;
    }
    v->number = double(v->integer);
  } else {
    v->number = std::strtod(b, &end);
    if (end == b || *end != '\0') return false;
    // Every number is also kept as a 64-bit integer, so it must be one.
    if (!(v->number >= -0x1p63 && v->number < 0x1p63)) return false;
    // The cast drops the fraction: 2.75 keeps number 2.75 and integer 2. The range check before it
    // matters because converting a double outside int64_t is undefined.
    v->integer = static_cast<int64_t>(v->number);
  }
  v->kind = Value::Number;
  return true;
}

// Values from token i on: numbers, "texts", (tuples), {records}, class/collection.
bool ParseValues(const Tokens& tk, size_t i, size_t end, std::vector<Value>* out, std::string* error) {
  while (i < end) {
    const std::string& s = tk.t[i];
    Value v;
    if (tk.quoted[i]) {
      v.kind = Value::Text;
      v.text = s;
      ++i;
    } else if (s == "(" || s == "{") {
      // The first unquoted closing bracket of the same kind ends the group, so a tuple can stand
      // inside a record: {1 (2 3) "x"}.
      const std::string close = s == "(" ? ")" : "}";
      size_t j = i + 1;
      while (j < end && (tk.quoted[j] || tk.t[j] != close)) ++j;
      if (j >= end) return *error = "missing " + close, false;
      v.kind = s == "(" ? Value::Tuple : Value::Record;
      if (!ParseValues(tk, i + 1, j, &v.items, error)) return false;
      i = j + 1;
    } else if (s.find('/') != std::string::npos) {
      // Split at the first slash; later ones stay in the collection name, so a/b/c gives a and
      // b/c.
      v.kind = Value::Ref;
      v.refClass = s.substr(0, s.find('/'));
      v.refCollection = s.substr(s.find('/') + 1);
      ++i;
    } else if (ParseNumber(s, &v)) {
      ++i;
    } else {
      return *error = "cannot read value " + s, false;
    }
    out->push_back(v);
  }
  return true;
}

// strtoul would read an empty string as 0, so it is refused here; that makes field float[] an
// error for want of a capacity.
bool ParseUnsigned(const std::string& s, uint32_t* out) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(s.c_str(), &end, 0);
  if (s.empty() || *end != '\0' || v > 0xFFFFFFFFul) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

// The first word of a line picks the branch. Declarations are appended to plan as they are read,
// so those before a bad line remain there after a failure.
bool ParseVaultText(const std::string& text, VaultSpec* plan, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // The class or collection that later field and value lines fill; at most one is set. Both point
  // into vectors of plan, where push_back may move the elements, so they are taken again after
  // each push.
  ClassSpec* cls = nullptr;
  CollectionSpec* col = nullptr;
  std::string why;
  auto fail = [&](const std::string& what) {
    if (error) *error = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    Tokens tk;
    if (!Tokenize(line, &tk, &why)) return fail(why);
    if (tk.t.empty()) continue;
    const std::string& head = tk.t[0];
    const size_t n = tk.t.size();
    if (head == "version" && n == 2) {
      Value v;
      if (!ParseNumber(tk.t[1], &v)) return fail("bad version");
      plan->version = static_cast<uint64_t>(v.integer);
    } else if (head == "struct") {
      if (n < 3) return fail("struct needs a name and fields");
      StructSpec s{tk.t[1], std::vector<std::string>(tk.t.begin() + 2, tk.t.end())};
      plan->structs.push_back(s);
    } else if (head == "class") {
      if (n < 2) return fail("class needs a name");
      ClassSpec c;
      c.name = tk.t[1];
      c.line = number;
      for (size_t i = 2; i < n; i += 2) {
        uint32_t v = 0;
        if (i + 1 >= n || !ParseUnsigned(tk.t[i + 1], &v)) return fail("bad class option " + tk.t[i]);
        if (tk.t[i] == "fields") c.fieldTableSize = int(v);
        else if (tk.t[i] == "rotate") c.fieldRotation = v;
        else if (tk.t[i] == "collections") c.collectionTableSize = int(v);
        else return fail("unknown class option " + tk.t[i]);
      }
      plan->classes.push_back(c);
      cls = &plan->classes.back();
      col = nullptr;
    } else if (head == "field") {
      if (cls == nullptr) return fail("field outside a class");
      if (n < 3) return fail("field needs a type and a name");
      FieldSpec f;
      f.type = tk.t[1];
      f.name = tk.t[2];
      // For float[4], br is 5 and the capacity text is one character from position 6; the type is
      // then cut back to float.
      const size_t br = f.type.find('[');
      if (br != std::string::npos) {
        if (f.type.back() != ']' || !ParseUnsigned(f.type.substr(br + 1, f.type.size() - br - 2), &f.capacity))
          return fail("array field needs [capacity]");
        f.type.resize(br);
        f.array = true;
      }
      for (size_t i = 3; i < n; ++i) {
        if (tk.t[i] == "static") f.isStatic = true;
        else if (tk.t[i] == "hidden") f.hidden = true;
        else return fail("unknown field option " + tk.t[i]);
      }
      cls->fields.push_back(f);
    } else if (head == "collection") {
      if (n < 3) return fail("collection needs a class and a name");
      CollectionSpec c;
      c.cls = tk.t[1];
      c.name = tk.t[2];
      c.line = number;
      size_t i = 3;
      // The colon must be a token of its own, with blanks around it, since the tokenizer leaves
      // base: in one piece.
      if (i < n && tk.t[i] == ":") {
        if (i + 1 >= n) return fail("parent missing after ':'");
        c.parent = tk.t[i + 1];
        i += 2;
      }
      for (; i < n; i += 2) {
        uint32_t v = 0;
        if (i + 1 >= n || !ParseUnsigned(tk.t[i + 1], &v)) return fail("bad collection option " + tk.t[i]);
        if (tk.t[i] == "rotate") c.rotation = v;
        else if (tk.t[i] == "size") c.tableSize = int(v);
        else return fail("unknown collection option " + tk.t[i]);
      }
      plan->collections.push_back(c);
      col = &plan->collections.back();
      cls = nullptr;
    } else {
      // Any word that is not a keyword is taken as the type of a value line.
      if (col == nullptr) return fail("value outside a collection: " + head);
      AttrSpec a;
      a.type = head;
      a.line = number;
      if (a.type.size() > 2 && a.type.compare(a.type.size() - 2, 2, "[]") == 0) {
        a.type.resize(a.type.size() - 2);
        a.array = true;
      }
      if (n < 2) return fail("value needs a name");
      a.name = tk.t[1];
      size_t i = 2;
      for (; i < n && tk.t[i] != "="; ++i) {
        if (tk.t[i] == "@bin") a.inBin = true;
        else if (tk.t[i] == "@ptrs") a.ptrArray = true;
        else if (tk.t[i] == "@wide") a.wideHeader = true;
        else return fail("unknown value option " + tk.t[i]);
      }
      if (i >= n) return fail("'=' missing");
      // Nothing after '=' is accepted and leaves values empty.
      if (!ParseValues(tk, i + 1, n, &a.values, &why)) return fail(why);
      col->attrs.push_back(a);
    }
  }
  return true;
}

}  // namespace brisko::tools::vault
