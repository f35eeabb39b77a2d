// Movie images from the writer: fix-up, link and unresolve in place, and the
// check that refuses a damaged image before any word is changed.
#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/ui/player/player_fixture.h"
#include "tools/vizo/movie.h"
#include "tools/vizo/movie_text.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoHostHandles.h"
#include "ui/player/VizoNativeHash.h"
#include "ui/player/VizoNumber.h"

using namespace brisko::tools;
using namespace vizo_image;

namespace {

// The host functions below are plain function pointers with no place for test state, so what they
// record goes into these two globals. SetUp empties them, and a test clears them again when it
// wants the calls of one step alone.
std::string gPrinted;
std::vector<std::string> gCalls;

// Cuts a message at 255 characters and appends it to what came before, so tests search the text
// for a phrase instead of comparing the whole.
void Print(const char* format, ...) {
  char line[256];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  gPrinted += line;
}
// Makes a handle that carries its id: unit 1 is 0x1001, sound 7 is 0x2007. Nothing is stored at
// these addresses. The hooks take their base off again to log the id, so a sound handed to
// FreeUnit would show up as 4103 instead of 7.
void* Handle(int id, int base) { return reinterpret_cast<void*>(static_cast<uintptr_t>(base + id)); }
void* LoadUnit(void*, int id) {
  gCalls.push_back("unit " + std::to_string(id));
  return Handle(id, 0x1000);
}
void FreeUnit(void* unit) { gCalls.push_back("free unit " + std::to_string(reinterpret_cast<uintptr_t>(unit) - 0x1000)); }
void* LoadSound(void*, int id, const char* name) {
  gCalls.push_back("sound " + std::to_string(id) + " " + (name ? name : "-"));
  return Handle(id, 0x2000);
}
void FreeSound(void* s) { gCalls.push_back("free sound " + std::to_string(reinterpret_cast<uintptr_t>(s) - 0x2000)); }
void* LoadTexture(void*, int id) {
  gCalls.push_back("texture " + std::to_string(id));
  return Handle(id, 0x3000);
}
// Logs the id asked for and the id inside the handle, so "bind 6 6" proves that the texture loaded
// for 6 is the one bound to 6.
void BindTexture(void*, int id, void* t) {
  gCalls.push_back("bind " + std::to_string(id) + " " + std::to_string(reinterpret_cast<uintptr_t>(t) - 0x3000));
}

// What value means depends on the kind: a sound control takes a character id, a background control
// a colour. The one byte of code is filled in for all kinds alike.
VizoControlSource Control(uint32_t kind, std::string text = {}, uint32_t value = 0) {
  VizoControlSource c;
  c.kind = kind;
  c.text = std::move(text);
  c.value = value;
  c.code = {0x00};
  return c;
}

// One character of every kind that fix-up touches, an import and exports.
VizoMovieSource FullMovie() {
  using K = VizoCharacterSource;
  using C = VizoControlSource;
  VizoMovieSource m;
  m.version = 7;
  m.characters.resize(11);
  // Ids 2 to 9 are overwritten below, so the loop's choice lasts only for 0 (the movie), 1 (kind
  // 1) and 10, which stays empty for the import to fill.
  for (uint32_t i = 0; i < 11; ++i) m.characters[i].kind = i == 10 ? K::kNone : (i == 0 ? K::kMovie : i);
  m.characters[6].kind = K::kImage;
  m.characters[7].kind = K::kSound;
  m.characters[8].kind = K::kMorph;
  m.characters[9].kind = K::kStaticText;
  m.characters[2].kind = K::kText;
  m.characters[3].kind = K::kFont;
  m.characters[4].kind = K::kButton;
  m.characters[5].kind = K::kSprite;
  auto& root = m.characters[0];
  // Frames 0 and 2 both carry the label "a", so a lookup must settle which one counts.
  root.frames.resize(3);
  VizoControlSource place = Control(C::kPlace, "clip");
  place.flags = 0x02 | 0x20 | 0x80;
  place.hasText = true;
  place.depth = 1;
  place.character = 5;
  place.hasClipActions = true;
  place.clipActions.push_back({{1, 0}, {0x00}, ""});
  root.frames[0].controls = {Control(C::kLabel, "a"), Control(C::kAction), place};
  root.frames[1].controls = {Control(C::kLabel, "b"), Control(C::kInit, {}, 5)};
  root.frames[2].controls = {Control(C::kLabel, "a"), Control(C::kRemove, {}, 1), Control(C::kBackground, {}, 0xFF102030),
                             Control(C::kSound, {}, 7)};
  auto& text = m.characters[2];
  text.font = 3;
  text.hasInitialText = text.hasVariableName = true;
  text.initialText = "hi";
  text.variableName = "v";
  auto& font = m.characters[3];
  font.hasName = true;
  font.name = "Sans";
  // Characters refer to each other by id in the source: this glyph, the button's record and both
  // ends of the morph name character 1, and the button's first sound names 7. Link later swaps
  // such ids for the words in the character table.
  font.glyphs = {1};
  auto& button = m.characters[4];
  button.vertices = {{0, 0}, {10, 0}, {0, 10}};
  // Indices into the three vertices above, so 2 is the highest allowed.
  button.triangles = {{0, 1, 2}};
  button.records = {{1, 1}};
  button.actions = {{8, {0x00}, {}}};
  button.hasSounds = true;
  button.sounds = {7, 0, 0, 0};
  m.characters[5].frames.resize(1);
  m.characters[5].frames[0].controls = {Control(C::kAction)};
  m.characters[8].start = m.characters[8].end = 1;
  m.characters[9].textRecords.resize(1);
  m.characters[9].textRecords[0].font = 3;
  m.characters[9].textRecords[0].glyphs = {{0, 20}};
  // Fills id 10, which has to be empty: an import over an id that is already present gets the
  // image refused.
  m.imports = {{"other", "Thing", 10}};
  // Sound 7 is exported twice on purpose, to fix which name the host is given.
  m.exports = {{"snd1", 7}, {"snd2", 7}, {"sprite", 5}};
  m.constants = {{VizoConstantSource::kString, 0, "x"}, {VizoConstantSource::kInteger, 3, {}}};
  return m;
}

// Puts the word together byte by byte, most significant first, so the result does not depend on
// the byte order of the machine running the test. All four bytes from at onwards must lie inside
// b.
uint32_t BE32(const std::vector<uint8_t>& b, uint32_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
void SetBE32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// A copy of the files in bank memory, as the host hands them over.
struct BankFiles {
  // Copies both files, so the vectors keep the bytes as written and can be compared with the image
  // after it was changed in place. This also makes a temporary VizoFiles fine as the argument.
  explicit BankFiles(const VizoFiles& f) : imageSize(uint32_t(f.image.size())), constSize(uint32_t(f.constants.size())) {
    image = static_cast<uint8_t*>(gVizoFuncs.pAlloc(imageSize));
    constants = static_cast<uint8_t*>(gVizoFuncs.pAlloc(constSize));
    std::memcpy(image, f.image.data(), imageSize);
    std::memcpy(constants, f.constants.data(), constSize);
  }
  ~BankFiles() {
    gVizoFuncs.pFree(image);
    gVizoFuncs.pFree(constants);
  }
  Root* Resolve() { return VizoCharacterAnimation::Resolve(image, imageSize, constants, constSize, nullptr); }
  // Compares the image alone, not the constants, over imageSize bytes; the vector must be at least
  // that long.
  bool Same(const std::vector<uint8_t>& bytes) const { return std::memcmp(image, bytes.data(), imageSize) == 0; }
  uint8_t* image;
  uint8_t* constants;
  uint32_t imageSize, constSize;
};

class VizoImageTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // Saved after the base fixture has set itself up, so the copy holds that fixture's functions.
    // Those not replaced below, such as pAlloc and pFree, stay in use, and BankFiles gets its
    // memory from them.
    saved = gVizoFuncs;
    gVizoFuncs.pPrint = Print;
    gVizoFuncs.pLoadRenderingUnit = LoadUnit;
    gVizoFuncs.pFreeRenderingUnit = FreeUnit;
    gVizoFuncs.pLoadSound = LoadSound;
    gVizoFuncs.pFreeSound = FreeSound;
    gVizoFuncs.pLoadTexture = LoadTexture;
    gVizoFuncs.pBindTexture = BindTexture;
    gPrinted.clear();
    gCalls.clear();
  }
  void TearDown() override {
    // The frame ends before the count is read, so that values waiting for the end of the frame do
    // not hold handles any more.
    EndFrame();
    EXPECT_EQ(VizoHostHandles::LiveCount(), 0);
    // Put back before the base fixture shuts down, so that it ends with the functions it started
    // with.
    gVizoFuncs = saved;
    PlayerTest::TearDown();
  }
  VizoUserFunctions saved;
};

