// The full-screen text page: instead of the message window, successive messages are written one below the
// other on the darkened scene, each with its speaker name in brackets, until the script starts a new page.
// The interpreter switches the mode (NOVEL_MODE) and starts pages (PAGE_CLEAR); the frame update draws the
// page instead of the window while the mode is on; after a load or a surface reload the page is rebuilt from
// the backlog ring by the same layout that drew it live.
//
// Slots: 4 the page's text colour surface, 5 the page image (the darkened scene with the text), both
// 800 x 600 and made by game initialisation; 1016 a black work surface made and released within one call.
// The page's coverage layer is InterfacePictures.fullScreenTextLayer (800 x 600 bytes).
//
// Lifetime: FullScreenTextState is global, zeroed by game initialisation, saved whole in slot saves and
// replaced by a load; the return to the title turns the mode off. Main thread only.
#pragma once
#include <cstdint>

struct FullScreenTextStateRecord {
  int32_t mode;              // non-zero: full-screen text mode (the switch opcode's signed byte)
  uint32_t switching;        // 1 while the show/hide animation of a mode switch runs
  int32_t pageLine;          // first free line of the page (lines 0..16 are drawn)
  int32_t pageMessageCount;  // messages completed on this page
};
static_assert(sizeof(FullScreenTextStateRecord) == 16, "saved whole: layout is fixed");

extern FullScreenTextStateRecord FullScreenTextState;

enum {
  kPageLines = 17,       // page lines 0..16 hold text
  kPageLeft = 90,        // x of names and text
  kPageTop = 36,         // y of page line 0
  kPagePitch = 30,       // pixels from one page line to the next
  kPageCellWidth = 13,
  kPageCellHeight = 26,
  kPageBytesPerLine = 44,
  kPageMessageLines = 3,  // text lines of one message at most
  kPageTextSlot = 4,
  kPageImageSlot = 5,
  kPageDarkness = 85,    // the scene is pulled toward black by 85/256
  kPageWidth = 800,
  kPageHeight = 600,
};

// The page's frame: once a frame while the mode is on (and during a transition while the window animation
// runs). `ticks`: 1..6 ticks of 16 ms. Steps a running animation (the window shrinking away while the mode
// is entered, else the page's darkening coming or going) and draws nothing else then; otherwise reveals the
// waiting message by MsgSpeed on the page, composes the page and copies it onto slot 0 with the full-screen
// button bar. Nothing while no message waits or the player hid the window.
void DrawFullScreenText(uint32_t ticks);

// One step of the page darkening's show or hide animation onto slot 0 (alpha trunc(85 t), t = 0.1 x step,
// 1 - t when hiding). Always 1; a step whose work surface cannot be had leaves that frame undarkened.
int StepTextLayerFade(uint32_t ticks);

// Rebuilds the page's text surface and coverage layer from the backlog ring: the page's completed messages,
// oldest first, then the revealed part of the current message, laid out as they were drawn live. Blends
// nothing: the caller (RedrawMessageWindow) asks the next frame to rebuild the page image.
void RedrawFullScreenPage();

// NOVEL_MODE: the mode becomes `mode`, the page is empty. Right after a transition (`afterTransition`) the
// switch is not animated; otherwise the window (or the page) hides with its animation and the page image is
// rebuilt at the next message.
void SwitchFullScreenText(int32_t mode, int afterTransition);

// PAGE_CLEAR: the next message starts a new, empty page over a freshly darkened scene.
void ClearFullScreenPage();

// Game initialisation: the mode off, the page empty, the reveal clock at 0.
void ResetFullScreenText();
