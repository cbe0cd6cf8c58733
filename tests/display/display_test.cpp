// The display on the headless window driver (and one presentation through SDL's dummy driver): set-up
// and release at every depth, presentation, the mode switch that reloads every slot, and failed reloads.
#include "display/display.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "app/cpu.h"
#include "app/frame.h"
#include "app/settings.h"
#include "display/loaders.h"
#include "display/pixelformat.h"
#include "display/slots.h"
#include "platform/present.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "tests/display/pixeltest.h"
#include "tests/testutil.h"
#include "tools/lib/arcwrite.h"
#include "tools/lib/wipwrite.h"

namespace {

struct DepthCase {
  const char* env;  // BRIARCHORUS_DEPTH
  uint32_t depth, r, g;
};
const DepthCase kDepths[] = {
    {"16", 16, 0xF800, 0x07E0}, {"15", 16, 0x7C00, 0x03E0}, {"24", 24, 0xFF0000, 0xFF00}, {"32", 32, 0xFF0000, 0xFF00}};

// Fills a surface with a pattern that differs in every byte position.
void Pattern(PlatformSurface* s, unsigned seed) {
  int32_t row = s->width * PlatformBytesPerPixel(s->depth);
  for (int32_t y = 0; y < s->height; y++)
    for (int32_t i = 0; i < row; i++) s->pixels[(size_t)y * s->pitch + i] = (unsigned char)(i * 7 + y * 13 + seed);
  if (s->depth == 16)  // keep the unused top bit of 5-5-5 clear
    for (int32_t y = 0; y < s->height; y++)
      for (int32_t x = 0; x < s->width; x++)
        if (s->rMask == 0x7C00) s->pixels[(size_t)y * s->pitch + 2 * x + 1] &= 0x7F;
  s->generation++;  // written without a lock
}

// Equal visible bytes (row padding left out).
bool SameRows(const PlatformSurface* a, const PlatformSurface* b) {
  if (a->width != b->width || a->height != b->height || a->depth != b->depth) return false;
  size_t row = (size_t)a->width * PlatformBytesPerPixel(a->depth);
  for (int32_t y = 0; y < a->height; y++)
    if (memcmp(a->pixels + (size_t)y * a->pitch, b->pixels + (size_t)y * b->pitch, row)) return false;
  return true;
}

std::vector<unsigned char> Rows(const PlatformSurface* s) {
  std::vector<unsigned char> out;
  size_t row = (size_t)s->width * PlatformBytesPerPixel(s->depth);
  for (int32_t y = 0; y < s->height; y++)
    out.insert(out.end(), s->pixels + (size_t)y * s->pitch, s->pixels + (size_t)y * s->pitch + row);
  return out;
}

bool AllBlack(const PlatformSurface* s) {
  for (unsigned char c : Rows(s))
    if (c) return false;
  return true;
}

WipFrameData Noise(uint32_t w, uint32_t h, int32_t x, int32_t y, uint32_t transparent, unsigned seed) {
  WipFrameData f;
  f.width = w, f.height = h, f.x = x, f.y = y, f.transparent = transparent;
  f.pixels.resize((size_t)w * h * 3);
  for (size_t i = 0; i < f.pixels.size(); i++) f.pixels[i] = (unsigned char)(i * seed + (i >> 3));
  return f;
}

class DisplayTest : public ::testing::TestWithParam<int> {
 protected:
  TempDir dir;
  void SetUp() override {
    setenv("BRIARCHORUS_DEPTH", kDepths[GetParam()].env, 1);
    ASSERT_TRUE(PlatformSetWindowDriver("test"));
    PlatformTestWindowReset();
    ASSERT_TRUE(PlatformWindowInit(nullptr));
    ASSERT_TRUE(PlatformCreateWindow("t", 0, 0, 0));
    Settings = SettingsRecord{};
    snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", dir.path.c_str());
    Settings.InstallType = 1;
  }
  void TearDown() override {
    ReleaseDisplay();
    ClearSlotRecords();
    PlatformWindowQuit();
    unsetenv("BRIARCHORUS_DEPTH");
  }
};

TEST_P(DisplayTest, InitAndReleaseAtEveryDepth) {
  const DepthCase& d = kDepths[GetParam()];
  SlotSizes[40].inUse = 1;  // a record from before: a first initialisation clears it
  SlotSources[40].file[0] = 'x';
  EXPECT_EQ(PresentFrame(nullptr), 0);  // not ready: nothing presented
  ASSERT_EQ(InitDisplayWindowed(nullptr, 0), 1);
  EXPECT_EQ(DisplayState.ready, 1u);
  EXPECT_EQ(DisplayState.windowed, 1u);
  EXPECT_EQ(DisplayState.flipping, 0u);
  EXPECT_EQ(DisplayDepth, d.depth);
  EXPECT_EQ(DisplayState.width, 800u);
  EXPECT_EQ(DisplayState.height, 600u);
  uint32_t low = d.depth == 16 ? 0x10001 : 1;
  EXPECT_EQ(DisplayPixelFormat.RMask, d.r * low);
  EXPECT_EQ(DisplayPixelFormat.GMask, d.g * low);
  EXPECT_EQ(SlotSurface(kSlotBackBuffer), DisplayState.backBuffer);
  EXPECT_EQ(SlotSizes[40].inUse, 0u);
  EXPECT_EQ(SlotSources[40].file[0], 0);
  uint32_t cpu = GetCpuFeatureFlags();
  EXPECT_EQ(DisplayCpuFlags.mmxUsable, cpu & 1);

  ASSERT_EQ(CreateSlotSurface(9, 30, 20), 1);
  ReleaseDisplay();
  ReleaseDisplay();  // safe to repeat
  EXPECT_EQ(DisplayState.ready, 0u);
  EXPECT_EQ(DisplayState.backBuffer, nullptr);
  EXPECT_EQ(DisplayState.primary, nullptr);
  EXPECT_EQ(SlotSurface(kSlotBackBuffer), nullptr);
  EXPECT_EQ(SlotSurface(9), nullptr);
  EXPECT_EQ(SlotSizes[9].inUse, 1u);  // the records stay
  EXPECT_EQ(DisplayDepth, 0u);
  EXPECT_EQ(CreateSlotSurface(9, 30, 20), 0);
  EXPECT_EQ(PresentFrame(nullptr), 0);
  EXPECT_EQ(RestoreLostSurfaces(), 1);
  // Without a display there is nothing to clear or show: no frame reaches the presentation.
  PlatformPresentCounters before = PlatformPresentCount;
  ClearAndPresent(nullptr);
  EXPECT_EQ(PlatformPresentCount.sent, before.sent);
  EXPECT_EQ(PlatformPresentCount.unchanged, before.unchanged);
  EXPECT_EQ(DisplayState.backBuffer, nullptr);
  EXPECT_EQ(SlotSurface(kSlotBackBuffer), nullptr);

  // Full screen at the depth asked for; a depth no surface serves fails and leaves no display.
  ASSERT_EQ(InitDisplayFullscreen(nullptr, 800, 600, d.depth, 1, 0), 1);
  EXPECT_EQ(DisplayState.windowed, 0u);
  EXPECT_EQ(DisplayDepth, d.depth);
  ReleaseDisplay();
  EXPECT_EQ(InitDisplayFullscreen(nullptr, 800, 600, 8, 1, 0), 0);
  EXPECT_EQ(DisplayState.ready, 0u);
  EXPECT_EQ(DisplayDepth, 0u);
}

TEST_P(DisplayTest, PresentSendsOnlyChangedFrames) {
  ASSERT_EQ(InitDisplayWindowed(nullptr, 0), 1);
  PlatformSurface* back = DisplayState.backBuffer;
  Pattern(back, 3);
  ASSERT_EQ(PresentFrame(nullptr), 1);
  EXPECT_TRUE(SameRows(DisplayState.primary, back));
  EXPECT_EQ(PlatformPresentCount.sent, 1u);
  ASSERT_EQ(PresentFrame(nullptr), 1);  // unchanged: not sent again
  ASSERT_EQ(PresentFrame(nullptr), 1);
  EXPECT_EQ(PlatformPresentCount.sent, 1u);
  EXPECT_EQ(PlatformPresentCount.unchanged, 2u);
  PlatformPresentInvalidate();  // an expose
  ASSERT_EQ(PresentFrame(nullptr), 1);
  EXPECT_EQ(PlatformPresentCount.sent, 2u);
  // One changed byte in the last row is sent.
  back->pixels[(size_t)599 * back->pitch + 5] ^= 1;
  back->generation++;
  ASSERT_EQ(PresentFrame(nullptr), 1);
  EXPECT_EQ(PlatformPresentCount.sent, 3u);
  // Redrawn with the same picture: compared, and not sent.
  ASSERT_EQ(PlatformBltFast(back, 0, 0, DisplayState.primary, nullptr, 0), 1);
  ASSERT_EQ(PresentFrame(nullptr), 1);
  EXPECT_EQ(PlatformPresentCount.sent, 3u);
  EXPECT_TRUE(SameRows(DisplayState.primary, back));
  ClearAndPresent(nullptr);
  EXPECT_TRUE(AllBlack(DisplayState.primary));
  EXPECT_TRUE(AllBlack(back));
}

// Slot 10 a frame from a plain path, slot 11 a composition from an archive, slot 12 drawn by its owner.
struct ThreeSlots {
  std::string plain;
  std::vector<unsigned char> a, b;
};

void LoadThreeSlots(TempDir& dir, ThreeSlots* t) {
  std::string error;
  t->plain = dir / "plain.wip";
  ASSERT_TRUE(WriteWipFile(t->plain.c_str(), 24, {Noise(20, 10, 0, 0, 0, 3), Noise(16, 12, 0, 0, 0, 5)}, &error));
  std::vector<unsigned char> comp;
  WipFrameData green = Noise(6, 6, 4, 4, 1, 11);
  for (size_t i = 0; i < 36; i++) green.pixels[i] = 0, green.pixels[36 + i] = (i % 2) ? 255 : 9,
                                    green.pixels[72 + i] = 0;
  ASSERT_TRUE(BuildWipFile(24, {Noise(24, 24, 0, 0, 0, 7), green, Noise(5, 5, 1, 1, 0, 13), Noise(8, 3, 10, 2, 0, 17)},
                           &comp, &error));
  ASSERT_TRUE(WriteArchiveFile((dir / "pics.arc").c_str(), {{"comp.wip", comp}}, &error)) << error;
  ASSERT_EQ(LoadWipToSurface(10, 2, nullptr, t->plain.c_str()), 1);
  ASSERT_EQ(LoadWipWithOverlays(11, 5, "pics.arc", "comp.wip"), 1);
  ASSERT_EQ(CreateSlotSurface(12, 7, 7), 1);
  ASSERT_EQ(FillSurface(SlotSurface(12), 0xFFFFFF), 1);
  t->a = Rows(SlotSurface(10));
  t->b = Rows(SlotSurface(11));
}

TEST_P(DisplayTest, ToggleKeepsEverySlotsPicture) {
  // Through the frame's own switch: the display released, made full screen with the restore flag, and back.
  FrameCalls = DefaultFrameServices();
  ResetFrameState();
  WindowModeAllowed = 1;
  ASSERT_EQ(FrameCalls.InitDisplayDevice(0, 32, 0), 1);
  ThreeSlots t;
  LoadThreeSlots(dir, &t);
  for (int round = 0; round < 2; round++) {
    ToggleFullScreen();
    EXPECT_EQ(FullScreenActive, round == 0 ? 1u : 0u);
    EXPECT_EQ(DisplayState.windowed, round == 0 ? 0u : 1u);
    ASSERT_EQ(DisplayState.ready, 1u);
    EXPECT_EQ(DisplayDepth, kDepths[GetParam()].depth);
    ASSERT_NE(SlotSurface(10), nullptr);
    EXPECT_EQ(Rows(SlotSurface(10)), t.a);
    EXPECT_EQ(SlotSources[10].frame, 2u);
    EXPECT_EQ(Rows(SlotSurface(11)), t.b);
    EXPECT_EQ(SlotSources[11].kind, (uint32_t)kSlotSourceComposition);
    EXPECT_EQ(SlotSources[11].parameter, 5u);
    EXPECT_STREQ(SlotSources[11].archive, "pics.arc");
    ASSERT_NE(SlotSurface(12), nullptr);  // made again, empty, for its owner to redraw
    EXPECT_EQ(SlotSurface(12)->width, 7);
    EXPECT_TRUE(AllBlack(SlotSurface(12)));
    EXPECT_EQ(SlotSurface(13), nullptr);
  }
  FrameCalls.ReleaseDisplayDevice();
  FrameCalls = DefaultFrameServices();
  ResetFrameState();
}

TEST_P(DisplayTest, FailedReloadLeavesThatSlotBlackAndReloadsTheRest) {
  ASSERT_EQ(InitDisplayWindowed(nullptr, 0), 1);
  ThreeSlots t;
  LoadThreeSlots(dir, &t);
  // A second picture in a slot of lower number that will fail too, so that a stop at the first failure shows.
  std::string gone = dir / "gone.wip", error;
  ASSERT_TRUE(WriteWipFile(gone.c_str(), 24, {Noise(9, 9, 0, 0, 0, 21)}, &error));
  ASSERT_EQ(LoadWipToSurface(3, 1, nullptr, gone.c_str()), 1);
  ASSERT_EQ(unlink(gone.c_str()), 0);
  // The plain picture is replaced by one whose overlay frame is missing: slot 10 asked frame 2.
  ASSERT_TRUE(WriteWipFile(t.plain.c_str(), 24, {Noise(20, 10, 0, 0, 0, 3)}, &error));

  ReleaseDisplay();
  ASSERT_EQ(InitDisplayWindowed(nullptr, 1), 1);  // the display is up although two pictures failed
  for (SlotId s : {3, 10}) {
    ASSERT_NE(SlotSurface(s), nullptr) << s;
    EXPECT_TRUE(AllBlack(SlotSurface(s))) << s;
    EXPECT_EQ(SlotSurface(s)->width, (int32_t)SlotSizes[s].width);
    EXPECT_NE(SlotSources[s].file[0], 0) << "the record stays for a later reload";
  }
  EXPECT_EQ(Rows(SlotSurface(11)), t.b);
  EXPECT_EQ(ReloadAllSurfaces(), 0);
  EXPECT_EQ(Rows(SlotSurface(11)), t.b);
  // Once the file is back, the next reload restores the picture.
  ASSERT_TRUE(WriteWipFile(t.plain.c_str(), 24, {Noise(20, 10, 0, 0, 0, 3), Noise(16, 12, 0, 0, 0, 5)}, &error));
  ASSERT_TRUE(WriteWipFile(gone.c_str(), 24, {Noise(9, 9, 0, 0, 0, 21)}, &error));
  EXPECT_EQ(ReloadAllSurfaces(), 1);
  EXPECT_EQ(Rows(SlotSurface(10)), t.a);
  EXPECT_EQ(RestoreLostSurfaces(), 1);  // memory surfaces are never lost: nothing changes
  EXPECT_EQ(Rows(SlotSurface(10)), t.a);
}

INSTANTIATE_TEST_SUITE_P(Depths, DisplayTest, ::testing::Range(0, 4),
                         [](const auto& info) { return std::string(kDepths[info.param].env); });

// The texture the window shows holds the back buffer's bytes, at every depth, through SDL's dummy
// video driver and its software renderer (the dummy driver: no GL library is loaded).
TEST(DisplaySdlTest, TextureHoldsTheBackBuffer) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  ASSERT_TRUE(PlatformSetWindowDriver("sdl"));
  const char* why = nullptr;
  if (!PlatformWindowInit(&why)) {
    unsetenv("SDL_VIDEODRIVER");
    GTEST_SKIP() << "no dummy video driver: " << (why ? why : "");
  }
  ASSERT_TRUE(PlatformCreateWindow("t", 0, 0, 0));
  SDL_Renderer* renderer = (SDL_Renderer*)PlatformNativeRenderer();
  ASSERT_NE(renderer, nullptr);
  for (const DepthCase& d : kDepths) {
    setenv("BRIARCHORUS_DEPTH", d.env, 1);
    ASSERT_EQ(InitDisplayWindowed(PlatformNativeWindow(), 0), 1) << d.env;
    PlatformSurface* back = DisplayState.backBuffer;
    Pattern(back, 5);
    ASSERT_EQ(PresentFrame(nullptr), 1) << d.env;
    Uint32 format = SDL_MasksToPixelFormatEnum((int)back->depth, back->rMask, back->gMask, back->bMask, 0);
    int bpp = PlatformBytesPerPixel(back->depth);
    std::vector<unsigned char> shown((size_t)800 * 600 * bpp);
    // What was last rendered, read back in the texture's own format.
    ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, format, shown.data(), 800 * bpp), 0) << SDL_GetError();
    EXPECT_TRUE(shown == Rows(back)) << d.env;
    ReleaseDisplay();
  }
  PlatformWindowQuit();
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("SDL_RENDER_DRIVER");
  unsetenv("BRIARCHORUS_DEPTH");
  PlatformSetWindowDriver("test");
}

}  // namespace

