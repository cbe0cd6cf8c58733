// Streaming channels driven by hand (no thread) against the manual mixer and the test clock.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "sound/sound.h"
#include "tests/sound/soundtest.h"

namespace {

struct StreamTest : SoundFixture {
  std::unique_ptr<StreamChannel> ch{new StreamChannel};
  int created = 0;
  void TearDown() override {
    if (created) DestroyStreamChannel(ch.get());
    SoundFixture::TearDown();
  }
  // Writes the archive and opens `name` from it on a channel without a thread.
  void Open(const char* name, int32_t volume = 1000, int32_t loops = 0, int fadeIn = 0, uint32_t fadeLength = 0) {
    WriteArchives();
    CreateStreamChannel(ch.get(), dir.path.c_str(), name, 0, "bgm.arc", volume, loops, fadeIn, fadeLength, 0);
    created = 1;
    if (ch->entry.stream) StreamChannelStartup(ch.get());
  }
  // Decodes the whole stream chunk by chunk (no buffer involved). Returns the PCM.
  std::vector<int16_t> DecodeAll(int* chunks = nullptr, uint32_t* largest = nullptr) {
    std::vector<int16_t> pcm;
    int n = 0;
    uint32_t big = 0;
    for (int guard = 0; guard < 100000; guard++) {
      int r = DecodeOggChunk(ch.get());
      EXPECT_NE(r, 2);
      EXPECT_LE(ch->chunkBytes, ch->chunkCap);
      const int16_t* s = (const int16_t*)ch->staging;
      pcm.insert(pcm.end(), s, s + ch->chunkBytes / 2);
      if (ch->chunkBytes > big) big = ch->chunkBytes;
      ch->chunkReady = 0;
      n++;
      if (r == 0) break;
    }
    if (chunks) *chunks = n;
    if (largest) *largest = big;
    return pcm;
  }
  // Mixes one pass's worth; the output counts from the moment the buffer started playing.
  void MixPlayed(int frames, std::vector<int16_t>* out, StreamChannel* c = nullptr) {
    if (!c) c = ch.get();
    Mix(frames, c->buffer && (PlatformAudioIsPlaying(c->buffer) || !out->empty()) ? out : nullptr);
  }
  // Runs passes with `frames` mixed between them until the channel stops or `maxPasses` ran; returns the mix.
  std::vector<int16_t> Play(int frames, int maxPasses, int* passes = nullptr) {
    std::vector<int16_t> out;
    int n = 0;
    while (n < maxPasses && StreamChannelPass(ch.get())) {
      n++;
      MixPlayed(frames, &out);
    }
    if (passes) *passes = n;
    return out;
  }
};

// Decoding through libogg and libvorbis gives what libvorbisfile gives, sample for sample, in every format.
TEST_F(StreamTest, DecodedPcmMatchesTheReference) {
  struct Case {
    OggToneKind kind;
    int rate, channels;
    double seconds;
  } cases[] = {
      {OGG_CHORD, 44100, 2, 3.0}, {OGG_SINE, 22050, 1, 2.5}, {OGG_SINE, 48000, 2, 1.0},
      {OGG_CHORD, 8000, 1, 6.0},  {OGG_SINE, 44100, 1, 0.05}, {OGG_CHORD, 44100, 6, 1.0},
      {OGG_SINE, 22050, 3, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << c.seconds << " s");
    std::vector<unsigned char> bytes = Ogg(c.kind, c.rate, c.channels, c.seconds);
    bgm = {{"t.ogg", bytes}};
    Open("t.ogg");
    ASSERT_EQ(ch->state.load(), (uint32_t)CHANNEL_PLAYING);
    EXPECT_EQ(ch->channels, c.channels);
    EXPECT_EQ(ch->rate, c.rate);
    EXPECT_EQ(ch->bufferBytes, 8u * c.rate * c.channels * 2);
    std::vector<int16_t> want = ReferenceDecode(bytes);
    ASSERT_FALSE(want.empty());
    std::vector<int16_t> got = DecodeAll();
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
    EXPECT_EQ(ch->total, (uint64_t)want.size() * 2);
    DestroyStreamChannel(ch.get());
    created = 0;
    ch.reset(new StreamChannel);
  }
}

// Silence compresses so well that one block of the entry holds more than a chunk may take: what the cap
// holds back comes out in the next chunk, nothing is dropped.
TEST_F(StreamTest, AudioBeyondTheChunkCapIsKept) {
  struct Case {
    int rate, channels;
    double seconds;
    uint32_t cap;
    const char* why;
  } cases[] = {
      {8000, 1, 30.0, 64000, "half of an 8 s mono 8 kHz buffer"},
      {44100, 8, 20.0, STREAM_STAGING_BYTES, "the staging buffer, below 80 % of four seconds of 8 channels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch");
    std::vector<unsigned char> bytes = Ogg(OGG_SILENCE, c.rate, c.channels, c.seconds);
    bgm = {{"s.ogg", bytes}};
    Open("s.ogg");
    int chunks;
    uint32_t largest;
    std::vector<int16_t> got = DecodeAll(&chunks, &largest);
    EXPECT_EQ(got.size(), ReferenceDecode(bytes).size());
    EXPECT_EQ(largest, ch->chunkCap);
    EXPECT_EQ(ch->chunkCap, c.cap) << c.why;
    EXPECT_GT(chunks, 3);
    DestroyStreamChannel(ch.get());
    created = 0;
    ch.reset(new StreamChannel);
  }
}

// A tone on one channel of a stream comes out of the mixer on that channel's side only, the other side
// silent; mono sounds on both sides alike.
TEST_F(StreamTest, ChannelsMixDownToTheirSides) {
  enum { LEFT, RIGHT, BOTH };
  struct Case {
    int channels, solo, side;
    const char* layout;
  } cases[] = {
      {6, 0, LEFT, "5.1, front left"},    {3, 2, RIGHT, "L C R, right"}, {8, 2, RIGHT, "7.1, front right"},
      {4, 0, LEFT, "quad, front left"},   {2, 1, RIGHT, "stereo, right"}, {1, 0, BOTH, "mono"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    OggToneSpec spec;
    spec.channels = c.channels;
    spec.soloChannel = c.solo;
    spec.seconds = 1.0;
    std::vector<unsigned char> bytes;
    std::string error;
    ASSERT_TRUE(MakeOggVorbis(spec, &bytes, &error)) << error;
    bgm = {{"bgm01.ogg", bytes}};
    Open("bgm01.ogg");
    std::vector<int16_t> out = Play(705, 1000);
    EXPECT_EQ(ch->state.load(), (uint32_t)CHANNEL_STOPPED);
    int peak[2] = {0, 0}, sounding[2] = {0, 0};
    for (size_t i = 0; i < out.size(); i++) {
      peak[i % 2] = std::max(peak[i % 2], std::abs((int)out[i]));
      sounding[i % 2] += out[i] != 0;
    }
    int side = c.side == BOTH ? LEFT : c.side;
    EXPECT_GT(peak[side], 2000) << "the tone's side";
    EXPECT_GT(sounding[side], 44100 * 9 / 10) << "the tone's second is heard whole";
    if (c.side == BOTH) {
      EXPECT_EQ(peak[0], peak[1]);
      EXPECT_EQ(sounding[0], sounding[1]);
    } else {
      EXPECT_EQ(peak[1 - c.side], 0) << "the other side";
    }
    DestroyStreamChannel(ch.get());
    created = 0;
    ch.reset(new StreamChannel);
  }
}

// The mixer hears the decoded stream exactly (44.1 kHz stereo at full volume passes through unchanged), then
// silence; the channel reports its end only after the last sample went out, and stops.
TEST_F(StreamTest, ShortStreamPlaysWholeAndFinishes) {
  std::vector<unsigned char> bytes = Ogg(OGG_CHORD, 44100, 2, 1.5);
  bgm = {{"t.ogg", bytes}};
  Open("t.ogg");
  std::vector<int16_t> want = ReferenceDecode(bytes);
  std::vector<int16_t> out;
  int passes = 0;
  while (passes < 1000 && StreamChannelPass(ch.get())) {
    passes++;
    uint32_t state = ch->state.load();
    ASSERT_TRUE(state == CHANNEL_PLAYING || state == CHANNEL_DRAINING || state == CHANNEL_STOPPED) << state;
    if (state == CHANNEL_DRAINING && !ch->finished.load()) {
      EXPECT_LT(out.size(), want.size() + 2 * 705) << "finished late";
    }
    MixPlayed(705, &out);  // 16 ms
  }
  EXPECT_EQ(ch->state.load(), (uint32_t)CHANNEL_STOPPED);
  EXPECT_EQ(ch->finished.load(), 1u);
  ASSERT_GE(out.size(), want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
  for (size_t i = want.size(); i < out.size(); i++) ASSERT_EQ(out[i], 0) << "noise after the end at " << i;
}

// A stream longer than the eight-second buffer wraps it; the end is found by the end mark.
TEST_F(StreamTest, LongStreamFinishesAfterItsLastSample) {
  std::vector<unsigned char> bytes = Ogg(OGG_SINE, 8000, 1, 11.0);
  bgm = {{"t.ogg", bytes}};
  Open("t.ogg");
  std::vector<int16_t> want = ReferenceDecode(bytes);
  std::vector<int16_t> out;
  size_t heardWhenFinished = 0;
  for (int passes = 0; passes < 2000 && StreamChannelPass(ch.get()); passes++) {
    if (ch->finished.load() && !heardWhenFinished) heardWhenFinished = out.size() / 2;
    MixPlayed(705, &out);
  }
  EXPECT_EQ(ch->state.load(), (uint32_t)CHANNEL_STOPPED);
  EXPECT_GT(ch->total, (uint64_t)ch->bufferBytes);
  // Output frames are 44.1 kHz; the stream's frames last 44100 / 8000 of them.
  double streamFrames = want.size() * 44100.0 / 8000.0;
  EXPECT_GE(heardWhenFinished, (size_t)(streamFrames - 705));
  // The write position trails the cursor by up to one silence step (2756 bytes: 1378 frames at 8 kHz).
  EXPECT_LE(heardWhenFinished, (size_t)(streamFrames + 1378 * 44100.0 / 8000.0 + 2 * 705));
}

// Looping without end: the state never drains, the total keeps growing and the loop point is seamless.
TEST_F(StreamTest, EndlessLoopRepeatsSeamlessly) {
  std::vector<unsigned char> bytes = Ogg(OGG_SINE, 44100, 2, 0.5);
  bgm = {{"t.ogg", bytes}};
  Open("t.ogg", 1000, -1);
  std::vector<int16_t> want = ReferenceDecode(bytes);
  std::vector<int16_t> out = Play(705, 200);
  EXPECT_EQ(ch->state.load(), (uint32_t)CHANNEL_PLAYING);
  EXPECT_EQ(ch->loopCount, -1);
  EXPECT_GT(ch->total, 5 * want.size() * 2);
  ASSERT_GT(out.size(), 4 * want.size());
  for (int k = 0; k < 4; k++)
    EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin() + (long)(k * want.size()))) << "pass " << k;
}

// A loop count of 2 plays the stream three times in all, then drains and stops.
TEST_F(StreamTest, LoopCountPlaysThatManyMoreTimes) {
  std::vector<unsigned char> bytes = Ogg(OGG_CHORD, 44100, 2, 0.4);
  bgm = {{"t.ogg", bytes}};
  Open("t.ogg", 1000, 2);
  std::vector<int16_t> want = ReferenceDecode(bytes);
  std::vector<int16_t> out = Play(705, 1000);
  EXPECT_EQ(ch->state.load(), (uint32_t)CHANNEL_STOPPED);
  EXPECT_EQ(ch->loopCount, 0);
  EXPECT_EQ(ch->total, 3 * want.size() * 2);
  ASSERT_GE(out.size(), 3 * want.size());
  for (int k = 0; k < 3; k++)
    EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin() + (long)(k * want.size())));
  for (size_t i = 3 * want.size(); i < out.size(); i++) ASSERT_EQ(out[i], 0);
}

