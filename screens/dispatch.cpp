#include "screens/dispatch.h"

#include <initializer_list>

#include "app/frame.h"
#include "app/pointer.h"
#include "app/settings.h"
#include "platform/clock.h"
#include "script/records.h"
#include "script/script.h"
#include "screens/backlog.h"
#include "screens/backlogscreen.h"
#include "screens/choice.h"
#include "screens/config.h"
#include "screens/mail.h"
#include "screens/msgtext.h"
#include "screens/msgwindow.h"
#include "screens/popupmenu.h"
#include "screens/regionmap.h"
#include "screens/saveload.h"
#include "screens/yesno.h"
#include "script/savegame.h"
#include "sound/movie.h"
#include "stage/screenfx.h"
#include "sound/scriptsound.h"
#include "stage/transition.h"

DirectionKeyPair DirectionKeyTable[kDirectionSources];
ScreenInputHook ScreenInputHooks[kScreenHooks];

// ---------------------------------------------------------------------------------------------------------
// The other subsystems as the dispatch reaches them.

// The popup menu opens; from the mouse the pointer first glides to it.
static void OpenPopupMenuFrom(int fromMouse) {
  if (fromMouse)
    OpenPopupMenuByPointer();
  else
    OpenPopupMenu();
}
static int MoviePlaying() { return MovieMode != 0; }

// The yes/no dialog and the popup menu in the dispatch's order.
static int YesNoOpen() { return YesNoDialog.open != 0; }
static int YesNoKeys(uint32_t, const InputState* kb, const InputState* pad) {
  return YesNoDialogKeys(kb, pad) ? 2 : 1;  // the narrower cancel ends the pass without the tracking
}
static int YesNoHover(int32_t x, int32_t y, int32_t) {
  YesNoDialogHover(x, y);
  return 1;
}
static int YesNoLeftClick(int32_t, int32_t) {
  YesNoDialogLeftClick();
  return 1;
}
static int YesNoRightClick() { return 1; }  // a right click does nothing while the dialog is open

static int PopupOpen() { return PopupMenu.open != 0; }
static int PopupKeys(uint32_t, const InputState* kb, const InputState* pad) {
  uint32_t dirs = 0;
  const uint32_t bits[4] = {kPopupDirUp, kPopupDirDown, kPopupDirLeft, kPopupDirRight};
  for (int d = kDirUp; d <= kDirRight; d++)
    if (ScreenDirection(d, kb, pad)) dirs |= bits[d];
  PopupMenuKeys(dirs, ConfirmInput(kb, pad), CancelInput(kb, pad));
  return 1;
}
static int PopupHover(int32_t x, int32_t y, int32_t) {
  if (!TransitionRunning()) PopupMenuHover(x, y);
  return 1;
}
static int PopupLeftClick(int32_t, int32_t) {
  PopupMenuLeftClick();
  return 1;
}
static int PopupRightClick() {
  PopupMenuRightClick();
  return 1;
}

static int Skipping() { return MessageState.skip || MessageState.readSkip; }
static int WaitingOrChoices() { return MessageState.messageWaiting || ChoiceBlock.active; }
static int ScreenOpen(int screen) { return ScreenInputHooks[screen].open && ScreenInputHooks[screen].open(); }

static int KeyPressed(const InputState* k, int bit) { return (k->pressed >> bit) & 1; }
static int PadPressed(const InputState* p, int button) { return (p->pressed >> (kPadBitButton0 + button)) & 1; }

int ConfirmInput(const InputState* keyboard, const InputState* pad) {
  return KeyPressed(keyboard, kKeyBitReturn) || PadPressed(pad, 0);
}

int CancelInput(const InputState* keyboard, const InputState* pad) {
  return KeyPressed(keyboard, kKeyBitEscape) || KeyPressed(keyboard, kKeyBitPad0) ||
         KeyPressed(keyboard, kKeyBitSpace) || PadPressed(pad, 1) || PadPressed(pad, 3);
}

// The three sources of a direction: {record, bit, pair index}.
struct DirectionSource {
  int pad;  // 0 the keyboard record, 1 the pad's
  int bit;
  int pair;
};
static DirectionSource SourceOf(int direction, int k) {
  static const int kNumPad[4] = {kKeyBitPad8, kKeyBitPad2, kKeyBitPad4, kKeyBitPad6};
  if (k == 0) return {0, kKeyBitUp + direction, direction};
  if (k == 1) return {1, kPadBitUp + direction, 4 + direction};
  return {0, kNumPad[direction], 8 + direction};
}

