// Channel threads against the main thread and a mixer thread: run under ThreadSanitizer by ./test.sh.
#include <chrono>
#include <random>
#include <thread>

#include "sound/scriptsound.h"
#include "sound/sound.h"
#include "tests/sound/soundtest.h"

namespace {

struct SoundThreadTest : SoundFixture {
  std::atomic<int> mixing{1};
  std::thread mixer;
  void SetUp() override {
    SoundFixture::SetUp();
    bgm = {{"a.ogg", Ogg(OGG_CHORD, 44100, 2, 0.5)}, {"b.ogg", Ogg(OGG_SINE, 22050, 1, 0.3)}};
    se = {{"c.ogg", Ogg(OGG_SINE, 44100, 1, 0.1)}, {"x.ogg", {1, 2, 3}}};
    voice = {{"v.ogg", Ogg(OGG_SINE, 8000, 1, 0.2)}};
    WriteArchives();
    // The device's thread: pulls 10 ms at a time.
    mixer = std::thread([this] {
      std::vector<int16_t> out(441 * 2);
      while (mixing.load()) {
        PlatformAudioMix(out.data(), 441);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
  }
  void TearDown() override {
    mixing.store(0);
    mixer.join();
    SoundFixture::TearDown();
  }
};

TEST_F(SoundThreadTest, CreateFadeVolumeDestroy) {
  Sound = CreateSoundManager(1);
  ASSERT_NE(Sound, nullptr);
  ASSERT_EQ(Sound->error, 0);
  std::mt19937 rng(7);
  const char* music[] = {"a.ogg", "b.ogg"};
  const char* effects[] = {"c.ogg", "x.ogg", "none.ogg"};
  for (int i = 0; i < 300; i++) {
    switch (rng() % 8) {
      case 0:
        PlayBgm(Sound, music[rng() % 2], (int32_t)(rng() % 1200), (int)(rng() % 2), rng() % 3 * 50);
        break;
      case 1:
        FadeOutBgm(Sound, rng() % 100);
        break;
      case 2:
        SetBgmVolume(Sound, (int32_t)(rng() % 1001));
        break;
      case 3:
        PlayEffectOrVoice(Sound, (int)(rng() % 10), effects[rng() % 3], 0, 1000, (int)(rng() % 2));
        break;
      case 4:
        PlayEffectOrVoice(Sound, 3, "v.ogg", 1, 800, 0);
        break;
      case 5:
        StopSound(Sound, (int)(rng() % 10), (int)(rng() % 2));
        break;
      case 6:
        StopBgm(Sound);
        break;
      default:
        for (int s = 0; s < SOUND_SLOTS; s++) {
          IsChannelPlaying(Sound->device, s);
          if (Sound->device->slots[s] && rng() % 4 == 0) StartChannelFadeOut(Sound->device->slots[s], 1 + rng() % 40);
        }
        break;
    }
    TestNow += rng() % 20;
    if (rng() % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 5));
  }
  // Nothing is stuck: with the clock past every fade and the music and effects stopped, whatever is left
  // (the other music slot, the voice) reaches its end.
  TestNow += 100000;
  StopBgm(Sound);
  for (int s = 0; s < 10; s++) StopSound(Sound, s, 0);
  for (int s = 0; s < SOUND_SLOTS; s++) {
    StreamChannel* ch = Sound->device->slots[s];
    if (!ch) continue;
    auto ended = [ch] {
      uint32_t st = ch->state.load();
      return st == CHANNEL_STOPPED || st == CHANNEL_ERROR;
    };
    for (int k = 0; k < 3000 && !ended(); k++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(ended()) << "slot " << s << " state " << ch->state.load();
  }
  DeleteSoundManager(Sound);
}

// Stopping a channel wakes its thread: a hundred destroys take far less than a hundred sleeps would.
TEST_F(SoundThreadTest, StopDoesNotWaitForTheSleep) {
  Sound = CreateSoundManager(0);
  ASSERT_EQ(Sound->error, 0);
  for (int i = 0; i < 100; i++) {
    ASSERT_EQ(PlayBgm(Sound, "a.ogg", 1000, 0, 0), 1);
    StreamChannel* ch = Sound->device->slots[20 + Sound->currentMusicIndex];
    while (ch->passes.load() < 1) std::this_thread::sleep_for(std::chrono::microseconds(200));
    StopBgm(Sound);
  }
  DeleteSoundManager(Sound);
}

// Volume requests posted while the thread works are never lost: the last one posted is the one applied.
TEST_F(SoundThreadTest, LastVolumeRequestWins) {
  Sound = CreateSoundManager(0);
  ASSERT_EQ(PlayBgm(Sound, "a.ogg", 1000, 0, 0), 1);
  StreamChannel* ch = Sound->device->slots[21];
  for (int v = 0; v <= 1000; v++) SetBgmVolume(Sound, v % 997);
  SetBgmVolume(Sound, 100);
  for (int k = 0; k < 5000 && ch->state.load() != CHANNEL_PLAYING; k++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(ch->state.load(), (uint32_t)CHANNEL_PLAYING);
  uint32_t start = ch->passes.load();
  while (ch->passes.load() < start + 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(ch->volumeRequest.load(), 0u);
  EXPECT_EQ(PlatformAudioGetVolume(ch->buffer), VolumeToAttenuation(100));
  DeleteSoundManager(Sound);
}

}  // namespace
