// The home button menu's files and image containers on arbitrary bytes: each
// reader either refuses the block or hands back records that lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/hbm/hbm.h"
#include "sdk/hbm/hbmfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  // A copy of exactly the given size, so a read past it is seen.
  std::vector<uint8_t> block(data, data + size);
  const uint32_t n = uint32_t(size);
  std::string error;
  hbm::Layout layout;
  if (hbm::ReadLayout(block.data(), n, &layout, &error)) {
    if (layout.count < 1 || layout.count > HBM_MAX_BUTTONS) __builtin_trap();
    for (int i = 0; i < layout.count; ++i)
      if (layout.buttons[i].choice < 0 || layout.buttons[i].choice > 2 || layout.buttons[i].w <= 0) __builtin_trap();
  }
  hbm::SoundBank bank;
  if (hbm::ReadSoundBank(block.data(), n, &bank, &error)) {
    for (int i = 0; i < bank.count; ++i) {
      if (bank.data[i] < block.data() || bank.data[i] + bank.samples[i] * 2u > block.data() + size) __builtin_trap();
      if (bank.samples[i] > 0) (void)bank.data[i][bank.samples[i] * 2u - 1];
    }
  }
  hbm::Messages messages;
  if (hbm::ReadMessages(block.data(), n, &messages, &error)) {
    if (messages.count < 1 || messages.count > HBM_MAX_MESSAGES) __builtin_trap();
    for (int i = 0; i < messages.count; ++i) {
      int len = 0;
      while (len < hbm::kMessageSize && messages.text[i][len] != 0) ++len;
      if (len == hbm::kMessageSize) __builtin_trap();
    }
  }
  hbm::Config config;
  if (hbm::ReadConfig(block.data(), n, &config, &error))
    if (config.closeFrames < 0 || config.closeFrames > 600 || config.wideScale < 1.0f) __builtin_trap();
  // Bound in place: kept in a 32-byte aligned copy.
  static std::vector<uint64_t> aligned;
  aligned.assign((size + 7) / 8 + 4, 0);
  uint8_t* base = reinterpret_cast<uint8_t*>(aligned.data());
  while ((reinterpret_cast<uintptr_t>(base) & 31) != 0) ++base;
  if (size > 0) std::memcpy(base, data, size);
  auto* file = reinterpret_cast<TPLPalette*>(base);
  if (TPLBind(file, n)) {
    GXTexObj obj;
    for (uint32_t id = 0; id < 4; ++id) (void)TPLGetGXTexObjFromPalette(file, &obj, id);
  }
  return 0;
}
