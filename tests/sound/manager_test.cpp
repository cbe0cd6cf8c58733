// The sound manager, its slots and the script's sound functions, with real channel threads on the manual mixer.
#include <chrono>
#include <thread>

#include "app/closerequest.h"
#include "script/interpreter.h"
#include "script/records.h"
#include "script/script.h"
#include "sound/scriptsound.h"
#include "tools/lib/scrasm.h"
#include "sound/sound.h"
#include "tests/sound/soundtest.h"

namespace {

// Waits until the channel's thread has run two more passes (so a pass began after the call).
void WaitPasses(StreamChannel* ch) {
  // Comparing with start + 2 rather than + 1 matters because the pass counted first may already
  // have been under way when the caller's change was made; only the second is sure to have begun
  // after it.
  uint32_t start = ch->passes.load();
  EXPECT_TRUE(WaitFor([&] { return ch->passes.load() >= start + 2; }));
}

// Each test gets a fresh manager over archives of three music entries sharing one two-second
// chord, one good and one broken effect, and one voice; the slot layout the tests rely on is
// effects at their channel number, voices at channel + 10 and music at 20 and 21.
struct ManagerTest : SoundFixture {
  void SetUp() override {
    SoundFixture::SetUp();
    std::vector<unsigned char> music = Ogg(OGG_CHORD, 44100, 2, 2.0);
    std::vector<unsigned char> blip = Ogg(OGG_SINE, 22050, 1, 0.2, 880);
    bgm = {{"m1.ogg", music}, {"m2.ogg", music}, {"m3.ogg", music}};
    // bad.ogg holds seven bytes of text, so its entry exists but cannot be decoded as Ogg Vorbis.
    se = {{"blip.ogg", blip}, {"bad.ogg", {'n', 'o', 't', ' ', 'o', 'g', 'g'}}};
    voice = {{"v001.ogg", blip}};
    WriteArchives();
    // The script's effect and music records are globals shared by every test, so they are zeroed
    // before the manager exists.
    memset(ScriptSoundEffects, 0, sizeof ScriptSoundEffects);
    memset(&ScriptBgmState, 0, sizeof ScriptBgmState);
    Sound = CreateSoundManager(0);
    ASSERT_NE(Sound, nullptr);
    ASSERT_EQ(Sound->error, 0);
  }
  void TearDown() override {
    DeleteSoundManager(Sound);
    // DeleteSoundManager also clears the global Sound pointer; the device tests below depend on
    // that.
    EXPECT_EQ(Sound, nullptr);
    SoundFixture::TearDown();
  }
  StreamChannel* Slot(int i) { return Sound->device->slots[i]; }
};

TEST(SoundVolumeTest, AttenuationTable) {
  struct {
    int32_t volume, attenuation;
  } table[] = {{1000, 0}, {500, -602}, {100, -2000}, {10, -4000}, {1, -6000}, {0, -10000},
               {-5, -10000}, {1500, 0}, {999, 0}, {990, -8}, {800, -193}, {2, -5397}};
  // The result is 2000 × log10(volume / 1000), truncated toward zero and clamped to 0 .. -10000:
  // 500 gives -602.06 and so -602, 990 gives -8.7 and so -8, 2 gives -5397.9 and so -5397, and 999
  // rounds to 0, as does anything above 1000.
  for (auto& t : table) EXPECT_EQ(VolumeToAttenuation(t.volume), t.attenuation) << t.volume;
}

TEST_F(ManagerTest, MusicAlternatesSlotsAndCrossFades) {
  // The first track goes to slot 21 (index 1) and, with the fade flag set, fades in even though
  // nothing was playing before it.
  ASSERT_EQ(PlayBgm(Sound, "m1.ogg", 1000, 1, 1000), 1);
  EXPECT_EQ(Sound->currentMusicIndex, 1u);
  ASSERT_NE(Slot(21), nullptr);
  EXPECT_EQ(Slot(20), nullptr);
  EXPECT_EQ(LoadChannelFade(Slot(21)).direction, 1);
  // The second track is started only once the first is playing, so the cross-fade meets a running
  // channel.
  ASSERT_TRUE(WaitFor([&] { return Slot(21)->state.load() == CHANNEL_PLAYING; }));
  ASSERT_EQ(PlayBgm(Sound, "m2.ogg", 1000, 1, 1000), 1);
  EXPECT_EQ(Sound->currentMusicIndex, 0u);
  ASSERT_NE(Slot(20), nullptr);
  ASSERT_NE(Slot(21), nullptr);
  EXPECT_EQ(LoadChannelFade(Slot(21)).direction, -1) << "the old track fades out";
  EXPECT_EQ(LoadChannelFade(Slot(20)).direction, 1) << "the new one fades in";
  EXPECT_TRUE(IsChannelPlaying(Sound->device, 20));
  EXPECT_TRUE(IsChannelPlaying(Sound->device, 21));
  // FadeOutBgm on the new track, twice: the second does nothing.
  FadeOutBgm(Sound, 500);
  uint32_t start = LoadChannelFade(Slot(20)).start;
  // The clock is moved between the two calls, so a restarted fade would show as a later start.
  TestNow += 100;
  FadeOutBgm(Sound, 500);
  EXPECT_EQ(LoadChannelFade(Slot(20)).start, start);
  // Past the fade lengths both stop and report so.
  TestNow += 2000;
  EXPECT_TRUE(WaitFor([&] { return !IsChannelPlaying(Sound->device, 20) && !IsChannelPlaying(Sound->device, 21); }));
  // A stopped channel is left in its slot until something replaces or stops it.
  EXPECT_EQ(Slot(21)->state.load(), (uint32_t)CHANNEL_STOPPED);
  // A third track goes into slot 21 again and replaces what was there.
  ASSERT_EQ(PlayBgm(Sound, "m3.ogg", 1000, 0, 0), 1);
  EXPECT_EQ(Slot(20), nullptr) << "without cross-fade the current track stops at once";
  EXPECT_EQ(LoadChannelFade(Slot(21)).direction, 0);
  StopBgm(Sound);
  EXPECT_EQ(Slot(21), nullptr);
}

TEST_F(ManagerTest, CrossFadeOfNoLengthStopsTheOldTrack) {
  ASSERT_EQ(PlayBgm(Sound, "m1.ogg", 1000, 0, 0), 1);
  ASSERT_NE(Slot(21), nullptr);
  ASSERT_EQ(PlayBgm(Sound, "m2.ogg", 1000, 1, 0), 1);
  // A fade flag with a length of 0 destroys the old track at once instead of fading it.
  EXPECT_EQ(Slot(21), nullptr);
  ASSERT_NE(Slot(20), nullptr);
  EXPECT_EQ(LoadChannelFade(Slot(20)).direction, 0);
  ASSERT_TRUE(WaitFor([&] { return Slot(20)->state.load() == CHANNEL_PLAYING; }));
  WaitPasses(Slot(20));
  // Attenuation 0 is full level: the new track starts at volume 1000 with no ramp.
  EXPECT_EQ(PlatformAudioGetVolume(Slot(20)->buffer), 0) << "at its level, not silent";
}

TEST_F(ManagerTest, MissingMusicLeavesTheSlotEmpty) {
  // A missing entry returns 0 before any channel is allocated.
  EXPECT_EQ(PlayBgm(Sound, "nothere.ogg", 1000, 0, 0), 0);
  EXPECT_EQ(Slot(21), nullptr);
  EXPECT_FALSE(IsChannelPlaying(Sound->device, 21));
}

TEST_F(ManagerTest, SetBgmVolumeReachesTheChannel) {
  ASSERT_EQ(PlayBgm(Sound, "m1.ogg", 1000, 0, 0), 1);
  ASSERT_TRUE(WaitFor([&] { return Slot(21)->state.load() == CHANNEL_PLAYING; }));
  SetBgmVolume(Sound, 100);
  // The channel thread clears volumeRequest when it takes the new volume; the passes that follow
  // make sure the buffer got it, and 100 maps to -2000 by the table above.
  ASSERT_TRUE(WaitFor([&] { return Slot(21)->volumeRequest.load() == 0; }));
  WaitPasses(Slot(21));
  EXPECT_EQ(PlatformAudioGetVolume(Slot(21)->buffer), -2000);
}

TEST_F(ManagerTest, EffectsVoicesAndSlots) {
  // Channel 3 is used twice: the effect goes to slot 3 and the voice to slot 13, and the loop flag
  // of 1 becomes a loopCount of -1, the endless loop.
  EXPECT_EQ(PlayEffectOrVoice(Sound, 3, "blip.ogg", 0, 1000, 1), 1);
  EXPECT_EQ(PlayEffectOrVoice(Sound, 3, "v001.ogg", 1, 1000, 0), 1);
  ASSERT_NE(Slot(3), nullptr);
  ASSERT_NE(Slot(13), nullptr);
  EXPECT_EQ(Slot(3)->loopCount, -1);
  EXPECT_EQ(Slot(13)->loopCount, 0);
  // The last argument chooses the voice slot, so only slot 13 is emptied.
  StopSound(Sound, 3, 1);
  EXPECT_EQ(Slot(13), nullptr);
  EXPECT_TRUE(IsChannelPlaying(Sound->device, 3));
  // Refused channels and slots.
  EXPECT_EQ(PlayEffectOrVoice(Sound, 10, "blip.ogg", 0, 1000, 0), 0);
  EXPECT_EQ(PlayEffectOrVoice(Sound, -1, "blip.ogg", 0, 1000, 0), 0);
  EXPECT_EQ(PlayEffectOrVoice(Sound, -10, "blip.ogg", 1, 1000, 0), 0);
  EXPECT_EQ(OpenSoundChannel(Sound->device, 128, "se.arc", "blip.ogg", 1000, 0, 0, 0, dir.path.c_str()), 0);
  EXPECT_EQ(OpenSoundChannel(Sound->device, -1, "se.arc", "blip.ogg", 1000, 0, 0, 0, dir.path.c_str()), 0);
  // Stopping an invalid channel must return without touching anything.
  StopSound(Sound, -1, 0);
  StopSound(Sound, -7, 1);
  for (int slot : {-1, 128, 5, 13, 22}) EXPECT_FALSE(IsChannelPlaying(Sound->device, slot)) << slot;
  // An entry that is not Ogg Vorbis starts (the entry exists) and then reports not playing.
  EXPECT_EQ(PlayEffectOrVoice(Sound, 1, "bad.ogg", 0, 1000, 0), 1);
  EXPECT_TRUE(WaitFor([&] { return !IsChannelPlaying(Sound->device, 1); }));
  EXPECT_EQ(Slot(1)->state.load(), (uint32_t)CHANNEL_ERROR);
  // Only slots 0 to 2 are emptied.
  StopAllSoundEffects();
  EXPECT_EQ(Slot(1), nullptr);
  EXPECT_NE(Slot(3), nullptr) << "only the script's three channels are stopped";
}

TEST_F(ManagerTest, AShortEffectFinishesWhenMixed) {
  ASSERT_EQ(PlayEffectOrVoice(Sound, 0, "blip.ogg", 0, 1000, 0), 1);
  std::vector<int16_t> out;
  // The loop is bounded at 2000 mixes so a channel that never ends fails the test instead of
  // hanging it.
  for (int i = 0; i < 2000 && IsChannelPlaying(Sound->device, 0); i++) {
    Mix(441, &out);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(IsChannelPlaying(Sound->device, 0));
  EXPECT_NE(Slot(0), nullptr) << "a finished channel stays in its slot";
  bool loud = false;
  // A sample above 1000 shows the effect was actually heard, not just marked as ended.
  for (int16_t v : out) loud |= v > 1000;
  EXPECT_TRUE(loud);
}

TEST_F(ManagerTest, SoundFoldersFollowTheInstallType) {
  struct {
    uint32_t type;
    bool musicFromSrc, voiceFromSrc;
  } table[] = {{0, true, true}, {1, false, true}, {2, false, false}, {3, false, false}};
  for (auto& t : table) {
    Settings.InstallType = t.type;
    EXPECT_STREQ(SoundFolder(0), t.musicFromSrc ? Settings.InstallSrc : Settings.InstallDir) << t.type;
    EXPECT_STREQ(SoundFolder(1), t.voiceFromSrc ? Settings.InstallSrc : Settings.InstallDir) << t.type;
  }
  // With type 1 the voice is looked for in InstallSrc, where it is not.
  Settings.InstallType = 1;
  // The voice is not in InstallSrc, so the call fails, while the effect is still found.
  EXPECT_EQ(PlayEffectOrVoice(Sound, 3, "v001.ogg", 1, 1000, 0), 0);
  EXPECT_EQ(PlayEffectOrVoice(Sound, 3, "blip.ogg", 0, 1000, 0), 1);
}

TEST_F(ManagerTest, ScriptMusicOpcodes) {
  Settings.Volume[2] = 500;
  // The script name gets ".ogg" appended, and Settings.Volume[2] becomes the channel's volume.
  EXPECT_EQ(ScriptPlayBgm(0, 0, "m1"), 0);
  EXPECT_STREQ(ScriptBgmState.name, "m1.ogg");
  EXPECT_EQ(ScriptBgmState.playing, 1u);
  StreamChannel* first = Slot(21);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->currentVolume, 500);
  // The name is matched ignoring case, so the running channel stays and the music index does not
  // change.
  EXPECT_EQ(ScriptPlayBgm(1, 1000, "M1.OGG"), 0);
  EXPECT_EQ(Slot(21), first) << "the same track keeps playing";
  EXPECT_EQ(Sound->currentMusicIndex, 1u);
  // A missing track clears playing but still records the name it looked for.
  EXPECT_EQ(ScriptPlayBgm(0, 0, "none"), SCRIPT_SOUND_FAILED);
  EXPECT_EQ(ScriptBgmState.playing, 0u);
  EXPECT_STREQ(ScriptBgmState.name, "none.ogg");
  Settings.Mute[2] = 1;
  // Muted music is reported as playing while both music slots are left empty.
  EXPECT_EQ(ScriptPlayBgm(0, 0, "m2"), 0);
  EXPECT_EQ(ScriptBgmState.playing, 1u) << "muted music counts as playing";
  EXPECT_EQ(Slot(20), nullptr);
  EXPECT_EQ(Slot(21), nullptr);
  Settings.Mute[2] = 0;
  ScriptBgmState.playing = 0;
  ASSERT_EQ(ScriptPlayBgm(0, 0, "m3"), 0);
  // Which slot m3 lands on depends on the calls before it, so it is worked out from the music
  // index.
  int slot = 20 + (int)Sound->currentMusicIndex;
  ASSERT_NE(Slot(slot), nullptr);
  ASSERT_TRUE(WaitFor([&] { return Slot(slot)->state.load() == CHANNEL_PLAYING; }));
  // A fade length clears playing at once while the channel fades; a length of 0 then removes the
  // channel.
  ScriptStopBgm(1, 300);
  EXPECT_EQ(LoadChannelFade(Slot(slot)).direction, -1);
  EXPECT_EQ(ScriptBgmState.playing, 0u);
  ScriptStopBgm(1, 0);
  EXPECT_EQ(Slot(slot), nullptr);
}

TEST_F(ManagerTest, ScriptEffectOpcodesAndTheWaitTest) {
  Settings.Volume[1] = 1000;
  // A set wait flag makes the call return SCRIPT_SOUND_YIELD so the interpreter holds.
  EXPECT_EQ(ScriptPlaySoundEffect(0, 0, 1, "blip", 0), SCRIPT_SOUND_YIELD);
  EXPECT_STREQ(ScriptSoundEffects[0].name, "blip.ogg");
  EXPECT_EQ(ScriptSoundEffects[0].wait, 1u);
  // The record is still filled in with active and loop set, but wait is cleared because nothing is
  // playing.
  EXPECT_EQ(ScriptPlaySoundEffect(1, 1, 1, "gone", 0), SCRIPT_SOUND_FAILED) << "a missing effect is not waited for";
  EXPECT_EQ(ScriptSoundEffects[1].active, 1u);
  EXPECT_EQ(ScriptSoundEffects[1].loop, 1u);
  EXPECT_EQ(ScriptSoundEffects[1].wait, 0u);
  EXPECT_EQ(ScriptPlaySoundEffect(2, 1, 0, "blip", 0), 0);
  EXPECT_TRUE(ScriptSoundEffectWaiting());
  // A waited-for effect whose record outlived its channel (a loaded game) is released at the next test.
  ScriptSoundEffects[1].wait = 1;
  EXPECT_TRUE(ScriptSoundEffectWaiting());
  EXPECT_EQ(ScriptSoundEffects[1].wait, 0u);
  EXPECT_EQ(ScriptSoundEffects[1].loop, 0u);
  EXPECT_EQ(ScriptSoundEffects[2].loop, 1u) << "records without wait are not looked at";
  // Mixing plays the effect on channel 0 to its end, which releases the wait.
  for (int i = 0; i < 2000 && ScriptSoundEffectWaiting(); i++) {
    Mix(441);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(ScriptSoundEffectWaiting());
  EXPECT_EQ(ScriptSoundEffects[0].wait, 0u);
  EXPECT_EQ(ScriptSoundEffects[0].active, 1u);
  // Stopping empties the slot and marks the record inactive.
  ScriptStopSoundEffect(2);
  EXPECT_EQ(Slot(2), nullptr);
  EXPECT_EQ(ScriptSoundEffects[2].active, 0u);
  // Skipping or muted effects keep the record but play nothing and never wait.
  EXPECT_EQ(ScriptPlaySoundEffect(0, 0, 1, "blip", 1), 0);
  EXPECT_EQ(Slot(0), nullptr);
  EXPECT_EQ(ScriptSoundEffects[0].active, 1u);
  EXPECT_EQ(ScriptSoundEffects[0].wait, 0u);
  Settings.Mute[1] = 1;
  EXPECT_EQ(ScriptPlaySoundEffect(0, 0, 1, "blip", 0), 0);
  EXPECT_EQ(Slot(0), nullptr);
  // Channels outside the script's 0..2 return 0 without playing.
  EXPECT_EQ(ScriptPlaySoundEffect(-1, 0, 1, "blip", 0), 0);
  EXPECT_EQ(ScriptPlaySoundEffect(3, 0, 1, "blip", 0), 0);
}

// The sound opcodes run through the interpreter: an effect with its wait flag holds the script until it has
// played; a missing track shows its box and play goes on; music then plays on a music slot.
TEST_F(ManagerTest, SoundOpcodesThroughTheInterpreter) {
  Settings.Volume[1] = Settings.Volume[2] = 1000;
  std::vector<uint8_t> code;
  std::string error;
  ASSERT_TRUE(AssembleScriptFile("SE_PLAY 0, 0, 1, \"blip\"\n"
                                 "BGM_PLAY 0, 0, \"gone\"\n"
                                 "BGM_PLAY 0, 0, \"m1\"\n"
                                 "SE_STOP 0\n"
                                 "QUIT\n",
                                 &code, &error))
      << error;
  ASSERT_TRUE(WriteArchiveFile((dir / "RIO.ARC").c_str(), {{"SNDTEST.scr", {code.begin(), code.end()}}}, &error));
  ClearScriptState();
  ASSERT_TRUE(LoadScript("RIO.ARC", "SNDTEST"));
  // Any close request left pending is dropped, so the final check sees only QUIT's.
  TakeCloseMessage();
  // The first run stops at SE_PLAY because of its wait flag; the second is still held there.
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptSoundEffects[0].wait, 1u);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptBgmState.playing, 0u) << "the script waits on the effect";
  for (int i = 0; i < 2000 && ScriptSoundEffectWaiting(); i++) {
    Mix(441);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // With the effect finished, one run goes through the missing track and m1, and SE_STOP 0 clears
  // record 0's active flag.
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptBgmState.playing, 1u);
  EXPECT_STREQ(ScriptBgmState.name, "m1.ogg");
  EXPECT_TRUE(Slot(20) || Slot(21));
  EXPECT_EQ(ScriptSoundEffects[0].active, 0u);
  EXPECT_TRUE(TakeCloseMessage()) << "QUIT requests the close; the missing track did not";
  ReleaseScript();
}

