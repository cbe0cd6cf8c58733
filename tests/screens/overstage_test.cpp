// The message window over what moves on the stage: the weather, a quake, the colour overlay and an effect
// animation change the frame under a waiting message, and the window's translucent panel and the face icon
// show the changed frame in that same frame; switching the colour overlay off gives the clean window back.
// The question a choice shows in the window has the same panel, redrawn, after a display reload and a load.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/framedraw.h"
#include "display/display.h"
#include "platform/surface.h"
#include "screens/choice.h"
#include "script/opcodes.h"
#include "script/savegame.h"
#include "stage/effects.h"
#include "stage/screenfx.h"
#include "stage/stage.h"
#include "stage/stageops.h"
#include "stage/transition.h"
#include "stage/weather.h"
#include "tests/screens/screens.h"
#include "tests/stage/stagefiles.h"

namespace {

// Points of the frame, with the window at (0, 460): P under the panel, away from the text, the buttons and
// the click-wait icon; F beside the face, where the face's mask is empty and the panel shows.
const int32_t kWindowTop = 460;
const int32_t kPx = 400, kPy = 560, kFx = 60, kFy = 591;

struct OverStage : WindowFolder, ::testing::WithParamInterface<int> {
  void SetUp() override {
    SetUpAt(kTestFormats[GetParam()]);
    ResetWeather();
    ResetScreenEffects();
    ASSERT_TRUE(CreateStageSurfaces());
    ASSERT_TRUE(LoadWeatherSheets());  // the interface art's snow and rain
    // The weather reads the background's size and place when no stencil is loaded.
    ASSERT_TRUE(CreateSlotSurface(kSlotBgPicture, 800, 600));
    StageLayer[0].src = StageLayer[0].dst = RectLTRB{0, 0, 800, 600};
    std::string error;
    ASSERT_TRUE(WriteArchiveFile((dir / "effect.arc").c_str(),
                                 {{"blue.wip", SolidWip(40, 40, 0, 0, 255)}, {"blue.msk", MaskWip(40, 40, 255)}},
                                 &error))
        << error;
    CreateEffectManager();
    ASSERT_NE(Effects, nullptr);
    ASSERT_TRUE(CreateEffect(0, Effects, "blue", 2));
    // The scene: dark on the left half, light on the right, so that a shake moves what lies under P.
    PlatformSurface* scene = SlotSurface((SlotId)TransitionState.shown);
    FillSurface(scene, 0x202020);
    PlatformRect right{400, 0, 800, 600};
    PlatformFillRect(scene, &right, FillPixel(0xE0E0E0));
    Settings.MsgPos[1] = kWindowTop;
    ASSERT_EQ(LoadFaceIcon("face01"), 1);
    Message("\x82\xa0", "Alder");
    RevealAll();
    for (SlotId s : {0, 1, 3}) MarkPadding(SlotSurface(s));
  }
  void TearDown() override {
    ReleaseEffectManager();
    ResetScreenEffects();
    ResetWeather();
    FreeWeatherSheets();
    FreeFaceIcon();
    ResetStage();
    WindowFolder::TearDown();
  }
  static uint32_t At(int32_t x, int32_t y) { return GetPixel(SlotSurface(0), x, y); }
  // Nothing moving over the stage, and a frame with the window rebuilt over the clean scene.
  static void CleanFrame(uint32_t now) {
    ResetWeather();
    ResetScreenEffects();
    StopEffectInstance(0, Effects);
    MsgRecomposeRequest = 1;
    MessageState.textRedraw = 1;
    FaceIconState.composed = 0;
    UpdateFrame(16, 0, now);
  }
};

struct OverStageCase {
  const char* name;
  std::function<void(uint32_t now)> start;  // puts the moving thing where it lands on P in the next frame
};

const OverStageCase kCases[] = {
    {"snow",
     [](uint32_t now) {
       SetWeather(1, 0);
       for (auto& t : WeatherEffectState.lastSpawn) t = now;  // no spawn
       // A flake of plane 0 (falls 4 a frame) landing with its centre on P, without sway ((phase + y) % 480 = 0).
       WeatherEffectState.particles[0][0] = WeatherParticle{1, 960 - (kPy - 7), 0, kPx - 7, kPy - 7 - 4, 0};
     }},
    {"shake", [](uint32_t) { StageQuake(kQuakeShake, 1, 0, 0, 0); }},
    {"colour overlay",
     [](uint32_t) {
       StageColourOverlay(16, 128, 0, 0x0000FF, 0);
       ColourOverlay.alpha = 128;
       ColourOverlay.rising = 0;
     }},
    {"effect", [](uint32_t now) { StartEffectInstance(0, Effects, 1000, 0, kPx - 20, kPy - 20, 1, now); }},
};

TEST_P(OverStage, TheWindowShowsTheChangedFrameUnderItsPanelAndTheFace) {
  const uint8_t* windowMask = MsgWindowSkin.windowMask;
  ASSERT_NE(windowMask, nullptr);
  for (auto [x, y] : {std::pair{kPx, kPy}, std::pair{kFx, kFy}}) {
    uint8_t a = windowMask[(y - kWindowTop) * 800 + x];
    ASSERT_TRUE(a > 0 && a < 255) << x << "," << y;  // part transparent: the frame under it shows
  }
  ASSERT_EQ(FaceIconState.mask[(kFy - kWindowTop - 32) * 100 + (kFx - 12)], 0);
  uint32_t now = 2000;
  CleanFrame(now += 16);
  uint32_t cleanP = At(kPx, kPy), cleanF = At(kFx, kFy);
  for (const OverStageCase& c : kCases) {
    CleanFrame(now += 16);
    ASSERT_EQ(At(kPx, kPy), cleanP) << c.name;
    // The frame with the moving thing under a window that was composed before it.
    now += 16;
    c.start(now);
    UpdateFrame(16, 0, now);
    uint32_t p = At(kPx, kPy);
    EXPECT_NE(p, cleanP) << c.name;
    // The same frame again with the window's rebuild forced gives the same pixel.
    c.start(now);
    MsgRecomposeRequest = 1;
    MessageState.textRedraw = 1;
    UpdateFrame(16, 0, now);
    EXPECT_EQ(At(kPx, kPy), p) << c.name;
  }
  // The colour overlay tints the frame under the face too; switched off, the window and the face are clean.
  CleanFrame(now += 16);
  kCases[2].start(now += 16);
  UpdateFrame(16, 0, now);
  EXPECT_NE(At(kFx, kFy), cleanF);
  StageColourOverlayOff();
  UpdateFrame(16, 0, now += 16);
  EXPECT_EQ(At(kPx, kPy), cleanP);
  EXPECT_EQ(At(kFx, kFy), cleanF);
  for (SlotId s : {0, 1, 3}) EXPECT_TRUE(PaddingIntact(SlotSurface(s))) << s;
}

// When the moving thing stops (the weather switched off, QUAKE_STOP, the overlay off, the effect stopped), the
// next frame composes the window over the clean scene again without anyone asking for it.
TEST_P(OverStage, TheFrameAfterItStopsShowsTheCleanWindow) {
  const std::function<void()> stops[] = {
      [] { SetWeather(0, 0); }, [] { StageQuakeStop(); }, [] { StageColourOverlayOff(); },
      [] { StopEffectInstance(0, Effects); }};
  uint32_t now = 2000;
  CleanFrame(now += 16);
  uint32_t cleanP = At(kPx, kPy);
  for (int i = 0; i < 4; i++) {
    const OverStageCase& c = kCases[i];
    CleanFrame(now += 16);
    c.start(now += 16);
    UpdateFrame(16, 0, now);
    ASSERT_NE(At(kPx, kPy), cleanP) << c.name;
    stops[i]();
    UpdateFrame(16, 0, now += 16);
    EXPECT_EQ(At(kPx, kPy), cleanP) << c.name;
  }
  // A shake that runs out by its count leaves the clean window too.
  CleanFrame(now += 16);
  kCases[1].start(now += 16);
  for (int i = 0; i < 20 && QuakeState.kind != kQuakeOff; i++) UpdateFrame(16, 0, now += 16);
  ASSERT_EQ(QuakeState.kind, kQuakeOff);
  UpdateFrame(16, 0, now += 16);
  EXPECT_EQ(At(kPx, kPy), cleanP);
}

INSTANTIATE_TEST_SUITE_P(Depths, OverStage, ::testing::Range(0, 4), DepthName);

// The question of a choice (the newest message of the backlog) in the message window: its panel is the
// window's panel over the scene under it, as the window itself shows that message over the same scene, however
// often it is redrawn and whatever the window held before (another message, the black of new surfaces). The
// scene is a background picture (dark on the left half, red on the right), so that a reload and a load bring
// it back.
struct QuestionOverStage : OverStage {
  void SetUp() override {
    OverStage::SetUp();
    if (HasFatalFailure()) return;
    std::vector<ArcInputFile> art;
    std::string error;
    ASSERT_TRUE(BuildInterfaceArt(&art, &error)) << error;
    WipFrameData scene = SolidFrame(800, 600, 0x20, 0x20, 0x20);
    const size_t plane = 800 * 600;
    for (size_t y = 0; y < 600; y++)
      for (size_t x = 400; x < 800; x++) {
        scene.pixels[y * 800 + x] = 0x30;              // blue
        scene.pixels[plane + y * 800 + x] = 0x30;      // green
        scene.pixels[2 * plane + y * 800 + x] = 0xC0;  // red
      }
    art.push_back({"scene.wip", WipOf(24, {scene})});
    ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), art, &error)) << error;
    char failed[kStageFileNameSize];
    ASSERT_EQ(StageBgLoad(0, 0, 0, "scene", failed), kStageOpOk);
    ComposeScene();
    SwapScenes();
    for (SlotId s : {1008, 1009}) ASSERT_TRUE(CreateSlotSurface(s, 388, 240));
    ASSERT_EQ(LoadChoiceWindowArt(), 1);
    BacklogRecordMessage(0);  // the fixture's message, shown whole: the question
  }
  void TearDown() override {
    memset(&ChoiceBlock, 0, sizeof ChoiceBlock);
    FreeChoiceWindowArt();
    OverStage::TearDown();
  }
  // The panel under the question's text lines, right of its text and left of the message's click-wait icon:
  // frame rows 500..591, columns 300..599 (both halves of the scene).
  static std::vector<uint32_t> Panel() {
    std::vector<uint32_t> p;
    for (int32_t y = kWindowTop + 40; y < kWindowTop + 132; y++)
      for (int32_t x = 300; x < 600; x++) p.push_back(At(x, y));
    return p;
  }
  // The message's wait over and the choice up, its rows and question to be drawn; one frame.
  static void OpenChoice(uint32_t now) {
    MessageState.messageWaiting = 0;
    memset(&ChoiceBlock, 0, sizeof ChoiceBlock);
    ChoiceBlock.count = 2;
    strcpy(ChoiceBlock.options[0].text, "left");
    strcpy(ChoiceBlock.options[1].text, "right");
    ChoiceBlock.options[0].actionType = ChoiceBlock.options[1].actionType = CHOICE_ACTION_JUMP;
    ChoiceBlock.active = ChoiceBlock.redrawRows = ChoiceBlock.redrawQuestion = 1;
    UpdateFrame(16, 0, now);
  }
  // What the window shows for the same message over the scene of now, in a frame without the choice; the
  // choice is opened again after it.
  static std::vector<uint32_t> WindowPanel(uint32_t now) {
    ChoiceBlock.active = 0;
    MessageState.messageWaiting = 1;
    MsgRecomposeRequest = 1;
    MessageState.textRedraw = 1;
    UpdateFrame(16, 0, now);
    std::vector<uint32_t> p = Panel();
    OpenChoice(now + 16);
    return p;
  }
};