TEST_F(VizoImageTest, TheWriterLaysOutTheHeaderRootAndTable) {
  VizoMovieSource m;
  m.version = 7;
  m.characters.resize(1);
  m.characters[0].kind = VizoCharacterSource::kMovie;
  m.msPerFrame = 40;
  const VizoFiles f = VizoWrite(m);
  // A header of 12 bytes, a root of 60 and a table with one word: 76 in all.
  ASSERT_EQ(f.image.size(), 12u + 0x3c + 4);
  EXPECT_EQ(f.image[8], ':');
  EXPECT_EQ(f.image[9], '7');
  EXPECT_EQ(BE32(f.image, 12), 9u);           // the root's kind
  EXPECT_EQ(BE32(f.image, 16), 0x09876543u);  // owner word as on disc
  EXPECT_EQ(BE32(f.image, 12 + 0x14), 1u);    // one character
  EXPECT_EQ(BE32(f.image, 12 + 0x18), 72u);   // the table right behind the root
  EXPECT_EQ(BE32(f.image, 72), 12u);          // id 0 is the root
  EXPECT_EQ(BE32(f.image, 12 + 0x24), 40u);
  // The constant file, not the image, says where the root lies.
  EXPECT_EQ(BE32(f.constants, 0x14), 12u);
  EXPECT_EQ(BE32(f.constants, 0x1c), 0x20u);
  EXPECT_EQ(VizoCharacterAnimation::GetSwfVersion(f.image.data(), uint32_t(f.image.size())), 7);
  m.version = -1;
  const VizoFiles g = VizoWrite(m);
  // A movie written with version -1 reads back as version 6.
  EXPECT_EQ(VizoCharacterAnimation::GetSwfVersion(g.image.data(), uint32_t(g.image.size())), 6);
}

