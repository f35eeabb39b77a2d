// Brings the player's value model up over the UI pool of a fresh memory manager,
// and checks on the way down that every value and every pooled block came back.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/memreset.h"
#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoStartup.h"

class PlayerTest : public ::testing::Test {
 protected:
  static void BringUpMemory() {
    ResetMemoryManager();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
    VizoSetupDefaultMemoryFuncs();
  }
  void SetUp() override {
    BringUpMemory();
    ASSERT_TRUE(VizoAllocatorInitialize(0x100000, 0x100000, 0x100000, 0x100000));
    ASSERT_TRUE(VizoUpdateInitialize(nullptr));
  }
  void TearDown() override {
    VizoUpdateShutdown(0);
    EXPECT_EQ(VizoValueGC_PoolManager::GetFirstVizoValue(), nullptr) << "a collected value outlived shut-down";
    EXPECT_EQ(gpGCPoolManager->LiveCount(), 0);
    EXPECT_EQ(gpNonGCPoolManager->LiveCount(), 0) << "a small block was not given back";
    VizoAllocatorShutdown();
    VizoSetSwfVersion(0);
  }
  // Pushes the arguments of a native call (the first ends on top) and calls it.
  static VizoValue* Call(VizoValue* self, VizoValue* function, std::initializer_list<VizoValue*> args) {
    for (auto it = args.end(); it != args.begin();) gVizoActionInterpreter.stackPush(*--it);
    VizoValue* r = gVizoActionInterpreter.callFunction(self, function, static_cast<int>(args.size()));
    r->AddRef();
    gVizoActionInterpreter.stackPop();
    r->Release();
    return r;
  }
  static void EndFrame() { VizoUpdateEndOfFrame(); }
};
