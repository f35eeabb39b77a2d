/*
 * Answers the credits screen one section at a time. The request gives a section number, from which
 * string table keys are built for the header and the lines, and the reply also tells whether
 * another section follows. No position is kept between requests, so the screen must ask for each
 * section by number.
 */
#include "ui/frontend/handlers/CreditScreenHandlers.h"

#include <cstdio>

#include "foundation/base/Locale.h"
#include "foundation/base/MemMgr.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/handlers/RootCall.h"

CreditScreenHandlers* CreditScreenHandlers::s_pInstance = nullptr;

namespace {

enum : int32_t { kCreditsInit = 0 };

constexpr HandlerVerbs::Verb kLVVerbs[] = {{"ScrCreditsInit", kCreditsInit}};

// The table's text of the key, or null when the table does not hold it.
const char16_t* Lookup(const char* key) {
  const FEManager* fe = FEManager::GetInstance();
  // Null also covers a missing front end or string table; GetScreenCredits then answers an empty
  // header, no lines and no further section.
  return fe != nullptr && fe->mStringTable != nullptr ? fe->mStringTable->GetString(key) : nullptr;
}

}  // namespace

CreditScreenLVHandlers::CreditScreenLVHandlers() { HandlerVerbs::Register(kLVVerbs, this); }
CreditScreenLVHandlers::~CreditScreenLVHandlers() { HandlerVerbs::UnregisterLV(kLVVerbs); }

void CreditScreenLVHandlers::DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) {
  if (index != kCreditsInit) return;
  // Section 0 is used when the request has no readable index.
  int32_t section = 0;
  request.GetIntByName("iCreditIndex", &section);
  GetScreenCredits(section, reply);
}

void CreditScreenLVHandlers::GetScreenCredits(int section, Qip::CmdComposer& reply) {
  char key[48];
  // "%.2i" pads to at least two digits: section 3 asks for "T_Credits_Header03".
  std::snprintf(key, sizeof key, "T_Credits_Header%.2i", section);
  // A section without a header answers an empty one.
  const char16_t* header = Lookup(key);
  reply.SetStringByName("strTask", header != nullptr ? header : u"");
  const unsigned names = reply.CreateArray("astrNames");
  // Lines are numbered from 0, as in "T_Credits_03_00" and "T_Credits_03_01". The first missing
  // key ends the list, so a gap in the numbers hides the lines after it.
  for (int n = 0;; ++n) {
    std::snprintf(key, sizeof key, "T_Credits_%.2i_%.2i", section, n);
    const char16_t* line = Lookup(key);
    if (line == nullptr) break;
    reply.AddStringToArray(names, line);
  }
  // Looks one section ahead: for section 3 it tests "T_Credits_Header04". A section therefore
  // needs a header to be announced, even if it has lines.
  std::snprintf(key, sizeof key, "T_Credits_Header%.2i", section + 1);
  reply.SetIntByName("iAnyMore", Lookup(key) != nullptr ? 1 : 0);
}

CreditScreenHandlers::CreditScreenHandlers()
    : mpLV(new ("CreditScreenLVHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) CreditScreenLVHandlers) {}

// Deleting the handler unregisters its verb.
CreditScreenHandlers::~CreditScreenHandlers() {
  delete mpLV;
  mpLV = nullptr;
}

void CreditScreenHandlers::Create() {
  if (s_pInstance == nullptr)
    s_pInstance = new ("CreditScreenHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) CreditScreenHandlers;
}

void CreditScreenHandlers::Destroy() {
  delete s_pInstance;
  s_pInstance = nullptr;
}