TEST(ScriptSoundNameTest, MeasuredWithTheExtensionAndNeverCut) {
  const std::string b255(255, 'b'), b256(256, 'b'), b255ogg = b255 + ".ogg";
  struct Case {
    std::string name;
    int size;
    const char* want;  // null: refused
  } cases[] = {
      {"se01", 16, "se01.ogg"},
      {"abcdefghijk", 16, "abcdefghijk.ogg"},  // 15 bytes: the field's longest
      {"abcdefghijkl", 16, nullptr},           // 16 bytes with ".ogg": once cut to "abcdefghijkl.og"
      {"abcdefghijklmno", 16, nullptr},
      {"abcdefghij.wav", 16, "abcdefghij.wav"},  // a name with its own extension is kept as it is
      {"abcdefghijkl.wa", 16, "abcdefghijkl.wa"},
      {"v0001234", 13, "v0001234.ogg"},
      {"v00012345", 13, nullptr},
      {b255, 260, b255ogg.c_str()},  // 259 bytes: the music field's longest
      {"", 16, ".ogg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[300];
    // Filling with 0x5A shows both unwritten bytes inside the field and any write past it.
    memset(out, 0x5A, sizeof out);
    // The name plus ".ogg" and its terminator must fit in size bytes: "abcdefghijk" is 11 + 4 = 15
    // bytes plus the terminator, so exactly 16. A name that does not fit returns 0 with an empty,
    // zero-filled field.
    EXPECT_EQ(ScriptSoundFileName(c.name.c_str(), out, c.size), c.want ? 1 : 0);
    EXPECT_STREQ(out, c.want ? c.want : "");
    for (int i = (int)strlen(out); i < c.size; i++) ASSERT_EQ(out[i], 0) << "byte " << i << " of the field";
    EXPECT_EQ((unsigned char)out[c.size], 0x5A) << "nothing written past the field";
  }
  char out[260];
  // 256 + 4 = 260 bytes leaves no room for the terminator in a 260-byte field.
  EXPECT_EQ(ScriptSoundFileName(b256.c_str(), out, sizeof out), 0);
}

TEST_F(ManagerTest, NamesThatDoNotFitTheirFieldAreMissingAndLeaveNoCutName) {
  // active is set beforehand to show that a refused name clears it.
  ScriptSoundEffects[1].active = 1;
  EXPECT_EQ(ScriptPlaySoundEffect(1, 0, 1, "abcdefghijkl", 0), SCRIPT_SOUND_FAILED);
  EXPECT_EQ(ScriptSoundEffects[1].active, 0u);
  EXPECT_EQ(ScriptSoundEffects[1].wait, 0u);
  EXPECT_EQ(std::string(ScriptSoundEffects[1].name, sizeof ScriptSoundEffects[1].name), std::string(16, '\0'));
  EXPECT_EQ(Slot(1), nullptr);
  // The name is filled with 'x' so the check can tell that every byte after "m1.ogg" was zeroed.
  memset(ScriptBgmState.name, 'x', sizeof ScriptBgmState.name);
  ASSERT_EQ(ScriptPlayBgm(0, 0, "m1"), 0);
  // The saved record holds the name and zeros after it, so equal states save as equal bytes.
  EXPECT_EQ(std::string(ScriptBgmState.name, sizeof ScriptBgmState.name),
            std::string("m1.ogg") + std::string(sizeof ScriptBgmState.name - 6, '\0'));
  EXPECT_EQ(ScriptPlayBgm(0, 0, std::string(256, 'm').c_str()), SCRIPT_SOUND_FAILED);
  EXPECT_EQ(ScriptBgmState.playing, 0u);
  EXPECT_STREQ(ScriptBgmState.name, "");
  // Nine characters plus ".ogg" and the terminator exceed the 13-byte voice field.
  EXPECT_EQ(ScriptPlayVoice("v00012345", 0), SCRIPT_VOICE_FAILED);
  EXPECT_EQ(Slot(13), nullptr);
  // Through the interpreter the box names the whole file, and play goes on.
  std::vector<uint8_t> code;
  std::string error;
  ASSERT_TRUE(AssembleScriptFile("SE_PLAY 0, 0, 1, \"abcdefghijklmno\"\nWAIT\nEND\n", &code, &error)) << error;
  ASSERT_TRUE(WriteArchiveFile((dir / "RIO.ARC").c_str(), {{"SNDTEST.scr", {code.begin(), code.end()}}}, &error));
  ClearScriptState();
  ASSERT_TRUE(LoadScript("RIO.ARC", "SNDTEST"));
  // The box text goes to stderr here, so it is captured to check that the full 19-byte file name
  // appears.
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunScript(0, 0), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("abcdefghijklmno.ogg"), std::string::npos) << err;
  EXPECT_EQ(CloseMessagePending(), 0);
  ReleaseScript();
}

