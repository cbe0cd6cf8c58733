#include "app/pointer.h"

#include <cstdlib>

#include "app/frame.h"
#include "app/framedraw.h"
#include "app/settings.h"
#include "display/loaders.h"
#include "display/slots.h"
#include "display/wip.h"
#include "platform/clock.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "script/script.h"
#include "sound/movie.h"

CursorGlideRecord CursorGlide;
unsigned char* CursorMask;
InputDispatchTable InputDispatch;

static void* s_cursorMaskBlock;  // the allocation behind CursorMask

// Hotspots by cursor kind: the sheet holds one kind, whose point is the cell's top-left corner.
static const struct {
  int32_t x, y;
} kCursorHotspots[] = {{0, 0}};
enum { kCursorKinds = sizeof kCursorHotspots / sizeof kCursorHotspots[0] };

// The cursor as last drawn on the back buffer, so that a still cursor over a still frame costs nothing and a
// moved or hidden one is erased from the frame surface beneath. Lifetime: the process; it counts only while
// the back buffer is the same surface, unwritten since (its write count unchanged).
static struct {
  int onBack;
  const PlatformSurface* back;
  uint32_t backGeneration;
  PlatformRect rect;  // the cell's place, clipped to the back buffer
  int32_t x, y, column, row;
  const PlatformSurface* sheet;
  uint32_t sheetGeneration;
} s_drawn;


void CursorHotspot(uint32_t kind, int32_t* x, int32_t* y) {
  if (kind >= kCursorKinds) kind = 0;
  *x = kCursorHotspots[kind].x;
  *y = kCursorHotspots[kind].y;
}

void ResetPointerState() {
  CursorGlide = CursorGlideRecord{};
  s_drawn = {};
  MouseInUse = 1;
}

static int InsideFrame(int32_t x, int32_t y) { return x >= 0 && x < FRAME_WIDTH && y >= 0 && y < FRAME_HEIGHT; }

void UpdatePointer(const InputState* keyboard, const MouseState* mouse, const InputState* pad, uint32_t now) {
  if (keyboard->pressed || pad->pressed) {
    MouseInUse = 0;
    CursorGlide.active = 0;  // the glide stops where it is
  }
  // A jitter of two counts is not the player taking the mouse.
  if (abs(mouse->dx) > 2 || abs(mouse->dy) > 2 || abs(mouse->wheel) > 2 || mouse->pressed) MouseInUse = 1;
  if (InputDispatch.HandleKeyInput) InputDispatch.HandleKeyInput(now, keyboard, pad);
  if (!MouseInClient || MouseInUse != 1) return;
  if (CursorGlide.active) {
    AnimateCursorMove(now);  // no clicks are dispatched while the pointer glides
    return;
  }
  int x, y;
  if (PlatformCursorPosition(&x, &y)) CursorX = x, CursorY = y;
  if (!InsideFrame(CursorX, CursorY)) return;
  if (InputDispatch.HandleMouseHover) InputDispatch.HandleMouseHover(mouse->wheel);
  uint16_t cx = (uint16_t)CursorX, cy = (uint16_t)CursorY;
  if ((mouse->pressed & 1) && InputDispatch.HandleLeftClick) InputDispatch.HandleLeftClick(cx, cy);
  if ((mouse->pressed & 2) && InputDispatch.HandleRightClick) InputDispatch.HandleRightClick(cx, cy);
  if ((mouse->pressed & 4) && InputDispatch.HandleMiddleClick) InputDispatch.HandleMiddleClick(cx, cy);
  if (!(mouse->pressed & 7) && InputDispatch.NoButtonPressed) InputDispatch.NoButtonPressed();
}

// The cell's rectangle for the pointer at (x, y), clipped to the back buffer (empty when outside).
static PlatformRect CellRect(const PlatformSurface* back, int32_t x, int32_t y, int32_t hx, int32_t hy) {
  int64_t l = (int64_t)x - hx, t = (int64_t)y - hy, r = l + kCursorCellSize, b = t + kCursorCellSize;
  if (l < 0) l = 0;
  if (t < 0) t = 0;
  if (r > back->width) r = back->width;
  if (b > back->height) b = back->height;
  if (r < l) r = l;
  if (b < t) b = t;
  return PlatformRect{(int32_t)l, (int32_t)t, (int32_t)r, (int32_t)b};
}

