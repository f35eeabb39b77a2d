/*
 * Answers the profile, kid-selection and kid-confirmation screens and drives the save file behind
 * them. ProfileSelect_OnLoad turns the file's summary into slot rows and may start a background
 * load. Commands then pick, erase or fill a slot and start a load or save, whose outcome arrives
 * in TRCOperationCallback. The file-level statics carry state between these steps: the chosen
 * slot, the pending operation and the occupied flags from the last summary. A command therefore
 * relies on an earlier ProfileSelect_OnLoad, and the callback on the operation having been
 * recorded before the call was started.
 */
#include "ui/frontend/handlers/ProfileHandlers.h"

#include <cstdlib>
#include <cstring>

#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"
#include "input/controller.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/FERequirements.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/handlers/RootCall.h"

ProfileHandlers* ProfileHandlers::s_pInstance = nullptr;

namespace {

// Requests and commands are numbered apart, both from 0: 1 is SelectKid_OnLoad in DoJobLV but
// ProfileSelect_OnErase in DoJobFS.
enum : int32_t { kSelectOnLoad = 0, kSelectKidOnLoad = 1, kKidConfirmGetDialogue = 2 };
enum : int32_t { kSelectOnSelect = 0, kSelectOnErase = 1, kSelectKidOnFilterSelect = 2, kKidConfirmOnResponse = 3 };

constexpr HandlerVerbs::Verb kLVVerbs[] = {{"ProfileSelect_OnLoad", kSelectOnLoad},
                                           {"SelectKid_OnLoad", kSelectKidOnLoad},
                                           {"KidConfirm_GetDialogue", kKidConfirmGetDialogue}};
constexpr HandlerVerbs::Verb kFSVerbs[] = {{"ProfileSelect_OnSelect", kSelectOnSelect},
                                           {"ProfileSelect_OnErase", kSelectOnErase},
                                           {"SelectKid_OnFilterSelect", kSelectKidOnFilterSelect},
                                           {"KidConfirm_OnResponse", kKidConfirmOnResponse}};

constexpr int kNumSlots = CharacterProfile::kNumSlots;
constexpr int kDialogueUnits = 128;
const char16_t kEmptySlotName[] = u"-";

// Rewritten by each ProfileSelect_OnLoad, so select and erase act on what the screen was last
// told, not on the records in memory.
bool sProfileSlotsOccupied[kNumSlots] = {};
// -1 means no slot. It outlives single commands: a free slot picked in ProfileSelect_OnSelect is
// filled later by KidConfirm_OnResponse.
int sSelectedProfileIndex = -1;
int sCurrentProfileOperation = ProfileHandlers::kOpNone;
// Has static storage because the load's target must still exist when the completion callback reads
// it.
alignas(8) char sProfileBuffer[CharacterProfile::kSaveBodySize];
// Set by the first load that succeeds; from then on ProfileSelect_OnLoad starts no load by itself.
bool sInitialLoadComplete = false;
// Holds back the automatic load for one ProfileSelect_OnLoad after an erasure has been saved.
bool sLastOperationIsDelete = false;
bool sIsBootFlow = true;

bool ValidSlot(int slot, const char* verb) {
  if (slot >= 0 && slot < kNumSlots) return true;
  PRINT_string("<< FE >> %s: no profile slot %d\n", verb, slot);
  return false;
}

// Yields -1 without a profile owner, the same value that marks no selection, so the result can be
// stored straight into sSelectedProfileIndex.
int OwnersSlot() { return CharacterProfile::mInstance != nullptr ? CharacterProfile::mInstance->GetCurrentSlot() : -1; }

void SetFlow(int state) {
  if (FEManager* fe = FEManager::GetInstance()) fe->SetFEGameState(state);
}

void RefreshScreen() { RootCall("ProfileSelect_RefreshScreen").Send(); }

// Controller 0 forwards nothing to the UI while the first load runs.
void HoldController0(bool hold) {
  Controller* c = Controller::Get(0);
  if (c == nullptr) return;
  if (hold) {
    c->SetCurrentControllerState(STATE_NONE);
    c->EnableFrontEndInput(false);
  } else {
    // Undoes the hold in reverse order. PopState takes back one state, so a release must follow
    // exactly one hold.
    c->EnableFrontEndInput(true);
    c->PopState();
  }
}

// Hands the loaded file body to the profile owner. The buffer is read as consecutive ProfileData
// records, so slot 2 starts 2 * sizeof(ProfileData) bytes in. Call it after a successful load,
// when the buffer has been filled.
void LoadRecords() {
  CharacterProfile* profile = CharacterProfile::mInstance;
  if (profile == nullptr) return;
  for (int i = 0; i < kNumSlots; ++i) {
    ProfileData record;
    std::memcpy(&record, sProfileBuffer + i * sizeof(ProfileData), sizeof record);
    profile->LoadProfile(i, record);
  }
}

void StartLoad(int operation) {
  // Recorded before the load starts, because the callback receives just a success flag and learns
  // from this value what has finished.
  sCurrentProfileOperation = operation;
  FERequirements::DoLoad(0, sProfileBuffer, &ProfileHandlers::TRCOperationCallback);
}

void Save(int operation) {
  sCurrentProfileOperation = operation;
  CharacterProfile* profile = CharacterProfile::mInstance;
  // Without an owner the callback runs at once as a failed save, so the flow still moves on and
  // the pending operation is cleared.
  if (profile != nullptr)
    profile->ManualSave(&ProfileHandlers::TRCOperationCallback, false, false);
  else
    ProfileHandlers::TRCOperationCallback(false);
}

// Copies at most units - 1 units and always terminates: with 16 units, a 20-unit text keeps its
// first 15. A null source gives an empty text.
void CopyWide(char16_t* out, const char16_t* in, int units) {
  int n = 0;
  for (; in != nullptr && in[n] != 0 && n < units - 1; ++n) out[n] = in[n];
  out[n] = 0;
}

void Damaged(ProfileSlotSummary& slot) {
  // A damaged slot counts as occupied, so it can be erased, and selecting it tries a load instead
  // of starting a new kid.
  slot.occupied = 1;
  CopyWide(slot.name, FEManager::GetLocalizedString("B_CorruptProfile"), ProfileSlotSummary::kNameUnits);
  slot.imageId = ProfileLVHandlers::kDamagedImage;
  slot.gradeId = ProfileLVHandlers::kNoGrade;
}

void Empty(ProfileSlotSummary& slot) {
  slot.occupied = 0;
  CopyWide(slot.name, kEmptySlotName, ProfileSlotSummary::kNameUnits);
  slot.imageId = ProfileLVHandlers::kEmptyImage;
  slot.gradeId = ProfileLVHandlers::kNoGrade;
}

// The next field of a comma-separated text, empty fields skipped; null at the end.
const char* NextField(char*& cursor) {
  while (*cursor == ',') ++cursor;
  if (*cursor == '\0') return nullptr;
  char* field = cursor;
  while (*cursor != '\0' && *cursor != ',') ++cursor;
  if (*cursor == ',') *cursor++ = '\0';
  return field;
}

// Sends four parallel arrays in which position i describes slot i, so they must be filled together
// and in slot order.
void AnswerSlots(const ProfileSlotSummary (&slots)[kNumSlots], Qip::CmdComposer& reply) {
  const unsigned occupied = reply.CreateArray("aiProfileSlots");
  const unsigned names = reply.CreateArray("aiProfileNames");
  const unsigned images = reply.CreateArray("aiProfileImageId");
  const unsigned grades = reply.CreateArray("aiProfileGradeId");
  for (const ProfileSlotSummary& s : slots) {
    reply.AddIntToArray(occupied, s.occupied);
    reply.AddStringToArray(names, s.name);
    reply.AddIntToArray(images, s.imageId);
    reply.AddIntToArray(grades, s.gradeId);
  }
}

void OnLoad(Qip::CmdComposer& reply) {
  ProfileSlotSummary slots[kNumSlots];
  char summary[FERequirements::kSummarySize + 1];
  const bool present = FERequirements::GetSummary(0, summary);
  const bool valid = present && ProfileLVHandlers::ValidateFileName(summary);
  if (valid) {
    ProfileLVHandlers::ParseSummary(summary, slots);
  } else if (present || FERequirements::GetNumFiles() >= 2) {
    for (ProfileSlotSummary& s : slots) Damaged(s);
  } else {
    for (ProfileSlotSummary& s : slots) Empty(s);
  }
  // Kept for the later select and erase commands, which don't read the summary again.
  for (int i = 0; i < kNumSlots; ++i) sProfileSlotsOccupied[i] = slots[i].occupied != 0;
  AnswerSlots(slots, reply);
  if (valid && !sInitialLoadComplete && !sLastOperationIsDelete) {
    // The hold comes before the load, since the load's completion is what releases the controller.
    HoldController0(true);
    StartLoad(ProfileHandlers::kOpInitialLoad);
  }
  sLastOperationIsDelete = false;
  reply.SetIntByName("iCurrentlyLoadedSlot", sSelectedProfileIndex);
  reply.SetIntByName("iIsBootFlow", sIsBootFlow ? 1 : 0);
  // The boot flag is reported as 1 once; later visits get 0 until ResetToPowerOn.
  sIsBootFlow = false;
  SetFlow(FEManager::kFlowProfile);
}

// "T_KidConfirm" with its one text argument (%s, %ls or %S) replaced by the
// typed name, cut to 127 units.
void KidDialogue(char16_t* out, const char16_t* format, const char16_t* name) {
  int n = 0;
  bool filled = false;
  for (const char16_t* f = format; *f != 0 && n < kDialogueUnits - 1; ++f) {
    if (!filled && f[0] == u'%') {
      int skip = 0;
      // f[2] is read only after f[1] proved to be 'l', so the test can't run past the terminator.
      if (f[1] == u's' || f[1] == u'S')
        skip = 1;
      else if (f[1] == u'l' && f[2] == u's')
        skip = 2;
      if (skip > 0) {
        for (const char16_t* c = name; *c != 0 && n < kDialogueUnits - 1; ++c) out[n++] = *c;
        // The loop's own ++f steps over one more unit: "%ls" skips 2 here and 1 there. "Is it %s?"
        // with the name "Ann" becomes "Is it Ann?".
        f += skip;
        filled = true;
        continue;
      }
    }
    out[n++] = *f;
  }
  out[n] = 0;
}

}  // namespace