int ScreenDirection(int direction, const InputState* keyboard, const InputState* pad) {
  for (int k = 0; k < 3; k++) {
    DirectionSource s = SourceOf(direction, k);
    const InputState* r = s.pad ? pad : keyboard;
    if (((r->held >> s.bit) & 1) && !DirectionKeyTable[s.pair].held) return 1;
  }
  return 0;
}

int PressedDirection(int direction, const InputState* keyboard, const InputState* pad) {
  for (int k = 0; k < 3; k++) {
    DirectionSource s = SourceOf(direction, k);
    if (((s.pad ? pad : keyboard)->pressed >> s.bit) & 1) return 1;
  }
  return 0;
}

void TrackDirectionKeys(const InputState* keyboard, const InputState* pad, uint32_t now) {
  for (int d = 0; d < 4; d++)
    for (int k = 0; k < 3; k++) {
      DirectionSource s = SourceOf(d, k);
      const InputState* r = s.pad ? pad : keyboard;
      if ((r->pressed >> s.bit) & 1) DirectionKeyTable[s.pair] = {1, now};
      if ((r->released >> s.bit) & 1) DirectionKeyTable[s.pair].held = 0;
    }
}

void ReleaseHeldDirections(uint32_t now) {
  for (auto& pair : DirectionKeyTable)
    if (pair.held && now - pair.since > kDirectionRepeatMs) pair.held = 0;
}

void ResetInputDispatch() {
  for (auto& pair : DirectionKeyTable) pair = {0, 0};
}

// Auto mode on or off; a message shown whole starts its wait for the auto advance now.
static void ToggleAutoMode(uint32_t now) {
  SkipState.autoMode = !SkipState.autoMode;
  if (MessageState.fullyShown) {
    SkipState.autoClock = now;
    SkipState.autoClockStarted = 1;
  }
}

// Left or right Ctrl, numeric-pad 5 or pad button 2 in one of a record's words.
static int SkipKeyIn(uint32_t keys, uint32_t padWord) {
  return ((keys >> kKeyBitLeftCtrl) & 1) || ((keys >> kKeyBitRightCtrl) & 1) || ((keys >> kKeyBitPad5) & 1) ||
         ((padWord >> (kPadBitButton0 + 2)) & 1);
}

static void EndSkipByPlayer() {
  MessageState.skip = 0;
  MessageState.clickInterrupted = 1;
}

// A confirm or click on a waiting message: the voice stops, and the rest is shown or the message released.
static void AdvanceMessage() {
  ScriptStopVoice();
  ReleaseWaitingMessage();
}

// The one-shot auto advance of AUTO_ONCE ends at a confirm or click, and takes the voice with it.
static void DisarmAutoOnce() {
  if (!SkipState.autoOnce) return;
  ScriptStopVoice();
  SkipState.autoOnce = 0;
}

