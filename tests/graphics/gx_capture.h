// Observes what the library sends to the graphics processor: the calls are
// recorded into a display list (the processor's own command encoding) and read
// back as register blocks, one per GX state call.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/base/MemMgr.h"
#include "sdk/gx/commands.h"
#include "sdk/gx/gx.h"
#include "sdk/mem/endian.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"
#include "sdk/vi/vi.h"

namespace gfxtest {

using sdk::gx::Reg;

struct GXCall {
  Reg reg;
  std::vector<uint32_t> words;
  bool operator==(const GXCall& o) const { return reg == o.reg && words == o.words; }
};

inline std::ostream& operator<<(std::ostream& os, const GXCall& c) {
  os << "reg " << int(c.reg) << " {";
  for (uint32_t w : c.words) os << " " << w;
  return os << " }";
}

class GXCapture {
 public:
  static constexpr uint32_t kSize = 1u << 16;
  GXCapture() {
    buffer_ = static_cast<uint8_t*>(MemMgr::Alloc(kSize, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "capture"));
  }
  ~GXCapture() { MemMgr::Free(buffer_); }
  void Begin() { GXBeginDisplayList(buffer_, kSize); }
  // Everything sent since Begin. Draw commands end the parse (their vertex data
  // has no length of its own); they are reported as a call with the opcode.
  std::vector<GXCall> End() {
    const uint32_t n = GXEndDisplayList();
    std::vector<GXCall> calls;
    for (uint32_t at = 0; at < n;) {
      const uint8_t op = buffer_[at];
      if (op == sdk::gx::kCmdNop) {
        ++at;
      } else if (op == sdk::gx::kCmdHostReg) {
        GXCall c{Reg(buffer_[at + 1]), {}};
        const uint32_t count = buffer_[at + 2];
        for (uint32_t i = 0; i < count; ++i) c.words.push_back(ReadBE32(buffer_ + at + 3 + 4 * i));
        calls.push_back(c);
        at += 3 + 4 * count;
      } else if (op == sdk::gx::kCmdLoadXF) {
        const uint32_t head = ReadBE32(buffer_ + at + 1);
        const uint32_t count = (head >> 16) + 1;
        GXCall c{Reg(0), {head}};
        for (uint32_t i = 0; i < count; ++i) c.words.push_back(ReadBE32(buffer_ + at + 5 + 4 * i));
        calls.push_back(c);
        at += 5 + 4 * count;
      } else {
        calls.push_back(GXCall{Reg(0xFF), {op}});
        break;
      }
    }
    return calls;
  }
  // The calls of one register kind.
  static std::vector<GXCall> Only(const std::vector<GXCall>& calls, Reg reg) {
    std::vector<GXCall> out;
    for (const GXCall& c : calls)
      if (c.reg == reg) out.push_back(c);
    return out;
  }

 private:
  uint8_t* buffer_ = nullptr;
};

// Records the calls f makes.
template <typename F> std::vector<GXCall> Capture(F&& f) {
  GXCapture capture;
  capture.Begin();
  f();
  return capture.End();
}

}  // namespace gfxtest
