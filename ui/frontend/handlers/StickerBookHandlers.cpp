/*
 * Answers the sticker book's requests and commands: requests fill a reply with a page's stickers,
 * prices, name keys and progress counts, and commands store a page's layout, move between cover
 * and pages, switch music, save or quit. Both handler classes register a verb table, and DoJobLV
 * and DoJobFS switch on the indices in those tables. They share file-level state: the current
 * page, the pending reward with its stickers and cost, and the cover button flag. WonSticker,
 * GotNewSticker and GotFinalSticker set that state for a later request to read, and a page must be
 * current before a layout can be stored.
 */
#include "ui/frontend/handlers/StickerBookHandlers.h"

#include <cstdio>

#include "audio/game/Audio.h"
#include "core/db.h"
#include "core/profile.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/handlers/RootCall.h"
#include "ui/frontend/handlers/WideFill.h"

StickerBookHandlers* StickerBookHandlers::s_pInstance = nullptr;

namespace {

// One numbering covers both verb tables, so no value is used twice, though each DoJob method
// handles just the values of its own table. A new verb needs a value here, a table row and a case;
// an index without a case does nothing.
enum : int32_t {
  kRewardLoad = 0,
  kRewardGetStickers = 1,
  kGetSticker = 2,
  kLayoutLoad = 3,
  kGetPlayerName = 4,
  kCoverLoadLayout = 5,
  kCoverIsGameDirty = 6,
  kRewardSelected = 7,
  kLayoutSave = 8,
  kLaunchMiniGame = 9,
  kExit = 10,
  kCoverOnWorld = 11,
  kCoverOnQuit = 12,
  kCoverOnMusic = 13,
  kCoverOnSave = 14,
  kCoverOnSelect = 15,
};

constexpr HandlerVerbs::Verb kLVVerbs[] = {
    {"StickerBook_RewardLoad", kRewardLoad},         {"StickerBook_RewardGetStickers", kRewardGetStickers},
    {"StickerBook_GetSticker", kGetSticker},         {"StickerBook_LayoutLoad", kLayoutLoad},
    {"StickerBook_GetPlayerName", kGetPlayerName},   {"StickerBookCover_LoadLayout", kCoverLoadLayout},
    {"StickerBookCover_IsGameDirty", kCoverIsGameDirty}};
constexpr HandlerVerbs::Verb kFSVerbs[] = {
    {"StickerBook_RewardSelected", kRewardSelected}, {"StickerBook_LayoutSave", kLayoutSave},
    {"StickerBook_LaunchMiniGame", kLaunchMiniGame}, {"StickerBook_Exit", kExit},
    {"StickerBookCover_OnWorld", kCoverOnWorld},     {"StickerBookCover_OnQuit", kCoverOnQuit},
    {"StickerBookCover_OnMusic", kCoverOnMusic},     {"StickerBookCover_OnSave", kCoverOnSave},
    {"StickerBookCover_OnSelect", kCoverOnSelect}};

// Pages 0 to 6 have a minigame word, an ability class and an ability range, and pages 7 and 8 have
// none. The three tables below are indexed by page, so their rows must keep the same order.
constexpr int kNumGameWords = 7;
const char* const kMiniGameString[kNumGameWords] = {"DartShootout", "RCCar",          "Tetherball", "Dodgeball",
                                                     "Footie",       "PaperAirplanes", "WallBall"};
const char* const kAbilityClasses[kNumGameWords] = {"mg_dartshootout", "mg_rccars",         "mg_tetherball", "mg_dodgeball",
                                                    "mg_footie",       "mg_paperairplanes", "mg_wallball"};
// The first and last ability of each page with abilities.
constexpr int kAbilityRange[kNumGameWords][2] = {{16, 19}, {6, 9}, {13, 15}, {0, 2}, {10, 12}, {20, 23}, {3, 5}};

constexpr int kFinalStickerX = 280;
constexpr int kFinalStickerY = 10;
constexpr int kCoverTitleSize = 128;
constexpr int kLanguageEnglish = 0;
constexpr int kGameStateBK2FE = 0;  // back to the front end

// kNoPage is 10, outside the nine pages, so CurrentPage gives null until a page is chosen.
int s_iCurrentMiniGamePage = StickerBookHandlers::kNoPage;
// Shown once: StickerBook_RewardLoad sends the kind and puts it back to 0, and choosing a page
// from the cover drops it too.
int sStickerReward = 0;
int s_iSticker1 = 0;
// A bought sticker sets only s_iSticker1; this one and the next keep the values of the last win.
int s_iSticker2 = 0;
int s_iSticker3 = 0;
// A cost of -1 means there is no price, as after WonSticker.
int sCurrentStickerCost = -1;
// GotFinalSticker turns this off, and LayoutLoad passes it on. Closing the book or going back to
// the world from the cover turns it on again.
bool sEnableCoverButton = true;

CharacterProfile* Profile() { return CharacterProfile::mInstance; }

bool HasAbilities(int page) { return page >= 0 && page < kNumGameWords; }

// The page's stickers, or null for the cover and the pages outside the book.
ProfileStickerPage* CurrentPage() {
  CharacterProfile* profile = Profile();
  const int page = s_iCurrentMiniGamePage;
  // The page number can come straight from a request or command, so its range is checked here
  // before it reaches the profile.
  if (profile == nullptr || page < 0 || page >= StickerBookHandlers::kNumPages) return nullptr;
  return profile->GetStickerBookPage(page);
}

int PageCount(const ProfileStickerPage& page) {
  // The count is compared unsigned, so a value such as 0xFFFFFFFF counts as large and is cut to 8;
  // a signed comparison would let it pass as negative.
  const uint32_t n = page.mCount;
  return n > static_cast<uint32_t>(StickerBookHandlers::kMaxPageStickers) ? StickerBookHandlers::kMaxPageStickers
                                                                          : static_cast<int>(n);
}

// The fields of an entry are 0 sticker id, 1 x, 2 y and 3 rotation. LayoutSave stores them
// unsigned, and the cast through int32_t brings a negative position back.
int Field(const ProfileStickerPage& page, int i, int f) { return static_cast<int32_t>(page.mEntries[i][f].get()); }

// The ability record of a page whose field (0 ability, 2 sticker) equals the
// value; false when none or the page has no abilities.
bool FindAbility(int page, int field, int value, Structs::BK_Ability* out) {
  if (!HasAbilities(page)) return false;
  bkDBCollection* c = bkIDatabase::GetCollection("abilities", kAbilityClasses[page]);
  if (c == nullptr) return false;
  bool found = false;
  const int n = c->GetArrayCount("ability");
  // A match and a failed read both leave the loop, not the function, so the collection is still
  // destroyed below. The first matching record wins.
  for (int i = 0; i < n && !found; ++i) {
    Structs::BK_Ability a;
    if (!c->GetBK_AbilityFromArray("ability", i, a)) break;
    // Field 0 compares the ability index; any other value compares the sticker id.
    const int got = static_cast<int>(field == 0 ? a.mAbilityIndex.get() : a.mStickerId.get());
    if (got == value) {
      *out = a;
      found = true;
    }
  }
  bkIDatabase::DestroyCollection(c);
  return found;
}

// The keys keep the order of the stickers, so entry i of a name or description array belongs to
// entry i of the ids.
void AddKeys(Qip::CmdComposer& reply, const char* name, const char* prefix, int page, const int* stickers, int n) {
  const unsigned slot = reply.CreateArray(name);
  for (int i = 0; i < n; ++i) {
    char key[StickerBookHandlers::kKeySize];
    StickerBookHandlers::StickerKey(prefix, page, stickers[i], key);
    reply.AddStringToArray(slot, key);
  }
}

// Progress travels as text: 12 of 40 is sent as "12/40".
void SetRatio(Qip::CmdComposer& reply, const char* name, int a, int b) {
  char text[32];
  std::snprintf(text, sizeof text, "%i/%i", a, b);
  reply.SetStringByName(name, text);
}

// The buffer must hold kNameLength characters. Each one is converted from its stored big-endian
// form, and the last place is always made the terminator, so a name that fills the whole field
// loses its final character. Without a profile the result is an empty string.
void ProfileName(char16_t* out) {
  out[0] = 0;
  CharacterProfile* profile = Profile();
  if (profile == nullptr) return;
  const be_u16* name = profile->GetProfileName();
  for (int i = 0; i < ProfileData::kNameLength; ++i) out[i] = static_cast<char16_t>(name[i].get());
  out[ProfileData::kNameLength - 1] = 0;
}

void LayoutLoad(Qip::CmdComposer& reply) {
  CharacterProfile* profile = Profile();
  const ProfileStickerPage* page = CurrentPage();
  const int p = s_iCurrentMiniGamePage;
  // Here the reply carries a zero count and nothing else, so the arrays and progress values below
  // are absent from it.
  if (page == nullptr || profile == nullptr) {
    PRINT_string("<< FE >> StickerBook_LayoutLoad: page %d has no stickers to show\n", p);
    reply.SetIntByName("iNumStickers", 0);
    return;
  }
  const int n = PageCount(*page);
  int ids[StickerBookHandlers::kMaxPageStickers] = {};
  reply.SetIntByName("iNumStickers", n);
  const char* const fieldNames[] = {"aiStickerID", "aiStickerPositionX", "aiStickerPositionY", "aiStickerRotation"};
  // The four fields go out as parallel arrays: position i in each describes the same sticker.
  for (int f = 0; f < 4; ++f) {
    const unsigned slot = reply.CreateArray(fieldNames[f]);
    for (int i = 0; i < n; ++i) reply.AddIntToArray(slot, Field(*page, i, f));
  }
  for (int i = 0; i < n; ++i) ids[i] = Field(*page, i, 0);
  // Both arrays are created before either is filled; the slot numbers let one loop add to the two
  // in turn.
  const unsigned prices = reply.CreateArray("astrPriceList");
  const unsigned types = reply.CreateArray("aiStickerTypes");
  for (int i = 0; i < n; ++i) {
    // A cost of -1 means no ability record names the sticker, which makes it type 0; any cost from
    // 0 up gives type 1. Each call opens and searches the page's ability collection again.
    const int cost = StickerBookLVHandlers::GetStickerCost(p, ids[i]);
    reply.AddIntToArray(prices, cost);
    reply.AddIntToArray(types, cost >= 0 ? 1 : 0);
  }
  AddKeys(reply, "astrStickerNames", "T_StickerName_", p, ids, n);
  AddKeys(reply, "astrStickerDesc", "T_StickerDesc_", p, ids, n);
  if (HasAbilities(p)) {
    const unsigned names = reply.CreateArray("astrAbilityStringId");
    const unsigned locked = reply.CreateArray("aiAbilityLocked");
    // Every ability of the page is listed, owned or not, with its lock flag at the same position.
    // Page 3 sends three entries, for abilities 0, 1 and 2.
    for (int a = kAbilityRange[p][0]; a <= kAbilityRange[p][1]; ++a) {
      char key[StickerBookHandlers::kKeySize];
      StickerBookHandlers::StickerKey("T_StickerName_", p, StickerBookLVHandlers::GetAbilityStickerId(p, a), key);
      reply.AddStringToArray(names, key);
      reply.AddIntToArray(locked, profile->HasAbility(a) ? 0 : 1);
    }
  }
  // The count taken with false is set against the game stickers alone. CoverLoadLayout passes true
  // and sets its count against game stickers and abilities together.
  SetRatio(reply, "strNumGameStickers", profile->GetTotalStickerCount(false), profile->GetMaxGameStickers());
  SetRatio(reply, "strNumAbilityStickers", profile->GetTotalPurchasedAbilities(), profile->GetTotalAvailableAbilities());
  SetRatio(reply, "strDaresWon", profile->GetTotalDaresComplete(), CharacterProfile::GetTotalNumberDares());
  // The page number is within 0 to 8 here, because CurrentPage has already returned a page for it.
  reply.SetIntByName("iHighScore", static_cast<int>(profile->GetProfile()->mHighScore[p].get()));
  reply.SetIntByName("iCoverButtonEnabled", sEnableCoverButton ? 1 : 0);
}

void CoverLoadLayout(Qip::CmdComposer& reply) {
  CharacterProfile* profile = Profile();
  char16_t name[ProfileData::kNameLength];
  ProfileName(name);
  // ProfileName always terminates the name, so this count ends inside the buffer.
  int length = 0;
  while (name[length] != 0) ++length;
  const FEManager* fe = FEManager::GetInstance();
  const bool english = fe != nullptr && fe->GetCurrentLanguage() == kLanguageEnglish;
  const bool endsInS = length > 0 && (name[length - 1] == u's' || name[length - 1] == u'S');
  // The 01 title is chosen only in English and only for a name ending in s or S; an empty name or
  // another language takes the 00 title.
  const char* key = english && endsInS ? "T_StickerBookCoverTitle01" : "T_StickerBookCoverTitle00";
  char16_t title[kCoverTitleSize];
  const char16_t* texts[] = {name};
  FillWideFormat(title, kCoverTitleSize, FEManager::GetLocalizedString(key), texts, 1);
  reply.SetStringByName("iPlayerName", title);
  const unsigned layout = reply.CreateArray("iLayout");
  // One flag per page, 1 when it holds at least one sticker. Without a profile all nine flags are
  // 0, so the array keeps its length.
  for (int p = 0; p < StickerBookHandlers::kNumPages; ++p) {
    const ProfileStickerPage* page = profile != nullptr ? profile->GetStickerBookPage(p) : nullptr;
    reply.AddIntToArray(layout, page != nullptr && PageCount(*page) > 0 ? 1 : 0);
  }
  Audio* audio = Audio::Instance();
  reply.SetIntByName("iIsMusicEnabled", audio != nullptr && audio->IsMusicEnabled() ? 1 : 0);
  reply.SetIntByName("iMarble", profile != nullptr ? profile->GetTotalMarbleCount() : 0);
  reply.SetIntByName("iSticker", profile != nullptr ? profile->GetTotalStickerCount(true) : 0);
  reply.SetIntByName("iStickerTotal", profile != nullptr ? profile->GetMaxGameStickers() + profile->GetTotalAvailableAbilities() : 0);
}

// Stores the layout in two stages: all values are read and checked in local arrays, and only then
// is the profile's page changed. The command carries no page number, so the current page is the
// one written.
void LayoutSave(const Qip::CmdDecomposer& c) {
  ProfileStickerPage* page = CurrentPage();
  if (page == nullptr) {
    PRINT_string("<< FE >> StickerBook_LayoutSave: no page %d to write\n", s_iCurrentMiniGamePage);
    return;
  }
  int32_t n = 0;
  c.GetIntByName("iNumStickers", &n);
  if (n < 0) n = 0;
  if (n > StickerBookHandlers::kMaxPageStickers) {
    PRINT_string("<< FE >> StickerBook_LayoutSave: %d stickers, the page keeps the first %d\n", n,
                 StickerBookHandlers::kMaxPageStickers);
    n = StickerBookHandlers::kMaxPageStickers;
  }
  int32_t fields[4][StickerBookHandlers::kMaxPageStickers] = {};
  // The order matches the entry fields. The fourth array is called aiStickerOrientation here and
  // aiStickerRotation in LayoutLoad, and both stand for field 3.
  const char* const names[] = {"aiStickerID", "aiStickerPositionX", "aiStickerPositionY", "aiStickerOrientation"};
  for (int f = 0; f < 4; ++f) {
    // One short array rejects the whole layout, since a partly filled one would put stickers in
    // wrong places.
    if (c.GetIntArrayByName(names[f], fields[f], n) < n) {
      PRINT_string("<< FE >> StickerBook_LayoutSave: %s holds fewer than %d values, the page is kept\n", names[f], n);
      return;
    }
  }
  // A count of 0 empties the page. Entries past the new count keep their old values, but readers
  // stop at the count.
  page->mCount = static_cast<uint32_t>(n);
  for (int i = 0; i < n; ++i)
    for (int f = 0; f < 4; ++f) page->mEntries[i][f] = static_cast<uint32_t>(fields[f][i]);
}

// Handed to ManualSave only when the game is to be left after saving. A failed save returns at
// once, so the cover stays open and the game state is unchanged.
void SaveDoneCallBack(bool ok) {
  if (!ok) return;
  if (CharacterProfile* profile = Profile()) profile->CloseStickerBookCover();
  FEManager::SetNewGameState(kGameStateBK2FE);
  if (FEManager* fe = FEManager::GetInstance()) fe->ClearWaitForWorldHud();
}

int ReadInt(const Qip::CmdDecomposer& c, const char* name) {
  // The preset 0 keeps the result defined even if the lookup writes nothing.
  int32_t v = 0;
  c.GetIntByName(name, &v);
  return v;
}

}  // namespace