void HandleKeyInput(uint32_t now, const InputState* kb, const InputState* pad) {
  const int transitionAtStart = TransitionRunning();
  // The screens in their order: the first one open takes the keys.
  for (int screen = kScreenYesNo; screen <= kScreenMailImage; screen++) {
    if (!ScreenOpen(screen)) continue;
    int r = ScreenInputHooks[screen].keys ? ScreenInputHooks[screen].keys(now, kb, pad) : 1;
    if (r == 2) return;
    if (r == 1) return TrackDirectionKeys(kb, pad, now);
  }
  if (QuakeStoppableByPlayer() && ConfirmInput(kb, pad)) {
    StageQuakeStop();
    return TrackDirectionKeys(kb, pad, now);
  }
  for (int screen : {kScreenMailPanel, kScreenRegionMap}) {
    if (!ScreenOpen(screen) || !ScreenInputHooks[screen].keys) continue;
    if (ScreenInputHooks[screen].keys(now, kb, pad)) return TrackDirectionKeys(kb, pad, now);
  }
  if (ChoiceBlock.active) {
    if (ScreenDirection(kDirUp, kb, pad)) ChoiceHighlightPrevious();
    if (ScreenDirection(kDirDown, kb, pad)) ChoiceHighlightNext();
  }
  if (MsgWindowSkin.fadeActive) return TrackDirectionKeys(kb, pad, now);

  const int hidden = MessageState.windowHidden != 0;
  // The message window's own keys.
  if (WaitingOrChoices() && !hidden && !Skipping() && !transitionAtStart) {
    // The backlog takes the rest of the pass: a confirm with it must not release the message under it.
    if (PressedDirection(kDirLeft, kb, pad) && OpenBacklogIfAny()) return TrackDirectionKeys(kb, pad, now);
    if (PressedDirection(kDirRight, kb, pad)) ToggleAutoMode(now);
    if (KeyPressed(kb, kKeyBitF1) || PadPressed(pad, 4) || KeyPressed(kb, kKeyBitPad9)) QuickSave();
    if ((KeyPressed(kb, kKeyBitF2) || PadPressed(pad, 5) || KeyPressed(kb, kKeyBitPad3)) && CanReplayVoice())
      ReplayVoice();
  }
  // Tab and Space: the popup menu or hiding the window, the other way round by RButtonMode.
  if ((KeyPressed(kb, kKeyBitTab) || KeyPressed(kb, kKeyBitPad1) || PadPressed(pad, 6)) && !Skipping() &&
      WaitingOrChoices()) {
    if (Settings.RButtonMode == 0)
      OpenPopupMenuFrom(0);
    else
      MessageState.windowHidden = !MessageState.windowHidden;
  }
  // Skip while Ctrl (numeric-pad 5, pad button 2) is held: read text only when SkipType asks for it.
  if (!MessageState.windowHidden && !BacklogRing.screenOpen) {
    if (!MessageState.skip && (MessageState.readBefore || Settings.SkipType == 0) &&
        SkipKeyIn(kb->held, pad->held) && !ChoiceBlock.active) {
      MessageState.skip = 1;
      ScriptStopVoice();
    }
    if (SkipKeyIn(kb->released, pad->released)) EndSkipByPlayer();
    if (SkipKeyIn(kb->pressed, pad->pressed)) ScriptStopVoice();
  }
  if ((KeyPressed(kb, kKeyBitSpace) || KeyPressed(kb, kKeyBitPad7) || PadPressed(pad, 1)) && !Skipping() &&
      WaitingOrChoices()) {
    if (Settings.RButtonMode == 0)
      MessageState.windowHidden = !MessageState.windowHidden;
    else
      OpenPopupMenuFrom(0);
  }
  if (MoviePlaying() && (KeyPressed(kb, kKeyBitReturn) || KeyPressed(kb, kKeyBitLeftCtrl) ||
                         KeyPressed(kb, kKeyBitRightCtrl) || PadPressed(pad, 0) || PadPressed(pad, 2)))
    StopMovie();
  if (ConfirmInput(kb, pad)) {
    if (Skipping())
      EndSkipByPlayer();
    else if (MessageState.messageWaiting && !MessageState.windowHidden && !ChoiceBlock.active)
      AdvanceMessage();
    if (ChoiceBlock.active && !MessageState.windowHidden && !ChoiceSlide.active) {
      int32_t i = ChoiceHighlighted();
      if (i >= 0) TakeChoice(i);
    }
    if (SkippableScriptFlag) AbortCalledScript();
    ScriptStopWaitedSoundEffects();
    DisarmAutoOnce();
  }
  TrackDirectionKeys(kb, pad, now);
}

void HandleMouseHover(int32_t wheel) {
  const int32_t x = CursorX, y = CursorY;
  for (int screen = kScreenYesNo; screen <= kScreenPopup; screen++) {
    if (!ScreenOpen(screen) || !ScreenInputHooks[screen].hover) continue;
    if (ScreenInputHooks[screen].hover(x, y, wheel)) {
      // What lies under the screen is not under the pointer: no region for REGION_READ, no window button,
      // and no popup item left for a later Tab to reopen the menu on (the menu keeps its own).
      RegionMap.hoverRegion = 0;
      MsgWindowSkin.hoveredButton = 0;
      if (screen != kScreenPopup) PopupMenu.item = 0;
      return;
    }
  }
  for (int screen : {kScreenRegionMap, kScreenMailPanel})
    if (ScreenOpen(screen) && ScreenInputHooks[screen].hover) ScreenInputHooks[screen].hover(x, y, wheel);
  if (WaitingOrChoices()) {
    // Bytes of the hit map other than the six buttons are no button.
    int32_t b = HitTestMsgWindow(x, y);
    MsgWindowSkin.hoveredButton = b >= 1 && b <= 6 ? b : 0;
    if (ChoiceBlock.active) ChoiceHoverAt(x, y);
  }
  if (wheel > 0 && WaitingOrChoices() && !MessageState.windowHidden && !MsgWindowSkin.fadeActive &&
      !ScreenOpen(kScreenMailImage) && !Skipping())
    OpenBacklogIfAny();
}

