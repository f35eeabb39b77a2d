/*
 * Turns 32-bit console addresses into host pointers after checking them against the two memory
 * banks. GuestAvailable does the bounds arithmetic, GuestRange insists on the whole span, and
 * RegionRange adds the limit of a registered region before it asks GuestRange. The bank bases are
 * zero until MemoryInit runs, and until then no address counts as inside a bank.
 */
#include "sdk/gx/memory.h"

#include <atomic>

#include "sdk/mem/mem.h"
#include "sdk/os/os.h"

namespace sdk::gx {
namespace {

uintptr_t gBank1 = 0, gBank2 = 0;
std::atomic<uint32_t> gReported{0};

}  // namespace

void MemoryInit() {
  MEMHostInitBanks();
  gBank1 = reinterpret_cast<uintptr_t>(MEMHostBank1());
  gBank2 = reinterpret_cast<uintptr_t>(MEMHostBank2());
}

uint32_t GuestAvailable(uint32_t addr, uint32_t size) {
  const uintptr_t a = addr;
  if (gBank1 != 0 && a >= gBank1 && a < gBank1 + kMEM1Size) {
    // Subtracting from the bank's end, rather than adding size to the address, keeps a huge size
    // from wrapping round.
    const uintptr_t left = gBank1 + kMEM1Size - a;
    return left < size ? uint32_t(left) : size;
  }
  if (gBank2 != 0 && a >= gBank2 && a < gBank2 + kMEM2Size) {
    const uintptr_t left = gBank2 + kMEM2Size - a;
    return left < size ? uint32_t(left) : size;
  }
  return 0;
}

uint8_t* GuestRange(uint32_t addr, uint32_t size) {
  if (GuestAvailable(addr, size) != size || addr == 0) return nullptr;
  return reinterpret_cast<uint8_t*>(uintptr_t(addr));
}

uint32_t GuestAddress(const void* p) {
  // A host pointer above 4 GiB has no 32-bit form and becomes 0, which GuestRange refuses.
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return a > 0xFFFFFFFFu ? 0 : uint32_t(a);
}

void ReportBadAccess(const char* what, uint32_t addr, uint32_t size, const char* where) {
  // A handful of lines is enough to find the fault; a broken list can repeat it
  // thousands of times a frame.
  if (gReported.fetch_add(1) < 8) {
    OSReport("GX: %s at 0x%08X (%u bytes) lies %s; read as zeros\n", what, addr, size, where);
  }
}

const uint8_t* RegionRange(uint32_t base, uint32_t regionSize, uint64_t offset, uint32_t bytes,
                           const char* what) {
  const uint64_t addr = uint64_t(base) + offset;
  if (offset + bytes > regionSize) {
    ReportBadAccess(what, uint32_t(addr), bytes, "past the size it was registered with");
    return nullptr;
  }
  // The sum is 64-bit, so a range running past 4 GiB is refused here instead of wrapping to a low
  // address when narrowed.
  const uint8_t* p = addr + bytes <= 0x100000000u ? GuestRange(uint32_t(addr), bytes) : nullptr;
  if (p == nullptr) ReportBadAccess(what, uint32_t(addr), bytes);
  return p;
}

}  // namespace sdk::gx
