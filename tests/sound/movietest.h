// Helpers of the movie suites: test movies made once per run by the same writer as tools/moviemake, a
// headless display, the manual mixer as the movie's clock, and the frame number read back from a frame.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/settings.h"
#include "platform/audio.h"
#include "platform/surface.h"
#include "sound/movie.h"
#include "tests/display/pixeltest.h"
#include "tests/sound/soundtest.h"
#include "tools/lib/moviewrite.h"

// The movies, made once into one folder for every suite of the program.
struct TestMovies {
  TempDir dir;
  MovieSpec main, small, silent, shortOne, resize;
  TestMovies() {
    main.seconds = 2.0;
    small.width = 400, small.height = 300, small.seconds = 1.0;
    silent.seconds = 1.2, silent.sound = 0;
    shortOne.width = 320, shortOne.height = 240, shortOne.seconds = 0.5;
    resize.width = 320, resize.height = 240, resize.seconds = 1.0;
    resize.resizeAtFrame = 12, resize.resizeWidth = 160, resize.resizeHeight = 128;
    MovieSpec soundOnly;
    soundOnly.video = 0;
    Make(main, "main.mpg");
    Make(small, "small.mpg");
    Make(silent, "silent.mpg");
    Make(shortOne, "short.mpg");
    Make(resize, "resize.mpg");
    Make(soundOnly, "sound.mpg");
    std::vector<unsigned char> bytes = ReadBytes(dir / "main.mpg");
    WriteBytes(dir / "trunc.mpg", std::vector<unsigned char>(bytes.begin(), bytes.begin() + bytes.size() * 2 / 5));
    WriteBytes(dir / "tiny.mpg", std::vector<unsigned char>(bytes.begin(), bytes.begin() + 2048));
    const char text[] = "this is a text file, not a movie\n";
    WriteBytes(dir / "text.mpg", std::vector<unsigned char>(text, text + sizeof text - 1));
  }
  void Make(const MovieSpec& spec, const char* name) {
    std::string error;
    if (!MakeTestMovie(spec, (dir / name).c_str(), &error)) ADD_FAILURE() << name << ": " << error;
  }
  static TestMovies& Get() {
    static TestMovies movies;
    return movies;
  }
};

// An 8-bit channel of a pixel of `s`.
inline int Channel(uint32_t pixel, uint32_t mask) {
  int shift = __builtin_ctz(mask);
  uint32_t max = mask >> shift;
  return (int)(((pixel & mask) >> shift) * 255 / max);
}

// The colour 0x00RRGGBB at (x, y) of a frame in any of the test formats.
inline uint32_t ColourAt(const PlatformSurface* s, int x, int y) {
  uint32_t p = GetPixel(s, x, y);
  return (uint32_t)Channel(p, s->rMask) << 16 | (uint32_t)Channel(p, s->gMask) << 8 | Channel(p, s->bMask);
}

// 1 when two colours are within `tolerance` on every channel.
inline bool Near(uint32_t a, uint32_t b, int tolerance = 24) {
  for (int shift : {0, 8, 16}) {
    int d = (int)(a >> shift & 255) - (int)(b >> shift & 255);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

// The frame number spelled by the strip of a frame drawn at w x h (the movie's size scaled to it).
inline int FrameNumber(const PlatformSurface* s, int w, int h, int movieHeight) {
  int top = MovieStripTop(movieHeight) * h / movieHeight;
  int y = (top + h) / 2, cell = w / 8, n = 0;
  for (int bit = 0; bit < 8; bit++) {
    uint32_t c = ColourAt(s, bit * cell + cell / 2, y);
    if ((c >> 8 & 255) > 128) n |= 1 << bit;
  }
  return n;
}

// Threads of the process (to prove that a movie leaves none behind).
inline int ThreadCount() {
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator("/proc/self/task")) (void)e, n++;
  return n;
}

// The display at a test format without a window, the mixer by hand, the movie folder as InstallDir.
struct MovieFixture : SoundFixture {
  TestFormat format = kTestFormats[3];
  int64_t mixedMs = 0;
  void SetUp() override {
    SoundFixture::SetUp();
    SetUpDisplay(format, 1);
    snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", TestMovies::Get().dir.path.c_str());
    MovieMode = MovieWaitMode = 0;
    mixedMs = 0;
  }
  void TearDown() override {
    StopMovie();
    SetMovieStretchFunction(nullptr);
    TearDownDisplay();
    SoundFixture::TearDown();
  }
  // Runs the mixer until the movie's sound clock reaches `ms`; the wall clock moves on as far.
  void MixTo(int64_t ms) {
    int64_t frames = ms * 44100 / 1000 - mixedMs * 44100 / 1000;
    while (frames > 0) {
      int n = frames > 4410 ? 4410 : (int)frames;
      Mix(n);
      frames -= n;
    }
    if (ms > mixedMs) TestNow += (uint32_t)(ms - mixedMs);
    mixedMs = ms;
  }
  // Updates into `dst` until the frame on it is `want` (or a later one, or `timeoutMs` pass); the frame
  // number found, -1 while nothing was drawn (the destination starts black), -2 when the movie ended.
  static int WaitForFrame(PlatformSurface* dst, const RectLTRB& rect, int movieHeight, int want,
                          int timeoutMs = 3000) {
    int found = -1;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
      if (UpdateMovieFrame(dst, &rect)) return -2;
      if (ColourAt(dst, rect.left + 1, rect.top + 1) != 0)
        found = FrameNumber(dst, rect.right - rect.left, rect.bottom - rect.top, movieHeight);
      if (found >= want) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return found;
  }
};
