// A game folder with the interface pictures and a display without a window, for the message window tests:
// CHIP.ARC from tools/lib/uiart, the window's surfaces made, InitMsgWindow run, the message records cleared.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "app/closerequest.h"
#include "app/frame.h"
#include "app/settings.h"
#include "script/interpreter.h"
#include "script/records.h"
#include "screens/backlog.h"
#include "screens/backlogscreen.h"
#include "screens/config.h"
#include "screens/mail.h"
#include "screens/msgtext.h"
#include "screens/msgwindow.h"
#include "screens/regionmap.h"
#include "screens/saveload.h"
#include "screens/txtcolor.h"
#include "screens/yesno.h"
#include "tests/display/pixeltest.h"
#include "tests/script/fixture.h"
#include "tools/lib/uiart.h"

struct WindowFolder : ScriptFolder {
  void SetUp() override { SetUpAt(kTestFormats[3]); }
  void SetUpAt(const TestFormat& f) {
    ScriptFolder::SetUp();
    Settings.InstallType = 2;
    snprintf(Settings.FontName, sizeof Settings.FontName, "IPAGothic");
    Settings.EffectSkip = 1;  // the window shows at once unless a test asks for its animation
    std::vector<ArcInputFile> art;
    std::string error;
    ASSERT_TRUE(BuildInterfaceArt(&art, &error)) << error;
    ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), art, &error)) << error;
    SetUpDisplay(f, 1);
    for (SlotId s : {0, 7, 8}) ASSERT_TRUE(CreateSlotSurface(s, 800, 600));
    for (SlotId s : {1, 2, 3}) ASSERT_TRUE(CreateSlotSurface(s, 800, 140));
    ASSERT_TRUE(CreateSlotSurface(1012, 100, 100));
    ASSERT_TRUE(CreateSlotSurface(1013, 100, 100));
    memset(&MsgWindowSkin, 0, sizeof MsgWindowSkin);
    ASSERT_EQ(InitMsgWindow(), 1);
    MessageState.textRedraw = 1;
    BacklogClear();  // what an earlier test recorded would change the window's buttons
    MsgRecomposeRequest = 0;
    GlyphTextMode = 1;
    ResetMessageReveal();
    memset(&TxtColorTable, 0, sizeof TxtColorTable);
  }
  void TearDown() override {
    // A screen a test opened must not stay up for the next.
    CloseSaveLoadScreen();
    CloseConfigScreen();
    if (BacklogScreenOpen()) CloseBacklog();
    ResetMailState();
    ClearRegionMap();
    ReleaseMsgWindow();
    GlyphTextMode = 1;
    TearDownDisplay();
    ScriptFolder::TearDown();
  }
  // Puts a message into MessageState as the message opcodes do (without the script).
  static void Message(const char* text, const char* name = nullptr, uint32_t style = 0) {
    MessageState.revealedBytes = 0;
    MessageState.fullyShown = 0;
    MessageState.messageWaiting = MessageState.pending = 1;
    MessageState.nameShown = name != nullptr;
    MessageState.style = style;
    memset(MessageState.name, 0, sizeof MessageState.name);
    memset(MessageState.text, 0, sizeof MessageState.text);
    if (name) strcpy(MessageState.name, name);
    strcpy(MessageState.text, text);
    ApplyTxtColors(0);
    ResetMessageReveal();
  }
  // Frames until the message is fully shown (at most `limit`); returns the frames drawn.
  static int RevealAll(uint32_t ticks = 6, int limit = 1000) {
    int n = 0;
    while (!MessageState.fullyShown && n < limit) DrawMessageText(ticks, 0), n++;
    return n;
  }
};

// The centre of the open yes/no dialog's yes (0) or no (1) button on the frame.
inline void YesNoButtonCentre(int answer, int32_t* x, int32_t* y) {
  const WipFrameRecord& r = YesNoDialog.frames[answer + 1];
  *x = kYesNoLeft + r.x + (int32_t)r.width / 2;
  *y = kYesNoTop + r.y + (int32_t)r.height / 2;
}