// --- the summary ----------------------------------------------------------------------

bool ProfileLVHandlers::ValidateFileName(const char* summary) {
  if (summary == nullptr || summary[0] == '\0') return false;
  int commas = 0;
  for (const char* c = summary; *c != '\0'; ++c) commas += *c == ',';
  // Three slots of three fields make nine fields, hence eight commas between them.
  return commas == 8;
}

// Works on a private copy because NextField writes terminators over the commas. In
// "2,Ann,3,-1,x,9,-1,x,9" slot 0 gets image 2, name "Ann" and grade 3; slots 1 and 2 read -1 and
// become free.
void ProfileLVHandlers::ParseSummary(const char* summary, ProfileSlotSummary (&slots)[kNumSlots]) {
  char copy[FERequirements::kSummarySize + 1];
  std::strncpy(copy, summary != nullptr ? summary : "", sizeof copy - 1);
  copy[sizeof copy - 1] = '\0';
  char* cursor = copy;
  for (ProfileSlotSummary& slot : slots) {
    const char* id = NextField(cursor);
    const int character = id != nullptr ? std::atoi(id) : -1;
    if (character < 0) {
      Empty(slot);
      // A free slot's name and grade are read and dropped, so the cursor stands at the next slot's
      // id. Both must be non-empty in the text, as NextField passes over empty fields.
      NextField(cursor);
      NextField(cursor);
      continue;
    }
    slot.occupied = 1;
    slot.imageId = character;
    const char* name = NextField(cursor);
    FEManager::ConvertUTF8TOUCS2(slot.name, name != nullptr ? name : "", ProfileSlotSummary::kNameUnits);
    const char* grade = NextField(cursor);
    slot.gradeId = grade != nullptr ? std::atoi(grade) : kNoGrade;
  }
}

