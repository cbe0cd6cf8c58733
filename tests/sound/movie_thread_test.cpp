// The movie's decoding thread against the main thread and a mixer thread: run under ThreadSanitizer by
// ./test.sh. Every step the main thread can take (update, pause, resume, stop and reopen, release) meets
// the thread at any point of its work; each ends with no thread left and nothing read after it was freed.
#include <random>

#include "platform/movie.h"
#include "tests/sound/movietest.h"

namespace {

struct MovieThreadTest : MovieFixture {
  std::atomic<int> mixing{1};
  std::thread mixer;
  PlatformSurface* dst = nullptr;
  void SetUp() override {
    MovieFixture::SetUp();
    ASSERT_TRUE(CreateSlotSurface(0, 800, 600));
    dst = SlotSurface(0);
    mixer = std::thread([this] {
      std::vector<int16_t> out(441 * 2);
      while (mixing.load()) {
        PlatformAudioMix(out.data(), 441);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
    });
  }
  void TearDown() override {
    mixing.store(0);
    mixer.join();
    MovieFixture::TearDown();
  }
};

TEST_F(MovieThreadTest, RandomStepsAgainstTheDecoder) {
  const RectLTRB frame{0, 0, 800, 600};
  std::mt19937 rng(19);
  const char* names[] = {"main.mpg", "short.mpg", "silent.mpg", "trunc.mpg", "resize.mpg"};
  for (int i = 0; i < 120; i++) {
    switch (rng() % 7) {
      case 0:
        ScriptPlayMovie((int)(rng() % 3), names[rng() % 5]);
        break;
      case 1:
        PauseMovie();
        break;
      case 2:
        ResumeMovie();
        break;
      case 3:
        StopMovieForDisplayChange();
        ReopenMovieAfterDisplayChange();
        break;
      case 4:
        ReleaseMovie();
        break;
      default:
        for (int k = 0; k < 5; k++) {
          if (UpdateMovieFrame(dst, &frame)) MovieMode = 0;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        break;
    }
  }
  StopMovie();
  EXPECT_FALSE(MovieStreamOpen());
}

// Closing while the thread is in the middle of its work: right after the start, and while it waits for a
// free frame slot with the sound ring full.
TEST_F(MovieThreadTest, CloseAtAnyMoment) {
  std::string path = TestMovies::Get().dir / "main.mpg";
  for (int delayMs : {0, 1, 3, 10, 40}) {
    PlatformMovie* m = PlatformMovieOpen(path.c_str(), 32, 0xff0000, 0xff00, 0xff, nullptr);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(PlatformMovieStart(m, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    PlatformSurface* f = nullptr;
    PlatformMovieUpdate(m, &f);
    PlatformMovieClose(m);
  }
}

}  // namespace
