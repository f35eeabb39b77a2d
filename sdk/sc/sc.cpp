#include "sdk/sc/sc.h"

#include "sdk/host/options/options.h"

// The host option enums carry the console's own numbering, so the getters only
// narrow them.
static_assert(uint8_t(HostLanguage::Dutch) == SC_LANG_DUTCH);
static_assert(uint8_t(HostAspect::Wide16x9) == SC_ASPECT_RATIO_16x9);
static_assert(uint8_t(HostSoundMode::Surround) == SC_SOUND_MODE_SURROUND);

void SCInit() {}

uint32_t SCCheckStatus() { return SC_STATUS_OK; }

uint8_t SCGetLanguage() { return uint8_t(HostGetOptions().language); }

uint8_t SCGetAspectRatio() { return uint8_t(HostGetOptions().aspect); }

uint8_t SCGetSoundMode() { return uint8_t(HostGetOptions().sound); }

uint8_t SCGetProgressiveMode() {
  return HostGetOptions().progressive ? SC_PROGRESSIVE_MODE_ON : SC_PROGRESSIVE_MODE_OFF;
}