// --- data requests ----------------------------------------------------------------------

StickerBookLVHandlers::StickerBookLVHandlers() { HandlerVerbs::Register(kLVVerbs, this); }
// The table given to Register is used again here, so the verbs taken out are the ones put in.
StickerBookLVHandlers::~StickerBookLVHandlers() { HandlerVerbs::UnregisterLV(kLVVerbs); }

int StickerBookLVHandlers::GetStickerCost(int page, int stickerId) {
  Structs::BK_Ability a;
  // The record is searched by sticker id, field 2; GetAbilityStickerId searches the same records
  // by ability index, field 0.
  return FindAbility(page, 2, stickerId, &a) ? static_cast<int>(a.mMarbleCost.get()) : -1;
}

int StickerBookLVHandlers::GetAbilityStickerId(int page, int ability) {
  Structs::BK_Ability a;
  return FindAbility(page, 0, ability, &a) ? static_cast<int>(a.mStickerId.get()) : -1;
}

void StickerBookLVHandlers::DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) {
  // Taken before the switch, so it is the page as it was before StickerBook_LayoutLoad changes it.
  const int page = s_iCurrentMiniGamePage;
  switch (index) {
    case kRewardLoad:
      reply.SetIntByName("iReward", sStickerReward);
      reply.SetIntByName("iMinigameType", page);
      // Only the kind is cleared. The page, stickers and cost stay, because the two sticker
      // requests below still read them.
      sStickerReward = 0;
      break;
    case kRewardGetStickers: {
      const int ids[3] = {s_iSticker1, s_iSticker2, s_iSticker3};
      reply.SetIntByName("iSticker1ID", ids[0]);
      reply.SetIntByName("iSticker2ID", ids[1]);
      reply.SetIntByName("iSticker3ID", ids[2]);
      AddKeys(reply, "astrStickerNames", "T_StickerName_", page, ids, 3);
      AddKeys(reply, "astrStickerDesc", "T_StickerDesc_", page, ids, 3);
      const unsigned prices = reply.CreateArray("aStrPriceList");
      // The three entries repeat one shared cost, which WonSticker has set to -1.
      for (int i = 0; i < 3; ++i) reply.AddIntToArray(prices, sCurrentStickerCost);
      break;
    }
    case kGetSticker: {
      char key[StickerBookHandlers::kKeySize];
      reply.SetIntByName("iStickerID", s_iSticker1);
      StickerBookHandlers::StickerKey("T_StickerName_", page, s_iSticker1, key);
      reply.SetStringByName("strStickerName", key);
      StickerBookHandlers::StickerKey("T_StickerDesc_", page, s_iSticker1, key);
      reply.SetStringByName("strStickerDesc", key);
      char price[32];
      // A cost of 30 is sent as the text "x 30".
      std::snprintf(price, sizeof price, "x %d", sCurrentStickerCost);
      reply.SetStringByName("strPrice", price);
      break;
    }
    case kLayoutLoad:
      // The page must be set before the call, as LayoutLoad reads it from the shared variable. It
      // also stays current for a later StickerBook_LayoutSave.
      s_iCurrentMiniGamePage = ReadInt(request, "iMinigameType");
      LayoutLoad(reply);
      break;
    case kGetPlayerName: {
      char16_t name[ProfileData::kNameLength];
      ProfileName(name);
      reply.SetStringByName("strPlayerName", name);
      break;
    }
    case kCoverLoadLayout: CoverLoadLayout(reply); break;
    case kCoverIsGameDirty: reply.SetIntByName("iDirty", 1); break;
    default: break;
  }
}