TEST_F(ManagerTest, AClickEndsOnlyTheWaitedForEffects) {
  // Channel 0 loops and is waited for; channel 1 loops without a wait, so only channel 0 is
  // stopped.
  ASSERT_EQ(ScriptPlaySoundEffect(0, 1, 1, "blip", 0), SCRIPT_SOUND_YIELD);
  ASSERT_EQ(ScriptPlaySoundEffect(1, 1, 0, "blip", 0), 0);
  ScriptStopWaitedSoundEffects();
  EXPECT_EQ(Slot(0), nullptr);
  EXPECT_EQ(ScriptSoundEffects[0].wait, 0u);
  EXPECT_NE(Slot(1), nullptr);
  EXPECT_FALSE(ScriptSoundEffectWaiting());
}

TEST_F(ManagerTest, ScriptVoiceOpcodes) {
  EXPECT_EQ(ScriptPlayVoice("v001", 0), SCRIPT_VOICE_PLAYING);
  EXPECT_TRUE(ScriptVoicePlaying());
  // A skip flag returns SCRIPT_VOICE_SKIPPED and leaves the current voice running.
  EXPECT_EQ(ScriptPlayVoice("v002", 1), SCRIPT_VOICE_SKIPPED);
  EXPECT_TRUE(ScriptVoicePlaying()) << "skipping leaves the voice alone";
  // A missing voice returns SCRIPT_VOICE_FAILED and leaves no voice playing, as muting does.
  EXPECT_EQ(ScriptPlayVoice("v002", 0), SCRIPT_VOICE_FAILED);
  EXPECT_FALSE(ScriptVoicePlaying());
  EXPECT_EQ(ScriptPlayVoice("v001", 0), SCRIPT_VOICE_PLAYING);
  Settings.Mute[0] = 1;
  EXPECT_EQ(ScriptPlayVoice("v001", 0), SCRIPT_VOICE_MUTED);
  EXPECT_FALSE(ScriptVoicePlaying());
  Settings.Mute[0] = 0;
  EXPECT_EQ(ScriptPlayVoice("v001", 0), SCRIPT_VOICE_PLAYING);
  ScriptStopVoice();
  EXPECT_EQ(Slot(13), nullptr);
}

