// Action maps on arbitrary bytes: loading appends at most 512 rows, every
// converted value is one the matching can use, and nothing reads past the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "input/controller.h"
#include "tests/support/fuzz_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = FuzzBringUpMemory();
  (void)ready;
  if (size > (1u << 16)) return 0;
  const std::unique_ptr<Controller> owned = std::make_unique<Controller>();
  Controller& controller = *owned;
  std::vector<char> text(data, data + size);
  // Twice, so the second load appends to the first and meets the row limit.
  for (int pass = 0; pass < 2; ++pass)
    controller.LoadActionMap(text.empty() ? nullptr : text.data(), static_cast<int>(text.size()), "fuzz.csv");
  if (controller.GetActionRowCount() > Controller::kMaxActionRows) std::abort();
  for (int i = 0; i < controller.GetActionRowCount(); ++i) {
    const ControllerActionRow& r = controller.GetActionRow(i);
    if (r.mButton < 0 || r.mButton >= NUM_CONTROLLER_BUTTONS) std::abort();
    for (int m = 0; m < 2; ++m)
      if (r.mRequired[m] < 0 || r.mRequired[m] >= NUM_CONTROLLER_BUTTONS || r.mForbidden[m] < 0 ||
          r.mForbidden[m] >= NUM_CONTROLLER_BUTTONS)
        std::abort();
    if (r.mAction != EVENT_NONE && (r.mAction < 0 || r.mAction >= NUM_ACTION_EVENTS)) std::abort();
    if (r.mState != STATE_NONE && (r.mState < 0 || r.mState > STATE_MULTIPLAYER)) std::abort();
  }
  return 0;
}
