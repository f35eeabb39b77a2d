// Shared set-up for the attribute database tests: pool 0 in the memory banks
// (loaded files must lie there, as on the console), a capture of the print
// channel, and loading databases written by the vault writer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/attriballoc.h"
#include "core/attribvault.h"
#include "core/db.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"
#include "tests/support/memreset.h"
#include "tools/vault/vault.h"

namespace attribtest {

inline std::string& Printed() {
  static std::string text;
  return text;
}

inline void CapturePrint(PRINTCHANNEL, const char* text) { Printed() += text; }

// Pool 0 and the print channel, once per process.
inline void BringUp() {
  static bool up = false;
  if (up) return;
  up = true;
  // From nothing: tests before these in the process left their pools behind.
  ResetMemoryManager();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  PRINT_init();
  PRINTdevicelist[3] = PRINTDEVICEINFO{"test", CapturePrint, 0};
  PRINT_setdevicestate(3, 1);
}

// Also the game's pools (characters are spawned in pool 1), once per process.
inline void BringUpGamePools() {
  BringUp();
  static bool up = false;
  if (up) return;
  up = true;
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
}

// Both files of a database written from its text form.
inline brisko::tools::vault::VaultImages WriteText(const std::string& text,
                                                   brisko::tools::vault::VaultLayout* layout = nullptr) {
  brisko::tools::vault::VaultSpec plan;
  brisko::tools::vault::VaultImages images;
  std::string error;
  EXPECT_TRUE(brisko::tools::vault::ParseVaultText(text, &plan, &error)) << error;
  EXPECT_TRUE(brisko::tools::vault::WriteVault(plan, &images, &error, layout)) << error;
  return images;
}

class AttribTest : public ::testing::Test {
 protected:
  // Before the members of a fixture are made: a member that allocates from the
  // pools must not take a block of a memory manager that BringUp then forgets.
  AttribTest() { BringUp(); }
  void SetUp() override {
    BringUp();
    ASSERT_TRUE(MemMgr::IsUp());
    Printed().clear();
  }
  void TearDown() override {
    Attrib::ShutdownVaults();
    for (void* p : mBuffers) bkAttribFree(p);
    mBuffers.clear();
  }

  // A copy of bytes in pool 0 that lives until the test ends.
  uint8_t* ToPool(const std::vector<uint8_t>& bytes) {
    uint8_t* p = static_cast<uint8_t*>(bkAttribAlloc(bytes.size(), "test file"));
    if (p && !bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    mBuffers.push_back(p);
    return p;
  }

  static brisko::tools::vault::VaultImages Write(const std::string& text,
                                                 brisko::tools::vault::VaultLayout* layout = nullptr) {
    return WriteText(text, layout);
  }

  bool Load(const brisko::tools::vault::VaultImages& images) {
    return bkIDatabase::OpenDatabaseImages("db.vlt", ToPool(images.vlt), static_cast<uint32_t>(images.vlt.size()),
                                           "db.bin", ToPool(images.bin), static_cast<uint32_t>(images.bin.size()));
  }

  std::vector<void*> mBuffers;
};

// Big-endian words of a vault image, for tests that damage one on purpose.
inline uint32_t Be32(const std::vector<uint8_t>& d, uint32_t at) {
  return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}
inline void SetBe32(std::vector<uint8_t>& d, uint32_t at, uint32_t v) {
  d[at] = uint8_t(v >> 24), d[at + 1] = uint8_t(v >> 16), d[at + 2] = uint8_t(v >> 8), d[at + 3] = uint8_t(v);
}
inline void SetBe16(std::vector<uint8_t>& d, uint32_t at, uint16_t v) {
  d[at] = uint8_t(v >> 8), d[at + 1] = uint8_t(v);
}

}  // namespace attribtest
