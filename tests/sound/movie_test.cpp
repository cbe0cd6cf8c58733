// Movie playback: the frame due at the movie's clock, the copy and the scaled path, the blend over the scene,
// pause and resume, the stop and reopen around a display change, the end, and bad movies.
#include <gtest/gtest.h>

#include <set>

#include "app/closerequest.h"
#include "app/frame.h"
#include "app/framedraw.h"
#include "display/display.h"
#include "display/blend.h"
#include "platform/movie.h"
#include "platform/window.h"
#include "script/interpreter.h"
#include "script/records.h"
#include "script/script.h"
#include "script/variables.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "tests/sound/movietest.h"
#include "tools/lib/scrasm.h"

namespace {

const RectLTRB kFrame{0, 0, 800, 600};

struct MovieTest : MovieFixture {
  PlatformSurface* dst = nullptr;
  void SetUp() override {
    MovieFixture::SetUp();
    ASSERT_TRUE(CreateSlotSurface(0, 800, 600));
    dst = SlotSurface(0);
  }
  // Opens and starts `name` as the MOVIE opcode does.
  void Play(const char* name, int mode = 0) { ASSERT_EQ(ScriptPlayMovie(mode, name), SCRIPT_MOVIE_PLAYING) << name; }
  // Assembles `source` as the script "MOV" of a RIO.ARC in the movie folder and loads it; variables cleared.
  static void LoadMovieScript(const char* source) {
    std::vector<uint8_t> code;
    std::string error;
    ASSERT_TRUE(AssembleScriptFile(source, &code, &error)) << error;
    std::string arc = TestMovies::Get().dir / "RIO.ARC";
    ASSERT_TRUE(WriteArchiveFile(arc.c_str(), {{"MOV.scr", std::vector<unsigned char>(code.begin(), code.end())}},
                                 &error))
        << error;
    ASSERT_TRUE(LoadScript("RIO.ARC", "MOV"));
    memset(ScriptVariables, 0, sizeof ScriptVariables);
  }
};

// The frame on show at chosen clock values is the last one whose time has come (25 frames a second), with
// its colour block; a frame never comes before its time.
TEST_F(MovieTest, FrameDueAtTheClock) {
  const MovieSpec& spec = TestMovies::Get().main;
  Play("main.mpg");
  EXPECT_EQ(MovieMode, 1u);
  EXPECT_EQ(WaitForFrame(dst, kFrame, 600, 0), 0);
  for (int64_t ms : {20, 39, 41, 390, 410, 999, 1000, 1530}) {
    MixTo(ms);
    int want = (int)(ms / 40);
    int got = WaitForFrame(dst, kFrame, 600, want);
    EXPECT_EQ(got, want) << "at " << ms << " ms";
    EXPECT_TRUE(Near(ColourAt(dst, 400, 200), MovieBlockColour(MovieFrameBlock(spec, want))))
        << std::hex << ColourAt(dst, 400, 200) << " at " << std::dec << ms << " ms";
  }
}

// A frame of the destination's size is copied (the stretch is never called); another size goes through the
// filtered stretch from the whole frame into the whole destination, smoothed as UseFilt says.
struct StretchCall {
  RectLTRB dst, src;
  int filter, key;
  int32_t srcWidth, srcHeight;
};
std::vector<StretchCall> g_stretchCalls;
int RecordStretch(PlatformSurface*, PlatformSurface* src, const RectLTRB* dstRect, uint8_t* dstMask,
                  const uint8_t* srcMask, int filter, int keyFlag, const RectLTRB* srcRect) {
  EXPECT_EQ(dstMask, nullptr);
  EXPECT_EQ(srcMask, nullptr);
  g_stretchCalls.push_back({*dstRect, *srcRect, filter, keyFlag, src->width, src->height});
  return 1;
}

TEST_F(MovieTest, SameSizeIsCopiedOtherSizeIsStretched) {
  g_stretchCalls.clear();
  SetMovieStretchFunction(RecordStretch);
  Play("main.mpg");
  EXPECT_EQ(WaitForFrame(dst, kFrame, 600, 0), 0);
  EXPECT_TRUE(g_stretchCalls.empty());
  StopMovie();

  for (uint32_t filt : {1u, 0u}) {
    g_stretchCalls.clear();
    Settings.UseFilt = filt;
    Play("small.mpg");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (g_stretchCalls.empty() && std::chrono::steady_clock::now() < until) UpdateMovieFrame(dst, &kFrame);
    ASSERT_FALSE(g_stretchCalls.empty());
    const StretchCall& c = g_stretchCalls[0];
    EXPECT_EQ(c.srcWidth, 400);
    EXPECT_EQ(c.srcHeight, 300);
    EXPECT_EQ(std::make_tuple(c.src.left, c.src.top, c.src.right, c.src.bottom), std::make_tuple(0, 0, 400, 300));
    EXPECT_EQ(std::make_tuple(c.dst.left, c.dst.top, c.dst.right, c.dst.bottom), std::make_tuple(0, 0, 800, 600));
    EXPECT_EQ(c.filter, (int)filt);
    EXPECT_EQ(c.key, 0);
    StopMovie();
  }
}

// The copy at every display depth: the colour block and the strip come through the conversion.
struct MovieDepthTest : MovieTest, ::testing::WithParamInterface<int> {
  void SetUp() override {
    format = kTestFormats[GetParam()];
    MovieTest::SetUp();
  }
};

TEST_P(MovieDepthTest, CopiedFrameInTheDisplayFormat) {
  const MovieSpec& spec = TestMovies::Get().main;
  Play("main.mpg");
  MixTo(450);
  ASSERT_EQ(WaitForFrame(dst, kFrame, 600, 11), 11);
  EXPECT_TRUE(Near(ColourAt(dst, 100, 100), MovieBlockColour(MovieFrameBlock(spec, 11)), 28))
      << std::hex << ColourAt(dst, 100, 100);
  EXPECT_TRUE(Near(ColourAt(dst, 700, 500), MovieBlockColour(MovieFrameBlock(spec, 11)), 28));
}

INSTANTIATE_TEST_SUITE_P(Depths, MovieDepthTest, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(kTestFormats[i.param].name); });

