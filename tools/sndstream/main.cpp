// sndstream OUT: a mono request, an empty data chunk, then a stereo request.
#include <cmath>
#include <fstream>

#include "tools/sndstream/sndstream.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::vector<uint8_t> out;
  std::vector<int16_t> tone(300);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(8000.0 * std::sin(0.05 * double(i)));
  Tools::SndStream::AppendPcmRequest(&out, 32000, {tone}, 128);
  Tools::SndStream::AppendData(&out, 0, {});
  Tools::SndStream::AppendPcmRequest(&out, 22050, {tone, tone}, 100);
  std::ofstream f(argv[1], std::ios::binary);
  f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  return f ? 0 : 1;
}