// A click on window button 1..6.
static void ClickWindowButton(int32_t button) {
  switch (button) {
    case 1:
      if (ChoiceBlock.active || MessageState.readSkip) break;
      MessageState.skip = 1;
      ScriptStopVoice();
      break;
    case 2: ToggleAutoMode(PlatformTimeMs()); break;
    case 3: QuickSave(); break;
    case 4: OpenBacklogIfAny(); break;
    case 5:
      if (CanReplayVoice()) ReplayVoice();
      break;
    case 6:
      if (Settings.RButtonMode == 0)
        OpenPopupMenuFrom(1);
      else if (!MessageState.readSkip)
        MessageState.windowHidden = 1;
      break;
  }
}

void HandleLeftClick(int32_t x, int32_t y) {
  for (int screen = kScreenYesNo; screen <= kScreenBacklog; screen++) {
    if (!ScreenOpen(screen)) continue;
    if (ScreenInputHooks[screen].leftClick) ScreenInputHooks[screen].leftClick(x, y);
    return;
  }
  if (Skipping()) {
    EndSkipByPlayer();
    if (!ScreenOpen(kScreenRegionMap)) return;
  }
  for (int screen : {kScreenPopup, kScreenMailImage, kScreenRegionMap, kScreenMailPanel}) {
    if (!ScreenOpen(screen) || !ScreenInputHooks[screen].leftClick) continue;
    if (ScreenInputHooks[screen].leftClick(x, y)) return;
  }
  const int hidden = MessageState.windowHidden != 0;
  int32_t button = MsgWindowSkin.hoveredButton;
  if (WaitingOrChoices() && !hidden && !TransitionRunning() && !MsgWindowSkin.fadeActive && button >= 1 &&
      button <= 6) {
    ClickWindowButton(button);
    return;
  }
  ScriptStopWaitedSoundEffects();
  if (QuakeStoppableByPlayer()) StageQuakeStop();
  DisarmAutoOnce();
  if (MessageState.messageWaiting && !hidden && !ChoiceBlock.active && !TransitionRunning() &&
      !MsgWindowSkin.fadeActive)
    AdvanceMessage();
  if (ChoiceBlock.active && !hidden && !TransitionRunning() && !ChoiceSlide.active) {
    int32_t row = ChoiceRowAt(x, y);
    if (row >= 0) TakeChoice(row);
  }
  if (MoviePlaying()) StopMovie();
  if (SkippableScriptFlag) AbortCalledScript();
}

void HandleRightClick() {
  // Here the mail image comes before the popup menu.
  for (int screen : {kScreenYesNo, kScreenSaveLoad, kScreenConfig, kScreenBacklog, kScreenMailImage, kScreenPopup}) {
    if (!ScreenOpen(screen)) continue;
    if (ScreenInputHooks[screen].rightClick) ScreenInputHooks[screen].rightClick();
    return;
  }
  if (ScreenOpen(kScreenRegionMap) && ScreenInputHooks[kScreenRegionMap].rightClick)
    ScreenInputHooks[kScreenRegionMap].rightClick();
  if (!WaitingOrChoices() || Skipping()) return;
  if (MessageState.windowHidden)
    MessageState.windowHidden = 0;
  else if (Settings.RButtonMode == 0)
    MessageState.windowHidden = 1;
  else
    OpenPopupMenuFrom(1);
}

void HandleMiddleClick() {
  if (BacklogRing.screenOpen) return BacklogMiddleClick();  // the backlog replays its own lines
  if (MessageState.messageWaiting && CanReplayVoice()) ReplayVoice();
}

// The pointer's entries take the frame's cursor position from the game's records.
static void LeftClickAt(uint16_t x, uint16_t y) { HandleLeftClick(x, y); }
static void RightClickAt(uint16_t, uint16_t) { HandleRightClick(); }
static void MiddleClickAt(uint16_t, uint16_t) { HandleMiddleClick(); }
// A pass without a button: the region map's click state returns to 0.
static void RegionMapNoClick() { SetRegionMapClickState(0); }

// The configuration screen: its handlers wait out the transitions themselves (a left click lands during the
// opening one), so every pass ends with the screen.
static int ConfigOpen() { return ConfigScreenOpen(); }
static int ConfigKeys(uint32_t now, const InputState* kb, const InputState* pad) {
  HandleConfigKeys(ScreenDirection(kDirUp, kb, pad), ScreenDirection(kDirLeft, kb, pad),
                   ScreenDirection(kDirDown, kb, pad), ScreenDirection(kDirRight, kb, pad), ConfirmInput(kb, pad),
                   CancelInput(kb, pad), now);
  return 1;
}
static int ConfigHover(int32_t x, int32_t y, int32_t) {
  HandleConfigHover(x, y);
  return 1;
}
static int ConfigLeftClick(int32_t, int32_t) {
  HandleConfigLeftClick(PlatformTimeMs());
  return 1;
}
static int ConfigRightClick() {
  HandleConfigRightClick(PlatformTimeMs());
  return 1;
}