// --- data requests ------------------------------------------------------------------------

ProfileLVHandlers::ProfileLVHandlers() { HandlerVerbs::Register(kLVVerbs, this); }
// Takes the verbs out of the broker, which was given this object's pointer at registration.
ProfileLVHandlers::~ProfileLVHandlers() { HandlerVerbs::UnregisterLV(kLVVerbs); }

void ProfileLVHandlers::DoJobLV(int32_t index, const Qip::CmdDecomposer&, Qip::CmdComposer& reply) {
  switch (index) {
    case kSelectOnLoad: OnLoad(reply); break;
    case kSelectKidOnLoad: {
      const FEManager* fe = FEManager::GetInstance();
      reply.SetIntByName("iFilter", fe != nullptr ? fe->GetSelectionFilter() : 0);
      break;
    }
    case kKidConfirmGetDialogue: {
      char16_t text[kDialogueUnits];
      KidDialogue(text, FEManager::GetLocalizedString("T_KidConfirm"), FERequirements::GetKeyboardOutput());
      reply.SetStringByName("strDialogue", text);
      break;
    }
    default: break;
  }
}

// --- commands -------------------------------------------------------------------------------

ProfileFSHandlers::ProfileFSHandlers() { HandlerVerbs::Register(kFSVerbs, this); }
ProfileFSHandlers::~ProfileFSHandlers() { HandlerVerbs::UnregisterFS(kFSVerbs); }

