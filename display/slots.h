// Surface slots: the 1024 numbered surfaces that everything is drawn into, their size and source records,
// colour fills, image upload in the display's format with its colour key, and the drawn cursor.
//
// Lifetime: the surface table lives from display creation to display release; the size and source records
// are cleared at the first display creation (ClearSlotRecords) and kept across re-creations, so that the
// display can re-create and reload every slot in use. Main thread only.
#pragma once
#include <cstdint>

struct PlatformSurface;
struct PixelFormat;

typedef int32_t SlotId;  // 0..1023; -1 the back buffer; -2 ends a command list

enum {
  kSlotCount = 1024,
  kSlotBackBuffer = -1,
  kSlotListEnd = -2,
};

// Right and bottom exclusive.
struct RectLTRB {
  int32_t left, top, right, bottom;
};

// A coordinate worked out in 64 bits, brought back to 32 bits at the nearer end of the range. Records a save
// file or a script filled may hold any value: a place past the range is then still past every surface, so a
// copy or blend there draws nothing, as it would have at the place asked for.
inline int32_t ClampCoordinate(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : (int32_t)v;
}

struct SlotSizeRecord {
  uint32_t inUse;  // 1 after creation, 0 after release
  uint32_t width;
  uint32_t height;
};

enum {
  kSlotSourceFrame = 0,        // an image frame
  kSlotSourceComposition = 1,  // a base frame with overlays written over it
};

struct SlotSourceRecord {
  uint32_t kind;
  uint32_t frame;      // 1-based
  uint32_t width;
  uint32_t height;
  uint32_t parameter;  // composition: the overlay mask
  char archive[260];   // empty for a plain path
  char file[260];      // empty when the slot has no recorded source
};

extern SlotSizeRecord SlotSizes[kSlotCount];
extern SlotSourceRecord SlotSources[kSlotCount];

// The surface of a slot (-1: the back buffer); null for an empty slot or a number outside -1..1023.
PlatformSurface* SlotSurface(SlotId slot);

// The display hands over its back buffer (null when it releases it). The back buffer's size is the
// display's size.
void SetBackBufferSurface(PlatformSurface* backBuffer);

// Clears every size and source record (the display's first creation).
void ClearSlotRecords();

// Frees every slot surface (0..1023) and nulls the table, keeping the size and source records.
void ReleaseSlotSurfaces();

// Gives slot 0..1023 a surface of width x height in the display's format. A surface of that size already
// there is kept with its contents, key and records. Otherwise a new black one with colour key 0 takes the
// slot and the size record is written; when it replaces a surface of another size, the source record's
// names are emptied (the recorded picture belonged to the old surface), while a slot without a surface (the
// display's re-creation) keeps its source to be reloaded. 0 when there is no display, the slot number or
// size is bad, or the surface cannot be made.
int CreateSlotSurface(SlotId slot, int32_t width, int32_t height);

// Frees the slot's surface, clears its in-use flag and empties its source file name. Nothing happens for
// an empty slot.
void ReleaseSlot(SlotId slot);

// Colour fills with a FillColour (0x00BBGGRR): a rectangle of a slot (-1: the back buffer), or a whole
// surface. 0 for an empty slot or a rectangle the surface refuses.
int FillSlotRect(SlotId slot, uint32_t fillColour, const RectLTRB* rect);
int FillSurface(PlatformSurface* surface, uint32_t fillColour);

// Writes a decoded image (`planar`: width * height blue bytes, then as many green, then red) into slot
// 0..1023 from its top-left corner in the display's format, makes the first pixel as written the surface's
// colour key, and records the source: kind 0, `frame`, the size, `archive` (null: empty) and `file`. 0,
// leaving the surface and its key as they were, for an empty slot, a surface smaller than the image, an
// empty image or a failed lock.
int UploadImageToSlot(SlotId slot, int32_t width, int32_t height, const uint8_t* planar, uint32_t frame,
                      const char* archive, const char* file);

// Writes a decoded image at x, y of slot 0..1023, clipped to the surface; with `skipGreen`, pure green
// pixels (blue 0, green 255, red 0) leave the surface as it was. The source record becomes a composition
// with `parameter`; the key is unchanged. 0 for an empty slot or a failed lock.
int WritePlanarToSlot(const uint8_t* planar, SlotId slot, int32_t width, int32_t height, int32_t x, int32_t y,
                      uint32_t parameter, int skipGreen);

// Draws the 32 x 32 cell (column, row) of the cursor sheet in `sheetSlot` with the pointer at (pointerX,
// pointerY) and the cell's hotspot there, weighted by `cursorMask` (an 8-bit mask of the whole sheet, one
// byte per sheet pixel), clipped to the display: the back buffer's rectangle gets slot 0's pixels with the
// cell blended over them; slot 0 itself is left as it was. Nothing is drawn for a negative or empty sheet slot, without a back buffer or without a mask;
// the caller leaves it out while a movie plays or the "brand" script runs. 1 when something was drawn.
int DrawCursorCell(int32_t hotspotX, int32_t hotspotY, int32_t pointerX, int32_t pointerY, int32_t column,
                   SlotId sheetSlot, int32_t row, const uint8_t* cursorMask);

// The conversion of planar rows into a surface's rows, shared by the upload and the overlay write.
struct PlanarRows {
  unsigned char* dst;  // first pixel written
  int32_t dstPitch;
  const uint8_t* blue;  // first pixel read in each plane
  const uint8_t* green;
  const uint8_t* red;
  int32_t srcStride;  // bytes from one image row to the next in a plane
  int32_t width;
  int32_t height;
  uint32_t depth;
  const PixelFormat* format;
  int skipGreen;
};

// The plain conversion; it defines the result.
void ConvertPlanarRows(const PlanarRows* job);
// The accelerated conversion: the same pixels, several per step at depth 16 and 32 on x86-64; other cases
// run the plain conversion.
void ConvertPlanarRowsVector(const PlanarRows* job);