// Mode 3: the frame update draws the movie into slot 1014 and blends it over the scene at level 128; at the
// end slot 1014 is released and MovieMode cleared.
TEST_F(MovieTest, OverTheSceneAtHalfLevelThenTheEnd) {
  ResetStage();
  ASSERT_TRUE(CreateStageSurfaces());
  SlotId scene = (SlotId)TransitionState.shown;
  ASSERT_TRUE(FillSurface(SlotSurface(scene), 0x204080));
  Play("short.mpg", 2);
  EXPECT_EQ(MovieMode, 3u);
  uint32_t now = 5000;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < until) {
    UpdateFrame(16, 1, now += 16);
    if (SlotSurface(kMovieBlendSlot) && FrameNumber(SlotSurface(kMovieBlendSlot), 800, 600, 240) == 0 &&
        ColourAt(SlotSurface(kMovieBlendSlot), 400, 100) != 0)
      break;
  }
  PlatformSurface* movie = SlotSurface(kMovieBlendSlot);
  ASSERT_NE(movie, nullptr);
  // The movie is scaled into slot 1014 by the filtered stretch: whatever slot 1014 holds is what must be
  // blended at half level.
  for (auto [x, y] : {std::pair{400, 100}, std::pair{10, 590}}) {
    uint32_t s = GetPixel(SlotSurface(scene), x, y), m = GetPixel(movie, x, y), out = 0;
    for (uint32_t mask : {format.r, format.g, format.b}) {
      int shift = __builtin_ctz(mask);
      uint32_t a = (s & mask) >> shift, b = (m & mask) >> shift;
      out |= ((a * 128 + b * 128) >> 8) << shift;
    }
    EXPECT_EQ(GetPixel(SlotSurface(0), x, y), out) << x << "," << y;
  }
  // The end: after the half second of sound has played, the movie ends and clears everything.
  for (int i = 0; i < 400 && MovieMode != 0; i++) {
    MixTo(mixedMs + 20);
    UpdateFrame(16, 1, now += 16);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(MovieMode, 0u);
  EXPECT_GE(mixedMs, 500);
  EXPECT_EQ(SlotSurface(kMovieBlendSlot), nullptr);
  EXPECT_FALSE(MovieStreamOpen());
  ResetStage();
}

