/*
 * Turns member names into the numbers that the built-in classes switch on or index by. Each class
 * has its own MemberIndex, sorted and indexed at compile time, and its in_word_set only passes the
 * name on to that table's Find. Find narrows the search by length and first byte before it
 * compares any text. Numbers have a meaning only within their own table, since the same name can
 * have different numbers in two of them. VizoSpriteEventFlag goes one step further and maps the
 * movie-clip event numbers to flag bits.
 */
#include "ui/player/VizoMemberTables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace {

// An exact-match index: entries ordered by length, then by text, at compile time;
// one binary search per lookup, and names of a length outside the table are
// rejected by the first comparison.
template <size_t N> class MemberIndex {
 public:
  // Takes the entries in whatever order they are written and sorts its own copy, so the tables
  // below can be grouped by number. Sorting moves name and number together.
  constexpr explicit MemberIndex(const std::array<VizoMemberEntry, N>& entries) : mEntries(entries) {
    std::sort(mEntries.begin(), mEntries.end(), Less);
    // Where each length's run of entries starts (the entries are ordered by length).
    size_t at = 0;
    // Runs one step past kMaxLength so that the longest permitted length also has an end, in
    // mStart[32].
    for (size_t len = 0; len <= kMaxLength + 1; ++len) {
      while (at < N && std::string_view(mEntries[at].name).size() < len) ++at;
      // In kSound the order is "stop", "start", "attachSound", so mStart[4] is 0, mStart[5] is 1,
      // mStart[6] to mStart[11] are 2, and later ones are 3. A length without names gets an empty
      // run. The index has to fit in a uint8_t, which limits a table to 255 entries.
      mStart[len] = static_cast<uint8_t>(at);
    }
    for (size_t i = 0; i < N; ++i) {
      const std::string_view n(mEntries[i].name);
      // A longer name would not be found: stopping the constant evaluation here
      // (the index past the end) makes it a build error.
      if (n.size() > kMaxLength) mStart[mStart.size()] = 0;
      if (n.empty()) continue;
      const auto c = static_cast<unsigned char>(n[0]);
      // One bit per possible first byte: 's' is 115, so it sets bit 51 of word 1.
      mFirst[c / 64] |= uint64_t{1} << (c % 64);
    }
  }
  // One binary search among the names of the same length; most names a script
  // uses are its own and their first letter or length rules them out at once.
  const VizoMemberEntry* Find(const char* name, size_t length) const {
    // The length test comes before name[0] is read and keeps length + 1 within mStart.
    if (name == nullptr || length == 0 || length > kMaxLength) return nullptr;
    const auto c = static_cast<unsigned char>(name[0]);
    if ((mFirst[c / 64] & (uint64_t{1} << (c % 64))) == 0) return nullptr;
    // The half-open run of names with this length. For "sqrt" in kMath it is 9 to 14: the middle,
    // 11, is "atan", which is smaller, so lo becomes 12; the next middle, 13, is the match.
    size_t lo = mStart[length], hi = mStart[length + 1];
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      // Every entry in the run has exactly length characters, so neither side is read past its end
      // and the caller's name needs no terminator.
      const int order = Compare(mEntries[mid].name, name, length);
      if (order == 0) return &mEntries[mid];
      if (order < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return nullptr;
  }

 private:
  // Sets the size of mStart as well as the longest name a table may hold.
  static constexpr size_t kMaxLength = 31;
  // The order of std::string_view::compare for names this short, without the library call.
  static int Compare(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      // Compared as unsigned bytes, as std::string_view does for char. The sort and the search
      // must agree on the order, or the search would turn into the wrong half.
      const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (x != y) return x < y ? -1 : 1;
    }
    return 0;
  }
  // Length decides first, so "tan" comes before "acos". The runs in mStart depend on this.
  static constexpr bool Less(const VizoMemberEntry& a, const VizoMemberEntry& b) {
    const std::string_view x(a.name), y(b.name);
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  }
  std::array<VizoMemberEntry, N> mEntries;
  // One start per length from 0 to 31, plus a closing one; the run for a length ends where the
  // next begins.
  std::array<uint8_t, kMaxLength + 2> mStart{};
  std::array<uint64_t, 4> mFirst{};
};