TEST_F(StreamTest, BadEntries) {
  std::vector<unsigned char> good = Ogg(OGG_CHORD, 44100, 2, 10.0);
  std::vector<unsigned char> garbage(20000);
  for (size_t i = 0; i < garbage.size(); i++) garbage[i] = (unsigned char)(i * 7919 >> 3);
  std::vector<unsigned char> truncated(good.begin(), good.begin() + (long)good.size() / 2);
  std::vector<unsigned char> headersOnly(good.begin(), good.begin() + 200);
  std::vector<unsigned char> empty;
  // An Ogg stream that is not Vorbis: the pages of a good file with the first packet's signature spoiled.
  std::vector<unsigned char> notVorbis = good;
  notVorbis[28 + 1] = 'X';
  bgm = {{"garbage.ogg", garbage}, {"trunc.ogg", truncated}, {"hdr.ogg", headersOnly},
         {"empty.ogg", empty},     {"notv.ogg", notVorbis}};
  WriteArchives();
  struct Case {
    const char* name;
    uint32_t state;  // after start-up
  } cases[] = {
      {"missing.ogg", CHANNEL_ERROR}, {"garbage.ogg", CHANNEL_ERROR}, {"hdr.ogg", CHANNEL_ERROR},
      {"empty.ogg", CHANNEL_ERROR},   {"notv.ogg", CHANNEL_ERROR},    {"trunc.ogg", CHANNEL_PLAYING},
  };
  int descriptors = OpenDescriptorCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<StreamChannel> s(new StreamChannel);
    CreateStreamChannel(s.get(), dir.path.c_str(), c.name, 0, "bgm.arc", 1000, 0, 0, 0, 0);
    if (!strcmp(c.name, "missing.ogg")) {
      EXPECT_EQ(s->state.load(), (uint32_t)CHANNEL_ERROR);
      EXPECT_FALSE(s->hasThread);
      DestroyStreamChannel(s.get());
      continue;
    }
    StreamChannelStartup(s.get());
    EXPECT_EQ(s->state.load(), c.state);
    std::vector<int16_t> out;
    int passes = 0;
    while (passes < 2000 && StreamChannelPass(s.get())) {
      passes++;
      MixPlayed(705, &out, s.get());
    }
    if (c.state == CHANNEL_ERROR) {
      EXPECT_EQ(passes, 2000) << "an errored channel idles until destroyed";
      EXPECT_EQ(s->buffer, nullptr);
      for (int16_t v : out) ASSERT_EQ(v, 0);
    } else {
      EXPECT_EQ(s->state.load(), (uint32_t)CHANNEL_STOPPED) << "a cut stream plays what it has and ends";
      std::vector<int16_t> want = ReferenceDecode(good);
      EXPECT_GT(s->total, 0u);
      EXPECT_LT(s->total, want.size() * 2);
      EXPECT_TRUE(std::equal(out.begin(), out.begin() + (long)(s->total / 2), want.begin()));
    }
    DestroyStreamChannel(s.get());
  }
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// Without an end-of-stream page the stream ends where its entry ends: the next entry of the archive (another
// stream of the same serial number) is never read.
TEST_F(StreamTest, ReadsStopAtTheEntrysEnd) {
  std::vector<unsigned char> a = Ogg(OGG_SINE, 44100, 2, 1.0);
  std::vector<unsigned char> b = Ogg(OGG_CHORD, 44100, 2, 1.0, 300);
  ASSERT_EQ(ClearOggEndOfStream(&a), 1);
  bgm = {{"a.ogg", a}, {"b.ogg", b}};
  Open("a.ogg");
  std::vector<int16_t> got = DecodeAll();
  std::vector<int16_t> want = ReferenceDecode(a);
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
  EXPECT_EQ(ch->entryRead, a.size());
  // And looping such a stream rewinds at the entry's end.
  DestroyStreamChannel(ch.get());
  ch.reset(new StreamChannel);
  Open("a.ogg", 1000, 1);
  Play(705, 1000);
  EXPECT_EQ(ch->state.load(), (uint32_t)CHANNEL_STOPPED);
  EXPECT_EQ(ch->total, 2 * want.size() * 2);
}

