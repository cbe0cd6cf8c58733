// The mail screens: the pictures' numbering and refusals, paging and closing, the panel and its pending
// mail, the fades and the darkened scene, and MAIL_SHOW with the panel's variable in the script.
#include <gtest/gtest.h>

#include "platform/surface.h"
#include "screens/mail.h"
#include "screens/popupmenu.h"
#include "stage/transition.h"
#include "tests/screens/screens.h"

namespace {

struct MailTest : WindowFolder {
  void SetUp() override {
    WindowFolder::SetUp();
    ASSERT_EQ(InitMailScreens(), 1);
    ResetMailState();
  }
  void TearDown() override {
    ReleaseMailScreens();
    WindowFolder::TearDown();
  }
  static uint32_t Pixel(SlotId slot, int32_t x, int32_t y) { return GetPixel(SlotSurface(slot), x, y); }
};

TEST_F(MailTest, PicturesAreNumberedAndRefusalsChangeNothing) {
  ASSERT_EQ(LoadMailImage(1, 3), 1);
  EXPECT_STREQ(SlotSources[kMailPictureSlot].file, "Mail01_3.wip");
  EXPECT_EQ(MailState.mail, 1);
  EXPECT_EQ(MailState.part, 3);
  ASSERT_NE(MailState.mask, nullptr);
  ASSERT_EQ(LoadMailImage(3, 1), 1);
  EXPECT_STREQ(SlotSources[kMailPictureSlot].file, "Mail03_1.wip");
  // Numbers outside 1..19 change nothing at all: the picture, the numbers and the mask stay.
  uint8_t* mask = MailState.mask;
  for (auto [m, p] : {std::pair{0, 1}, {20, 1}, {-1, 1}, {3, 0}, {3, 20}, {100, 100}}) {
    EXPECT_EQ(LoadMailImage(m, p), 0) << m << "/" << p;
    EXPECT_EQ(MailState.mail, 3);
    EXPECT_EQ(MailState.part, 1);
    EXPECT_EQ(MailState.mask, mask);
    EXPECT_STREQ(SlotSources[kMailPictureSlot].file, "Mail03_1.wip");
  }
  // A part that is missing: refused after the old mask went; nothing is drawn through it.
  EXPECT_EQ(LoadMailImage(2, 1), 0);
  EXPECT_EQ(MailState.mask, nullptr);
  EXPECT_EQ(MailState.mail, 3);
  FillSurface(SlotSurface(0), 0x123456);
  std::vector<unsigned char> before = Snapshot(SlotSurface(0));
  MailState.shown = MailState.imageVisible = 1;
  DrawMailImage(1);
  EXPECT_EQ(Snapshot(SlotSurface(0)), before);
  // Loaded again, it is drawn in the middle of the frame, and not outside its rectangle.
  ASSERT_EQ(LoadMailImage(1, 1), 1);
  DrawMailImage(1);
  EXPECT_NE(Pixel(0, 400, 218), Pixel(0, 5, 5));
  EXPECT_EQ(Pixel(0, kMailImageX - 1, 218), Pixel(0, 5, 5));
  EXPECT_EQ(Pixel(0, 400, kMailImageY + kMailImageHeight), Pixel(0, 5, 5));
  // The part counts: 7 for mail 1, 2 for mail 2, 4 for mail 19, 1 for the others, none outside the table.
  const int32_t counts[] = {0, 7, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 1, 1, 0};
  for (int32_t m = 0; m <= 22; m++) EXPECT_EQ(MailPartCount(m), counts[m]) << m;
  EXPECT_EQ(MailPartCount(-3), 0);
}

TEST_F(MailTest, ScriptMailPagesToItsEndAndIsNotCancelled) {
  ScriptShowMail(1, 1000);
  EXPECT_EQ(MailState.shown, 1u);
  EXPECT_EQ(MailState.byPlayer, 0u);
  EXPECT_EQ(MailState.part, 1);
  EXPECT_TRUE(TransitionRunning());
  EXPECT_EQ(TransitionState.kind, 25u);
  EXPECT_EQ(TransitionState.duration, 300u);
  EXPECT_EQ(MailWaiting(), 1);
  TransitionState.active = 0;
  // Cancel does not close a mail the script opened.
  HandleMailImageKeys(0, 1, 0, 2000);
  EXPECT_EQ(CancelMail(2000), 0);
  EXPECT_EQ(MailState.shown, 1u);
  for (int32_t part = 2; part <= 7; part++) {
    HandleMailImageKeys(1, 0, 0, 2000);
    EXPECT_EQ(MailState.part, part);
    EXPECT_STREQ(SlotSources[kMailPictureSlot].file, ("Mail01_" + std::to_string(part) + ".wip").c_str());
  }
  // Paging waits while a transition or a fade runs.
  MailState.fadeRunning = 1;
  HandleMailImageKeys(1, 0, 0, 2000);
  EXPECT_EQ(MailState.shown, 1u);
  MailState.fadeRunning = 0;
  // The confirm on part 7 closes: picture hidden, numbers cleared, the scene back through a cross-fade.
  HandleMailImageKeys(1, 0, 0, 3000);
  EXPECT_EQ(MailState.shown, 0u);
  EXPECT_EQ(MailState.mail, 0);
  EXPECT_EQ(MailState.part, 0);
  EXPECT_EQ(MailState.justClosed, 1u);
  EXPECT_EQ(MailState.imageVisible, 0u);
  EXPECT_TRUE(TransitionRunning());
  EXPECT_EQ(TransitionState.start, 3000u);
}

TEST_F(MailTest, PanelOpensMailsByButtonAndDigitAndCancelCloses) {
  SetMailPanelShown(1);
  // Digits 1 and 3 in one pass: the highest wins, and its button shows in the mail's look.
  EXPECT_EQ(HandleMailPanelDigits(0b101, 1000), 1);
  EXPECT_EQ(MailState.mail, 3);
  EXPECT_EQ(MailState.hoveredButton, 3);
  EXPECT_EQ(MailState.byPlayer, 1u);
  // The panel is not active again until the transition ends; the player's mail closes by cancel.
  EXPECT_EQ(HandleMailPanelDigits(0b1, 1000), 0);
  TransitionState.active = 0;
  HandleMailImageKeys(0, 1, 0, 1100);
  EXPECT_EQ(MailState.shown, 0u);
  EXPECT_EQ(MailState.hoveredButton, 0);
  TransitionState.active = 0;
  // The pointer: buttons by the hit map, then a click's open.
  const MailArtLayout& M = MailArt();
  for (int32_t b = 1; b <= 5; b++) {
    int32_t x = kMailPanelX + M.buttonX + M.buttonPitch * (b - 1) + M.buttonSize / 2, y = kMailPanelY + M.buttonY + 3;
    EXPECT_EQ(HitTestMailPanel(x, y), b);
  }
  EXPECT_EQ(HitTestMailPanel(kMailPanelX + 2, kMailPanelY + 2), -1);
  EXPECT_EQ(HitTestMailPanel(kMailPanelX - 1, kMailPanelY + 30), -1);
  EXPECT_EQ(HitTestMailPanel(kMailPanelX + M.panelWidth, kMailPanelY + 30), -1);
  EXPECT_EQ(HitTestMailPanel(799, 599), -1);
  HandleMailPanelHover(kMailPanelX + M.buttonX + 2, kMailPanelY + M.buttonY + 2);
  EXPECT_EQ(MailState.hoveredButton, 1);
  EXPECT_EQ(OpenMailFromPanel(MailState.hoveredButton, 1200), 1);
  EXPECT_EQ(MailState.mail, 1);
  EXPECT_EQ(OpenMailFromPanel(6, 1200), 0);
  EXPECT_EQ(CancelMail(1300), 1);
  // A hidden window or panel takes no digit.
  TransitionState.active = 0;
  MessageState.windowHidden = 1;
  EXPECT_EQ(HandleMailPanelDigits(0b10, 1400), 0);
  MessageState.windowHidden = 0;
  SetMailPanelShown(0);
  EXPECT_EQ(HandleMailPanelDigits(0b10, 1400), 0);
}

TEST_F(MailTest, ScriptShowsMailsFromVariable994AndMarksThePanel) {
  WriteLoose("START", R"(
    VAR 1, 995, 0, 1
    VAR 1, 994, 0, 3
    MAIL_SHOW
    VAR 1, 994, 0, 7
    MAIL_SHOW
    VAR 1, 994, 0, 20
    MAIL_SHOW
    VAR 1, 994, 0, 0
    MAIL_SHOW
    VAR 1, 10, 0, 1
    WAIT
    END
  )");
  ASSERT_EQ(LoadScript(nullptr, "START"), 1);
  EXPECT_EQ(RunScript(0, 500), 1);
  EXPECT_EQ(MailState.panelShown, 1u);
  EXPECT_EQ(MailState.mail, 3);
  EXPECT_EQ(MailState.hoveredButton, 3);  // the panel's pending mail
  // The script waits while the mail is shown.
  TransitionState.active = 0;
  EXPECT_EQ(RunScript(0, 600), 1);
  EXPECT_EQ(ScriptVariables[994], 3);
  AdvanceMail(700);  // mail 3 has one part: closed
  TransitionState.active = 0;
  MailState.fadeRunning = 0;
  EXPECT_EQ(RunScript(0, 800), 1);
  // Mail 7 has no pictures here: it is shown without one (the numbers stay as they were), and the panel's
  // pending mail is none, as for every mail above 5.
  EXPECT_EQ(MailState.shown, 1u);
  EXPECT_EQ(MailState.mask, nullptr);
  EXPECT_EQ(MailState.hoveredButton, 0);
  CloseMail(900);
  TransitionState.active = 0;
  MailState.fadeRunning = 0;
  // 20 and 0 change nothing and only yield.
  EXPECT_EQ(RunScript(0, 1000), 1);
  EXPECT_EQ(MailState.shown, 0u);
  EXPECT_FALSE(TransitionRunning());
  EXPECT_EQ(RunScript(0, 1000), 1);
  EXPECT_EQ(MailState.shown, 0u);
  EXPECT_EQ(RunScript(0, 1000), 1);
  EXPECT_EQ(ScriptVariables[10], 1);
}

TEST_F(MailTest, FadesZoomAboutTheCentreAndSkipShowsAtOnce) {
  Settings.EffectSkip = 0;
  ASSERT_EQ(LoadMailImage(1, 1), 1);
  MailState.shown = 1;
  ShowMail();
  EXPECT_EQ(MailState.fadeRunning, 1u);
  EXPECT_EQ(MailState.fadeDirection, 1u);
  FillSurface(SlotSurface(0), 0);
  DrawMailImage(1);  // step 1: a tenth of the size about the centre
  EXPECT_NE(Pixel(0, 400, 218), 0u);
  EXPECT_EQ(Pixel(0, 400 - 40, 218), 0u);
  for (int i = 0; i < 12 && MailState.fadeRunning; i++) DrawMailImage(3);
  EXPECT_EQ(MailState.fadeRunning, 0u);
  EXPECT_EQ(MailState.fadeStep, 11);  // 1, 2, 5, 8, 11: ended on reaching 11
  HideMail();
  EXPECT_EQ(MailState.fadeDirection, 0u);
  EXPECT_EQ(MailState.imageVisible, 0u);
  for (int i = 0; i < 12 && MailState.fadeRunning; i++) DrawMailImage(6);
  EXPECT_EQ(MailState.fadeRunning, 0u);
  // Skipping: shown and removed without a fade.
  MessageState.skip = 1;
  ShowMail();
  EXPECT_EQ(MailState.fadeRunning, 0u);
  EXPECT_EQ(MailState.imageVisible, 1u);
  HideMail();
  EXPECT_EQ(MailState.fadeRunning, 0u);
  MessageState.skip = 0;
}

TEST_F(MailTest, SceneIsDarkenedWhileAMailIsShownAndThePanelDrawn) {
  StageLayer[0].visible = 0;
  FillSurface(SlotSurface(7), 0xc8c8c8);
  FillSurface(SlotSurface(8), 0xc8c8c8);
  // ComposeScene with no background fills black: darken a known picture through the composition's last step.
  MailState.shown = 1;
  DarkenSceneForMail(7);
  EXPECT_EQ(Pixel(7, 10, 10), 0x474747u);  // 200 x 91 / 256
  EXPECT_EQ(SlotSurface(kSlotWork), nullptr);
  MailState.shown = 0;
  DarkenSceneForMail(8);
  EXPECT_EQ(Pixel(8, 10, 10), 0xc8c8c8u);
  // The panel: drawn while its variable is set, with the hovered button's look.
  FillSurface(SlotSurface(0), 0);
  DrawMailPanel();
  EXPECT_EQ(Pixel(0, kMailPanelX + 20, kMailPanelY + 10), 0u);
  SetMailPanelShown(1);
  const MailArtLayout& M = MailArt();
  int32_t bx = kMailPanelX + M.buttonX + 4 + 1, by = kMailPanelY + M.buttonY + 2;  // a plain spot of button 1
  DrawMailPanel();
  uint32_t rest = Pixel(0, bx, by);
  EXPECT_NE(rest, 0u);
  MailState.hoveredButton = 1;
  DrawMailPanel();
  EXPECT_EQ(Pixel(0, bx, by), 0x96befau);  // the hovered look
  MailState.shown = 1;
  DrawMailPanel();
  EXPECT_EQ(Pixel(0, bx, by), 0xf0aa46u);  // the look while a mail is shown
  // Hidden by the player: nothing.
  FillSurface(SlotSurface(0), 0);
  MessageState.windowHidden = 1;
  DrawMailPanel();
  EXPECT_EQ(Pixel(0, bx, by), 0u);
  MessageState.windowHidden = 0;
}

// The panel's marks: frame 12 while the popup menu is open and no mail is shown, frame 13 while a mail is
// shown (the popup then makes no difference). While a transition runs the panel is drawn only with a mail
// shown, a mail fade running or a mail just closed; the first pass without a transition forgets the close.
TEST_F(MailTest, PanelMarksAndThePanelDuringATransition) {
  SetMailPanelShown(1);
  const int32_t mx = kMailPanelX + 10 + 5, my = kMailPanelY + 4 + 2;  // inside the marks' strip
  FillSurface(SlotSurface(0), 0);
  DrawMailPanel();
  const uint32_t plain = Pixel(0, mx, my);
  ASSERT_NE(plain, 0u);
  const struct {
    uint32_t popupOpen, shown, colour;
  } marks[] = {{0, 0, plain}, {1, 0, 0xc8c85au}, {0, 1, 0xf0785au}, {1, 1, 0xf0785au}};
  for (const auto& m : marks) {
    PopupMenu.open = m.popupOpen;
    MailState.shown = m.shown;
    FillSurface(SlotSurface(0), 0);
    DrawMailPanel();
    EXPECT_EQ(Pixel(0, mx, my), m.colour) << m.popupOpen << m.shown;
  }
  PopupMenu.open = 0;
  const struct {
    uint32_t shown, fadeRunning, justClosed;
    bool drawn;
  } during[] = {{0, 0, 0, false}, {1, 0, 0, true}, {0, 1, 0, true}, {0, 0, 1, true}};
  TransitionState.active = 1;
  for (const auto& d : during) {
    MailState.shown = d.shown, MailState.fadeRunning = d.fadeRunning, MailState.justClosed = d.justClosed;
    FillSurface(SlotSurface(0), 0);
    DrawMailPanel();
    EXPECT_EQ(Pixel(0, mx, my) != 0, d.drawn) << d.shown << d.fadeRunning << d.justClosed;
    EXPECT_EQ(MailState.justClosed, d.justClosed);  // kept while the transition runs
  }
  TransitionState.active = 0;
  MailState.shown = MailState.fadeRunning = 0;
  FillSurface(SlotSurface(0), 0);
  DrawMailPanel();
  EXPECT_EQ(Pixel(0, mx, my), plain);
  EXPECT_EQ(MailState.justClosed, 0u);
  TransitionState.active = 1;
  FillSurface(SlotSurface(0), 0);
  DrawMailPanel();
  EXPECT_EQ(Pixel(0, mx, my), 0u);  // the close is forgotten: the next transition hides the panel
  TransitionState.active = 0;
}

}  // namespace
