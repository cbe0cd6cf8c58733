// Helpers of the sound suites: Ogg fixtures in archives, a reference decode through libvorbisfile, a test
// clock, and channels driven by hand against the manual mixer.
#pragma once
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "sound/sound.h"
#include "sound/stream.h"
#include "tests/testutil.h"
#include "tools/lib/arcwrite.h"
#include "tools/lib/oggwrite.h"

inline std::vector<unsigned char> Ogg(OggToneKind kind, int rate, int channels, double seconds,
                                      double frequency = 440.0) {
  OggToneSpec spec;
  spec.kind = kind;
  spec.rate = rate;
  spec.channels = channels;
  spec.seconds = seconds;
  spec.frequency = frequency;
  std::vector<unsigned char> out;
  std::string error;
  if (!MakeOggVorbis(spec, &out, &error)) ADD_FAILURE() << error;
  return out;
}

struct MemReader {
  const std::vector<unsigned char>* data;
  size_t pos;
};
inline size_t MemRead(void* ptr, size_t size, size_t n, void* src) {
  MemReader* r = (MemReader*)src;
  size_t want = size * n, left = r->data->size() - r->pos;
  if (want > left) want = left;
  memcpy(ptr, r->data->data() + r->pos, want);
  r->pos += want;
  return size ? want / size : 0;
}

// The reference: libvorbisfile's float output, converted as the engine converts (× 32767, truncated towards
// zero, bounded). Fills channels and rate; empty when the bytes are not Ogg Vorbis.
inline std::vector<int16_t> ReferenceDecode(const std::vector<unsigned char>& bytes, int* channels = nullptr,
                                            int* rate = nullptr) {
  std::vector<int16_t> out;
  MemReader r{&bytes, 0};
  ov_callbacks cb = {MemRead, nullptr, nullptr, nullptr};
  OggVorbis_File vf;
  if (ov_open_callbacks(&r, &vf, nullptr, 0, cb) != 0) return out;
  vorbis_info* vi = ov_info(&vf, -1);
  if (channels) *channels = vi->channels;
  if (rate) *rate = (int)vi->rate;
  for (;;) {
    float** pcm;
    int section;
    long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n == 0) break;
    if (n < 0) continue;
    for (long j = 0; j < n; j++)
      for (int c = 0; c < vi->channels; c++) {
        float v = pcm[c][j] * 32767.f;
        out.push_back(v >= 32767.f ? 32767 : v <= -32768.f ? -32768 : (int16_t)v);
      }
  }
  ov_clear(&vf);
  return out;
}

// Polls `done` every millisecond for at most `ms` ms (threads of the channels answer in their own time).
template <class F>
bool WaitFor(F done, int ms = 5000) {
  for (int i = 0; i < ms; i++) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// The injected clock.
inline std::atomic<uint32_t> TestNow{0};
inline uint32_t TestClock() { return TestNow.load(); }
inline void TestSleep(uint32_t ms) { TestNow.fetch_add(ms); }

// Writes the archive at `path` with a two-second tone under each name, sets every volume to full and starts
// the sound manager (`Sound`) on the manual mixer. The caller deletes the manager and closes the mixer.
inline void StartSoundWithTones(const std::string& path, std::initializer_list<const char*> names) {
  std::vector<unsigned char> tone = Ogg(OGG_SINE, 22050, 1, 2.0);
  std::vector<ArcInputFile> files;
  for (const char* n : names) files.push_back({n, tone});
  std::string error;
  ASSERT_TRUE(WriteArchiveFile(path.c_str(), files, &error)) << error;
  for (auto& v : Settings.Volume) v = 1000;
  ASSERT_TRUE(PlatformAudioOpen(PLATFORM_AUDIO_MANUAL));
  Sound = CreateSoundManager(0);
  ASSERT_NE(Sound, nullptr);
}

// A folder with the three sound archives and the manual mixer open; the clock is the test's.
struct SoundFixture : ::testing::Test {
  TempDir dir;
  std::vector<ArcInputFile> bgm, se, voice;
  void SetUp() override {
    memset(&Settings, 0, sizeof Settings);
    Settings.InstallType = 2;
    snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", dir.path.c_str());
    snprintf(Settings.InstallSrc, sizeof Settings.InstallSrc, "%s/src", dir.path.c_str());
    TestNow = 1000;
    PlatformSetTimeSource(TestClock, TestSleep);
    ASSERT_TRUE(PlatformAudioOpen(PLATFORM_AUDIO_MANUAL));
  }
  void TearDown() override {
    PlatformAudioClose();
    PlatformSetTimeSource(nullptr, nullptr);
  }
  void WriteArchives(const std::string& folder = "") {
    std::string base = folder.empty() ? dir.path : folder;
    std::string error;
    ASSERT_TRUE(WriteArchiveFile((base + "/bgm.arc").c_str(), bgm, &error)) << error;
    ASSERT_TRUE(WriteArchiveFile((base + "/se.arc").c_str(), se, &error)) << error;
    ASSERT_TRUE(WriteArchiveFile((base + "/voice.arc").c_str(), voice, &error)) << error;
  }
  // Mixes `frames` frames and appends them to `out` when given.
  static void Mix(int frames, std::vector<int16_t>* out = nullptr) {
    std::vector<int16_t> buf((size_t)frames * 2);
    ASSERT_TRUE(PlatformAudioMix(buf.data(), frames));
    if (out) out->insert(out->end(), buf.begin(), buf.end());
  }
};