TEST_P(QuestionOverStage, ThePanelIsTheWindowsAlsoWhenRedrawnUnderTheWeather) {
  for (int32_t y = 40; y < 132; y++)
    for (int32_t x = 300; x < 600; x++) {
      uint8_t a = MsgWindowSkin.windowMask[y * 800 + x];
      ASSERT_TRUE(a > 0 && a < 255) << x << "," << y;  // part transparent: the scene shows through
    }
  uint32_t now = 2000;
  OpenChoice(now += 16);
  std::vector<uint32_t> question = Panel();
  std::vector<uint32_t> window = WindowPanel(now += 16);
  EXPECT_TRUE(question == window);
  std::vector<unsigned char> base = Snapshot(SlotSurface(3));
  // The weather asks for the question again in every frame (no flake falls here): the same panel each time.
  SetWeather(1, 0);
  for (int i = 0; i < 10; i++) {
    now += 16;
    for (auto& t : WeatherEffectState.lastSpawn) t = now;
    uint32_t written = SlotSurface(1)->generation;
    UpdateFrame(16, 0, now);
    ASSERT_NE(SlotSurface(1)->generation, written) << i;  // composed again
    EXPECT_TRUE(Panel() == window) << i;
  }
  EXPECT_TRUE(Snapshot(SlotSurface(3)) == base) << "the window's own base is left alone";
  for (SlotId s : {0, 1, 3}) EXPECT_TRUE(PaddingIntact(SlotSurface(s))) << s;
}

