/*
 * Converts effect text made of flat, named sections into one nested PYREL_EFFECT text. Read splits
 * the input into collections of lines, the next passes order the descriptors, link them into a
 * tree and attach behaviours, waves and materials by name, and Write prints the result. The passes
 * share the Converter's lists and edit the lines in place, so their order matters: BehLink, for
 * one, needs the lines ItemsSwap has moved. The Converter lives for one call, and only the
 * finished text comes from mAlloc.
 */
#include "effects/pyrelfx/pyrelconvert.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyreltext.h"

// Used for the returned text and to free it again, so it must stay the same between TextConvert
// and Free. While it is null, TextConvert returns null.
Vorn::Allocator::ITaggedAllocator* cPyrelConvert::mAlloc = nullptr;

namespace {
// The values index kOldChunkNames and the per-kind lists. kNull collects sections with an unknown
// keyword.
enum OldChunk { kNull = 0, kBehaviour = 1, kDescriptor = 2, kMaterial = 3, kWaveform = 4, kEffect = 5, kKinds = 6 };
const char* const kOldChunkNames[kKinds] = {"NULL", "BEHAVIOUR", "DESCRIPTOR", "MATERIAL", "WAVEFORM", "EFFECT"};
const char* const kChannelNames[5] = {"ALPHA", "RGB", "X", "Y", "Z"};
// Keys that ItemsSwap moves from a behaviour to the descriptor using it; the next table lists
// those going the other way.
const char* const kBehToDes[] = {"DO_CLONE", "DO_INHERIT_VEL", "SHAPE"};
const char* const kDesToBeh[] = {"CELL_SIZE", "RGBA", "RGBA_INTERPOLANT", "RGBA_VARIANCE",
                                 "SCALE", "WAVEFORM_ALPHA", "WAVEFORM_RGB"};

// One line as written, with its tokens (upper case) for matching.
struct Line {
  std::string raw;  // ends in a line feed
  std::vector<std::string> tokens;
  bool Is(const char* key) const { return !tokens.empty() && strcasecmp(tokens[0].c_str(), key) == 0; }
  // The value of a "KEY = value" line is its third token; a shorter line gives an empty text.
  const char* Value() const { return tokens.size() >= 3 ? tokens[2].c_str() : ""; }
};

// One section of the old text: its name and the lines between its braces.
struct Collection {
  std::string name;
  std::vector<Line> lines;

  int Find(const char* key) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].Is(key)) return int(i);
    return -1;
  }
};

// A behaviour with its waves, in the order of kChannelNames. Several descriptors may point to the
// same one.
struct ConBeh {
  Collection* coll = nullptr;
  Collection* wave[5] = {};
};

// A descriptor as a node of the output tree. The pointers are borrowed from the Converter's
// stores.
struct ConDes {
  bool written = false;
  std::string name;
  ConBeh* beh = nullptr;
  Collection* coll = nullptr;
  Collection* material = nullptr;
  ConDes* firstChild = nullptr;
  ConDes* parent = nullptr;
  ConDes* nextSibling = nullptr;
};

