/*
 * Loads the conversation archive into an array of records and hands out pools from a fixed table.
 * LoadConversationFiles reads the file and passes the image to LoadConversationArchive, which
 * makes one Conversation per entry, unpacking it first where needed, and gives it the hash of its
 * entry name as id. Pools store the same kind of hash, so FindConversation links the two. Create
 * loads once, and Destroy undoes it and allows another load.
 */
#include "world/conversation/conversationmanager.h"

#include <cstring>
#include <new>

#include "foundation/base/MemMgr.h"
#include "foundation/base/bkFile.h"
#include "foundation/system/locatbig.h"
#include "foundation/system/printstr.h"
#include "foundation/system/refdecode.h"
#include "world/conversation/conversation.h"

ConversationManager* ConversationManager::Get() {
  static ConversationManager manager;
  return &manager;
}

ConversationManager* ConversationManager::Create() {
  ConversationManager* manager = Get();
  if (!manager->mLoaded) {
    // Set before loading, so a failed load is not tried again until Destroy clears the flag.
    manager->mLoaded = true;
    manager->LoadConversationFiles(kArchivePath);
  }
  return manager;
}

void ConversationManager::Destroy() {
  ConversationManager* manager = Get();
  manager->FreeConversations();
  for (int i = 0; i < kMaxPools; ++i) manager->mPools[i].Clear();
  manager->mNumPools = 0;
  manager->mLoaded = false;
  manager->mSpeaker = nullptr;
  // mCurrent and mNode point into the records just freed, so they must not outlive them. The kid
  // pool entries below are dropped for the same reason, as their pools were cleared.
  manager->mCurrent = nullptr;
  manager->mNode = nullptr;
  manager->mCurrentPool = nullptr;
  manager->mStoreExitPending = false;
  for (int i = 0; i < kSlots; ++i) {
    manager->mKidPools[i] = nullptr;
    manager->mKidPoolOwners[i] = GUID_BAD;
  }
}



uint32_t ConversationManager::GenerateConversationId(const char* name) { return ComputeHash32(name); }

int ConversationManager::LoadConversationFiles(const char* path) {
  if (bkIO::mInstance == nullptr) return 0;
  int size = 0;
  void* archive = bkIO::mInstance->LoadFile(path, MemMgr::DEF_POOL, MemMgr::ALLOC_TOP, &size, false);
  if (archive == nullptr || size <= 0) {
    PRINT_string("ConversationManager: %s could not be loaded\n", path);
    MemMgr::Free(archive);
    return 0;
  }
  const int made = LoadConversationArchive(archive, size);
  // The image can go at once: loading copies the names, numbers and child lists out of it.
  MemMgr::Free(archive);
  return made;
}

int ConversationManager::LoadConversationArchive(const void* archive, int size) {
  // The old records go first, so a refused archive leaves the manager with no conversations.
  FreeConversations();
  if (archive == nullptr || BIG_typeofheader(archive, size) == 0) {
    PRINT_string("ConversationManager: the conversation archive is no archive\n");
    return 0;
  }
  int count = BIG_count(archive, size);
  if (count > kMaxConversations) {
    PRINT_string("ConversationManager: the archive holds %d conversations; only the first %d are kept\n", count,
                 kMaxConversations);
    // mConversations has exactly this many slots, and the loop below stores without a further
    // check.
    count = kMaxConversations;
  }
  const char* base = static_cast<const char*>(archive);
  for (int i = 0; i < count; ++i) {
    int offset = 0;
    int entrySize = 0;
    const char* entryName = BIG_locateentry(archive, size, nullptr, i, &offset, &entrySize);
    if (entryName == nullptr) break;
    char name[Conversation::kNameSize] = {};
    int n = 0;
    // The id comes from the entry name up to its first dot, at most 31 characters: "talk.bin" is
    // found under "talk". A kid's conversation name has to match that shortened form.
    while (n < Conversation::kNameSize - 1 && entryName[n] != '\0' && entryName[n] != '.') {
      name[n] = entryName[n];
      ++n;
    }
    Conversation* conversation = new ("Conversation", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) Conversation;
    if (conversation == nullptr) break;
    // Stored before its data is checked, so an entry that fails below still has an id but no
    // roots, and BeginConversation refuses it for want of a root.
    mConversations[mNumConversations++] = conversation;
    conversation->mId = ComputeHash32(name);
    if (!BIG_entryfits(offset, entrySize, size)) {
      PRINT_string("ConversationManager: entry %s lies outside the archive\n", entryName);
      continue;
    }
    const void* data = base + offset;
    const int unpacked = unpacksizez(data, entrySize);
    // A size below 1 means the entry is not packed, and its bytes are read as they stand.
    if (unpacked >= 1) {
      void* buffer = MemMgr::Alloc(static_cast<unsigned long>(unpacked), MemMgr::DEF_POOL, MemMgr::ALLOC_TOP, name);
      if (buffer == nullptr) continue;
      // Only a result of exactly the announced size is parsed; the buffer is freed either way.
      if (unpack(data, entrySize, buffer, unpacked) == unpacked)
        conversation->Load(buffer, unpacked);
      else
        PRINT_string("ConversationManager: entry %s does not unpack\n", entryName);
      MemMgr::Free(buffer);
    } else {
      conversation->Load(data, entrySize);
    }
  }
  return mNumConversations;
}

// mCurrent and mNode are not reset here; Destroy does that itself after this call.
void ConversationManager::FreeConversations() {
  for (int i = 0; i < mNumConversations; ++i) {
    delete mConversations[i];
    mConversations[i] = nullptr;
  }
  mNumConversations = 0;
}

Conversation* ConversationManager::GetConversation(int i) const {
  return i >= 0 && i < mNumConversations ? mConversations[i] : nullptr;
}

// A linear search; if two entries share an id, the earlier one is returned.
Conversation* ConversationManager::FindConversation(uint32_t id) const {
  for (int i = 0; i < mNumConversations; ++i)
    if (mConversations[i]->mId == id) return mConversations[i];
  return nullptr;
}

// Takes the first free slot without looking for the same name, so two calls with one name give two
// pools. The slots never move, so the pointer holds until the pool is freed.
ConversationPool* ConversationManager::GetPool(const char* name, bool addSelf) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  for (int i = 0; i < kMaxPools; ++i) {
    if (mPools[i].mNameHash != 0) continue;
    ++mNumPools;
    mPools[i].Load(name, addSelf);
    return &mPools[i];
  }
  return nullptr;
}

void ConversationManager::FreePool(ConversationPool* pool) {
  // The range check keeps out pointers that are not from mPools, and the hash check makes a second
  // free harmless to mNumPools.
  if (pool == nullptr || pool < mPools || pool >= mPools + kMaxPools || pool->mNameHash == 0) return;
  pool->Clear();
  --mNumPools;
}
