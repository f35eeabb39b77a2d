/*
 * Connects the conversation overlay to the conversation manager. Load requests fetch the speaker's
 * name, the current line and the possible answers, or submit the chosen answer; a separate command
 * advances the text. The only conversation data kept here is the speaker's name key, which is
 * looked up in the string table on each request. Without a manager the requests still get a reply,
 * with empty text or a zero.
 */
#include "ui/frontend/handlers/ConversationHandlers.h"

#include <cstdio>

#include "foundation/base/Locale.h"
#include "foundation/base/MemMgr.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/handlers/RootCall.h"
#include "world/conversation/conversationmanager.h"

ConversationHandlers* ConversationHandlers::s_pInstance = nullptr;

namespace {

// One numbering runs across both verb tables; each handler acts only on the indices from its own
// table.
enum : int32_t { kGetName = 0, kGetDialogueText = 1, kGetResponses = 2, kOnPlayerSelect = 3, kOnButtonNext = 4 };

constexpr HandlerVerbs::Verb kLVVerbs[] = {{"Conversation_GetName", kGetName},
                                           {"Conversation_GetDialogueText", kGetDialogueText},
                                           {"Conversation_GetResponses", kGetResponses},
                                           {"Conversation_OnPlayerSelect", kOnPlayerSelect}};
constexpr HandlerVerbs::Verb kFSVerbs[] = {{"ConversationOnButtonNext", kOnButtonNext}};

// The string table's text of a key; null when the table lacks it.
const char16_t* Name(const char* key) {
  const FEManager* fe = FEManager::GetInstance();
  // The key is empty until a speaker is set, and that counts as not found.
  if (fe == nullptr || fe->mStringTable == nullptr || key[0] == '\0') return nullptr;
  return fe->mStringTable->GetString(key);
}

}  // namespace

ConversationLVHandlers::ConversationLVHandlers() { HandlerVerbs::Register(kLVVerbs, this); }
ConversationLVHandlers::~ConversationLVHandlers() { HandlerVerbs::UnregisterLV(kLVVerbs); }

// A null key is stored as an empty string, which clears the name shown. snprintf ends the text
// with a NUL even when it cuts it.
void ConversationLVHandlers::SetNameId(const char* key) { std::snprintf(mNameId, sizeof mNameId, "%s", key ? key : ""); }

void ConversationLVHandlers::DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) {
  ConversationManager* conversations = ConversationManager::Get();
  char16_t text[kTextSize];
  // Leaves an empty string to send when there is no manager to fill the buffer.
  text[0] = 0;
  switch (index) {
    case kGetName: {
      const char16_t* name = Name(mNameId);
      reply.SetStringByName("iCharacterName", name != nullptr ? name : u"");
      break;
    }
    case kGetDialogueText:
      if (conversations != nullptr) conversations->GetText(text, kTextSize);
      // Keeps the text terminated even if the last cell was filled.
      text[kTextSize - 1] = 0;
      reply.SetStringByName("iDialogueText", text);
      break;
    case kGetResponses: {
      const unsigned slot = reply.CreateArray("iResponse");
      const int n = conversations != nullptr ? conversations->GetNumResponses() : 0;
      for (int i = 0; i < n; ++i) {
        // The buffer is shared by all answers, so it is emptied each time; otherwise an answer
        // that writes nothing would repeat the one before it.
        text[0] = 0;
        conversations->GetResponse(i, text, kTextSize);
        text[kTextSize - 1] = 0;
        reply.AddStringToArray(slot, text);
      }
      break;
    }
    case kOnPlayerSelect: {
      // Stays -1 when the request lacks a usable index, and the manager is still called with that
      // value.
      int32_t choice = -1;
      request.GetIntByName("iIndexSelected", &choice);
      // The null test must come first; without a manager the reply is 0 and no answer is
      // processed.
      const bool next = conversations != nullptr && conversations->ProcessPlayerResponse(choice);
      reply.SetIntByName("iHasNextNode", next ? 1 : 0);
      break;
    }
    default: break;
  }
}

ConversationFSHandlers::ConversationFSHandlers() { HandlerVerbs::Register(kFSVerbs, this); }
ConversationFSHandlers::~ConversationFSHandlers() { HandlerVerbs::UnregisterFS(kFSVerbs); }

// Only moves the conversation on; the new line reaches the screen when it asks for the dialogue
// text again.
void ConversationFSHandlers::DoJobFS(int32_t index, const Qip::CmdDecomposer&) {
  if (index != kOnButtonNext) return;
  if (ConversationManager* conversations = ConversationManager::Get()) conversations->DoNextText();
}

ConversationHandlers::ConversationHandlers()
    : mpLV(new ("ConversationLVHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) ConversationLVHandlers),
      mpFS(new ("ConversationFSHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) ConversationFSHandlers) {}

// The handlers belong to this object, and deleting them withdraws their verbs.
ConversationHandlers::~ConversationHandlers() {
  delete mpLV;
  delete mpFS;
  mpLV = nullptr;
  mpFS = nullptr;
}

void ConversationHandlers::Create() {
  if (s_pInstance == nullptr)
    s_pInstance = new ("ConversationHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) ConversationHandlers;
}

// The stored speaker key goes with the set, so a set created later starts with an empty name.
void ConversationHandlers::Destroy() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

void ConversationHandlers::SetSpeakerNameId(const char* key) {
  // mpLV is created in the constructor and lives as long as the instance, so testing the instance
  // is enough.
  if (s_pInstance != nullptr) s_pInstance->mpLV->SetNameId(key);
}