namespace {

// Run by tests/e2e/display_present.sh under a virtual X server (skipped otherwise): a picture loaded into
// a slot and copied into the back buffer is presented in a real window until the script has captured it.
// Quadrants: red, green / blue, white, at 400 x 300 each.
TEST(DisplayWindowTest, ShowsAPictureForCapture) {
  const char* ready = getenv("BRC_E2E_PRESENT_READY");
  if (!ready) GTEST_SKIP() << "run by tests/e2e/display_present.sh";
  TempDir dir;
  WipFrameData f;
  f.width = 800, f.height = 600;
  f.pixels.resize((size_t)800 * 600 * 3);
  const uint8_t quad[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};  // blue, green, red
  for (uint32_t y = 0; y < 600; y++)
    for (uint32_t x = 0; x < 800; x++) {
      const uint8_t* c = quad[(y >= 300) * 2 + (x >= 400)];
      for (int p = 0; p < 3; p++) f.pixels[(size_t)p * 800 * 600 + y * 800 + x] = c[p];
    }
  std::string path = dir / "quad.wip", error;
  ASSERT_TRUE(WriteWipFile(path.c_str(), 24, {f}, &error)) << error;

  ASSERT_TRUE(PlatformSetWindowDriver("sdl"));
  const char* why = nullptr;
  ASSERT_TRUE(PlatformWindowInit(&why)) << (why ? why : "");
  ASSERT_TRUE(PlatformCreateWindow("BRIAR CHORUS", 0, 40, 40));
  PlatformShowWindow();
  ASSERT_EQ(InitDisplayWindowed(PlatformNativeWindow(), 0), 1);
  printf("display depth %u\n", DisplayDepth);
  ASSERT_EQ(LoadWipToSurface(0, 1, nullptr, path.c_str()), 1);
  ASSERT_EQ(PlatformBltFast(DisplayState.backBuffer, 0, 0, SlotSurface(0), nullptr, 0), 1);
  std::string done = std::string(ready) + ".done";
  int marked = 0;
  for (int i = 0; i < 2000 && access(done.c_str(), F_OK) != 0; i++) {
    PlatformEvent ev;
    while (PlatformPollEvent(&ev)) {
    }
    ASSERT_EQ(PresentFrame(nullptr), 1);
    if (!marked && i == 30) {
      WriteBytes(ready, {'1'});
      marked = 1;
    }
    SDL_Delay(10);
  }
  printf("frames sent %u, unchanged %u\n", PlatformPresentCount.sent, PlatformPresentCount.unchanged);
  ReleaseDisplay();
  PlatformWindowQuit();
  PlatformSetWindowDriver("test");
}

}  // namespace
