// CPU time to stream one minute of music through a channel (decode, fill, mix) against decoding the same
// file with libvorbisfile's ov_read alone. The last lines print the ratio (at most 1.2 is the goal).
#include <benchmark/benchmark.h>
#include <time.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/audio.h"
#include "sound/stream.h"
#include "tools/lib/oggwrite.h"

namespace {

std::vector<unsigned char>& Music() {
  static std::vector<unsigned char> bytes = [] {
    OggToneSpec spec;
    spec.kind = OGG_CHORD;
    spec.seconds = 60.0;
    spec.quality = 0.4f;
    std::vector<unsigned char> out;
    std::string error;
    if (!MakeOggVorbis(spec, &out, &error)) abort();
    return out;
  }();
  return bytes;
}

double ThreadCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

struct Mem {
  const std::vector<unsigned char>* data;
  size_t pos;
};
size_t MemRead(void* ptr, size_t size, size_t n, void* src) {
  Mem* m = (Mem*)src;
  size_t want = size * n, left = m->data->size() - m->pos;
  if (want > left) want = left;
  memcpy(ptr, m->data->data() + m->pos, want);
  m->pos += want;
  return size ? want / size : 0;
}

// One whole decode with ov_read into 16-bit PCM. Returns the thread's CPU seconds.
double OneReference() {
  std::vector<unsigned char>& music = Music();
  static char pcm[4096];
  double t0 = ThreadCpuSeconds();
  Mem m{&music, 0};
  OggVorbis_File vf;
  ov_callbacks cb = {MemRead, nullptr, nullptr, nullptr};
  if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0) abort();
  int section;
  long n, bytes = 0;
  while ((n = ov_read(&vf, pcm, sizeof pcm, 0, 2, 1, &section)) != 0) bytes += n > 0 ? n : 0;
  ov_clear(&vf);
  benchmark::DoNotOptimize(bytes);
  return ThreadCpuSeconds() - t0;
}

// One channel from open to its end: every pass decodes and fills, then the mixer takes 4096 frames.
double OneChannel() {
  std::vector<unsigned char>& music = Music();
  if (!PlatformAudioIsOpen() && !PlatformAudioOpen(PLATFORM_AUDIO_MANUAL)) abort();
  static std::unique_ptr<StreamChannel> ch(new StreamChannel);
  static int16_t out[2 * 4096];
  double t0 = ThreadCpuSeconds();
  FILE* f = fmemopen(music.data(), music.size(), "rb");
  StartStreamChannel(ch.get(), ArchiveEntry{(uint32_t)music.size(), f}, 0, 1000, 0, 0, 0, 0);
  StreamChannelStartup(ch.get());
  while (StreamChannelPass(ch.get())) PlatformAudioMix(out, 4096);
  uint64_t total = ch->total;
  DestroyStreamChannel(ch.get());
  if (total < 60ull * 176400) abort();
  return ThreadCpuSeconds() - t0;
}

void BM_OvRead(benchmark::State& state) {
  for (auto _ : state) OneReference();
}
BENCHMARK(BM_OvRead)->Unit(benchmark::kMillisecond);

void BM_ChannelStream(benchmark::State& state) {
  for (auto _ : state) OneChannel();
}
BENCHMARK(BM_ChannelStream)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Music();  // made once, before anything is timed
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The ratio from pairs run in turn, so that the machine's load weighs on both alike; medians of each.
  std::vector<double> ref, chan;
  for (int i = 0; i < 15; i++) {
    ref.push_back(OneReference());
    chan.push_back(OneChannel());
  }
  std::sort(ref.begin(), ref.end());
  std::sort(chan.begin(), chan.end());
  PlatformAudioClose();
  printf("one minute of music, median CPU time of 15: ov_read %.1f ms, channel (decode, fill, mix) %.1f ms\n",
         ref[7] * 1e3, chan[7] * 1e3);
  printf("sound_stream ratio: %.3f (limit 1.2)\n", chan[7] / ref[7]);
  return 0;
}