TEST_F(ManagerTest, AbortingACalledScriptDestroysItsEffectAndVoiceChannels) {
  for (int channel : {0, 1, 2, 3, 4}) ASSERT_EQ(PlayEffectOrVoice(Sound, channel, "blip.ogg", 0, 1000, 1), 1);
  // The script voice channel lands on slot 13, and voice channel 2 on slot 12.
  ASSERT_EQ(PlayEffectOrVoice(Sound, SOUND_SCRIPT_VOICE_CHANNEL, "v001.ogg", 1, 1000, 1), 1);
  ASSERT_EQ(PlayEffectOrVoice(Sound, 2, "v001.ogg", 1, 1000, 1), 1);  // slot 12: another voice channel
  ASSERT_EQ(PlayBgm(Sound, "m1.ogg", 1000, 0, 0), 1);
  AbortCalledScript();
  // Only the effect slots 0 to 2 and the script voice slot 13 are emptied; slots 3 and 4, the
  // other voice and the music stay.
  for (int slot : {0, 1, 2, 13}) EXPECT_EQ(Slot(slot), nullptr) << slot;
  for (int slot : {3, 4, 12, 21}) EXPECT_NE(Slot(slot), nullptr) << slot;
  AbortCalledScript();  // empty slots: nothing to do
  EXPECT_EQ(Slot(0), nullptr);
}