// The array size must equal the number of entries: too many do not compile, and too few leave a
// null name that cannot be evaluated at compile time. The numbers 200 to 218 also index
// kSpriteEventFlags, so a new event needs a flag at the matching place.
constexpr MemberIndex<80> kSprite(std::array<VizoMemberEntry, 80>{{
    {"_x", 1}, {"_y", 2}, {"_xscale", 3}, {"_yscale", 4}, {"_currentframe", 5}, {"_totalframes", 6},
    {"_alpha", 7}, {"_visible", 8}, {"_width", 9}, {"_height", 10}, {"_rotation", 11}, {"_target", 12},
    {"_framesloaded", 13}, {"_name", 14}, {"_droptarget", 15}, {"_url", 16}, {"_highquality", 17},
    {"_focusrect", 18}, {"_soundbuftime", 19}, {"_quality", 20}, {"_xmouse", 21}, {"_ymouse", 22},
    {"extern", 23}, {"setInterval", 24}, {"clearInterval", 25}, {"isNaN", 26}, {"unescape", 27},
    {"escape", 28}, {"Boolean", 29},
    {"attachMovie", 100}, {"duplicateMovieClip", 101}, {"getURL", 102}, {"gotoAndPlay", 103},
    {"gotoAndStop", 104}, {"loadMovie", 105}, {"loadVariables", 106}, {"play", 107}, {"prevFrame", 108},
    {"removeMovieClip", 109}, {"stop", 110}, {"getBytesLoaded", 111}, {"getBytesTotal", 112},
    {"nextFrame", 113}, {"createTextField", 114}, {"getDepth", 115}, {"createEmptyMovieClip", 116},
    {"getBounds", 117}, {"hitTest", 118}, {"removeTextField", 119}, {"swapDepths", 120},
    {"unloadMovie", 121}, {"setMask", 122}, {"getNewTextFormat", 123}, {"getTextFormat", 124},
    {"setTextFormat", 125}, {"startDrag", 126}, {"localToGlobal", 127}, {"_z", 128}, {"_xrotation", 129},
    {"_yrotation", 130}, {"_renderflags", 131},
    {"onData", 200}, {"onDragOut", 201}, {"onDragOver", 202}, {"onEnterFrame", 203}, {"onKeyDown", 204},
    {"onKeyUp", 205}, {"onKillFocus", 206}, {"onLoad", 207}, {"onMouseDown", 208}, {"onMouseMove", 209},
    {"onMouseUp", 210}, {"onPress", 211}, {"onRelease", 212}, {"onReleaseOutside", 213}, {"onRollOut", 214},
    {"onRollOver", 215}, {"onSetFocus", 216}, {"onUnload", 217}, {"onMouseWheel", 218},
}});

constexpr MemberIndex<6> kStage(std::array<VizoMemberEntry, 6>{{
    {"align", 1}, {"height", 2}, {"width", 3}, {"scaleMode", 4}, {"addListener", 100}, {"removeListener", 101},
}});

constexpr MemberIndex<13> kString(std::array<VizoMemberEntry, 13>{{
    {"length", 1}, {"charAt", 2}, {"charCodeAt", 3}, {"concat", 4}, {"fromCharCode", 5}, {"indexOf", 6},
    {"lastIndexOf", 7}, {"slice", 8}, {"split", 9}, {"substr", 10}, {"substring", 11}, {"toLowerCase", 12},
    {"toUpperCase", 13},
}});

// The level names fall into two blocks of numbers: _level0 to _level9 are N + 6 and _level10 to
// _level24 are N + 11, with other keywords at 16 to 20 between them. So _level9 is 15 but _level10
// is 21. A level above 24 is not found here.
constexpr MemberIndex<38> kObject(std::array<VizoMemberEntry, 38>{{
    {"_target", 1}, {"this", 2}, {"_root", 3}, {"Key", 4}, {"Math", 5},
    {"_level0", 6}, {"_level1", 7}, {"_level2", 8}, {"_level3", 9}, {"_level4", 10},
    {"_level5", 11}, {"_level6", 12}, {"_level7", 13}, {"_level8", 14}, {"_level9", 15},
    {"_parent", 16}, {"extern", 17}, {"super", 18}, {"_global", 19}, {"Mouse", 20},
    {"_level10", 21}, {"_level11", 22}, {"_level12", 23}, {"_level13", 24}, {"_level14", 25},
    {"_level15", 26}, {"_level16", 27}, {"_level17", 28}, {"_level18", 29}, {"_level19", 30},
    {"_level20", 31}, {"_level21", 32}, {"_level22", 33}, {"_level23", 34}, {"_level24", 35},
    {"String", 36}, {"Stage", 37}, {"AlternateInput", 38},
}});

