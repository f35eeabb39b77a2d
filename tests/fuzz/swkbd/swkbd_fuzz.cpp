// The keyboard's own files on arbitrary bytes: the input is a 16-bit
// little-endian layout length, the layout archive, then the font. Both are
// taken or refused; a keyboard over what was taken types and looks glyphs up
// without reading outside either file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sdk/swkbd/swkbd.h"
#include "sdk/wpad/wpad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 65536) return 0;
  size_t layoutSize = size_t(data[0] | data[1] << 8);
  if (layoutSize > size - 2) layoutSize = size - 2;
  // Exactly sized copies, so a read past either end is caught.
  const std::vector<uint8_t> layout(data + 2, data + 2 + layoutSize), font(data + 2 + layoutSize, data + size);
  swkbd::ArchiveAccessor accessor;
  swkbd::FontResource glyphs;
  const bool haveLayout = accessor.Attach(layout.data(), uint32_t(layout.size()), "arc");
  if (glyphs.Set(font.data(), uint32_t(font.size()))) {
    accessor.RegisterFont("font", &glyphs);
    for (char16_t c : {u'A', u'0', char16_t(0xE000), char16_t(0xFFFF)})
      for (int y = -1; y <= glyphs.Height(); ++y)
        for (int x = -1; x <= glyphs.Width(); ++x) (void)glyphs.Pixel(c, x, y);
  }
  if (!haveLayout) return 0;
  const swkbd::Allocator none{nullptr, nullptr, nullptr};
  textinput::EventObserver observer;
  textinput::extend::memo::Manager keyboard(none, &accessor, &observer);
  if (!keyboard.create()) __builtin_trap();
  keyboard.limitStringLength(7);
  keyboard.changeState(1);
  for (int i = 0; i < textinput::extend::memo::Manager::kTransitionFrames; ++i) keyboard.calc();
  const swkbd::Layout* l = accessor.GetLayout();
  for (int r = 0; r < l->rows; ++r)
    for (int k = 0; k < l->keys[r]; ++k) {
      float cx, cy, hw, hh;
      if (!keyboard.keyBox(r, k, &cx, &cy, &hw, &hh)) __builtin_trap();
      keyboard.setInput(0, cx, cy, 0, WPAD_BUTTON_A, 0);
      keyboard.calc();
    }
  if (keyboard.getLength() > 7) __builtin_trap();
  return 0;
}
