// The overlay picture: one masked picture the script places above everything of the stage and the message
// window, and glides linearly to another place. Its picture is slot 1017; its 8-bit mask lives in memory.
//
// Lifetime: OverlayImage is global, cleared by ResetOverlayImage (game initialisation, the return to the
// title) and stored whole in every slot save; its pointer fields are written as 0 and the mask block lives in
// OverlayMask, so that nothing read back from a file is followed. Main thread only.
#pragma once
#include <cstdint>

enum { kSlotOverlayImage = 1017 };

struct OverlayImageRecord {
  uint32_t visible;  // loaded and shown
  char name[12];     // base name: "<name>.wip" and "<name>.msk" in "CHIP.ARC"
  int32_t x, y;      // top-left on the screen
  uint32_t w, h;     // size, from the frame record
  uint32_t maskRaw;  // saved as 0: the block lives in OverlayMask
  uint32_t mask;
  uint32_t moving;   // a glide runs
  int32_t fromX, fromY, toX, toY;
  uint32_t duration;   // ms
  uint32_t startTime;  // ms
};
static_assert(sizeof(OverlayImageRecord) == 68, "saved whole: layout is fixed");

// The mask of the loaded overlay: w x h bytes. Owned from LoadOverlayImage until FreeOverlayImage.
struct OverlayMaskBlock {
  uint8_t* raw;
  uint8_t* bytes;  // raw aligned up to 8 bytes
  int32_t width, height;
};

extern OverlayImageRecord OverlayImage;
extern OverlayMaskBlock OverlayMask;

// Loads frame 1 of "<name>.wip" into slot 1017 and "<name>.msk" (of the same size) as its mask, at (x, y),
// replacing the overlay shown (a glide under way goes on with it). 1 when shown; 0 when a file is missing or
// bad or the name does not fit its field, and then no overlay is left (no surface, no mask, not visible, no
// glide).
int LoadOverlayImage(int32_t x, int32_t y, const char* name);

// Releases slot 1017 and the mask, hides the overlay and ends its glide; nothing when none is shown.
void FreeOverlayImage();

// Starts a glide from the current position to (toX, toY) over `ms` from `now`.
void MoveOverlayImage(int32_t toX, int32_t toY, uint32_t ms, uint32_t now);

// The position at `now`, moving the glide on (it ends at its target); then the overlay blended onto slot 0
// through its mask. Nothing while hidden or while the save/load or configuration screen is open (it stays
// over the backlog page).
void DrawOverlayImage(uint32_t now);

// A pause of `ms`: a running glide's start moves by it.
void ShiftOverlayClock(uint32_t ms);

// Frees the overlay and clears its record.
void ResetOverlayImage();