void ProfileFSHandlers::DoJobFS(int32_t index, const Qip::CmdDecomposer& command) {
  // -1 is no slot, so if the command leaves the value unwritten, the slot check refuses it.
  int32_t value = -1;
  switch (index) {
    case kSelectOnSelect:
      command.GetIntByName("iSelectedProfileIndex", &value);
      if (!ValidSlot(value, "ProfileSelect_OnSelect")) break;
      sSelectedProfileIndex = value;
      // An occupied slot goes to the main menu once its load succeeds; a free one moves straight
      // to flow state 5, with the index kept for the new profile.
      if (sProfileSlotsOccupied[value])
        StartLoad(ProfileHandlers::kOpLoadToPlay);
      else
        SetFlow(5);
      break;
    case kSelectOnErase:
      command.GetIntByName("iSelectedProfileIndex", &value);
      if (!ValidSlot(value, "ProfileSelect_OnErase") || !sProfileSlotsOccupied[value]) break;
      // Stored because the dialog's callback is told which button was pressed, not which slot was
      // meant.
      sSelectedProfileIndex = value;
      FERequirements::OpenMsgDialog("ConfirmDelete", FEManager::GetLocalizedString("T_EraseConfirm"),
                                    FEManager::GetLocalizedString("D_Response_Yes"),
                                    FEManager::GetLocalizedString("D_Response_No"), &ProfileEraseConfirmResults, 1);
      break;
    case kSelectKidOnFilterSelect:
      if (command.GetIntByName("iFilter", &value) < 0) value = 0;
      if (FEManager* fe = FEManager::GetInstance()) {
        fe->SetSelectionFilter(value);
        fe->SetFEGameState(6);
      }
      break;
    case kKidConfirmOnResponse: {
      command.GetIntByName("iResponse", &value);
      // Response 0 returns to flow state 4; other values create the profile.
      if (value == 0) {
        SetFlow(4);
        break;
      }
      CharacterProfile* profile = CharacterProfile::mInstance;
      if (profile == nullptr || !ValidSlot(sSelectedProfileIndex, "KidConfirm_OnResponse")) break;
      const char16_t* name = FERequirements::GetKeyboardOutput();
      profile->StartNewProfile(sSelectedProfileIndex, true);
      profile->SetProfileName(name);
      const FEManager* fe = FEManager::GetInstance();
      profile->GetProfile()->mCharacterId = fe != nullptr ? fe->mChosenKids[0] : -1;
      // Saved last, so that the name and character id set above are part of what is written.
      Save(ProfileHandlers::kOpSaveNew);
      break;
    }
    default: break;
  }
}