// A movie in mode 1 ends only after its last frame and its sound; the end clears MovieMode and the wait.
TEST_F(MovieTest, EndClearsMovieModeAfterTheSound) {
  ResetStage();
  ASSERT_TRUE(CreateStageSurfaces());
  Play("short.mpg", 1);
  EXPECT_EQ(MovieMode, 2u);
  EXPECT_EQ(MovieWaitMode, 1u);
  uint32_t now = 5000;
  for (int i = 0; i < 10; i++) UpdateFrame(16, 1, now += 16);
  EXPECT_EQ(MovieMode, 2u);  // no sound has played: the movie stays at its start
  for (int i = 0; i < 400 && MovieMode != 0; i++) {
    MixTo(mixedMs + 20);
    UpdateFrame(16, 1, now += 16);
    if (MovieMode) {
      EXPECT_LT(mixedMs, 1000);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(MovieMode, 0u);
  EXPECT_GE(mixedMs, 500);
  EXPECT_FALSE(MovieStreamOpen());
  ResetStage();
}

// Pausing stops the clock and the sound; while paused no new frame comes; resuming goes on from there.
TEST_F(MovieTest, PauseAndResumeKeepThePosition) {
  Play("main.mpg");
  MixTo(400);
  ASSERT_EQ(WaitForFrame(dst, kFrame, 600, 10), 10);
  PauseMovie();
  MixTo(1400);      // the mixer runs on; the paused sound does not move
  TestNow += 1000;  // nor does the wall clock count
  for (int i = 0; i < 20; i++) {
    uint32_t before = dst->generation;
    EXPECT_EQ(UpdateMovieFrame(dst, &kFrame), 0);
    EXPECT_EQ(dst->generation, before);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ResumeMovie();
  mixedMs = 400;  // the sound's own position
  MixTo(600);
  EXPECT_EQ(WaitForFrame(dst, kFrame, 600, 15), 15);
}

// A movie without sound runs on the wall clock, pauses excluded.
TEST_F(MovieTest, SilentMovieOnTheWallClock) {
  Play("silent.mpg");
  ASSERT_EQ(WaitForFrame(dst, kFrame, 600, 0), 0);
  TestNow += 200;
  EXPECT_EQ(WaitForFrame(dst, kFrame, 600, 5), 5);
  PauseMovie();
  TestNow += 5000;
  ResumeMovie();
  TestNow += 100;
  EXPECT_EQ(WaitForFrame(dst, kFrame, 600, 7), 7);
  TestNow += 2000;
  EXPECT_EQ(WaitForFrame(dst, kFrame, 600, 99), -2);  // ended and released
  EXPECT_FALSE(MovieStreamOpen());
}

// Before the display is released the movie remembers its time and closes; reopened, it continues from there
// (within a frame), its clock and its sound with it.
TEST_F(MovieTest, StopAndReopenContinueFromTheSavedTime) {
  Play("main.mpg");
  MixTo(1000);
  ASSERT_EQ(WaitForFrame(dst, kFrame, 600, 25), 25);
  MovieMode = 1;
  StopMovieForDisplayChange();
  EXPECT_FALSE(MovieStreamOpen());
  ReopenMovieAfterDisplayChange();
  ASSERT_TRUE(MovieStreamOpen());
  EXPECT_EQ(MovieMode, 1u);
  int first = WaitForFrame(dst, kFrame, 600, 25);
  EXPECT_GE(first, 24);
  EXPECT_LE(first, 26);
  mixedMs = 0;
  MixTo(400);  // 400 ms more of the reopened movie's sound
  EXPECT_EQ(WaitForFrame(dst, kFrame, 600, 35), 35);
}

// A reopen that fails (the file went away) leaves nothing open and clears MovieMode.
TEST_F(MovieTest, FailedReopenClearsMovieMode) {
  TempDir d;
  std::vector<unsigned char> bytes = ReadBytes(TestMovies::Get().dir / "short.mpg");
  WriteBytes(d / "gone.mpg", bytes);
  snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", d.path.c_str());
  Play("gone.mpg");
  StopMovieForDisplayChange();
  remove((d / "gone.mpg").c_str());
  ReopenMovieAfterDisplayChange();
  EXPECT_FALSE(MovieStreamOpen());
  EXPECT_EQ(MovieMode, 0u);
}

TEST_F(MovieTest, ReleaseTwiceAndUpdateWithoutMovie) {
  Play("main.mpg");
  ReleaseMovie();
  ReleaseMovie();
  EXPECT_FALSE(MovieStreamOpen());
  EXPECT_EQ(UpdateMovieFrame(dst, &kFrame), 1);
  PauseMovie();
  ResumeMovie();
  StopMovieSavePosition();
}

// The player's skip (and a load or a return to the title) ends the movie at once.
TEST_F(MovieTest, StopMovieEndsEverything) {
  Play("short.mpg", 2);
  ASSERT_TRUE(CreateSlotSurface(kMovieBlendSlot, 800, 600));
  StopMovie();
  EXPECT_EQ(MovieMode, 0u);
  EXPECT_EQ(MovieWaitMode, 0u);
  EXPECT_EQ(SlotSurface(kMovieBlendSlot), nullptr);
  EXPECT_FALSE(MovieStreamOpen());
}

// Bad movies give the opcode's clear results and leave nothing open.
TEST_F(MovieTest, BadMovies) {
  int threads = ThreadCount();
  const struct {
    const char* name;
    int result;
  } cases[] = {
      {"missing.mpg", SCRIPT_MOVIE_OPEN_FAILED},
      {"text.mpg", SCRIPT_MOVIE_OPEN_FAILED},
      {"sound.mpg", SCRIPT_MOVIE_OPEN_FAILED},  // no picture
      {"../main.mpg", SCRIPT_MOVIE_OPEN_FAILED},
      {"sub/main.mpg", SCRIPT_MOVIE_OPEN_FAILED},  // no such folder
      {"", SCRIPT_MOVIE_OPEN_FAILED},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScriptPlayMovie(0, c.name), c.result) << c.name;
    EXPECT_FALSE(MovieStreamOpen()) << c.name;
    EXPECT_EQ(MovieMode, 0u) << c.name;
  }
  EXPECT_EQ(ThreadCount(), threads);
  // The name is found ignoring case.
  EXPECT_EQ(ScriptPlayMovie(0, "MAIN.MPG"), SCRIPT_MOVIE_PLAYING);
  EXPECT_EQ(ThreadCount(), threads + 1);  // the decoding thread
  StopMovie();
  EXPECT_EQ(ThreadCount(), threads);
}

// A movie's name may hold folders below the game folder, with either separator, and code page 932 text
// (found under its UTF-8 name); a name reaching outside is refused as missing. A mode byte outside 0..2
// cannot be played, and leaves the movie on show playing.
TEST_F(MovieTest, NamesWithFoldersAndCodePageText) {
  TestMovies& movies = TestMovies::Get();
  std::filesystem::create_directories(movies.dir / "mov/ムービー");
  std::filesystem::copy_file(movies.dir / "short.mpg", movies.dir / "mov/OP.mpg",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(movies.dir / "short.mpg", movies.dir / "mov/ムービー/表.mpg",
                             std::filesystem::copy_options::overwrite_existing);
  std::string outside = "..\\" + std::filesystem::path(movies.dir.path).filename().string() + "\\short.mpg";
  const struct {
    std::string name;
    int result;
  } cases[] = {
      {"mov\\op.mpg", SCRIPT_MOVIE_PLAYING},
      {"MOV/OP.MPG", SCRIPT_MOVIE_PLAYING},
      {"mov\\\x83\x80\x81\x5b\x83\x72\x81\x5b/\x95\x5c.mpg", SCRIPT_MOVIE_PLAYING},
      {outside, SCRIPT_MOVIE_OPEN_FAILED},
      {"mov\\..\\short.mpg", SCRIPT_MOVIE_OPEN_FAILED},
      {movies.dir / "short.mpg", SCRIPT_MOVIE_OPEN_FAILED},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScriptPlayMovie(0, c.name.c_str()), c.result) << c.name;
    EXPECT_EQ(MovieStreamOpen(), c.result == SCRIPT_MOVIE_PLAYING) << c.name;
    StopMovie();
  }
  Play("main.mpg", 1);
  for (int mode : {3, -1, 127}) {
    EXPECT_EQ(ScriptPlayMovie(mode, "short.mpg"), SCRIPT_MOVIE_START_FAILED) << mode;
    EXPECT_TRUE(MovieStreamOpen()) << mode;
    EXPECT_EQ(MovieMode, 2u) << mode;
  }
}

// A truncated movie plays what it has and ends; so does one whose picture changes size midway (every frame
// at the movie's first size, the colours right on both sides of the change).
TEST_F(MovieTest, TruncatedAndResizedMoviesPlayToTheirEnd) {
  int threads = ThreadCount();
  for (const char* name : {"trunc.mpg", "resize.mpg", "tiny.mpg"}) {
    // Too little of a movie may be refused at the open or the start; when it plays, it ends.
    if (ScriptPlayMovie(0, name) != SCRIPT_MOVIE_PLAYING) {
      EXPECT_FALSE(MovieStreamOpen()) << name;
      continue;
    }
    int ended = 0;
    for (int i = 0; i < 600 && !ended; i++) {
      MixTo(mixedMs + 10);
      ended = UpdateMovieFrame(dst, &kFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(ended) << name;
    EXPECT_FALSE(MovieStreamOpen()) << name;
    EXPECT_EQ(ThreadCount(), threads) << name;
    mixedMs = 0;
  }
}

// The decoder itself on the resized movie: frames keep the first size, and the colour blocks on both sides
// of the change come through.
TEST_F(MovieTest, DecoderScalesAResizedStreamToItsFirstSize) {
  const MovieSpec& spec = TestMovies::Get().resize;
  int result = -1;
  PlatformMovie* m = PlatformMovieOpen((TestMovies::Get().dir / "resize.mpg").c_str(), 32, 0xff0000, 0xff00, 0xff,
                                       &result);
  ASSERT_NE(m, nullptr);
  PlatformMovieInfo info;
  ASSERT_TRUE(PlatformMovieGetInfo(m, &info));
  EXPECT_EQ(info.width, 320);
  EXPECT_EQ(info.height, 240);
  EXPECT_TRUE(info.hasSound);
  ASSERT_TRUE(PlatformMovieStart(m, 5000));
  std::set<int> seen;
  for (int i = 0; i < 300; i++) {
    MixTo(mixedMs + 10);
    PlatformSurface* f = nullptr;
    int r = PlatformMovieUpdate(m, &f);
    if (r == PLATFORM_MOVIE_END) break;
    if (r == PLATFORM_MOVIE_NEW) {
      ASSERT_EQ(f->width, 320);
      ASSERT_EQ(f->height, 240);
      int n = FrameNumber(f, 320, 240, 240);
      if (n == 5 || n == 20) {
        EXPECT_TRUE(Near(ColourAt(f, 160, 60), MovieBlockColour(MovieFrameBlock(spec, n)))) << n;
        seen.insert(n);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(seen.size(), 2u);
  PlatformMovieClose(m);
}

// The conversion straight into a destination gives the frame surface's pixels at the place asked for and
// leaves every pixel around it alone; a destination of another format, a locked one, or a place where the
// frame does not fit whole is refused with nothing written.
TEST_F(MovieTest, DrawFrameWritesOnlyTheFramesPlace) {
  const MovieSpec& spec = TestMovies::Get().resize;
  PlatformMovie* m = PlatformMovieOpen((TestMovies::Get().dir / "resize.mpg").c_str(), 32, 0xff0000, 0xff00, 0xff,
                                       nullptr);
  ASSERT_NE(m, nullptr);
  PlatformSurface* target = PlatformCreateSurface(340, 260, 32, 0xff0000, 0xff00, 0xff);
  PlatformSurface* other = PlatformCreateSurface(340, 260, 16, 0xf800, 0x7e0, 0x1f);
  ASSERT_TRUE(target && other);
  EXPECT_EQ(PlatformMovieDrawFrame(m, target, 0, 0), 0);  // not started: no frame
  ASSERT_TRUE(PlatformMovieStart(m, 5000));
  PlatformSurface* f = nullptr;
  for (int i = 0; i < 200 && (!f || FrameNumber(f, 320, 240, 240) < 3); i++) {
    MixTo(mixedMs + 10);
    PlatformMovieUpdate(m, &f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_NE(f, nullptr);
  int n = FrameNumber(f, 320, 240, 240);
  const uint32_t kGuard = 0x00123456;
  auto fill = [&] {
    for (int y = 0; y < 260; y++)
      for (int x = 0; x < 340; x++) ((uint32_t*)(target->pixels + y * target->pitch))[x] = kGuard;
  };
  auto untouched = [&] {
    for (int y = 0; y < 260; y++)
      for (int x = 0; x < 340; x++)
        if (ColourAt(target, x, y) != kGuard) return false;
    return true;
  };
  fill();
  for (auto [x, y] : {std::pair{21, 0}, {0, 21}, {-1, 0}, {0, -1}}) {
    EXPECT_EQ(PlatformMovieDrawFrame(m, target, x, y), 0) << x << "," << y;
  }
  EXPECT_EQ(PlatformMovieDrawFrame(m, other, 0, 0), 0);
  PlatformLockSurface(target, nullptr, nullptr);
  EXPECT_EQ(PlatformMovieDrawFrame(m, target, 0, 0), 0);
  PlatformUnlockSurface(target);
  EXPECT_TRUE(untouched());
  uint32_t generation = target->generation;
  ASSERT_EQ(PlatformMovieDrawFrame(m, target, 20, 20), 1);
  EXPECT_NE(target->generation, generation);
  for (int y = 0; y < 260; y++)
    for (int x = 0; x < 340; x++) {
      int inside = x >= 20 && y >= 20;
      uint32_t want = inside ? ColourAt(f, x - 20, y - 20) : kGuard;
      ASSERT_EQ(ColourAt(target, x, y), want) << x << "," << y;
    }
  EXPECT_TRUE(Near(ColourAt(target, 180, 80), MovieBlockColour(MovieFrameBlock(spec, n))));
  PlatformMovieClose(m);
  PlatformReleaseSurface(target);
  PlatformReleaseSurface(other);
}

}  // namespace

namespace {

// The MOVIE opcode: with a waiting mode the script holds until the movie ends (or the player skips it) and
// then goes on; a movie that cannot be opened shows its box and play goes on at the next frame.
TEST_F(MovieTest, ScriptWaitsForTheMovieAndGoesOn) {
  ASSERT_NO_FATAL_FAILURE(LoadMovieScript(
      "  MOVIE 1, \"short.mpg\"\n"
      "  VAR 1, 10, 0, 1\n"
      "  MOVIE 0, \"missing.mpg\"\n"
      "  VAR 1, 11, 0, 1\n"
      "  MOVIE 0, \"main.mpg\"\n"
      "  VAR 1, 12, 0, 1\n"
      "loop:\n"
      "  WAIT\n"
      "  GOTO loop\n"));
  MessageState.skip = 1;
  EXPECT_EQ(RunScript(0, 1000), 1);
  EXPECT_EQ(MovieMode, 2u);
  EXPECT_EQ(MessageState.skip, 0u);
  for (int i = 0; i < 5; i++) EXPECT_EQ(RunScript(0, 1000), 1);
  EXPECT_EQ(ScriptVariables[10], 0);  // held while the movie plays
  for (int i = 0; i < 400 && MovieMode != 0; i++) {
    MixTo(mixedMs + 20);
    if (UpdateMovieFrame(dst, &kFrame)) MovieMode = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(MovieMode, 0u);
  EXPECT_EQ(RunScript(0, 1000), 0);  // the missing movie: its box, and the run ends there
  EXPECT_EQ(ScriptVariables[10], 1);
  EXPECT_FALSE(ScriptHalted());
  EXPECT_EQ(RunScript(0, 1000), 1);  // play goes on; mode byte 0 does not hold the script
  EXPECT_EQ(ScriptVariables[11], 1);
  EXPECT_EQ(MovieMode, 1u);
  EXPECT_EQ(RunScript(0, 1000), 1);
  EXPECT_EQ(ScriptVariables[12], 1);
  StopMovie();  // the player's skip
  ReleaseScript();
}

// A mode byte outside the opcode's three is a movie that cannot be played: its box, and the script goes on
// at the next frame; the game is not closed.
TEST_F(MovieTest, ScriptGoesOnAfterABadModeByte) {
  ASSERT_NO_FATAL_FAILURE(LoadMovieScript(
      "  MOVIE 3, \"short.mpg\"\n"
      "  VAR 1, 10, 0, 1\n"
      "loop:\n"
      "  WAIT\n"
      "  GOTO loop\n"));
  TakeCloseMessage();
  EXPECT_EQ(RunScript(0, 1000), 0);  // the box, and the run ends there
  EXPECT_FALSE(ScriptHalted());
  EXPECT_FALSE(CloseMessagePending());
  EXPECT_EQ(MovieMode, 0u);
  EXPECT_EQ(RunScript(0, 1000), 1);
  EXPECT_EQ(ScriptVariables[10], 1);
  ReleaseScript();
}

}  // namespace

namespace {

// The window's side, on the headless window driver and the real display: deactivation pauses the movie and
// activation resumes it; Alt+Enter closes it before the display goes and continues it from about the same
// frame after.
struct MovieWindowTest : MovieFixture {
  void SetUp() override {
    MovieFixture::SetUp();
    ResetFrameState();
    FrameCalls = DefaultFrameServices();
    PlatformWindowQuit();
    ASSERT_TRUE(PlatformSetWindowDriver("test"));
    PlatformTestWindowReset();
    const char* why;
    ASSERT_TRUE(PlatformWindowInit(&why));
    Settings.DisplayMode = 0;
    ASSERT_TRUE(CreateMainWindow());
    ASSERT_TRUE(InitDisplayWindowed(nullptr, 0));
    ASSERT_TRUE(CreateSlotSurface(0, 800, 600));
  }
  void TearDown() override {
    StopMovie();
    ReleaseDisplay();
    PlatformWindowQuit();
    ResetFrameState();
    MovieFixture::TearDown();
  }
  static void Send(int kind, int active = 0) { WindowProc(PlatformEvent{kind, active, 0, 0, 100, 100}); }
};

TEST_F(MovieWindowTest, ActivationPausesAndResumes) {
  ASSERT_EQ(ScriptPlayMovie(0, "main.mpg"), SCRIPT_MOVIE_PLAYING);
  MixTo(200);
  ASSERT_EQ(WaitForFrame(SlotSurface(0), kFrame, 600, 5), 5);
  Send(PLATFORM_EVENT_ACTIVATE, 0);
  MixTo(1200);  // the paused movie's sound does not move
  EXPECT_EQ(WaitForFrame(SlotSurface(0), kFrame, 600, 6, 300), 5);
  Send(PLATFORM_EVENT_ACTIVATE, 1);
  mixedMs = 200;
  MixTo(400);
  EXPECT_EQ(WaitForFrame(SlotSurface(0), kFrame, 600, 10), 10);
}

TEST_F(MovieWindowTest, FullScreenSwitchContinuesTheMovie) {
  ASSERT_EQ(ScriptPlayMovie(0, "main.mpg"), SCRIPT_MOVIE_PLAYING);
  MixTo(800);
  ASSERT_EQ(WaitForFrame(SlotSurface(0), kFrame, 600, 20), 20);
  Send(PLATFORM_EVENT_TOGGLE_SCREEN);
  EXPECT_EQ(FullScreenActive, 1u);
  ASSERT_TRUE(MovieStreamOpen());
  EXPECT_EQ(MovieMode, 1u);
  ASSERT_NE(SlotSurface(0), nullptr);  // re-made by the display
  int first = WaitForFrame(SlotSurface(0), kFrame, 600, 20);
  EXPECT_GE(first, 19);
  EXPECT_LE(first, 21);
}

}  // namespace