// --- commands --------------------------------------------------------------------------

StickerBookFSHandlers::StickerBookFSHandlers() { HandlerVerbs::Register(kFSVerbs, this); }
StickerBookFSHandlers::~StickerBookFSHandlers() { HandlerVerbs::UnregisterFS(kFSVerbs); }

void StickerBookFSHandlers::DoJobFS(int32_t index, const Qip::CmdDecomposer& command) {
  CharacterProfile* profile = Profile();
  switch (index) {
    case kRewardSelected:
    case kLaunchMiniGame: break;
    case kLayoutSave: LayoutSave(command); break;
    case kExit: {
      const int selected = ReadInt(command, "iSelected");
      // Selection 0 closes the book and forgets the page, so a layout sent afterwards finds none
      // to write. Selection 1 returns to the cover and keeps the page; other values do nothing.
      if (selected == 0) {
        sEnableCoverButton = true;
        s_iCurrentMiniGamePage = StickerBookHandlers::kNoPage;
        if (profile != nullptr) profile->CloseStickerBook();
      } else if (selected == 1) {
        if (profile != nullptr) profile->OpenStickerBookCoverFromPage();
      }
      break;
    }
    case kCoverOnWorld:
      sEnableCoverButton = true;
      if (profile != nullptr) profile->CloseStickerBookCover();
      break;
    // Leaves without saving. Unlike SaveDoneCallBack, this path also reverts the save file and
    // stops the music, and it does not wait for a result.
    case kCoverOnQuit:
      if (profile != nullptr) {
        profile->CloseStickerBookCover();
        profile->RevertSaveFile();
      }
      FEManager::SetNewGameState(kGameStateBK2FE);
      if (Audio* audio = Audio::Instance()) audio->StopMusic();
      if (FEManager* fe = FEManager::GetInstance()) fe->ClearWaitForWorldHud();
      break;
    case kCoverOnMusic:
      if (Audio* audio = Audio::Instance()) {
        if (ReadInt(command, "iOption") != 0)
          audio->EnableMusic();
        else
          audio->DisableMusic();
      }
      break;
    case kCoverOnSave:
      // The callback is what leaves the game: when iQuitAfterSave is 0, null is passed and the
      // cover is not closed from here.
      if (profile != nullptr)
        profile->ManualSave(ReadInt(command, "iQuitAfterSave") != 0 ? &SaveDoneCallBack : nullptr, true, true);
      break;
    case kCoverOnSelect:
      // A page picked by hand is no reward, so a pending one is dropped. The page is set before
      // the profile opens it, so a request made during that call already sees the new number.
      sStickerReward = 0;
      s_iCurrentMiniGamePage = ReadInt(command, "iSelectedSticker");
      if (profile != nullptr) profile->OpenStickerBookPageFromCover();
      break;
    default: break;
  }
}

