// The mixer and its streaming buffers, in manual mode; and the SDL dummy and disk drivers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "tests/testutil.h"

namespace {

// Every test in this fixture opens the mixer in manual mode, where samples come only from explicit
// PlatformAudioMix calls.
struct AudioTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(PlatformAudioOpen(PLATFORM_AUDIO_MANUAL));
    PlatformAudioSetFocus(1);
  }
  void TearDown() override {
    // Focus is restored before closing so a test that dropped it cannot affect later ones.
    PlatformAudioSetFocus(1);
    PlatformAudioClose();
  }
  // Writes `samples` at `offset` through a lock.
  static void Write(PlatformAudioBuffer* b, uint32_t offset, const std::vector<int16_t>& samples) {
    // A lock near the end of a buffer may come back in two parts. The first n1 bytes go to p1 and
    // the rest, from the start of the buffer, to p2.
    void *p1, *p2;
    uint32_t n1, n2;
    uint32_t bytes = (uint32_t)samples.size() * 2;
    ASSERT_TRUE(PlatformAudioLock(b, offset, bytes, &p1, &n1, &p2, &n2));
    ASSERT_EQ(n1 + n2, bytes);
    memcpy(p1, samples.data(), n1);
    if (p2) memcpy(p2, (const char*)samples.data() + n1, n2);
    PlatformAudioUnlock(b);
  }
  static std::vector<int16_t> Mix(int frames) {
    // The output is pre-filled with 12345 so that any sample the mixer failed to write shows up;
    // silence has to be written as 0.
    std::vector<int16_t> out((size_t)frames * 2, 12345);
    EXPECT_TRUE(PlatformAudioMix(out.data(), frames));
    return out;
  }
};

TEST_F(AudioTest, LockGivesOneOrTwoParts) {
  PlatformAudioBuffer* b = PlatformAudioCreateBuffer(400, 44100, 2, 0);  // 100 frames
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(PlatformAudioBufferBytes(b), 400u);
  void *p1, *p2;
  uint32_t n1, n2;
  ASSERT_TRUE(PlatformAudioLock(b, 100, 200, &p1, &n1, &p2, &n2));
  EXPECT_EQ(n1, 200u);
  EXPECT_EQ(p2, nullptr);
  EXPECT_EQ(n2, 0u);
  PlatformAudioUnlock(b);
  // A region from offset 300 of 200 bytes wraps. It gives 100 bytes to the end and 100 from the
  // start, so p2 is the buffer's start and p1 lies 300 bytes after it.
  ASSERT_TRUE(PlatformAudioLock(b, 300, 200, &p1, &n1, &p2, &n2));
  EXPECT_EQ(n1, 100u);
  EXPECT_EQ(n2, 100u);
  EXPECT_EQ((char*)p1 - (char*)p2, 300);
  PlatformAudioUnlock(b);
  // An offset equal to the size, or a length larger than the buffer, is refused.
  EXPECT_FALSE(PlatformAudioLock(b, 400, 4, &p1, &n1, &p2, &n2));
  EXPECT_FALSE(PlatformAudioLock(b, 0, 404, &p1, &n1, &p2, &n2));
  PlatformAudioDestroyBuffer(b);
}

// The cursor is a byte offset, and a 16-bit stereo frame is 4 bytes. Four frames move it to 16.
// Eight more reach frame 12, which wraps to frame 2, or 8 bytes. Neither Play nor Stop moves it.
TEST_F(AudioTest, CursorAdvancesOnlyWithTheMixerAndLoops) {
  PlatformAudioBuffer* b = PlatformAudioCreateBuffer(40, 44100, 2, 0);  // 10 frames
  std::vector<int16_t> s;
  for (int i = 0; i < 20; i++) s.push_back((int16_t)(i + 1));
  Write(b, 0, s);
  EXPECT_EQ(Mix(3), std::vector<int16_t>(6, 0)) << "a stopped buffer is not heard";
  EXPECT_EQ(PlatformAudioGetPlayCursor(b), 0u);
  PlatformAudioPlay(b, 1);
  EXPECT_EQ(PlatformAudioGetPlayCursor(b), 0u);
  std::vector<int16_t> out = Mix(4);
  EXPECT_EQ(out, std::vector<int16_t>(s.begin(), s.begin() + 8));
  EXPECT_EQ(PlatformAudioGetPlayCursor(b), 16u);
  out = Mix(8);  // frames 4..9, then 0..1 again
  std::vector<int16_t> want(s.begin() + 8, s.end());
  want.insert(want.end(), s.begin(), s.begin() + 4);
  EXPECT_EQ(out, want);
  EXPECT_EQ(PlatformAudioGetPlayCursor(b), 8u);
  PlatformAudioStop(b);
  EXPECT_EQ(Mix(2), std::vector<int16_t>(4, 0));
  EXPECT_EQ(PlatformAudioGetPlayCursor(b), 8u);
  PlatformAudioDestroyBuffer(b);
}