void DrawCursor() {
  PlatformSurface* back = SlotSurface(kSlotBackBuffer);
  PlatformSurface* frame = SlotSurface(0);
  PlatformSurface* sheet = SlotSurface(kCursorSheetSlot);
  int onBack = s_drawn.onBack && back && s_drawn.back == back && back->generation == s_drawn.backGeneration;
  int show = MouseInClient && MouseInUse == 1;
  if (show && FullScreenActive) {
    // Full screen the pointer cannot leave the frame; a position reported beyond it is held at the edge.
    CursorX = CursorX < 0 ? 0 : CursorX > FRAME_WIDTH - 1 ? FRAME_WIDTH - 1 : CursorX;
    CursorY = CursorY < 0 ? 0 : CursorY > FRAME_HEIGHT - 1 ? FRAME_HEIGHT - 1 : CursorY;
  }
  // Kinds the tables do not hold draw as kind 0; the frame is kept inside its kind's frame count.
  uint32_t kind = FrameClocks.cursorKind < kCursorKinds ? FrameClocks.cursorKind : 0;
  uint32_t column = FrameClocks.cursorFrame < CursorFrameLimit(kind) ? FrameClocks.cursorFrame : 0;
  int32_t hx, hy;
  CursorHotspot(kind, &hx, &hy);
  int draw = show && !Settings.SystemDraw && back && frame && sheet && CursorMask && MovieMode == 0 &&
             !SkippableScriptFlag;
  // The same cursor over the same frame is on the back buffer already.
  int same = onBack && draw && s_drawn.x == CursorX && s_drawn.y == CursorY && s_drawn.column == (int32_t)column &&
             s_drawn.row == (int32_t)kind && s_drawn.sheet == sheet && s_drawn.sheetGeneration == sheet->generation;
  if (!same && (onBack || draw)) {
    uint32_t before = back->generation;
    // The old cursor goes: the frame surface beneath it is copied back.
    if (onBack && frame && s_drawn.rect.right > s_drawn.rect.left && s_drawn.rect.bottom > s_drawn.rect.top)
      PlatformBltFast(back, s_drawn.rect.left, s_drawn.rect.top, frame, &s_drawn.rect, 0);
    s_drawn.onBack = 0;
    if (draw && DrawCursorCell(hx, hy, CursorX, CursorY, (int32_t)column, kCursorSheetSlot, (int32_t)kind,
                               CursorMask)) {
      s_drawn = {1, back, back->generation, CellRect(back, CursorX, CursorY, hx, hy), CursorX, CursorY,
                 (int32_t)column, (int32_t)kind, sheet, sheet->generation};
    }
    KeepFrameCopyUnderOverlay(before);
  }
  if (show && !FullScreenActive && !InsideFrame(CursorX, CursorY)) {
    // Windowed, the pointer left the frame: it is the system's again.
    MouseInClient = 0;
    ReleaseCursorToSystem();
  }
}

// A glide from the cursor position to (x, y), starting now. A glide belongs to the player on the mouse: asked
// for while the keys or pad are in use, none starts (and the previous glide's start point stays), as a key
// or pad press ends a running one. Kept for later, it would run at the next touch of the mouse, its time
// long past, and throw the pointer onto its target away from where the player moves it.
static void BeginGlide(int32_t x, int32_t y, uint32_t duration) {
  if (MouseInUse != 1) {
    CursorGlide.active = 0;
    return;
  }
  CursorGlide.fromX = CursorX;
  CursorGlide.fromY = CursorY;
  CursorGlide.toX = x;
  CursorGlide.toY = y;
  CursorGlide.start = PlatformTimeMs();
  CursorGlide.duration = duration;
  CursorGlide.active = 1;
}

void StartCursorMove(int32_t x, int32_t y, uint32_t duration) { BeginGlide(x, y, duration); }

void StartCursorMoveBack(uint32_t duration) { BeginGlide(CursorGlide.fromX, CursorGlide.fromY, duration); }

void AnimateCursorMove(uint32_t now) {
  uint32_t e = now - CursorGlide.start;  // wrapping difference
  if (e >= CursorGlide.duration) {
    CursorX = CursorGlide.toX;
    CursorY = CursorGlide.toY;
    CursorGlide.active = 0;
  } else {
    double f = (double)e / CursorGlide.duration;
    CursorX = CursorGlide.fromX + (int32_t)(((double)CursorGlide.toX - CursorGlide.fromX) * f);
    CursorY = CursorGlide.fromY + (int32_t)(((double)CursorGlide.toY - CursorGlide.fromY) * f);
  }
  PlatformWarpCursor(CursorX, CursorY);
}

void ReleaseCursorToSystem() {
  PlatformWarpCursor(CursorX, CursorY);
  ShowSystemCursor();
}

void SetSystemCursorVisible(int show) {
  if (show)
    ShowSystemCursor();
  else if (!Settings.SystemDraw)
    HideSystemCursor();
}

int LoadCursorPictures() {
  static const char kArchive[] = "CHIP.ARC";
  if (!LoadWipToSurface(kCursorSheetSlot, 1, kArchive, "cursor.wip")) return 0;
  FreeCursorPictures();
  // The mask is read at the sheet's pixels, a sheet's width to a row: it must be the sheet's size.
  WipFrameRecord info;
  uint32_t depth = 0;
  PlatformSurface* sheet = SlotSurface(kCursorSheetSlot);
  if (!ReadWipFrameInfo(kArchive, "cursor.msk", 1, &info, &depth) || !sheet ||
      info.width != (uint32_t)sheet->width || info.height != (uint32_t)sheet->height)
    return 0;
  return LoadMaskImage(kArchive, "cursor.msk", 1, &s_cursorMaskBlock, &CursorMask);
}

void FreeCursorPictures() {
  free(s_cursorMaskBlock);
  s_cursorMaskBlock = nullptr;
  CursorMask = nullptr;
}