constexpr MemberIndex<13> kArray(std::array<VizoMemberEntry, 13>{{
    {"length", 1}, {"concat", 2}, {"join", 3}, {"pop", 4}, {"push", 5}, {"shift", 6}, {"unshift", 7},
    {"reverse", 8}, {"sort", 9}, {"splice", 10}, {"slice", 11}, {"sortOn", 12}, {"toString", 13},
}});

// The numbers must run from 1 to 18 without a gap, because VizoMathObj uses number - 1 as an index
// into its arrays.
constexpr MemberIndex<18> kMath(std::array<VizoMemberEntry, 18>{{
    {"sin", 1}, {"cos", 2}, {"atan2", 3}, {"round", 4}, {"min", 5}, {"max", 6}, {"abs", 7}, {"acos", 8},
    {"asin", 9}, {"atan", 10}, {"ceil", 11}, {"exp", 12}, {"floor", 13}, {"log", 14}, {"pow", 15},
    {"random", 16}, {"sqrt", 17}, {"tan", 18},
}});

constexpr MemberIndex<26> kKey(std::array<VizoMemberEntry, 26>{{
    {"BACKSPACE", 1}, {"CAPSLOCK", 2}, {"CONTROL", 3}, {"DELETEKEY", 4}, {"DOWN", 5}, {"END", 6},
    {"ENTER", 7}, {"ESCAPED", 8}, {"HOME", 9}, {"INSERT", 10}, {"LEFT", 11}, {"PGDN", 12}, {"PGUP", 13},
    {"RIGHT", 14}, {"SHIFT", 15}, {"SPACE", 16}, {"TAB", 17}, {"UP", 18},
    {"isDown", 100}, {"isToggled", 101}, {"getCode", 102}, {"getController", 103}, {"addListener", 104},
    {"removeListener", 105}, {"getAnalogStickInfo", 106}, {"getAscii", 107},
}});

// Shares names with kXml under other numbers: "load" is 1 here and 107 there.
constexpr MemberIndex<8> kLoadVars(std::array<VizoMemberEntry, 8>{{
    {"load", 1}, {"send", 2}, {"sendAndLoad", 3}, {"getBytesTotal", 4}, {"getBytesLoaded", 5},
    {"loaded", 6}, {"toString", 7}, {"contentType", 8},
}});

// Getters are 1 to 19 and setters 20 to 35, but no fixed distance links a pair, since some getters
// have no setter: getDate and setDate are 1 and 20, getFullYear and setFullYear 3 and 21.
constexpr MemberIndex<37> kDate(std::array<VizoMemberEntry, 37>{{
    {"getDate", 1}, {"getDay", 2}, {"getFullYear", 3}, {"getHours", 4}, {"getMilliseconds", 5},
    {"getMinutes", 6}, {"getMonth", 7}, {"getSeconds", 8}, {"getTime", 9}, {"getTimezoneOffset", 10},
    {"getUTCDate", 11}, {"getUTCDay", 12}, {"getUTCFullYear", 13}, {"getUTCHours", 14},
    {"getUTCMilliseconds", 15}, {"getUTCMinutes", 16}, {"getUTCMonth", 17}, {"getUTCSeconds", 18},
    {"getYear", 19}, {"setDate", 20}, {"setFullYear", 21}, {"setHours", 22}, {"setMilliseconds", 23},
    {"setMinutes", 24}, {"setMonth", 25}, {"setSeconds", 26}, {"setTime", 27}, {"setUTCDate", 28},
    {"setUTCFullYear", 29}, {"setUTCHours", 30}, {"setUTCMilliseconds", 31}, {"setUTCMinutes", 32},
    {"setUTCMonth", 33}, {"setUTCSeconds", 34}, {"setYear", 35}, {"toString", 36}, {"UTC", 37},
}});

constexpr MemberIndex<29> kXml(std::array<VizoMemberEntry, 29>{{
    {"appendChild", 1}, {"attributes", 2}, {"childNodes", 3}, {"cloneNode", 4}, {"firstChild", 5},
    {"hasChildNodes", 6}, {"insertBefore", 7}, {"lastChild", 8}, {"nextSibling", 9}, {"nodeName", 10},
    {"nodeType", 11}, {"nodeValue", 12}, {"parentNode", 13}, {"previousSibling", 14}, {"removeNode", 15},
    {"toString", 16},
    {"contentType", 100}, {"createElement", 101}, {"createTextNode", 102}, {"docTypeDecl", 103},
    {"getBytesTotal", 104}, {"getBytesLoaded", 105}, {"ignoreWhite", 106}, {"load", 107}, {"loaded", 108},
    {"parseXml", 109}, {"send", 110}, {"sendAndLoad", 111}, {"status", 112},
}});