TEST_F(AudioTest, PlayWithoutLoopStopsAtTheEnd) {
  // A 16-byte buffer holds 4 frames. Without looping, the 2 extra frames mix as silence and the
  // buffer ends stopped.
  PlatformAudioBuffer* b = PlatformAudioCreateBuffer(16, 44100, 2, 0);
  Write(b, 0, {1, 1, 2, 2, 3, 3, 4, 4});
  PlatformAudioPlay(b, 0);
  EXPECT_EQ(Mix(6), (std::vector<int16_t>{1, 1, 2, 2, 3, 3, 4, 4, 0, 0, 0, 0}));
  EXPECT_FALSE(PlatformAudioIsPlaying(b));
  PlatformAudioDestroyBuffer(b);
}

TEST_F(AudioTest, VolumeSumAndClamp) {
  PlatformAudioBuffer* a = PlatformAudioCreateBuffer(8, 44100, 2, 0);
  PlatformAudioBuffer* b = PlatformAudioCreateBuffer(8, 44100, 2, 0);
  Write(a, 0, {30000, -30000, 1000, -1000});
  Write(b, 0, {30000, -30000, 2000, 3000});
  PlatformAudioPlay(a, 1);
  PlatformAudioPlay(b, 1);
  // Sums are clamped to 16 bits: 60000 becomes 32767 and -60000 becomes -32768.
  EXPECT_EQ(Mix(2), (std::vector<int16_t>{32767, -32768, 3000, 2000}));
  PlatformAudioSetVolume(b, -10000);
  EXPECT_EQ(PlatformAudioGetVolume(b), -10000);
  // At -10000 the buffer contributes nothing, so only a is heard.
  EXPECT_EQ(Mix(2), (std::vector<int16_t>{30000, -30000, 1000, -1000}));
  PlatformAudioSetVolume(b, -20000);
  // Volumes below -10000 are held at -10000.
  EXPECT_EQ(PlatformAudioGetVolume(b), -10000) << "bounded";
  // -602 is about -6 dB, which halves amplitude. a's 30000 becomes 15000, and adding b's 30000
  // still clamps, while its 1000 becomes 500.
  PlatformAudioSetVolume(a, -602);  // half the amplitude
  PlatformAudioSetVolume(b, 0);
  std::vector<int16_t> out = Mix(1);
  EXPECT_NEAR(out[0], 32767, 1);  // 15000 + 30000 clamps
  PlatformAudioStop(b);
  out = Mix(1);
  EXPECT_NEAR(out[0], 500, 1);
  EXPECT_NEAR(out[1], -500, 1);
  PlatformAudioDestroyBuffer(a);
  PlatformAudioDestroyBuffer(b);
}