TEST_F(VizoImageTest, ResolveLinkAndUnresolveGiveBackTheImageByteForByte) {
  const VizoFiles f = VizoWrite(FullMovie());
  BankFiles b(f);
  // Resolving works in place: the root returned is the image's own bytes from offset 12, and its
  // offsets have become addresses.
  Root* root = b.Resolve();
  ASSERT_NE(root, nullptr) << gPrinted;
  EXPECT_EQ(reinterpret_cast<uint8_t*>(root), b.image + 12);
  be_u32* table = At<be_u32>(root->characters);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(At<Character>(table[1])->owner.get(), MEMHostToWord(root));
  EXPECT_STREQ(At<char>(At<Text>(table[2])->initialText), "hi");
  EXPECT_STREQ(At<char>(At<Font>(table[3])->name), "Sans");
  // The sound goes to the host under the later of its two export names.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"unit 1", "texture 6", "sound 7 snd2"}));
  // "a" is on frames 0 and 2; the later frame wins.
  auto* labels = At<VizoNativeHash>(root->timeline.labels);
  ASSERT_NE(labels, nullptr);
  // The label was written as "a" but is looked up as "A": labels ignore case, while the export
  // names further down do not.
  const VornStringC a("A"), bLabel("b");
  ASSERT_NE(labels->Lookup(&a), nullptr);
  EXPECT_EQ(labels->Lookup(&a)->toInteger(), 2);
  EXPECT_EQ(labels->Lookup(&bLabel)->toInteger(), 1);
  // The answer is the place in the import list, or -1 for none. The first import gives 0, so the
  // result cannot be used as a truth value.
  EXPECT_EQ(VizoCharacterAnimation::IsImport(root, 10), 0);
  EXPECT_EQ(VizoCharacterAnimation::IsImport(root, 9), -1);
  EXPECT_EQ(VizoCharacterAnimation::FindExport(root, "sprite"), At<Character>(table[5]));
  EXPECT_EQ(VizoCharacterAnimation::FindExport(root, "Sprite"), nullptr);

  // Emptied so that the next check sees only what Link asks of the host. Textures are loaded by
  // Resolve but bound by Link.
  gCalls.clear();
  VizoCharacterAnimation::Link(root, nullptr);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"bind 6 6"}));
  EXPECT_EQ(table[10].get(), 0u) << "an import without its file links to null";
  // Each reference now holds the same word as the table entry of the id it named.
  EXPECT_EQ(At<Morph>(table[8])->start.get(), table[1].get());
  EXPECT_EQ(At<ButtonRecord>(At<Button>(table[4])->records)[0].character.get(), table[1].get());
  EXPECT_EQ(At<ButtonSounds>(At<Button>(table[4])->sounds)->id[0].get(), table[7].get());
  EXPECT_EQ(At<be_u32>(At<Font>(table[3])->glyphs)[0].get(), table[1].get());
  EXPECT_EQ(VizoCharacterAnimation::UnmapCharacter(root, At<Character>(table[7])), 7);

  gCalls.clear();
  // The last argument is true where Link has run and false where it has not; it has to match the
  // state of the image for the bytes to come back.
  VizoCharacterAnimation::Unresolve(root, b.image, true);
  // The texture is absent because no hook here logs the release of one.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"free unit 1", "free sound 7"}));
  EXPECT_TRUE(b.Same(f.image));
}

