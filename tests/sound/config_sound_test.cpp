// The configuration screen's volume rows on real channels: a level reaches the playing channel's volume, a
// mute stops its group, and unmuting starts again what the script keeps playing.
#include "screens/config.h"
#include "sound/scriptsound.h"
#include "sound/sound.h"
#include "tests/sound/soundtest.h"

namespace {

struct ConfigSoundTest : SoundFixture {
  void SetUp() override {
    SoundFixture::SetUp();
    std::vector<unsigned char> tone = Ogg(OGG_SINE, 22050, 1, 1.0, 440);
    bgm = {{"m1.ogg", tone}};
    se = {{"loop.ogg", tone}};
    voice = {{"v001.ogg", tone}};
    WriteArchives();
    memset(ScriptSoundEffects, 0, sizeof ScriptSoundEffects);
    memset(&ScriptBgmState, 0, sizeof ScriptBgmState);
    memset(&ConfigScreen, 0, sizeof ConfigScreen);
    for (uint32_t& v : Settings.Volume) v = 1000;
    Sound = CreateSoundManager(0);
    ASSERT_NE(Sound, nullptr);
    ASSERT_EQ(Sound->error, 0);
  }
  void TearDown() override {
    DeleteSoundManager(Sound);
    SoundFixture::TearDown();
  }
  StreamChannel* Slot(int i) { return Sound->device->slots[i]; }
  void Click(int32_t row, int32_t c) {
    ConfigScreen.hoverColumn = c;
    ConfigScreen.hoverRow = row;
    ApplyConfigClick(0, 0);
  }
  // The volume the mixer plays the slot's buffer at, once its thread took the request.
  int32_t HeardVolume(int slot) {
    EXPECT_TRUE(WaitFor([&] { return Slot(slot)->volumeRequest.load() == 0; }));
    uint32_t start = Slot(slot)->passes.load();
    EXPECT_TRUE(WaitFor([&] { return Slot(slot)->passes.load() >= start + 2; }));
    return PlatformAudioGetVolume(Slot(slot)->buffer);
  }
};

TEST_F(ConfigSoundTest, LevelsReachTheirChannels) {
  ASSERT_EQ(PlayEffectOrVoice(Sound, SOUND_SCRIPT_VOICE_CHANNEL, "v001.ogg", 1, 1000, 1), 1);
  ASSERT_EQ(PlayEffectOrVoice(Sound, 0, "loop.ogg", 0, 1000, 1), 1);
  ASSERT_EQ(PlayBgm(Sound, "m1.ogg", 1000, 0, 0), 1);
  int music = SOUND_MUSIC_SLOT + (int)Sound->currentMusicIndex;
  for (int slot : {13, 0, music})
    ASSERT_TRUE(WaitFor([&] { return Slot(slot)->state.load() == CHANNEL_PLAYING; })) << slot;
  Click(9, 5);   // voices 500
  Click(10, 1);  // effects 100
  Click(11, 8);  // music 800
  EXPECT_EQ(Settings.Volume[0], 500u);
  EXPECT_EQ(Settings.Volume[1], 100u);
  EXPECT_EQ(Settings.Volume[2], 800u);
  EXPECT_EQ(HeardVolume(13), VolumeToAttenuation(500));
  EXPECT_EQ(HeardVolume(0), VolumeToAttenuation(100));
  EXPECT_EQ(HeardVolume(music), VolumeToAttenuation(800));
}

TEST_F(ConfigSoundTest, MutesStopAndUnmutingStartsTheScriptsSoundsAgain) {
  ASSERT_EQ(ScriptPlaySoundEffect(1, 1, 0, "loop", 0), 0);  // a looping effect the script keeps
  ASSERT_EQ(ScriptPlayBgm(0, 0, "m1"), 0);
  ASSERT_EQ(PlayEffectOrVoice(Sound, SOUND_SCRIPT_VOICE_CHANNEL, "v001.ogg", 1, 1000, 0), 1);
  ASSERT_NE(Slot(1), nullptr);
  Click(9, 0);
  Click(10, 0);
  Click(11, 0);
  EXPECT_EQ(Settings.Mute[0], 1u);
  EXPECT_EQ(Settings.Mute[1], 1u);
  EXPECT_EQ(Settings.Mute[2], 1u);
  EXPECT_EQ(Slot(13), nullptr);
  EXPECT_EQ(Slot(1), nullptr);
  EXPECT_EQ(Slot(20), nullptr);
  EXPECT_EQ(Slot(21), nullptr);
  // Unmuted: the looping effect on its own channel and the recorded music come back; the voice does not.
  Settings.Volume[1] = 300;
  Click(10, 0);
  Click(11, 0);
  Click(9, 0);
  EXPECT_EQ(Settings.Mute[1], 0u);
  ASSERT_NE(Slot(1), nullptr);
  ASSERT_TRUE(WaitFor([&] { return Slot(1)->state.load() == CHANNEL_PLAYING; }));
  EXPECT_EQ(HeardVolume(1), VolumeToAttenuation(300));
  EXPECT_TRUE(Slot(20) != nullptr || Slot(21) != nullptr);
  EXPECT_EQ(Slot(13), nullptr);
}

}  // namespace