// The mail image takes the keys and the left button only while neither a transition nor its fade runs;
// otherwise the pass goes on to the screens after it.
static int MailImageOpen() { return MailState.shown != 0; }
static int MailImageIdle() { return !TransitionRunning() && !MailState.fadeRunning; }
static int MailImageKeys(uint32_t now, const InputState* kb, const InputState* pad) {
  if (!MailImageIdle()) return 0;
  HandleMailImageKeys(ConfirmInput(kb, pad), CancelInput(kb, pad), Skipping(), now);
  if (SkipKeyIn(kb->released, pad->released)) EndSkipByPlayer();
  return 1;
}
static int MailImageLeftClick(int32_t, int32_t) {
  if (!MailImageIdle()) return 0;
  AdvanceMail(PlatformTimeMs());
  return 1;
}
static int MailImageRightClick() {
  CancelMail(PlatformTimeMs());  // only a mail the player opened closes
  return 1;
}

// The mail panel: hovered while shown without a mail image; digits and clicks open a mail while it is active.
static int MailPanelOpen() { return MailState.panelShown != 0; }
static int MailPanelKeys(uint32_t now, const InputState* kb, const InputState*) {
  uint32_t digits = 0;
  for (int d = 0; d < 5; d++)
    if (KeyPressed(kb, kKeyBit1 + d)) digits |= 1u << d;
  return HandleMailPanelDigits(digits, now);
}
static int MailPanelHover(int32_t x, int32_t y, int32_t) {
  HandleMailPanelHover(x, y);
  return 0;
}
static int MailPanelLeftClick(int32_t, int32_t) {
  if (!MailPanelActive() || MailState.hoveredButton <= 0) return 0;
  return OpenMailFromPanel(MailState.hoveredButton, PlatformTimeMs());
}

// The region map never ends a pass: the script reads its states while the window goes on.
static int RegionMapOpen() { return RegionMap.loaded != 0; }
static int RegionMapKeys(uint32_t, const InputState* kb, const InputState* pad) {
  int cancel = KeyPressed(kb, kKeyBitSpace) || KeyPressed(kb, kKeyBitPad7) || PadPressed(pad, 1);
  HandleRegionMapKeys(PressedDirection(kDirUp, kb, pad), PressedDirection(kDirLeft, kb, pad),
                      PressedDirection(kDirDown, kb, pad), PressedDirection(kDirRight, kb, pad),
                      ConfirmInput(kb, pad), cancel);
  return 0;
}
static int RegionMapHover(int32_t x, int32_t y, int32_t) {
  HandleRegionMapHover(x, y);
  return 0;
}
static int RegionMapLeftClick(int32_t, int32_t) {
  SetRegionMapClickState(1);
  return 0;
}
static int RegionMapRightClick() {
  SetRegionMapClickState(-1);
  return 0;
}

void InstallInputDispatch() {
  InputDispatch.HandleKeyInput = HandleKeyInput;
  InputDispatch.HandleMouseHover = HandleMouseHover;
  InputDispatch.HandleLeftClick = LeftClickAt;
  InputDispatch.HandleRightClick = RightClickAt;
  InputDispatch.HandleMiddleClick = MiddleClickAt;
  InputDispatch.NoButtonPressed = RegionMapNoClick;
  ScreenInputHooks[kScreenYesNo] = {YesNoOpen, YesNoKeys, YesNoHover, YesNoLeftClick, YesNoRightClick};
  ScreenInputHooks[kScreenSaveLoad] = SaveLoadInputHook;
  ScreenInputHooks[kScreenBacklog] = BacklogInputHook;
  ScreenInputHooks[kScreenPopup] = {PopupOpen, PopupKeys, PopupHover, PopupLeftClick, PopupRightClick};
  ScreenInputHooks[kScreenConfig] = {ConfigOpen, ConfigKeys, ConfigHover, ConfigLeftClick, ConfigRightClick};
  ScreenInputHooks[kScreenMailImage] = {MailImageOpen, MailImageKeys, nullptr, MailImageLeftClick,
                                        MailImageRightClick};
  ScreenInputHooks[kScreenMailPanel] = {MailPanelOpen, MailPanelKeys, MailPanelHover, MailPanelLeftClick, nullptr};
  ScreenInputHooks[kScreenRegionMap] = {RegionMapOpen, RegionMapKeys, RegionMapHover, RegionMapLeftClick,
                                        RegionMapRightClick};
}