constexpr MemberIndex<3> kSound(std::array<VizoMemberEntry, 3>{{{"attachSound", 1}, {"start", 2}, {"stop", 3}}});

constexpr MemberIndex<16> kTextFormat(std::array<VizoMemberEntry, 16>{{
    {"align", 1}, {"blockIndent", 2}, {"bold", 3}, {"bullet", 4}, {"color", 5}, {"font", 6}, {"indent", 7},
    {"italic", 8}, {"leading", 9}, {"leftMargin", 10}, {"rightMargin", 11}, {"tabStops", 12}, {"target", 13},
    {"size", 14}, {"underline", 15}, {"url", 16},
}});

// "_height" and "_width" are 19 and 20 here but 10 and 9 in kSprite, so a number must be read
// against the table that gave it.
constexpr MemberIndex<21> kText(std::array<VizoMemberEntry, 21>{{
    {"autoSize", 1}, {"background", 2}, {"backgroundColor", 3}, {"border", 4}, {"borderColor", 5},
    {"hscroll", 6}, {"length", 7}, {"maxChars", 8}, {"maxscroll", 9}, {"multiline", 10}, {"scroll", 11},
    {"text", 12}, {"textColor", 13}, {"textHeight", 14}, {"textWidth", 15}, {"type", 16}, {"variable", 17},
    {"wordWrap", 18}, {"_height", 19}, {"_width", 20}, {"mouseWheelEnabled", 21},
}});

// Clip-event flags of the event-handler members 200 to 218.
constexpr unsigned kSpriteEventFlags[19] = {
    0x100, 0x10000, 0x8000, 0x2, 0x40, 0x80, 0, 0x1, 0x10, 0x8, 0x20, 0x400, 0x800, 0x1000, 0x4000, 0x2000, 0, 0x4,
    0x80000,
};

}  // namespace

// The result points into a constant table, so it stays valid for the whole run and must not be
// freed. Null means that the name is not a member.
const VizoMemberEntry* SpriteMembersIndex::in_word_set(const char* name, size_t length) {
  return kSprite.Find(name, length);
}
const VizoMemberEntry* StageMembersIndex::in_word_set(const char* name, size_t length) {
  return kStage.Find(name, length);
}
const VizoMemberEntry* StringMembersIndex::in_word_set(const char* name, size_t length) {
  return kString.Find(name, length);
}
const VizoMemberEntry* ObjectIndex::in_word_set(const char* name, size_t length) {
  return kObject.Find(name, length);
}

const VizoMemberEntry* ArrayMembersIndex::in_word_set(const char* name, size_t length) {
  return kArray.Find(name, length);
}
const VizoMemberEntry* MathMembersIndex::in_word_set(const char* name, size_t length) {
  return kMath.Find(name, length);
}
const VizoMemberEntry* KeyMembersIndex::in_word_set(const char* name, size_t length) {
  return kKey.Find(name, length);
}
const VizoMemberEntry* LoadVarsMembersIndex::in_word_set(const char* name, size_t length) {
  return kLoadVars.Find(name, length);
}
const VizoMemberEntry* DateMembersIndex::in_word_set(const char* name, size_t length) {
  return kDate.Find(name, length);
}
const VizoMemberEntry* XmlMemberIndex::in_word_set(const char* name, size_t length) {
  return kXml.Find(name, length);
}
const VizoMemberEntry* SoundMembersIndex::in_word_set(const char* name, size_t length) {
  return kSound.Find(name, length);
}
const VizoMemberEntry* TextFormatMembersIndex::in_word_set(const char* name, size_t length) {
  return kTextFormat.Find(name, length);
}

const VizoMemberEntry* TextMembersIndex::in_word_set(const char* name, size_t length) {
  return kText.Find(name, length);
}

// The focus handlers 206 and 216 are in range but have no flag, so they give 0 just like a number
// outside the range. onLoad, 207, reads index 7 and gives 0x1.
unsigned VizoSpriteEventFlag(int memberNumber) {
  return (memberNumber >= 200 && memberNumber <= 218) ? kSpriteEventFlags[memberNumber - 200] : 0;
}
