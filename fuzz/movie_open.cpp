// Arbitrary bytes as a movie file, read through a custom I/O context: the opener refuses them or opens a
// movie that starts, plays a few frames and closes without a fault, with no thread left behind. The time
// spent finding the streams and waiting for the first frame is bounded per input.
#include <cstdint>
#include <cstring>

#include "platform/audio.h"
#include "platform/movie.h"
#include "platform/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int open = PlatformAudioOpen(PLATFORM_AUDIO_MANUAL);
  (void)open;
  int result = -1;
  PlatformMovie* m = PlatformMovieOpenMemory(data, size, 16, 0xf800, 0x7e0, 0x1f, 200, &result);
  if (!m) {
    if (result == PLATFORM_MOVIE_OK) __builtin_trap();  // a failure always says why
    return 0;
  }
  PlatformMovieInfo info;
  if (!PlatformMovieGetInfo(m, &info) || info.width <= 0 || info.height <= 0) __builtin_trap();
  if (PlatformMovieStart(m, 200)) {
    int16_t out[2 * 1024];
    for (int i = 0; i < 16; i++) {
      PlatformAudioMix(out, 1024);
      PlatformSurface* f = nullptr;
      if (PlatformMovieUpdate(m, &f) == PLATFORM_MOVIE_END) break;
      if (f && (f->width != info.width || f->height != info.height)) __builtin_trap();
    }
  }
  PlatformMovieClose(m);
  return 0;
}