TEST_F(AudioTest, MonoAndOtherRatesAreConverted) {
  // Mono at 22050 Hz: each source frame lasts two output frames, on both sides.
  PlatformAudioBuffer* b = PlatformAudioCreateBuffer(8, 22050, 1, 0);
  // At half the output rate each source sample spans two output frames, interpolated between its
  // neighbours: 0, 500, 1000, 1500. Two 2-byte mono samples consumed leave the cursor at 4.
  Write(b, 0, {0, 1000, 2000, 3000});
  PlatformAudioPlay(b, 1);
  std::vector<int16_t> out = Mix(4);
  EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 500, 500, 1000, 1000, 1500, 1500}));
  EXPECT_EQ(PlatformAudioGetPlayCursor(b), 4u);
  PlatformAudioDestroyBuffer(b);
  // Stereo at 88200 Hz: every other frame.
  b = PlatformAudioCreateBuffer(32, 88200, 2, 0);
  Write(b, 0, {1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7, 8, -8});
  PlatformAudioPlay(b, 1);
  // At twice the rate, frames 0, 2, 4 and 6 are heard. All 8 frames (32 bytes) are consumed, so
  // the cursor wraps to 0.
  EXPECT_EQ(Mix(4), (std::vector<int16_t>{1, -1, 3, -3, 5, -5, 7, -7}));
  EXPECT_EQ(PlatformAudioGetPlayCursor(b), 0u);
  PlatformAudioDestroyBuffer(b);
  // Nine channels, zero channels, a zero rate, and 2 bytes (less than one stereo frame) are all
  // refused.
  EXPECT_EQ(PlatformAudioCreateBuffer(18, 44100, 9, 0), nullptr);
  EXPECT_EQ(PlatformAudioCreateBuffer(8, 44100, 0, 0), nullptr);
  EXPECT_EQ(PlatformAudioCreateBuffer(8, 0, 2, 0), nullptr);
  EXPECT_EQ(PlatformAudioCreateBuffer(2, 44100, 2, 0), nullptr);
}

// Each channel of a 3- to 8-channel buffer (Vorbis's order) alone: a left channel (front, rear or surround) on
// the left only, a right one on the right only, a centre and the LFE on both alike. At other rates the same
// weights apply between interpolated frames.
TEST_F(AudioTest, MoreChannelsMixDownToTheirSides) {
  // Each letter names one channel's kind: L and R belong to a side, and C and E are heard on both
  // sides.
  const char* layouts[] = {"LCR", "LRLR", "LCRLR", "LCRLRE", "LCRLRCE", "LCRLRLRE"};
  for (const char* layout : layouts) {
    int n = (int)strlen(layout);
    for (int rate : {44100, 22050}) {
      for (int c = 0; c < n; c++) {
        SCOPED_TRACE(testing::Message() << n << " channels at " << rate << " Hz, channel " << c);
        // Only channel c carries signal, at 20000 in every frame. The input is constant, so
        // interpolation at 22050 Hz cannot change it, and both output frames must match.
        PlatformAudioBuffer* b = PlatformAudioCreateBuffer(4 * n * 2, rate, n, 0);  // 4 frames
        ASSERT_NE(b, nullptr);
        std::vector<int16_t> frames(4 * (size_t)n, 0);
        for (int f = 0; f < 4; f++) frames[(size_t)f * n + c] = 20000;
        Write(b, 0, frames);
        PlatformAudioPlay(b, 1);
        std::vector<int16_t> out = Mix(2);
        EXPECT_EQ(out[0], out[2]);
        EXPECT_EQ(out[1], out[3]);
        int l = out[0], r = out[1];
        char kind = layout[c];
        if (kind == 'L' || kind == 'R') {
          int near = kind == 'L' ? l : r, far = kind == 'L' ? r : l;
          // A side channel must be clearly audible on its own side and exactly silent on the
          // other.
          EXPECT_GT(near, 2000);
          EXPECT_EQ(far, 0);
        } else {  // a centre or the LFE
          EXPECT_GT(l, 0);
          EXPECT_EQ(l, r);
        }
        PlatformAudioDestroyBuffer(b);
      }
    }
  }
}

TEST_F(AudioTest, InactiveWindowSilencesAllButGlobalFocus) {
  PlatformAudioBuffer* local = PlatformAudioCreateBuffer(4, 44100, 2, 0);
  // The last argument marks a buffer that keeps playing without focus. With focus removed, only
  // its 20 remains in the mix.
  PlatformAudioBuffer* global = PlatformAudioCreateBuffer(4, 44100, 2, 1);
  Write(local, 0, {100, 100});
  Write(global, 0, {20, 20});
  PlatformAudioPlay(local, 1);
  PlatformAudioPlay(global, 1);
  EXPECT_EQ(Mix(1), (std::vector<int16_t>{120, 120}));
  PlatformAudioSetFocus(0);
  EXPECT_EQ(Mix(1), (std::vector<int16_t>{20, 20}));
  PlatformAudioSetFocus(1);
  EXPECT_EQ(Mix(1), (std::vector<int16_t>{120, 120}));
  PlatformAudioDestroyBuffer(local);
  PlatformAudioDestroyBuffer(global);
}