TEST(SoundDeviceTest, NoOutputMeansAFailedDeviceAndQuietCalls) {
  // An unknown driver makes the device open fail while the manager is still created, with error
  // -1.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SoundManager* m = CreateSoundManager(0);
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->error, -1);
  EXPECT_EQ(PlayBgm(m, "m1.ogg", 1000, 1, 100), 0);
  EXPECT_EQ(PlayEffectOrVoice(m, 0, "blip.ogg", 0, 1000, 0), 0);
  StopBgm(m);
  FadeOutBgm(m, 100);
  SetBgmVolume(m, 10);
  StopSound(m, 0, 0);
  EXPECT_FALSE(IsChannelPlaying(m->device, 20));
  // Sound is pointed at the failed manager so the script-side functions use it;
  // AnySoundEffectPlaying must still clear a stale wait.
  Sound = m;
  memset(ScriptSoundEffects, 0, sizeof ScriptSoundEffects);
  ScriptSoundEffects[0].wait = 1;
  EXPECT_FALSE(AnySoundEffectPlaying());
  EXPECT_EQ(ScriptSoundEffects[0].wait, 0u);
  EXPECT_FALSE(ScriptVoicePlaying());
  DeleteSoundManager(m);
  EXPECT_EQ(Sound, nullptr);
  // And no manager at all.
  EXPECT_EQ(PlayBgm(nullptr, "m1.ogg", 1000, 0, 0), 0);
  EXPECT_EQ(ScriptPlayBgm(0, 0, "m1"), SCRIPT_SOUND_FAILED);
  ScriptStopVoice();
  StopAllSoundEffects();
}

}  // namespace

