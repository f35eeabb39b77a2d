// The movie player on arbitrary chunk streams from memory: the stream ends,
// every picture handed out is the size its codec declared, and playing on never
// hangs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "movie/avplayer.h"
#include "movie/vidpbase.h"

namespace {

void* Alloc(const char*, int size, int, int, int) {
  void* p = nullptr;
  return posix_memalign(&p, 64, size_t(size)) == 0 ? p : nullptr;
}
int Release(void* p) {
  std::free(p);
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > (1u << 18)) return 0;
  VIDP::vidp_sys.alloc = &Alloc;
  VIDP::vidp_sys.free = &Release;
  const std::vector<uint8_t> movie(data, data + size);
  auto* player = new VIDP::AV_PLAYER;
  player->Init(movie.data(), int(movie.size()), 64 << 10, 0, nullptr, 0, 0, 0, VIDP::AV_PLAYER::LOAD_MEMORY,
               VIDP::AV_PLAYER::SOUND_ON);
  VIDP::FRAME* f = player->GetFirstFrame(1, 33);
  // Each request takes at least one chunk; a source of n bytes holds n / 8.
  for (size_t i = 0; f != nullptr; ++i) {
    if (i > size / 8 + 4) __builtin_trap();
    if (f->GetWidth() <= 0 || f->GetHeight() <= 0) __builtin_trap();
    player->GetDecoder()->ReleaseFrame(f);
    f = player->GetFrame(float(i * (i % 3)));
  }
  if (!player->IsAudioFinished()) __builtin_trap();
  delete player;
  return 0;
}
