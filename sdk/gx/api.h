// What the API functions share: the register-block writer and the main
// thread's copy of the state that getters return.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "sdk/gx/commands.h"
#include "sdk/gx/gx.h"
#include "sdk/gx/state.h"

namespace sdk::gx {

void EmitReg(Reg id, std::initializer_list<uint32_t> args);
void EmitRegWords(Reg id, const uint32_t* words, uint32_t n);
// Loads n words (host order, 4-byte values) into transform memory from addr on.
void EmitLoadXF(uint32_t addr, const void* words, uint32_t n);
uint32_t F2U(float f);
// The low 32 bits of a console address; 0 for a host address that does not fit.
uint32_t AddressWord(const void* p);

struct Shadow {
  uint8_t desc[GX_VA_MAX_ATTR] = {};
  AttrFormat format[GX_MAX_VTXFMT][GX_VA_MAX_ATTR];
  float proj[7] = {GX_ORTHOGRAPHIC, 1, 0, 1, 0, -1, 0};
  float viewport[6] = {0, 0, 640, 480, 0, 1};
  uint32_t scissor[4] = {0, 0, 640, 480};
  uint32_t cullMode = GX_CULL_BACK;
  uint16_t dispSrcHeight = 480;
  bool initialised = false;
};
Shadow& TheShadow();

}  // namespace sdk::gx