namespace {

// The whole road on SDL's disk driver: the manager opens the device, a channel thread streams an effect, SDL's
// thread mixes it into the file, and the channel reports its end.
TEST(SoundDeviceTest, EffectThroughTheDiskDriver) {
  TempDir dir;
  // This test has no fixture, so it sets up Settings itself; install type 2 takes sound from
  // InstallDir.
  memset(&Settings, 0, sizeof Settings);
  Settings.InstallType = 2;
  snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", dir.path.c_str());
  OggToneSpec spec;
  spec.rate = 22050;
  spec.channels = 1;
  spec.seconds = 0.3;
  spec.amplitude = 0.8;
  std::vector<unsigned char> tone;
  std::string error;
  ASSERT_TRUE(MakeOggVorbis(spec, &tone, &error)) << error;
  ASSERT_TRUE(WriteArchiveFile((dir / "se.arc").c_str(), {{"tone.ogg", tone}}, &error)) << error;
  std::string out = dir / "out.raw";
  // The variables are needed only while CreateSoundManager opens the device, and are removed
  // afterwards so later tests get the default driver.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  Sound = CreateSoundManager(0);
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  ASSERT_NE(Sound, nullptr);
  ASSERT_EQ(Sound->error, 0);
  EXPECT_TRUE(Sound->device->ownsOutput);
  ASSERT_EQ(PlayEffectOrVoice(Sound, 4, "tone.ogg", 0, 1000, 0), 1);
  // The device's own thread does the mixing here, so the wait is longer than the default.
  EXPECT_TRUE(WaitFor([] { return !IsChannelPlaying(Sound->device, 4); }, 5000));
  DeleteSoundManager(Sound);
  // The file is read only after the device is closed.
  EXPECT_FALSE(PlatformAudioIsOpen());
  std::vector<unsigned char> raw = ReadBytes(out);
  int loud = 0;
  for (size_t i = 0; i + 1 < raw.size(); i += 2) {
    int16_t v;
    memcpy(&v, &raw[i], 2);
    loud += v > 20000 || v < -20000;
  }
  // The check counts 16-bit samples beyond ±20000, a threshold below 0.8 of full scale (about
  // 26214), so enough of them show the tone reached the file at its level.
  EXPECT_GT(loud, 1000) << raw.size() << " bytes written";
}

}  // namespace