TEST_F(VizoImageTest, AnImageThatDiesBeforeLinkIsRestoredToo) {
  const VizoFiles f = VizoWrite(FullMovie());
  BankFiles b(f);
  Root* root = b.Resolve();
  ASSERT_NE(root, nullptr);
  // False, as the image was resolved but not linked.
  VizoCharacterAnimation::Unresolve(root, b.image, false);
  EXPECT_TRUE(b.Same(f.image));
}

TEST_F(VizoImageTest, AnImportLinksToTheOtherMoviesExport) {
  VizoMovieSource other;
  other.characters.resize(2);
  other.characters[0].kind = VizoCharacterSource::kMovie;
  other.characters[1].kind = VizoCharacterSource::kShape;
  // "Thing" is deliberately not the first export, so the import has to be matched by name.
  other.exports = {{"Other", 0}, {"Thing", 1}};
  const VizoFiles fo = VizoWrite(other);
  const VizoFiles fm = VizoWrite(FullMovie());
  BankFiles bo(fo), bm(fm);
  Root* ro = bo.Resolve();
  Root* rm = bm.Resolve();
  ASSERT_TRUE(ro && rm);
  auto* file = new VizoFile(VornStringC("other"));
  file->mpRoot = ro;
  file->mRefCount = 1;  // the import's reference, which unresolve gives up
  // Has to happen between Resolve, which makes the import list reachable through the root, and
  // Link, which reads the file from it.
  At<Import>(rm->imports)[0].file = MEMHostToWord(file);
  VizoCharacterAnimation::Link(rm, nullptr);
  EXPECT_EQ(At<be_u32>(rm->characters)[10].get(), At<be_u32>(ro->characters)[1].get());
  // Gives the id inside the other movie, 1, not the 10 it has here. There is one import, so index
  // 1 yields -1.
  EXPECT_EQ(VizoCharacterAnimation::GetIDFromImportFile(rm, 0), 1);
  EXPECT_EQ(VizoCharacterAnimation::GetIDFromImportFile(rm, 1), -1);
  // The importing movie goes first, while the image that its entry 10 points into is still
  // resolved.
  VizoCharacterAnimation::Unresolve(rm, bm.image, true);
  VizoCharacterAnimation::Unresolve(ro, bo.image, false);
  EXPECT_TRUE(bm.Same(fm.image));
  EXPECT_TRUE(bo.Same(fo.image));
}

// The refused cases close a loop in three ways: 3 places itself, 3 places 2 which places 3, and 3
// places the movie, which places 2. The second does so in its second frame, so looking at first
// frames alone would miss it.
TEST_F(VizoImageTest, AClipThatPlacesItselfIsRefused) {
  // Sprite 2 places sprite 3; what sprite 3 places decides.
  const struct { const char* third; bool taken; } cases[] = {
      {"frame\n  place depth 1 char 1 flags 0x02\n", true},  // a shape
      {"frame\n  place depth 1 char 3 flags 0x02\n", false},
      {"frame\nframe\n  place depth 2 char 2 flags 0x02\n", false},
      {"frame\n  place depth 1 char 0 flags 0x02\n", false},  // the movie itself
  };
  for (const auto& c : cases) {
    // The text ends with the header of sprite 3, and the case supplies the frames that belong to
    // it.
    const std::string text = std::string("movie ms 30\nframe\n  place depth 1 char 2 flags 0x02\n") +
                             "character 1 shape bounds 0 0 10 10\n" +
                             "character 2 sprite\nframe\n  place depth 1 char 3 flags 0x02\n" +
                             "character 3 sprite\n" + c.third;
    VizoMovieSource m;
    std::string error;
    ASSERT_TRUE(VizoParseText(text, &m, &error)) << error;
    gPrinted.clear();
    BankFiles b(VizoWrite(m));
    Root* root = b.Resolve();
    EXPECT_EQ(root != nullptr, c.taken) << c.third;
    // Only an accepted image has anything to undo; a refused one was left as it was.
    if (root != nullptr) VizoCharacterAnimation::Unresolve(root, b.image, false);
    if (!c.taken) {
      EXPECT_NE(gPrinted.find("a clip places itself"), std::string::npos) << gPrinted;
    }
  }
}