// Alt+Enter: every surface released, made again and reloaded (the window's composition black); twice.
TEST_P(QuestionOverStage, ThePanelIsTheWindowsAfterADisplayReload) {
  uint32_t now = 2000;
  OpenChoice(now += 16);
  for (int i = 0; i < 2; i++) {
    ReleaseSlotSurfaces();
    ASSERT_EQ(ReloadAllSurfaces(), 1);
    UpdateFrame(16, 0, now += 16);
    std::vector<uint32_t> question = Panel();
    EXPECT_TRUE(question == WindowPanel(now += 16)) << i;
    now += 16;
  }
}

// A save made at the choice, loaded while the window shows another, longer message: the question's panel
// holds nothing of that message.
TEST_P(QuestionOverStage, ThePanelIsTheWindowsAfterALoadOverOtherText) {
  std::filesystem::create_directories(dir / "savedata");
  WriteLoose("START", "stop:\nWAIT\nGOTO stop\n");
  ASSERT_EQ(LoadScript(nullptr, "START"), 1);
  uint32_t now = 2000;
  OpenChoice(now += 16);
  ASSERT_EQ(SaveGame(5, 0), 1);
  // Another game: three full lines of text in the window.
  memset(&ChoiceBlock, 0, sizeof ChoiceBlock);
  std::string line(44, 'W'), text = line + "\\n" + line + "\\n" + line;
  Message(text.c_str());
  RevealAll();
  UpdateFrame(16, 0, now += 16);
  std::vector<uint32_t> other = Panel();
  ASSERT_EQ(LoadGame(5, 0), 1);
  for (int i = 0; i < 100 && TransitionRunning(); i++) UpdateFrame(16, 0, now += 16);
  ASSERT_FALSE(TransitionRunning());
  ASSERT_EQ(ChoiceBlock.active, 1u);
  UpdateFrame(16, 0, now += 16);
  std::vector<uint32_t> question = Panel();
  EXPECT_FALSE(question == other);
  EXPECT_TRUE(question == WindowPanel(now += 16));
}

INSTANTIATE_TEST_SUITE_P(Depths, QuestionOverStage, ::testing::Range(0, 4), DepthName);

}  // namespace
