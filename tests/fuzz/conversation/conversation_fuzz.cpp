// Conversation records and archives on arbitrary bytes: the input is read as
// one record and as a whole archive, and every loaded node is walked; nothing
// reads past the input.
#include <cstddef>
#include <cstdint>

#include "tests/support/fuzz_memory.h"
#include "world/conversation/conversation.h"
#include "world/conversation/conversationmanager.h"

namespace {

// The sum only keeps the reads from being dropped.
unsigned Walk(const Conversation& c) {
  unsigned sum = 0;
  for (int i = 0; i < c.mNumRoots; ++i)
    for (int k = 0; k <= c.mRoots[i].GetNumChild(); ++k) sum += static_cast<unsigned>(c.mRoots[i].GetChildId(k));
  for (int i = 0; i < c.mNumDialogs; ++i)
    for (int k = 0; k <= c.mDialogs[i].GetNumChild(); ++k) sum += static_cast<unsigned>(c.mDialogs[i].GetChildId(k));
  for (int i = 0; i < c.mNumResponses; ++i) sum += static_cast<unsigned>(c.mResponses[i].GetChildId(0)) + static_cast<unsigned>(c.mResponses[i].mAction);
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = FuzzBringUpMemory();
  (void)ready;
  if (size > (1u << 16)) return 0;
  uint8_t* copy = FuzzBankCopy(data, size, MemMgr::DEF_POOL, 4, "fuzz input");
  if (copy == nullptr) return 0;
  {
    Conversation c;
    if (c.Load(copy, static_cast<int>(size))) (void)Walk(c);
  }
  ConversationManager* m = ConversationManager::Get();
  m->LoadConversationArchive(copy, static_cast<int>(size));
  for (int i = 0; i < m->GetNumConversations(); ++i) (void)Walk(*m->GetConversation(i));
  m->FreeConversations();
  MemMgr::Free(copy);
  return 0;
}
