// Blit and stretch command lists: the common way screens and the stage draw. A caller builds a short array
// of copy commands ending with a record whose destination is -2 and hands it over in one call; each command
// is clipped against its destination, skipped when a surface is missing, and its copy's result ignored.
#pragma once
#include <cstdint>

#include "display/slots.h"
#include "display/wip.h"

enum {
  kBlitSrcKey = 1,          // BlitCommand: leave out source pixels equal to the source's colour key
  kStretchSrcKey = 0x2000,  // StretchCommand: handed on to the stretch as its key flag
};

struct BlitCommand {
  SlotId destination;          // -1 the back buffer; -2 ends the list (the rest is not read)
  SlotId source;
  const RectLTRB* sourceRect;  // the part of the source copied
  const RectLTRB* destRect;    // left, top place the copy; right, bottom serve the clipping
  uint32_t flags;
};

// Same layout; the destination rectangle is the scaled target.
typedef BlitCommand StretchCommand;

// Runs every command in order, unscaled. Clipping works on copies of the rectangles: a negative destination
// left or top moves the source's left or top by the overhang and the destination to 0; a destination right
// or bottom beyond the destination's size (the display's for -1, else the slot's size record) pulls the
// source's right or bottom in by the excess. The source rectangle is not clipped: one reaching outside its
// surface is refused by the copy.
void RunBltFastList(const BlitCommand* list);

// The whole of frame `r`, held in slot `source`, copied onto `destination` at the frame's own place offset by
// (originX, originY), leaving out colour-key pixels when the frame is transparent: how a frame set's parts
// (highlighted buttons, marks) are laid over its first frame.
void BlitFrameAt(SlotId destination, SlotId source, const WipFrameRecord& r, int32_t originX, int32_t originY);

// Runs every command in order as a scaled copy through StretchBlitFiltered without smoothing (14-bit
// stepping, block averages for reductions by 4 or more), clipped as above with the offsets taken unscaled
// on both rectangles (the destination's right or bottom becomes the limit). kStretchSrcKey is handed on as
// the stretch's key flag, which acts only with smoothing: key pixels are copied like any other.
void RunStretchBltList(const StretchCommand* list);