// A rewind that finds no stream any more (the archive changed under the channel) drains what was decoded.
TEST_F(StreamTest, FailedReopenDrains) {
  std::vector<unsigned char> bytes = Ogg(OGG_SINE, 44100, 2, 0.3);
  bgm = {{"t.ogg", bytes}};
  Open("t.ogg", 1000, -1);
  // Spoil the first page in the open archive's file: the decoder already holds the headers.
  FILE* f = fopen((dir / "bgm.arc").c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  fseeko(f, ch->startPosition, SEEK_SET);
  fputs("JUNK", f);
  fclose(f);
  Play(705, 1000);
  EXPECT_EQ(ch->state.load(), (uint32_t)CHANNEL_STOPPED);
  EXPECT_EQ(ch->total, ReferenceDecode(bytes).size() * 2);
}

TEST_F(StreamTest, FadeOutFollowsTheClockAndStops) {
  bgm = {{"t.ogg", Ogg(OGG_SINE, 44100, 2, 3.0)}};
  Open("t.ogg", 800, -1);
  StreamChannelPass(ch.get());
  EXPECT_EQ(PlatformAudioGetVolume(ch->buffer), VolumeToAttenuation(800));
  EXPECT_EQ(StartChannelFadeOut(ch.get(), 0), 0);
  EXPECT_EQ(LoadChannelFade(ch.get()).direction, 0);
  ASSERT_EQ(StartChannelFadeOut(ch.get(), 1000), 1);
  EXPECT_EQ(StartChannelFadeOut(ch.get(), 1000), 0) << "already fading out";
  TestNow += 500;
  StreamChannelPass(ch.get());
  EXPECT_EQ(PlatformAudioGetVolume(ch->buffer), VolumeToAttenuation(400));
  EXPECT_EQ(ch->state.load(), (uint32_t)CHANNEL_PLAYING);
  TestNow += 499;
  StreamChannelPass(ch.get());
  EXPECT_EQ(ch->state.load(), (uint32_t)CHANNEL_PLAYING);
  TestNow += 1;
  StreamChannelPass(ch.get());
  EXPECT_EQ(PlatformAudioGetVolume(ch->buffer), -10000);
  EXPECT_EQ(ch->state.load(), (uint32_t)CHANNEL_STOPPED);
  EXPECT_EQ(LoadChannelFade(ch.get()).direction, 0);
  EXPECT_EQ(StreamChannelPass(ch.get()), 0);
}

TEST_F(StreamTest, FadeInStartsSilentAndVolumeRequestMovesItsEnd) {
  bgm = {{"t.ogg", Ogg(OGG_SINE, 44100, 2, 3.0)}};
  Open("t.ogg", 1000, -1, 1, 2000);
  EXPECT_EQ(PlatformAudioGetVolume(ch->buffer), -10000);
  TestNow += 1000;
  StreamChannelPass(ch.get());
  EXPECT_EQ(PlatformAudioGetVolume(ch->buffer), VolumeToAttenuation(500));
  RequestChannelVolume(ch.get(), 600);
  TestNow += 500;
  StreamChannelPass(ch.get());
  EXPECT_EQ(PlatformAudioGetVolume(ch->buffer), VolumeToAttenuation(450)) << "600 / 2000 × 1500";
  TestNow += 500;
  StreamChannelPass(ch.get());
  EXPECT_EQ(PlatformAudioGetVolume(ch->buffer), VolumeToAttenuation(600));
  EXPECT_EQ(LoadChannelFade(ch.get()).direction, 0);
  EXPECT_EQ(ch->state.load(), (uint32_t)CHANNEL_PLAYING);
  // Without a fade a request applies at once; above 1000 it is bounded.
  RequestChannelVolume(ch.get(), 1500);
  StreamChannelPass(ch.get());
  EXPECT_EQ(PlatformAudioGetVolume(ch->buffer), 0);
  EXPECT_EQ(ch->currentVolume, 1000);
}

// A clock that posts a fade-out the first time the channel's pass reads it: the main thread's request lands
// in the middle of the pass's reading of the fade.
StreamChannel* s_postInto;
uint32_t PostingClock() {
  StreamChannel* ch = s_postInto;
  s_postInto = nullptr;  // StartChannelFadeOut reads the clock too
  if (ch) StartChannelFadeOut(ch, 4000);
  return TestNow.load();
}

TEST_F(StreamTest, AFadePostedDuringAPassIsSeenWholeOrNotAtAll) {
  bgm = {{"t.ogg", Ogg(OGG_SINE, 44100, 2, 3.0)}};
  Open("t.ogg", 1000, -1, 1, 1000);
  TestNow += 500;
  PlatformSetTimeSource(PostingClock, TestSleep);
  s_postInto = ch.get();
  StreamChannelPass(ch.get());
  EXPECT_EQ(s_postInto, nullptr) << "the pass read the clock";
  // This pass ran the fade-in it read: half way, not the new fade-out's start mixed with the old direction.
  EXPECT_EQ(PlatformAudioGetVolume(ch->buffer), VolumeToAttenuation(500));
  ChannelFade f = LoadChannelFade(ch.get());
  EXPECT_EQ(f.direction, -1) << "the posted fade-out is kept";
  EXPECT_EQ(f.length, 4000u);
  TestNow += 1000;
  StreamChannelPass(ch.get());
  EXPECT_EQ(PlatformAudioGetVolume(ch->buffer), VolumeToAttenuation(750));
  PlatformSetTimeSource(TestClock, TestSleep);
}

TEST(ChannelFadeWordTest, PacksEveryField) {
  const ChannelFade cases[] = {{1, 0, 0},          {-1, 0xFFFFFFFFu, 65535}, {1, 123456, kChannelFadeLengthMax},
                               {-1, 5, 1000},      {0, 0, 0}};
  for (const ChannelFade& c : cases) {
    ChannelFade back = UnpackChannelFade(PackChannelFade(c));
    EXPECT_EQ(back.direction, c.direction);
    EXPECT_EQ(back.start, c.start);
    EXPECT_EQ(back.length, c.length);
  }
  EXPECT_EQ(PackChannelFade(ChannelFade{0, 77, 88}), 0u) << "no fade is one value";
  EXPECT_EQ(UnpackChannelFade(PackChannelFade(ChannelFade{-1, 1, 0xFFFFFFFFu})).length, kChannelFadeLengthMax);
}

TEST_F(StreamTest, FadeOutReplacesFadeInAndZeroLengthFadeInEndsAtOnce) {
  bgm = {{"t.ogg", Ogg(OGG_SINE, 44100, 2, 3.0)}};
  Open("t.ogg", 1000, -1, 1, 1000);
  TestNow += 300;
  StreamChannelPass(ch.get());
  EXPECT_EQ(PlatformAudioGetVolume(ch->buffer), VolumeToAttenuation(300));
  ASSERT_EQ(StartChannelFadeOut(ch.get(), 1000), 1);
  TestNow += 250;
  StreamChannelPass(ch.get());
  EXPECT_EQ(PlatformAudioGetVolume(ch->buffer), VolumeToAttenuation(750)) << "from the full level";
  DestroyStreamChannel(ch.get());
  ch.reset(new StreamChannel);
  Open("t.ogg", 700, -1, 1, 0);
  StreamChannelPass(ch.get());
  EXPECT_EQ(PlatformAudioGetVolume(ch->buffer), VolumeToAttenuation(700));
  EXPECT_EQ(LoadChannelFade(ch.get()).direction, 0);
}

}  // namespace
