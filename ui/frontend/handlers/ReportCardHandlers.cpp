/*
 * Fills the report card screen from the current profile and passes its close command back to the
 * profile owner. Creating the set registers one request and one command with the broker, and
 * destroying it removes them. A request is answered in a single reply: headline numbers and title
 * first, then two parallel arrays of progress values and totals. Nothing is cached, so each
 * opening shows the profile as it stands.
 */
#include "ui/frontend/handlers/ReportCardHandlers.h"

#include "core/profile.h"
#include "foundation/base/MemMgr.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/handlers/RootCall.h"

ReportCardHandlers* ReportCardHandlers::s_pInstance = nullptr;

namespace {

// Both are 0 because requests and commands reach separate handlers.
enum : int32_t { kOnLoad = 0, kOnClose = 0 };

constexpr HandlerVerbs::Verb kLVVerbs[] = {{"ReportCard_OnLoad", kOnLoad}};
constexpr HandlerVerbs::Verb kFSVerbs[] = {{"ReportCard_OnClose", kOnClose}};

}  // namespace

ReportCardLVHandlers::ReportCardLVHandlers() { HandlerVerbs::Register(kLVVerbs, this); }
ReportCardLVHandlers::~ReportCardLVHandlers() { HandlerVerbs::UnregisterLV(kLVVerbs); }

void ReportCardLVHandlers::DoJobLV(int32_t index, const Qip::CmdDecomposer&, Qip::CmdComposer& reply) {
  CharacterProfile* p = CharacterProfile::mInstance;
  // Without a profile owner the reply gets no fields at all.
  if (index != kOnLoad || p == nullptr) return;
  const ProfileData* record = p->GetProfile();
  reply.SetIntByName("iGrade", p->GetGrade());
  reply.SetIntByName("iCurrentNumMarble", p->GetTotalMarbleCount());
  reply.SetIntByName("iCurrentNumStickers", p->GetTotalStickerCount(true));
  // This total joins game stickers and abilities, which the progress lines below list apart as
  // entries 1 and 0.
  reply.SetIntByName("iTotalNumStickers", p->GetMaxGameStickers() + p->GetTotalAvailableAbilities());
  reply.SetStringByName("strTitle", FEManager::GetLocalizedString("T_RC_Title"));
  // Entry i here is paired with entry i of totals: entry 5 sets high fives obtained against
  // mHighFiveNPCs. A line must be added or moved in both, with kNumLines kept in step, as missing
  // entries would become 0.
  const int values[ReportCardHandlers::kNumLines] = {
      p->GetTotalPurchasedAbilities(),  p->GetTotalStickerCount(false), p->GetNumAreasVisited(),
      p->GetTotalDaresComplete(),       p->GetTotalHiddenMarblesCollected(),
      static_cast<int>(record->mHighFivesObtained.get()), p->GetNumBugHuntAreasBeat(),
      p->GetNumDribblingGamesBeat(),    p->GetNumFreeThrowGamesBeat()};
  const int totals[ReportCardHandlers::kNumLines] = {
      p->GetTotalAvailableAbilities(), p->GetMaxGameStickers(), p->GetTotalNumAreas(),
      CharacterProfile::GetTotalNumberDares(), p->GetTotalHiddenMarbles(),
      static_cast<int>(record->mHighFiveNPCs.get()), p->GetTotalNumBugHuntAreas(),
      p->GetTotalNumDribblingGames(), p->GetTotalNumFreeThrowGames()};
  const unsigned v = reply.CreateArray("aiValues");
  for (int value : values) reply.AddIntToArray(v, value);
  const unsigned t = reply.CreateArray("aiTotals");
  for (int total : totals) reply.AddIntToArray(t, total);
}

ReportCardFSHandlers::ReportCardFSHandlers() { HandlerVerbs::Register(kFSVerbs, this); }
ReportCardFSHandlers::~ReportCardFSHandlers() { HandlerVerbs::UnregisterFS(kFSVerbs); }

void ReportCardFSHandlers::DoJobFS(int32_t index, const Qip::CmdDecomposer&) {
  if (index != kOnClose) return;
  if (CharacterProfile* p = CharacterProfile::mInstance) p->CloseReportCard();
}

ReportCardHandlers::ReportCardHandlers()
    : mpLV(new ("ReportCardLVHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) ReportCardLVHandlers),
      mpFS(new ("ReportCardFSHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) ReportCardFSHandlers) {}

ReportCardHandlers::~ReportCardHandlers() {
  delete mpLV;
  delete mpFS;
  mpLV = nullptr;
  mpFS = nullptr;
}

void ReportCardHandlers::Create() {
  if (s_pInstance == nullptr)
    s_pInstance = new ("ReportCardHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) ReportCardHandlers;
}

void ReportCardHandlers::Destroy() {
  // Deleting a null instance does nothing, so Destroy may be called without Create.
  delete s_pInstance;
  s_pInstance = nullptr;
}
