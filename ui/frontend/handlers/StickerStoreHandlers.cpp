/*
 * Runs the sticker store from cover to page to purchase confirmation. Commands record the chosen
 * minigame and sticker in file-level variables, and the data requests read them to fill the next
 * screen. Loading a page copies its abilities from the profile into short parallel lists, and the
 * confirmation and the purchase look the chosen sticker up there. The order therefore matters:
 * choose a minigame, load its page, choose a sticker, then answer the confirmation.
 */
#include "ui/frontend/handlers/StickerStoreHandlers.h"

#include <cstdio>

#include "core/ProductCode.h"
#include "core/profile.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/handlers/RootCall.h"
#include "ui/frontend/handlers/StickerBookHandlers.h"
#include "ui/frontend/handlers/WideFill.h"

StickerStoreHandlers* StickerStoreHandlers::s_pInstance = nullptr;

namespace {

enum : int32_t { kCoverOnLoad = 0, kPageOnLoad = 1, kConfirmOnLoad = 2 };
// Commands count from 0 again, apart from the requests above, because DoJobLV and DoJobFS each
// switch on their own set.
enum : int32_t { kCoverOnExit = 0, kCoverOnGameSelect = 1, kPageOnClick = 2, kPageOnBuy = 3, kSetMinigame = 4, kConfirmAnswer = 5 };

constexpr HandlerVerbs::Verb kLVVerbs[] = {{"StickerStoreCover_OnLoad", kCoverOnLoad},
                                           {"StickerStorePage_OnLoad", kPageOnLoad},
                                           {"PurchaseConfirm_OnLoad", kConfirmOnLoad}};
constexpr HandlerVerbs::Verb kFSVerbs[] = {
    {"StickerStoreCover_OnExit", kCoverOnExit}, {"StickerStoreCover_OnGameSelect", kCoverOnGameSelect},
    {"StickerStorePage_OnClick", kPageOnClick}, {"StickerStorePage_OnBuy", kPageOnBuy},
    {"StickerStore_SetMinigame", kSetMinigame}, {"PurchaseConfirm_Answer", kConfirmAnswer}};

// The same value as StickerBookHandlers::kNoPage, and no page of the book.
constexpr int kNoMinigame = 10;
constexpr int kTotalAbilities = 24;

int sMinigameType = 0;
// Counts the valid entries at the front of the three arrays below, where position i describes one
// sticker. Entries past it may be left from an earlier page.
int sTotalStickers = 0;
int sPurchased[StickerStoreHandlers::kMaxPageStickers] = {};
int sCost[StickerStoreHandlers::kMaxPageStickers] = {};
int sStickerIds[StickerStoreHandlers::kMaxPageStickers] = {};
// The sticker picked for purchase, -1 when there is none.
int sStickerId = -1;

CharacterProfile* Profile() { return CharacterProfile::mInstance; }

void AddAvailableGames(Qip::CmdComposer& reply) {
  CharacterProfile* profile = Profile();
  const unsigned slot = reply.CreateArray("aiAvailableGames");
  for (int p = 0; p < StickerBookHandlers::kNumPages; ++p) {
    const ProfileStickerPage* page = profile != nullptr ? profile->GetStickerBookPage(p) : nullptr;
    // One flag per page of the book, 1 when it holds a sticker; all are 0 without a profile.
    reply.AddIntToArray(slot, page != nullptr && page->mCount.get() > 0 ? 1 : 0);
  }
}

void ReadPage() {
  // Set to 0 first, so without a profile the page is empty and shows nothing from the last
  // minigame.
  sTotalStickers = 0;
  CharacterProfile* profile = Profile();
  if (profile == nullptr) return;
  // The profile fills these wider local arrays; at most five entries are then copied to the page's
  // lists.
  int owned[CharacterProfile::kNumBossGames * 4] = {};
  int cost[CharacterProfile::kNumBossGames * 4] = {};
  int ids[CharacterProfile::kNumBossGames * 4] = {};
  int n = profile->GetGameAbilities(sMinigameType, owned, cost, ids);
  if (n > StickerStoreHandlers::kMaxPageStickers) {
    PRINT_string("<< FE >> StickerStorePage_OnLoad: %d abilities, the page lists %d\n", n,
                 StickerStoreHandlers::kMaxPageStickers);
    n = StickerStoreHandlers::kMaxPageStickers;
  }
  for (int i = 0; i < n; ++i) {
    // Any nonzero value counts as owned and is sent as 1.
    sPurchased[i] = owned[i] != 0 ? 1 : 0;
    sCost[i] = cost[i];
    sStickerIds[i] = ids[i];
  }
  sTotalStickers = n;
}

// The chosen sticker's cost; 0 (with a line) when it is not on the page.
int ChosenPrice(const char* verb) {
  // With no sticker chosen the id is -1, which is never found, so the price is 0.
  const int i = StickerStoreHandlers::FindStickerIndex(sStickerId);
  if (i < 0) {
    PRINT_string("<< FE >> %s: sticker %d is not on the page\n", verb, sStickerId);
    return 0;
  }
  return sCost[i];
}

int ReadInt(const Qip::CmdDecomposer& c, const char* name) {
  int32_t v = 0;
  c.GetIntByName(name, &v);
  return v;
}

}  // namespace