// No fixture is used here, so the output is closed. Buffer creation and mixing both fail.
TEST(AudioOutputTest, ClosedOutputMakesNoBuffers) {
  ASSERT_FALSE(PlatformAudioIsOpen());
  EXPECT_EQ(PlatformAudioCreateBuffer(400, 44100, 2, 0), nullptr);
  int16_t out[4];
  EXPECT_FALSE(PlatformAudioMix(out, 2));
}

TEST(AudioOutputTest, UnknownDriverFailsToOpen) {
  // SDL reads SDL_AUDIODRIVER to choose its driver. The variable is removed again so later tests
  // open normally.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(PlatformAudioOpen(PLATFORM_AUDIO_DEVICE));
  EXPECT_FALSE(PlatformAudioIsOpen());
  unsetenv("SDL_AUDIODRIVER");
}

// The disk driver writes the device's output to a file: a square wave played for a moment must be in it.
TEST(AudioOutputTest, DiskDriverWritesTheMix) {
  TempDir dir;
  std::string path = dir / "out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  ASSERT_TRUE(PlatformAudioOpen(PLATFORM_AUDIO_DEVICE));
  int16_t out[4];
  EXPECT_FALSE(PlatformAudioMix(out, 2)) << "a device mixes by itself";
  // This is one second of 16-bit stereo at 44100 Hz. Each sample alternates between +8000 and
  // -8000 every 100 samples, making a square wave.
  PlatformAudioBuffer* b = PlatformAudioCreateBuffer(44100 * 4, 44100, 2, 1);
  ASSERT_NE(b, nullptr);
  void *p1, *p2;
  uint32_t n1, n2;
  ASSERT_TRUE(PlatformAudioLock(b, 0, 44100 * 4, &p1, &n1, &p2, &n2));
  int16_t* s = (int16_t*)p1;
  for (uint32_t i = 0; i < n1 / 2; i++) s[i] = (i / 100) % 2 ? 8000 : -8000;
  PlatformAudioUnlock(b);
  PlatformAudioPlay(b, 1);
  // Waits up to 200 times 10 ms for the device thread to play past 4 * 4096 bytes.
  for (int i = 0; i < 200 && PlatformAudioGetPlayCursor(b) < 4 * 4096; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(PlatformAudioGetPlayCursor(b), 4u * 4096);
  // The device is closed before the file is read, so the driver has stopped writing to it.
  PlatformAudioClose();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
  std::vector<unsigned char> raw = ReadBytes(path);
  ASSERT_GE(raw.size(), 4096u);
  int loud = 0;
  // Samples of exactly ±8000 can only come from the buffer played unscaled, so more than 1000 of
  // them shows the mix reached the file.
  for (size_t i = 0; i + 1 < raw.size(); i += 2) {
    int16_t v;
    memcpy(&v, &raw[i], 2);
    if (v == 8000 || v == -8000) loud++;
  }
  EXPECT_GT(loud, 1000);
}

}  // namespace

namespace {

// A mix that would read locked bytes leaves them alone: silence for that buffer, the cursor moving on.
TEST_F(AudioTest, MixerSkipsALockedRegion) {
  PlatformAudioBuffer* b = PlatformAudioCreateBuffer(40, 44100, 2, 0);  // 10 frames
  std::vector<int16_t> s(20, 7);
  Write(b, 0, s);
  PlatformAudioPlay(b, 1);
  void *p1, *p2;
  uint32_t n1, n2;
  // Bytes 24 to 31 are frames 6 and 7 of this 10-frame buffer.
  ASSERT_TRUE(PlatformAudioLock(b, 24, 8, &p1, &n1, &p2, &n2));  // frames 6 and 7
  EXPECT_EQ(Mix(4), std::vector<int16_t>(8, 7)) << "frames 0..3 are not locked";
  // Frame 6 is locked, so the buffer is silent for the whole of this 3-frame pass, frames 4 and 5
  // included. The cursor still moves on to frame 7, byte 28.
  EXPECT_EQ(Mix(3), std::vector<int16_t>(6, 0)) << "frames 4..6 reach the lock";
  EXPECT_EQ(PlatformAudioGetPlayCursor(b), 28u);
  PlatformAudioUnlock(b);
  // Once unlocked, frames 7 to 9 are heard again.
  EXPECT_EQ(Mix(3), std::vector<int16_t>(6, 7));
  PlatformAudioDestroyBuffer(b);
}

}  // namespace
