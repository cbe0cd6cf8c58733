// The yes/no dialog: a small modal question in the middle of the frame (overwrite the selected save, back
// to the title, quit), answered by pointer, keys or pad. It zooms and fades in and out, is drawn over
// everything else, takes all input while open, and the action asked about runs one pass after the answer
// (RunConfirmedAction).
//
// Pictures of "CHIP.ARC": question n (1 overwrite, 2 title, 3 quit) is "yesno%d.wip" with its alpha
// "yesno%d.msk"; frame 1 is the dialog, drawn with its top-left at (240, 210); frame 2 the yes button and
// frame 3 the no button highlighted, each at its record's x and y relative to the dialog. "yesnoip.msk" is
// the hit map (byte 1 yes, 2 no), as large as frame 1. Frame k lives in slot 412 + k (413..513) while the
// dialog is open or fading; slot 6 serves one fade step at a time.
//
// Lifetime: YesNoDialog is cleared at game initialisation; its pictures and masks are taken by
// OpenYesNoDialog and given back by FreeYesNoDialog (after the fade-out, or at once, and at game release).
// Main thread only.
#pragma once
#include <cstdint>

#include "display/wip.h"

struct InputState;

enum {
  kYesNoFirstSlot = 413,  // frame k in kYesNoFirstSlot + k - 1
  kYesNoMaxFrames = 101,
  kYesNoLeft = 240,
  kYesNoTop = 210,
  kYesNoGlideX = 392,  // where a mouse-opened dialog glides the pointer
  kYesNoGlideY = 316,
  kYesNoGlideMs = 250,
};

enum YesNoQuestion { kAskOverwrite = 1, kAskTitle = 2, kAskQuit = 3 };

struct YesNoDialogRecord {
  uint32_t open;      // taking input and drawn every pass
  int32_t answer;     // -1 none highlighted, 0 yes, 1 no
  uint32_t redraw;    // the answer changed, or what is under the dialog was redrawn; cleared by the draw
  uint32_t finished;  // closed with a final answer; consumed by RunConfirmedAction
  uint32_t question;  // the question of the dialog last opened (1..3)
  void* maskRaw;      // alpha of frame 1
  uint8_t* mask;
  void* hitMapRaw;    // "yesnoip.msk", frame 1's size
  uint8_t* hitMap;
  WipFrameRecord frames[kYesNoMaxFrames];  // frame k at index k - 1
  uint32_t frameCount;
  uint32_t fadeActive;
  uint32_t fadeDirection;  // 1 in, 0 out
  int32_t fadeStep;        // 1..10 while the fade runs
  // The actions waiting for the answer, set by whoever asks, cleared by RunConfirmedAction.
  uint32_t quitPending;
  uint32_t titlePending;
  uint32_t overwritePending;
  uint32_t glideBack;  // the overwrite question was asked by a click: the pointer returns after a "yes"
};
extern YesNoDialogRecord YesNoDialog;

// Opens question n (1..3) with `initialAnswer` highlighted (-1 when asked by a click). The caller has set
// the question's pending flag. 0, leaving nothing open and that question's pending flag (and the glide-back
// mark) cleared, when a picture or mask is missing or bad: the picture must hold 1 to 101 frames, and both
// masks must have frame 1's size. Under EffectSkip the dialog appears at once, else it fades in.
int OpenYesNoDialog(int32_t initialAnswer, uint32_t question);

// Asks question n as the screens do: the pending flag set and the dialog opened, from the keyboard with
// `keyAnswer` preselected, from the mouse with no answer and the pointer gliding onto the dialog (the
// overwrite question also marks the pointer to glide back once answered). 1 open, 0 not (nothing pending).
int AskYesNo(uint32_t question, int fromMouse, int32_t keyAnswer);

// The save screen's question before it writes over an existing save (yes preselected from the keyboard).
// On "yes" RunConfirmedAction writes the selected slot (WriteSelectedSaveSlot).
int AskOverwriteSave(int fromMouse);

// Takes the current answer as final: the dialog fades out (at once under EffectSkip, and when a quit is
// answered yes) and its action runs at the next RunConfirmedAction.
void CloseYesNoDialog();

// Releases slots 413..513 and both masks.
void FreeYesNoDialog();

// 1 while the dialog is open or its fade runs (the frame update draws it then).
int YesNoDialogShown();

// The frame update's part, after the overlay picture: the fade step while it runs, else the dialog and the
// highlighted button onto slot 0.
void DrawYesNoDialog(uint32_t ticks);

// One zoom-and-fade step about the dialog's centre onto slot 0: 1 when it drew (a step of size 0 draws
// nothing but counts), 0 when there is no fade or alpha mask, or slot 6 or the buffer cannot be had (the
// step is tried again next pass).
int StepYesNoDialogFade(uint32_t ticks);

// The scale of fade step `step`: step x 0.1 fading in, 1 - step x 0.1 fading out; with frame 1's size the
// scaled size trunc(w a) x trunc(h a).
double YesNoFadeScale(int32_t step, uint32_t direction, int32_t w, int32_t h, int32_t* sw, int32_t* sh);

// The answer under (x, y): 0 yes, 1 no, -1 elsewhere (outside the dialog, or a hit-map byte other than 1
// or 2).
int32_t HitTestYesNoDialog(int32_t x, int32_t y);

// Every pass before the script: once the dialog finished, the action of the question answered runs when
// the answer is yes (quit: the close request; title: the game screens closed and ReturnToTitle, whose
// failure shows text 15 for "title.scr" and requests the close; overwrite: WriteSelectedSaveSlot and the
// pointer's glide back), and the pending flags are cleared.
void RunConfirmedAction();

// Input while the dialog is open (the dispatch gives it every input first).
// Keys and pad: the dialog's cancel (Escape, numeric-pad 0, pad button 3; not Space nor pad button 1)
// answers no and closes; Up/Left (pad up/left pressed, numeric-pad 8/4 held) move towards yes, Right/Down
// (pad right/down, numeric-pad 2/6) towards no; Return or pad button 0 closes once an answer is highlighted.
// Returns 1 when the cancel closed the dialog (that pass ends without tracking the direction keys).
int YesNoDialogKeys(const InputState* keyboard, const InputState* pad);
// The pointer's hover: the answer follows the hit test.
void YesNoDialogHover(int32_t x, int32_t y);
// The left click: closes when an answer is highlighted. (A right click does nothing.)
void YesNoDialogLeftClick();
