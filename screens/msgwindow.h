// The message window: an 800 x 140 panel over the scene at the settings' position, its skin from "CHIP.ARC"
// ("WinBase%d.wip" with 20 frames, its mask "WinBase%d.msk", the button hit map "Winip%d.msk", the name
// plate "NmBase%d.wip" and "NmBase%d.msk"), the six buttons in their hover, disabled and lit frames, the show
// and hide animation, the face icon beside the name and the animated click-wait icon ("clkwait.wip",
// "clkwait.msk").
//
// Slots: 716 + f frame index f of the window picture (0 the frame, 1..7 hovered buttons, 8..14 disabled,
// 15..16 lit, 17..18 button 6 at rest, 19 the full-screen button bar), 736 the name plate, 6 the fade's
// scaled frame (only during a step), 1012 the composed face, 1013 the face picture, 1022 the click-wait icon.
//
// Lifetime: MsgWindowSkin's masks, hit map and text layer are taken by InitMsgWindow (game initialisation)
// and freed by ReleaseMsgWindow (game release); FaceIconState lives from FACE_LOAD to FACE_FREE (it travels in
// the slot saves by its name). Main thread only.
#pragma once
#include <cstdint>

#include "display/slots.h"
#include "display/wip.h"

enum { kMsgWindowWidth = 800, kMsgWindowHeight = 140, kMsgWindowFrames = 100 };

struct MsgWindowSkinRecord {
  int32_t hoveredButton;      // 0 none, 1..6 the button under the pointer
  void* windowMaskRaw;        // 8-bit alpha of the window frame (800 x 140)
  uint8_t* windowMask;
  void* hitMapRaw;            // one byte per pixel: button 1..6, 0 none
  uint8_t* hitMap;
  void* textLayerRaw;         // 800 x 140 coverage bytes of the window text
  uint8_t* textLayer;
  void* namePlateMaskRaw;     // 8-bit alpha of the name plate
  uint8_t* namePlateMask;
  WipFrameRecord frames[kMsgWindowFrames];  // the window picture's frames; frame k at index k - 1
  uint32_t frameCount;        // frames loaded into 716 and on
  int32_t fadeStep;           // 1..10 while the show/hide animation runs
  uint32_t shown;             // the window is logically shown
  uint32_t fadeDirection;     // 1 show (grow), 0 hide (shrink)
  uint32_t fadeActive;        // the animation runs
};
extern MsgWindowSkinRecord MsgWindowSkin;

struct FaceIconStateRecord {
  uint32_t loaded;
  uint32_t composed;  // slot 1012 holds the face over what was under it
  void* maskRaw;
  uint8_t* mask;
  char name[12];      // at most 11 bytes
};
extern FaceIconStateRecord FaceIconState;

// The click-wait icon's mask ("clkwait.msk", 80 x 20).
extern void* ClickWaitMaskRaw;
extern uint8_t* ClickWaitMask;

// Game initialisation's part: "clkwait.wip" into slot 1022 and its mask, the skin record zeroed and skin 0
// loaded, the zeroed text layer. 0 when a picture or mask is missing or memory runs out (what was taken is
// freed again).
int InitMsgWindow();
// Game release's part: every mask and the text layer freed, the face icon freed.
void ReleaseMsgWindow();

// The window's top-left on the frame: MsgPos, kept inside the 800 x 600 frame.
void MsgWindowOrigin(int32_t* x, int32_t* y);

// Loads skin `n` (nothing when it is already loaded): the window picture's frames into 716 and on, the
// window mask, the hit map, the name plate into 736 and its mask. A skin CanLoadMsgWindowSkin refuses is
// refused (0) with the skin on show kept; a picture that fails to decode after that check ends with 0 and
// the masks freed.
int LoadMsgWindowSkin(uint32_t n);
// 1 when the headers of skin `n` pass what its load checks: a window picture of 1 to 100 frames whose
// records read, a window mask and a hit map of 8 bits and the size of frame 1, a name plate whose 8-bit
// mask has its size. A load of such a skin stops only on pixel data that does not decode.
int CanLoadMsgWindowSkin(uint32_t n);
// Button 6 in the art of the current right-click mode onto the window frame and the full-screen bar.
void ComposeMsgWindowBase();
// The window frame (716 through its mask) blended over the frame's picture under the window (slot 0 at the
// window origin) into `dst`, 800 x 140 from its top-left: the panel every text of the window is composed on.
void BlendMsgWindowOverScene(SlotId dst);
// The buttons' hover, disabled and lit frames onto `slot` at the window origin.
void DrawMsgWindowButtons(SlotId slot);
// The hit map's byte under the pointer, or -1 outside the window.
int32_t HitTestMsgWindow(int32_t x, int32_t y);
// 1 when the newest backlog entry's voice can be played again (no choice open, voices not muted).
int CanReplayVoice();
// Stops a running lip-sync part (its stop request set, the link cleared) and the current voice, then plays
// the newest backlog entry's voice again (with the backlog screen open, that of its selected line); 1 also
// when there is none, 0 when it cannot start.
int ReplayVoice();
// Start the grow or shrink animation (at once in a skip mode or with EffectSkip, or when already so).
void ShowMsgWindow();
void HideMsgWindow();
// One step of the running animation: the frame scaled about its centre, its alpha with it. 0 when its
// surfaces cannot be made (the step is tried again the next frame).
int StepMsgWindowFade(uint32_t ticks);
// One frame of a zoom-and-fade: `picture` (width x height from its top-left) and its alpha (laid out like
// the picture's surface) scaled to w x h in work slot 6, the alpha times `level`, blended onto slot 0 centred
// on the rectangle at (left, top). 0 when the work surface or buffer cannot be had (nothing drawn).
int BlendZoomedPicture(SlotId picture, const uint8_t* alpha, int32_t width, int32_t height, int32_t left,
                       int32_t top, int32_t w, int32_t h, double level);
// The animation's size at `step` (t = 0.1 x step, 1 - t when hiding, in double precision): trunc(800 t) x
// trunc(140 t). Returns t.
double MsgWindowFadeSize(int32_t step, uint32_t direction, int32_t* w, int32_t* h);
// The face icon and the click-wait icon onto slot 0 (the frame update, after the window text).
void DrawFaceIcon();
void DrawClickWaitIcon();
// The face picture "NAME.wip" into 1013 and its mask "NAME.msk"; 1 also when that face is loaded already,
// 0 (no face) when a file is missing or the name does not fit 11 bytes.
int LoadFaceIcon(const char* name);
void FreeFaceIcon();
// Re-renders the waiting message's window text without the reveal (after a surface reload, a load, a
// closed screen); the next DrawMessageText rebuilds the window image.
void RedrawMessageWindow();
// The frame under what is drawn over the stage changed (weather, quake, colour overlay, effect animation, a
// transition kept under the window): the open yes/no dialog, a waiting message's window (rebuilt from the
// frame under it), open choices and the face icon draw themselves again over it, and the window base is
// rebuilt at its next draw.
void RedrawOverStage();