// --- data requests ----------------------------------------------------------------------

StickerStoreLVHandlers::StickerStoreLVHandlers() { HandlerVerbs::Register(kLVVerbs, this); }
StickerStoreLVHandlers::~StickerStoreLVHandlers() { HandlerVerbs::UnregisterLV(kLVVerbs); }

void StickerStoreLVHandlers::DoJobLV(int32_t index, const Qip::CmdDecomposer&, Qip::CmdComposer& reply) {
  CharacterProfile* profile = Profile();
  const int marbles = profile != nullptr ? profile->GetTotalMarbleCount() : 0;
  switch (index) {
    case kCoverOnLoad:
      reply.SetIntByName("iMarble", marbles);
      reply.SetIntByName("iSticker", profile != nullptr ? profile->GetTotalAbilityCount() : 0);
      reply.SetIntByName("iStickerTotal", kTotalAbilities);
      AddAvailableGames(reply);
      // The cover forgets the last minigame, so a command has to set one again before a page is
      // loaded.
      sMinigameType = kNoMinigame;
      break;
    case kPageOnLoad: {
      reply.SetIntByName("iMinigameType", sMinigameType);
      reply.SetIntByName("iMarble", marbles);
      // Must come before the total and the arrays are sent, as it refills the lists they are read
      // from for the current minigame.
      ReadPage();
      reply.SetIntByName("iStickerTotal", sTotalStickers);
      const unsigned owned = reply.CreateArray("iSticker");
      const unsigned price = reply.CreateArray("iStickerPrice");
      const unsigned ids = reply.CreateArray("aiStickerId");
      for (int i = 0; i < sTotalStickers; ++i) {
        reply.AddIntToArray(owned, sPurchased[i]);
        reply.AddIntToArray(price, sCost[i]);
        reply.AddIntToArray(ids, sStickerIds[i]);
      }
      AddAvailableGames(reply);
      // A fresh page starts with no choice, so a sticker picked on an earlier page cannot carry
      // over into the confirmation.
      sStickerId = -1;
      break;
    }
    case kConfirmOnLoad: {
      // With 50 marbles and a price of 20 the reply holds 50, 20 and 30. These numbers are only
      // for display; no marbles are spent here.
      const int price = ChosenPrice("PurchaseConfirm_OnLoad");
      reply.SetIntByName("iCurrentMarble", marbles);
      reply.SetIntByName("iPrice", price);
      reply.SetIntByName("iAfterMarble", marbles - price);
      char16_t text[StickerStoreHandlers::kConfirmTextSize];
      StickerStoreHandlers::FormatPurchaseText(sMinigameType, sStickerId, price, text);
      reply.SetStringByName("strStickerPurchaseText", text);
      break;
    }
    default: break;
  }
}

// --- commands --------------------------------------------------------------------------

StickerStoreFSHandlers::StickerStoreFSHandlers() { HandlerVerbs::Register(kFSVerbs, this); }
StickerStoreFSHandlers::~StickerStoreFSHandlers() { HandlerVerbs::UnregisterFS(kFSVerbs); }

