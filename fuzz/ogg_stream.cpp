// Arbitrary bytes as a sound entry: the channel opens, decodes, loops once and drains them without a fault,
// and never reads beyond the entry.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/audio.h"
#include "sound/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int open = PlatformAudioOpen(PLATFORM_AUDIO_MANUAL);
  if (!open || size == 0) return 0;
  // The entry sits between other bytes of its archive, as in a real one.
  std::vector<uint8_t> file(size + 64, 0x4f);
  memcpy(file.data() + 32, data, size);
  FILE* f = fmemopen(file.data(), file.size(), "rb");
  if (!f) return 0;
  fseek(f, 32, SEEK_SET);
  std::unique_ptr<StreamChannel> ch(new StreamChannel);
  StartStreamChannel(ch.get(), ArchiveEntry{(uint32_t)size, f}, 0, 1000, 1, 0, 0, 0);
  StreamChannelStartup(ch.get());
  int16_t out[2 * 2048];
  for (int pass = 0; pass < 64 && StreamChannelPass(ch.get()); pass++) {
    if (ch->entryRead > size) __builtin_trap();
    PlatformAudioMix(out, 2048);
  }
  DestroyStreamChannel(ch.get());
  return 0;
}