TEST_F(VizoImageTest, ADamagedImageIsRefusedUntouched) {
  const VizoFiles good = VizoWrite(FullMovie());
  // Offsets are taken from the good image once, so a case can find its target whatever it damages.
  // A table word is the offset of that id's record, which is what entry returns.
  const uint32_t root = 12, table = BE32(good.image, root + 0x18);
  auto entry = [&](uint32_t id) { return BE32(good.image, table + 4 * id); };
  // A frame takes 8 bytes with its control array at 4, so frames + 4 belongs to frame 0 and frames
  // + 12 to frame 1.
  const uint32_t frames = BE32(good.image, root + 0x0c);
  const uint32_t button = entry(4);
  const uint32_t triangles = BE32(good.image, button + 0x28);
  const uint32_t imports = BE32(good.image, root + 0x2c);
  struct Case {
    const char* what;
    std::function<void(VizoFiles&)> damage;
  };
  const Case cases[] = {
      {"root past the end", [](VizoFiles& f) { SetBE32(f.constants, 0x14, uint32_t(f.image.size())); }},
      {"root not a movie", [&](VizoFiles& f) { SetBE32(f.image, root, 5); }},
      {"huge character count", [&](VizoFiles& f) { SetBE32(f.image, root + 0x14, 0x10000000); }},
      {"morph names id 99", [&](VizoFiles& f) { SetBE32(f.image, entry(8) + 8, 99); }},
      {"two frames share a control array", [&](VizoFiles& f) { SetBE32(f.image, frames + 12, BE32(f.image, frames + 4)); }},
      {"two ids share a record", [&](VizoFiles& f) { SetBE32(f.image, table + 4 * 9, entry(1)); }},
      {"text without its end", [&](VizoFiles& f) {
         // The text is moved to the last byte of the image, which is no longer zero, so it would
         // run on past the end.
         f.image.back() = 'x';
         SetBE32(f.image, entry(2) + 0x34, uint32_t(f.image.size()) - 1);
       }},
      {"triangle names vertex 5", [&](VizoFiles& f) { f.image[triangles + 1] = 5; }},
      {"import over a present id", [&](VizoFiles& f) { SetBE32(f.image, imports + 8, 1); }},
      {"misaligned record", [&](VizoFiles& f) { SetBE32(f.image, table + 4, entry(1) + 2); }},
      {"short constant file", [](VizoFiles& f) { f.constants.resize(16); }},
      {"root frame control past the end", [&](VizoFiles& f) {
         // Goes through frame 0's control array to its first entry, and points that 64 bytes past
         // the end.
         SetBE32(f.image, BE32(f.image, frames + 4), uint32_t(f.image.size()) + 64);
       }},
      {"root not character 0", [&](VizoFiles& f) { SetBE32(f.image, table, 0); }},
      {"a sprite marked as a movie", [&](VizoFiles& f) { SetBE32(f.image, entry(5), 9); }},
      {"a sprite of kind 16", [&](VizoFiles& f) { SetBE32(f.image, entry(5), 16); }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one damage cannot hide behind another.
    VizoFiles bad = good;
    c.damage(bad);
    gPrinted.clear();
    BankFiles b(bad);
    EXPECT_EQ(b.Resolve(), nullptr) << c.what;
    // Compared with the damaged bytes, not the good ones: the refusal must come before the first
    // word is rewritten.
    EXPECT_TRUE(b.Same(bad.image)) << c.what;
    EXPECT_NE(gPrinted.find("movie image refused"), std::string::npos) << c.what;
  }
  // Covers all cases at once, as the log is not cleared in the loop: no refused image got as far
  // as loading anything from the host.
  EXPECT_TRUE(gCalls.empty());
}

}  // namespace