// --- the set -------------------------------------------------------------------------------

StickerBookHandlers::StickerBookHandlers()
    : mpLV(new ("StickerBookLVHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) StickerBookLVHandlers),
      mpFS(new ("StickerBookFSHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) StickerBookFSHandlers) {}

// The set owns both handlers, and deleting them also unregisters their verbs.
StickerBookHandlers::~StickerBookHandlers() {
  delete mpLV;
  delete mpFS;
}

void StickerBookHandlers::Create() {
  // The page and reward are reset on each call, even when the set already exists and is not built
  // again.
  s_iCurrentMiniGamePage = kNoPage;
  sStickerReward = 0;
  if (s_pInstance == nullptr)
    s_pInstance = new ("StickerBookHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) StickerBookHandlers;
}

void StickerBookHandlers::Destroy() {
  // Deleting null does nothing, so a second call is harmless; clearing the pointer lets Create
  // build a new set.
  delete s_pInstance;
  s_pInstance = nullptr;
}

// WonSticker(3, 1, 2, 5) makes the next StickerBook_RewardLoad send reward 1 and page 3, and the
// first name key becomes "T_StickerName_Dodgeball1".
void StickerBookHandlers::WonSticker(int minigameType, int sticker1, int sticker2, int sticker3) {
  s_iCurrentMiniGamePage = minigameType;
  sStickerReward = 1;
  s_iSticker1 = sticker1;
  s_iSticker2 = sticker2;
  s_iSticker3 = sticker3;
  sCurrentStickerCost = -1;
}

// Sets the one sticker and the cost that StickerBook_GetSticker sends back.
void StickerBookHandlers::GotNewSticker(int minigameType, int sticker, int cost) {
  s_iCurrentMiniGamePage = minigameType;
  sStickerReward = 2;
  s_iSticker1 = sticker;
  sCurrentStickerCost = cost;
}

// Places the sticker on its page directly, so the reward kind stays 0. The profile's character id
// serves as the sticker id, or 0 without a profile.
void StickerBookHandlers::GotFinalSticker() {
  s_iCurrentMiniGamePage = kFinalStickerPage;
  sStickerReward = 0;
  CharacterProfile* profile = Profile();
  const int id = profile != nullptr ? static_cast<int>(profile->GetProfile()->mCharacterId.get()) : 0;
  s_iSticker1 = id;
  if (ProfileStickerPage* page = profile != nullptr ? profile->GetStickerBookPage(kFinalStickerPage) : nullptr) {
    // The count of 1 replaces whatever the page held, and the first entry is overwritten whole.
    page->mCount = 1;
    page->mEntries[0][0] = static_cast<uint32_t>(id);
    page->mEntries[0][1] = kFinalStickerX;
    page->mEntries[0][2] = kFinalStickerY;
    page->mEntries[0][3] = 0;
  }
  sEnableCoverButton = false;
}

// Page 3 and sticker 12 give "T_StickerName_Dodgeball12", while page 7 and sticker 12 give
// "T_StickerName_12". The buffer must hold kKeySize characters; a longer key is cut and still
// terminated.
void StickerBookHandlers::StickerKey(const char* prefix, int page, int sticker, char* out) {
  const char* word = page >= 0 && page < kNumGameWords ? kMiniGameString[page] : "";
  std::snprintf(out, kKeySize, "%s%s%i", prefix, word, sticker);
}

int StickerBookHandlers::GetCurrentPage() { return s_iCurrentMiniGamePage; }
int StickerBookHandlers::GetRewardKind() { return sStickerReward; }
// After a bought sticker only position 0 belongs to the reward. Positions outside 0 to 2 give -1.
int StickerBookHandlers::GetRewardSticker(int i) { return i == 0 ? s_iSticker1 : i == 1 ? s_iSticker2 : i == 2 ? s_iSticker3 : -1; }
int StickerBookHandlers::GetRewardCost() { return sCurrentStickerCost; }
