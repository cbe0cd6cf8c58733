// Presentation: the display's pixel format, and showing a frame-sized surface in the window.
//
// The picture the window shows is kept as a surface of the display's format (the "primary"): presenting
// copies the frame into it and, with the "sdl" window driver, into a streaming texture of the same format
// that the renderer scales into the window (letterboxed in full screen by the renderer's logical size).
// With the "test" window driver there is no texture and the primary alone records what would be shown.
// A frame equal to the one last shown is not sent to the window again; an expose of the window or a new
// presentation (a switch of display mode) repaints it. A frame whose write count (`generation`) has not
// moved since it was last compared is taken as unchanged without reading its pixels.
//
// Lifetime: from PlatformPresentOpen to PlatformPresentClose (the display's creation and release). Main
// thread only.
#pragma once
#include <cstdint>

struct PlatformSurface;

// The display's depth and channel masks: the desktop's depth as the window layer reports it (bytes per
// pixel x 8, or BRIARCHORUS_DEPTH), at least 16, with the masks of PlatformFormatOfDepth (5-5-5 when
// BRIARCHORUS_DEPTH is 15). 1, or 0 for a depth no surface serves.
int PlatformDisplayFormat(uint32_t* depth, uint32_t* rMask, uint32_t* gMask, uint32_t* bMask);

// The masks of a depth: 16 as 5-6-5 (5-5-5 with `is555`), 24 and 32 red, green, blue from the high byte
// down. 0 for another depth.
int PlatformFormatOfDepth(uint32_t bits, int is555, uint32_t* depth, uint32_t* rMask, uint32_t* gMask,
                          uint32_t* bMask);

// Opens the presentation of width x height pixels at `depth` with the given masks and returns the primary
// (owned here; black until the first presentation). Null when the texture or the surface cannot be made.
// An open presentation is closed first.
PlatformSurface* PlatformPresentOpen(int32_t width, int32_t height, uint32_t depth, uint32_t rMask,
                                     uint32_t gMask, uint32_t bMask);

// Frees the texture and the primary. Safe without an open presentation.
void PlatformPresentClose();

// Shows `frame` (the size and format of the primary). Unchanged since the last presentation and with no
// repaint asked for, nothing is sent to the window. 1 shown or unchanged; 0 without an open presentation,
// for a frame of another size or format, or when the renderer refuses.
int PlatformPresentShow(const PlatformSurface* frame);

// The next PlatformPresentShow sends its frame to the window even when it is unchanged (the window's
// content was lost, e.g. by an expose).
void PlatformPresentInvalidate();

// Memory surfaces are never lost: always 0. Kept so that the display's restore path reads as written.
int PlatformSurfaceIsLost(const PlatformSurface* s);

// What presentation did (tests and the idle measurement): frames sent to the window, and frames left out
// because they were unchanged. Reset by PlatformPresentOpen.
struct PlatformPresentCounters {
  uint32_t sent;
  uint32_t unchanged;
};
extern PlatformPresentCounters PlatformPresentCount;