Line MakeLine(std::string raw) {
  Line l;
  // A line feed is added when missing, so that the written lines never run together.
  if (raw.empty() || raw.back() != '\n') raw += '\n';
  cPyrelArgsParser args;
  args.BuildArgs(raw.c_str(), 0, unsigned(raw.size()));
  for (unsigned i = 0; i < args.Count(); ++i) l.tokens.emplace_back(args.Arg(i));
  l.raw = std::move(raw);
  return l;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text is cut at 511 characters, which is ample for the short numeric lines made here.
std::string Format(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return buf;
}

// Index 0 is the key and 1 the equals sign, so values start at 2. A missing token counts as 0.
int Int(const Line& l, std::size_t i) { return i < l.tokens.size() ? std::atoi(l.tokens[i].c_str()) : 0; }

std::string Head(const char* keyword, const std::string& value) {
  return std::string("<") + keyword + " name=\"" + value + "\">\n";
}

// The stores own the objects through unique_ptr, so the plain pointers in the lists and maps stay
// valid while the vectors grow or are reordered.
class Converter {
 public:
  void Read(const char* text, unsigned int len);
  void Index();
  void DesSort();
  void DesLink();
  void ItemsSwap();
  void BehLink();
  void MatLink();
  std::string Write();

 private:
  void WriteDescriptor(ConDes* d, std::string& out);
  Collection* FindCollection(int kind, const char* name) const;

  std::vector<std::unique_ptr<Collection>> mStore;
  std::vector<Collection*> mLists[kKinds];  // newest first, as the lists are kept
  std::vector<std::unique_ptr<ConBeh>> mBehStore;
  std::vector<ConBeh*> mBehs;  // newest first
  std::vector<std::unique_ptr<ConDes>> mDesStore;
  std::vector<ConDes*> mDes;  // file order, then sorted
  // Names (upper case, as every token) to the first of the list with that name.
  std::unordered_map<std::string, Collection*> mByName[kKinds];
  std::unordered_map<std::string, ConBeh*> mBehByName;
};

// The comparison is exact, which works because the parser delivers its tokens in upper case.
int OldKind(const char* keyword) {
  for (int k = 1; k < kKinds; ++k)
    if (std::strcmp(keyword, kOldChunkNames[k]) == 0) return k;
  return kNull;
}

void Converter::Read(const char* text, unsigned int len) {
  cPyrelArgsParser args;
  Collection* open = nullptr;
  unsigned int pos = 0;
  while (pos < len) {
    const unsigned int start = pos;
    pos = args.BuildArgs(text, pos, len);
    if (!open) {
      // Outside a section, anything but a header is skipped.
      if (!args.IsChunkHeader()) continue;
      // The tokens of a header are the bracket, the keyword, the word name, the equals sign and
      // the name itself, hence 1 here and 4 below.
      const int kind = OldKind(args.Arg(1));
      mStore.push_back(std::make_unique<Collection>());
      open = mStore.back().get();
      open->name = args.Arg(4);
      mLists[kind].insert(mLists[kind].begin(), open);
      if (kind == kDescriptor) {
        mDesStore.push_back(std::make_unique<ConDes>());
        ConDes* d = mDesStore.back().get();
        d->name = open->name;
        d->coll = open;
        mDes.push_back(d);
      } else if (kind == kBehaviour) {
        mBehStore.push_back(std::make_unique<ConBeh>());
        mBehStore.back()->coll = open;
        mBehs.insert(mBehs.begin(), mBehStore.back().get());
      }
      continue;
    }
    // Sections are taken as flat: the first closing brace ends the open one. Lines of fewer than
    // three tokens, such as the opening brace, are dropped.
    if (args.FirstIs('}')) {
      open = nullptr;
    } else if (args.Count() >= 3) {
      // The line as written, without its line end.
      unsigned int end = start;
      while (end < pos && text[end] != '\n' && text[end] != '\r' && text[end] != 0) ++end;
      open->lines.push_back(MakeLine(std::string(text + start, end - start)));
    }
  }
}

void Converter::DesSort() {
  if (mLists[kEffect].empty()) return;
  // The lists are newest first, so this is the last effect section in the text.
  const Collection* effect = mLists[kEffect].front();
  // Each name takes the first descriptor of that name still in the list.
  std::unordered_map<std::string, std::vector<ConDes*>> waiting;
  // Filled from the back, so that the last element of each vector is the earliest descriptor of
  // that name. With A, B, A in the file, the first mention of A takes the first A and the second
  // mention the other.
  for (auto it = mDes.rbegin(); it != mDes.rend(); ++it) waiting[(*it)->name].push_back(*it);
  std::vector<ConDes*> moved;
  std::unordered_map<ConDes*, bool> taken;
  for (const Line& l : effect->lines) {
    if (!l.Is("DESCRIPTOR") || l.tokens.size() < 3) continue;
    auto it = waiting.find(l.Value());
    if (it == waiting.end() || it->second.empty()) continue;
    moved.push_back(it->second.back());
    taken[it->second.back()] = true;
    it->second.pop_back();
  }
  // Descriptors the effect does not mention follow in file order, so none is lost.
  for (ConDes* d : mDes)
    if (!taken.count(d)) moved.push_back(d);
  mDes = std::move(moved);
}

void Converter::DesLink() {
  std::unordered_map<std::string, ConDes*> byName;
  // For a repeated name emplace keeps the first, which is why the sorting must come before this
  // pass.
  for (ConDes* d : mDes) byName.emplace(d->name, d);
  for (ConDes* d : mDes) {
    const int i = d->coll->Find("EMITTER_PARENT");
    if (i < 0 || d->coll->lines[size_t(i)].tokens.size() < 3) continue;
    auto it = byName.find(d->coll->lines[size_t(i)].Value());
    if (it == byName.end()) continue;
    ConDes* parent = it->second;
    d->parent = parent;
    // Each child goes to the front of the list, so children end up in reverse order: C1 then C2
    // becomes C2, C1. A descriptor whose parent name is unknown stays at the top level.
    d->nextSibling = parent->firstChild;
    parent->firstChild = d;
  }
}

void Converter::Index() {
  // The emplace keeps the first entry and the lists are newest first, so the last section of a
  // name in the text wins.
  for (int k = 0; k < kKinds; ++k)
    for (Collection* c : mLists[k]) mByName[k].emplace(c->name, c);
  for (ConBeh* cb : mBehs) mBehByName.emplace(cb->coll->name, cb);
}

Collection* Converter::FindCollection(int kind, const char* name) const {
  auto it = mByName[kind].find(name);
  return it == mByName[kind].end() ? nullptr : it->second;
}

// Moves the first line with the key to the end of the other collection; without such a line
// nothing happens.
void MoveFirst(Collection& from, Collection& to, const char* key) {
  const int i = from.Find(key);
  if (i < 0) return;
  to.lines.push_back(std::move(from.lines[size_t(i)]));
  from.lines.erase(from.lines.begin() + i);
}

void Converter::ItemsSwap() {
  for (ConDes* d : mDes) {
    const int b = d->coll->Find("BEHAVIOUR");
    if (b >= 0) {
      // A copy, because the reference line is erased next. The section itself is nested in the
      // output, so the reference is no longer needed.
      const Line line = d->coll->lines[size_t(b)];
      d->coll->lines.erase(d->coll->lines.begin() + b);
      if (line.tokens.size() >= 3) {
        auto it = mBehByName.find(line.Value());
        if (it != mBehByName.end()) d->beh = it->second;
      }
      if (d->beh) {
        // The lines are moved and not copied, so a behaviour shared by several descriptors gives
        // them to the first one that reaches it.
        for (const char* key : kBehToDes) MoveFirst(*d->beh->coll, *d->coll, key);
        for (const char* key : kDesToBeh) MoveFirst(*d->coll, *d->beh->coll, key);
      }
    }
    const int m = d->coll->Find("MATERIAL");
    if (m >= 0) {
      const Line line = d->coll->lines[size_t(m)];
      d->coll->lines.erase(d->coll->lines.begin() + m);
      d->material = FindCollection(kMaterial, line.Value());
    }
  }
}

void Converter::BehLink() {
  for (ConBeh* cb : mBehs) {
    std::vector<Line>& lines = cb->coll->lines;
    int base[4] = {128, 128, 128, 128};
    // The base colour is collected in a pass of its own, since RGBA_VARIANCE may come before RGBA
    // and the next loop rewrites the RGBA line.
    for (const Line& l : lines)
      if (l.Is("RGBA") && l.tokens.size() >= 6)
        for (int c = 0; c < 4; ++c) base[c] = Int(l, size_t(2 + c));
    // New lines wait here, because adding to the vector being walked would invalidate the loop's
    // iterators.
    std::vector<Line> added;
    int colours = 0, times = 0;
    bool independent = false, linear = false;
    for (Line& l : lines) {
      if (l.Is("COLOUR")) {
        // Repeated COLOUR lines become numbered keys from 0 upwards; COLOUR_TIME has its own
        // counter.
        added.push_back(MakeLine(Format("COLOUR%d = %d, %d, %d, %d\n", colours++, Int(l, 2), Int(l, 3), Int(l, 4),
                                        Int(l, 5))));
      } else if (l.Is("COLOUR_TIME")) {
        added.push_back(MakeLine(Format("COLOUR_TIME%d = %f\n", times, std::atof(l.Value()))));
        added.push_back(MakeLine(Format("DO_COLOURSTEP%d = 1\n", times)));
        ++times;
      } else if (l.Is("RGBA") && l.tokens.size() >= 6) {
        l = MakeLine(Format("RGBA0 = %d, %d, %d, %d\n", Int(l, 2), Int(l, 3), Int(l, 4), Int(l, 5)));
      } else if (l.Is("RGBA_VARIANCE")) {
        int v[4] = {};
        if (l.tokens.size() >= 6)
          for (int c = 0; c < 4; ++c) v[c] = Int(l, size_t(2 + c));
        int out[4];
        // The variance was relative to the base and RGBA1 is absolute, capped at 255: base 200
        // with variance 100 gives 255, base 128 with 20 gives 148.
        for (int c = 0; c < 4; ++c) out[c] = base[c] + v[c] > 255 ? 255 : base[c] + v[c];
        l = MakeLine(Format("RGBA1 = %d, %d, %d, %d\n", out[0], out[1], out[2], out[3]));
        independent = true;
      } else if (l.Is("RGBA_INTERPOLANT")) {
        if (l.tokens.size() >= 6)
          l = MakeLine(Format("RGBA1 = %d, %d, %d, %d\n", Int(l, 2), Int(l, 3), Int(l, 4), Int(l, 5)));
        linear = true;
      }
    }
    // An interpolant takes precedence over a variance when a behaviour has both.
    if (linear) added.push_back(MakeLine("RGBA_VARIANCE_MODE = LINEAR\n"));
    else if (independent) added.push_back(MakeLine("RGBA_VARIANCE_MODE = INDEPENDENT\n"));
    for (int ch = 0; ch < 5; ++ch) {
      const std::string key = std::string("WAVEFORM_") + kChannelNames[ch];
      for (auto it = lines.begin(); it != lines.end(); ++it) {
        if (!it->Is(key.c_str()) || it->tokens.size() < 3) continue;
        // A name with no matching section leaves the slot null, and no wave is written for that
        // channel.
        cb->wave[ch] = FindCollection(kWaveform, it->Value());
        lines.erase(it);
        // The erase has invalidated the iterator, so the search for this channel ends here.
        break;
      }
    }
    for (Line& l : added) lines.push_back(std::move(l));
  }
}

void Converter::MatLink() {
  for (Collection* m : mLists[kMaterial]) {
    const int t = m->Find("TEXTURE");
    if (t >= 0) {
      std::string value = m->lines[size_t(t)].Value();
      // Cuts the file extension at the first dot: FIRE.TGA becomes FIRE. Without a dot the whole
      // value is kept.
      value = value.substr(0, value.find('.'));
      m->lines[size_t(t)] = MakeLine("TEXTURE = " + value + "\n");
    }
    // A flag already in the material is left as it stands, whatever its value.
    if (m->Find("FLAG_MULTIFRAME") >= 0) continue;
    const int x = m->Find("XFRAMES"), y = m->Find("YFRAMES");
    if (x < 0 || y < 0) continue;
    const int xf = Int(m->lines[size_t(x)], 2), yf = Int(m->lines[size_t(y)], 2);
    // Needs more than one frame in at least one direction and no zero: 4 by 1 gets the flag, 1 by
    // 1 and 0 by 4 do not.
    if (xf != 0 && yf != 0 && (xf > 1 || yf > 1)) m->lines.push_back(MakeLine("FLAG_MULTIFRAME = 1\n"));
  }
}

void AppendLines(const Collection* c, std::string& out) {
  if (!c) return;
  for (const Line& l : c->lines) out += l.raw;
}

// Children nest to any depth (a chain of parents), so the tree is walked with an
// explicit stack.
void Converter::WriteDescriptor(ConDes* top, std::string& out) {
  // A frame either opens a descriptor or, with closing set, ends it once its children are out.
  struct Frame {
    ConDes* d;
    bool closing;
  };
  std::vector<Frame> stack{{top, false}};
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    ConDes* d = f.d;
    if (f.closing) {
      out += "}\n";
      // Siblings are followed only after the brace is closed, which keeps them on the same level
      // instead of nesting them.
      if (d->nextSibling) stack.push_back({d->nextSibling, false});
      continue;
    }
    if (d->written) {
      if (d->nextSibling) stack.push_back({d->nextSibling, false});
      continue;
    }
    d->written = true;
    out += Head("DESCRIPTOR", d->name);
    out += "{\n";
    out += "NAME = " + d->name + "\n";
    AppendLines(d->coll, out);
    if (d->beh) {
      out += Head("BEHAVIOUR", d->beh->coll->name);
      out += "{\n";
      AppendLines(d->beh->coll, out);
      for (int ch = 0; ch < 5; ++ch) {
        if (!d->beh->wave[ch]) continue;
        // The switch line is written with each wave found, since the old text just referred to the
        // wave by name.
        out += std::string("DO_WAVE") + kChannelNames[ch] + " = 1\n";
        out += Head("WAVEFORM", std::string("WAVEFORM_") + kChannelNames[ch]);
        out += "{\n";
        AppendLines(d->beh->wave[ch], out);
        out += "}\n";
      }
      out += "}\n";
    }
    if (d->material) {
      out += Head("MATERIAL", d->material->name);
      out += "{\n";
      AppendLines(d->material, out);
      out += "}\n";
    }
    // The closing frame goes on first, beneath the child. For A with children B and C the output
    // is A open, B, C, A closed.
    stack.push_back({d, true});
    if (d->firstChild) stack.push_back({d->firstChild, false});
  }
}

std::string Converter::Write() {
  std::string out = Head("PYREL_EFFECT", "tool.lef") + "{\n" + Head("PYREL_PARTICLES", "tool.lef") + "{\n";
  for (ConDes* d : mDes) {
    // Only descriptors without a parent start a tree; the others are reached through their
    // parents.
    if (!d->parent) WriteDescriptor(d, out);
  }
  out += "}\n}\n";
  return out;
}
}  // namespace

char* cPyrelConvert::TextConvert(const char* text, unsigned int len) {
  Converter c;
  // A null text is allowed and yields an effect with an empty particles section.
  if (text) c.Read(text, len);
  c.Index();
  c.DesSort();
  c.DesLink();
  c.ItemsSwap();
  c.BehLink();
  c.MatLink();
  const std::string out = c.Write();
  // One byte more than the text for the terminator. The caller gives the result back through Free.
  auto* result = static_cast<char*>(PyrelTaggedAlloc(mAlloc, out.size() + 1, "Pyrel::Convert::Text"));
  if (!result) return nullptr;
  std::memcpy(result, out.c_str(), out.size() + 1);
  return result;
}

void cPyrelConvert::Free(char* text) {
  if (text && mAlloc) mAlloc->Free(text, 0);
}
