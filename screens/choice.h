// The choice window: while CHOICE waits, up to four option rows over the stage (at 208, 180, a row every 61
// pixels), the option under the cursor highlighted, options taken before in another colour; the message
// window keeps showing the question, the newest backlog entry. The rows slide in from both sides when the
// window opens and out again after a choice.
//
// Art ("CHIP.ARC"): "SelWnd0.wip" frame 1 in slot 1010 with "SelWnd0.msk" (the row at rest), "SelWnd1.wip"
// frame 1 in slot 1007 with "SelWnd1.msk" (the hovered row), each 384 x 41. Slot 1008 holds the composed
// window (388 x 240), slot 1009 its text with the coverage layer ChoiceWindow.textLayer.
//
// Lifetime: ChoiceSlide lives for the process (not saved); the masks and the text layer from
// LoadChoiceWindowArt (game initialisation) to FreeChoiceWindowArt (game release). Main thread only.
#pragma once
#include <cstdint>

enum {
  kChoiceLeft = 208, kChoiceTop = 180, kChoiceRowPitch = 61, kChoiceRowWidth = 384, kChoiceRowHeight = 41,
  kChoiceWindowWidth = 388, kChoiceWindowHeight = 240,
};

struct ChoiceSlideRecord {
  int32_t step;        // 1..11
  uint32_t active;
  uint32_t direction;  // 1 sliding in, 0 sliding out
};
extern ChoiceSlideRecord ChoiceSlide;

struct ChoiceWindowArt {
  void* restMaskRaw;  // "SelWnd0.msk"
  uint8_t* restMask;
  void* hoverMaskRaw;  // "SelWnd1.msk"
  uint8_t* hoverMask;
  void* textLayerRaw;  // 388 x 240 coverage bytes of the option texts
  uint8_t* textLayer;
};
extern ChoiceWindowArt ChoiceWindow;

// Game initialisation: the two rows and their masks, and the text layer. 0 (everything taken freed) when a
// picture or mask is missing or of another size, or memory runs out.
int LoadChoiceWindowArt();
void FreeChoiceWindowArt();

// The end of CHOICE: the rows slide in, unless EffectSkip or a skip mode shows them at once.
void StartChoiceSlideIn();
// A taken option (ExecuteChoiceAction): the rows slide out, unless EffectSkip.
void StartChoiceSlideOut();
// One slide step: the rows at their places for this step blended onto slot 0, then step += ticks; past 10
// the slide ends. Returns 1.
int StepChoiceSlide(uint32_t ticks);
// The x of row `row` at slide step `step` (`direction` 1 in, 0 out): even rows come from the left, odd rows
// from the right.
int32_t ChoiceSlideRowX(uint32_t row, int32_t step, uint32_t direction);

// Once a frame while choices are up or the slide runs: the slide, the rows with their texts when they are to
// be redrawn, the window onto slot 0, and the question in the message window.
void DrawChoiceWindow(uint32_t ticks);

// The option whose row holds the frame point (x, y), or -1 (no row there, or no choices up).
int32_t ChoiceRowAt(int32_t x, int32_t y);

// Keys and pad: the highlight moves to the previous or next option (the first when none is highlighted); it
// stays at either end. The rows are redrawn when it moved.
void ChoiceHighlightPrevious();
void ChoiceHighlightNext();
// The pointer: exactly the option under (x, y) is highlighted; the rows are redrawn when any changed.
void ChoiceHoverAt(int32_t x, int32_t y);
// The first highlighted option, or -1.
int32_t ChoiceHighlighted();

// The player takes option `index`: the choice list goes into the backlog, the option's action runs, and on
// success the choice window and the question's wait end. 1 taken, 0 not (fatal script error or no option).
int TakeChoice(int32_t index);