void StickerStoreFSHandlers::DoJobFS(int32_t index, const Qip::CmdDecomposer& command) {
  CharacterProfile* profile = Profile();
  switch (index) {
    case kCoverOnExit:
      if (profile != nullptr) profile->CloseStickerBookStore();
      break;
    case kCoverOnGameSelect: sMinigameType = ReadInt(command, "iSelectedGameId"); break;
    case kPageOnClick:
      if (ReadInt(command, "iSelected") == 0 && profile != nullptr) profile->CloseStickerBookStorePage();
      break;
    // Only remembers the choice. The purchase waits for PurchaseConfirm_Answer with a nonzero
    // answer.
    case kPageOnBuy: sStickerId = ReadInt(command, "iSticker"); break;
    case kSetMinigame: sMinigameType = ReadInt(command, "iMinigameType"); break;
    case kConfirmAnswer: {
      if (ReadInt(command, "iAnswer") == 0) {
        // A refusal clears the choice, so a later answer finds no sticker to buy.
        sStickerId = -1;
        break;
      }
      // The profile is given the position on the page as well as the id. Looking it up also stops
      // a sticker that the loaded page does not list.
      const int i = StickerStoreHandlers::FindStickerIndex(sStickerId);
      if (i < 0) {
        PRINT_string("<< FE >> PurchaseConfirm_Answer: sticker %d is not on the page, nothing bought\n", sStickerId);
        break;
      }
      if (profile != nullptr) profile->BoughtSticker(sMinigameType, sStickerId, i);
      break;
    }
    default: break;
  }
}

// --- the set -------------------------------------------------------------------------------

StickerStoreHandlers::StickerStoreHandlers()
    : mpLV(new ("StickerStoreLVHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) StickerStoreLVHandlers),
      mpFS(new ("StickerStoreFSHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) StickerStoreFSHandlers) {}

// Deleting the two owned handlers also unregisters their verbs.
StickerStoreHandlers::~StickerStoreHandlers() {
  delete mpLV;
  delete mpFS;
}

void StickerStoreHandlers::Create() {
  // A repeated call keeps the existing set, so the verbs are registered only once.
  if (s_pInstance == nullptr)
    s_pInstance = new ("StickerStoreHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) StickerStoreHandlers;
}

void StickerStoreHandlers::Destroy() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

int StickerStoreHandlers::FindStickerIndex(int stickerId) {
  // Turned away before the search, so the cleared choice of -1 cannot match an entry.
  if (stickerId < 0) return -1;
  for (int i = 0; i < sTotalStickers; ++i)
    if (sStickerIds[i] == stickerId) return i;
  return -1;
}

// Builds the text from two localised strings, the sticker's name and the sentence around it. The
// buffer must hold kConfirmTextSize characters.
void StickerStoreHandlers::FormatPurchaseText(int minigameType, int stickerId, int price, char16_t* out) {
  char key[StickerBookHandlers::kKeySize];
  StickerBookHandlers::StickerKey("T_StickerName_", minigameType, stickerId, key);
  // The name is copied: a missing key's text lives in a buffer the next
  // lookup overwrites.
  char16_t name[StickerBookHandlers::kKeySize * 2];
  const char16_t* looked = FEManager::GetLocalizedString(key);
  int length = 0;
  // A null lookup gives an empty name. The copy stops at 127 characters, which leaves the last of
  // the 128 places for the terminator.
  for (; looked != nullptr && looked[length] != 0 && length < StickerBookHandlers::kKeySize * 2 - 1; ++length)
    name[length] = looked[length];
  name[length] = 0;
  // A 32-bit number needs at most 11 characters with its sign, so 16 places are enough here and in
  // the wide copy.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", price);
  char16_t priceText[16];
  int n = 0;
  for (; digits[n] != 0; ++n) priceText[n] = static_cast<char16_t>(digits[n]);
  priceText[n] = 0;
  // FillWideFormat hands out texts purely by position, so their order must follow the sentence:
  // the BUILD_JP text takes the price first, the others the name.
  const char16_t* nameFirst[] = {name, priceText};
  const char16_t* priceFirst[] = {priceText, name};
  FillWideFormat(out, kConfirmTextSize, FEManager::GetLocalizedString("M_StickerPurchaseConfirmation"),
                 gnCurrentBuild == BUILD_JP ? priceFirst : nameFirst, 2);
}

int StickerStoreHandlers::GetMinigameType() { return sMinigameType; }
int StickerStoreHandlers::GetChosenSticker() { return sStickerId; }