void ProfileFSHandlers::ProfileEraseConfirmResults(int button) {
  CharacterProfile* profile = CharacterProfile::mInstance;
  if (button == 0) {
    if (profile == nullptr || !ValidSlot(sSelectedProfileIndex, "ProfileEraseConfirmResults")) return;
    profile->EraseProfile(sSelectedProfileIndex);
    Save(ProfileHandlers::kOpSaveErased);
  } else if (button == 1) {
    // The erasure was declined, so the selection returns to the slot the owner is using.
    sSelectedProfileIndex = OwnersSlot();
  }
}

// --- the set ---------------------------------------------------------------------------------

void ProfileHandlers::TRCOperationCallback(bool ok) {
  const int operation = sCurrentProfileOperation;
  // Cleared before the switch, so a stray second completion falls to the default case and does
  // nothing.
  sCurrentProfileOperation = kOpNone;
  CharacterProfile* profile = CharacterProfile::mInstance;
  switch (operation) {
    case kOpSaveNew:
      // The working profile holds the new kid either way.
      if (profile != nullptr) profile->SetProfileSlot(sSelectedProfileIndex);
      SetFlow(12);
      break;
    case kOpInitialLoad:
      // The controller is given back also when the load failed: the screen
      // would otherwise stay deaf to it.
      HoldController0(false);
      if (ok) {
        LoadRecords();
        sInitialLoadComplete = true;
      } else {
        // sInitialLoadComplete stays false here, so a later ProfileSelect_OnLoad can try the load
        // again.
        RefreshScreen();
      }
      break;
    case kOpLoadToPlay:
      if (!ok) {
        RefreshScreen();
        break;
      }
      // The records go in before the slot is made current, and the menu opens after both.
      LoadRecords();
      if (profile != nullptr) profile->SetProfileSlot(sSelectedProfileIndex);
      sInitialLoadComplete = true;
      SetFlow(FEManager::kFlowMainMenu);
      break;
    case kOpSaveErased:
      if (ok) {
        // With the owner on slot 0, erasing slot 2 puts the selection back on 0, while erasing
        // slot 0 itself leaves -1.
        sSelectedProfileIndex = sSelectedProfileIndex == OwnersSlot() ? -1 : OwnersSlot();
        sLastOperationIsDelete = true;
        RefreshScreen();
      } else {
        sSelectedProfileIndex = OwnersSlot();
      }
      break;
    default: break;
  }
}

void ProfileHandlers::SetCurrentSelectedSlot(int slot) {
  if (ValidSlot(slot, "SetCurrentSelectedSlot")) sSelectedProfileIndex = slot;
}

int ProfileHandlers::GetCurrentSelectedSlot() { return sSelectedProfileIndex; }
int ProfileHandlers::GetCurrentOperation() { return sCurrentProfileOperation; }

// sProfileBuffer keeps its bytes; they are read only after another load has succeeded.
void ProfileHandlers::ResetToPowerOn() {
  for (bool& s : sProfileSlotsOccupied) s = false;
  sSelectedProfileIndex = -1;
  sCurrentProfileOperation = kOpNone;
  sInitialLoadComplete = false;
  sLastOperationIsDelete = false;
  sIsBootFlow = true;
}

ProfileHandlers::ProfileHandlers()
    : mpLV(new ("ProfileLVHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) ProfileLVHandlers),
      mpFS(new ("ProfileFSHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) ProfileFSHandlers) {}

// Deleting the two handlers also unregisters their verbs, through their destructors.
ProfileHandlers::~ProfileHandlers() {
  delete mpLV;
  delete mpFS;
  mpLV = nullptr;
  mpFS = nullptr;
}

void ProfileHandlers::Create() {
  // A second Create keeps the existing set, so the verbs aren't registered twice.
  if (s_pInstance == nullptr) s_pInstance = new ("ProfileHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) ProfileHandlers;
}

void ProfileHandlers::Destroy() {
  delete s_pInstance;
  s_pInstance = nullptr;
}
