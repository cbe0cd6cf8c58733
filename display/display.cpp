// The display over the presentation layer: memory surfaces for the back buffer and the slots, the primary
// kept by the presentation, and the release, re-create and reload path of a mode switch.
#include "display/display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cpu.h"
#include "display/loaders.h"
#include "display/pixelformat.h"
#include "display/slots.h"
#include "platform/present.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "screens/backlogscreen.h"
#include "screens/config.h"
#include "screens/msgwindow.h"
#include "stage/stage.h"

DisplayStateRecord DisplayState;

int SelectPixelFormatRoutines() {
  PlatformSurface* primary = DisplayState.primary;
  if (!primary) return 0;
  PixelFormat f = {};
  if (!ReadPixelFormat(primary, &f)) return 0;
  DisplayPixelFormat = f;
  DisplayDepth = primary->depth;
  return 1;
}

// The redraw of the slots that have no recorded file, after a reload: their owners compose them again.
// The owners of surfaces without a recorded picture draw them again: the scene, then the window text.
static void RedrawAfterReload() {
  RestoreSceneAfterReload();
  RedrawMessageWindow();
  RedrawBacklogAfterReload();
  RedrawConfigAfterReload();
}

// Re-creates one slot in use and reloads its recorded picture; a failure leaves it black (or empty when
// the surface itself could not be made). 1/0.
static int ReloadSlot(SlotId slot) {
  const SlotSizeRecord size = SlotSizes[slot];
  if (!CreateSlotSurface(slot, (int32_t)size.width, (int32_t)size.height)) return 0;
  SlotSourceRecord source = SlotSources[slot];  // the loaders rewrite the record they read from
  if (source.file[0] == 0) return 1;
  const char* archive = source.archive[0] ? source.archive : nullptr;
  int ok = source.kind == kSlotSourceComposition
               ? LoadWipWithOverlays(slot, source.parameter, archive, source.file)
               : LoadWipToSurface(slot, source.frame, archive, source.file);
  if (!ok) {
    // A half-drawn composition or a surface of the old picture's size would show a wrong picture: black,
    // at the recorded size, and the record kept so that a later reload tries again.
    if (SlotSurface(slot) && (SlotSurface(slot)->width != (int32_t)size.width ||
                              SlotSurface(slot)->height != (int32_t)size.height)) {
      ReleaseSlot(slot);
      CreateSlotSurface(slot, (int32_t)size.width, (int32_t)size.height);
    }
    FillSurface(SlotSurface(slot), 0);
    SlotSources[slot] = source;
    fprintf(stderr, "briarchorus: slot %d: \"%s\" could not be reloaded\n", (int)slot, source.file);
  }
  return ok;
}

int ReloadAllSurfaces() {
  int all = 1;
  for (SlotId slot = 0; slot < kSlotCount; slot++) {
    if (!SlotSizes[slot].inUse) continue;
    if (!ReloadSlot(slot)) all = 0;
  }
  RedrawAfterReload();
  return all;
}

// The common part of both initialisations: the primary through the presentation, the back buffer, the
// pixel format and the CPU flags, then the records cleared or every slot reloaded.
static int InitDisplayCommon(uint32_t width, uint32_t height, uint32_t depth, uint32_t r, uint32_t g, uint32_t b,
                             int windowed, int restore) {
  ReleaseDisplay();
  DisplayState = DisplayStateRecord{};
  PlatformSurface* primary = PlatformPresentOpen((int32_t)width, (int32_t)height, depth, r, g, b);
  if (!primary) return 0;
  PlatformSurface* back = PlatformCreateSurface((int32_t)width, (int32_t)height, depth, r, g, b);
  if (!back) {
    PlatformPresentClose();
    return 0;
  }
  DisplayState.primary = primary;
  DisplayState.backBuffer = back;
  DisplayState.depth = depth;
  DisplayState.width = width;
  DisplayState.height = height;
  DisplayState.windowed = (uint32_t)(windowed != 0);
  memset(&DisplayPixelFormat, 0, sizeof DisplayPixelFormat);
  if (!SelectPixelFormatRoutines()) {
    ReleaseDisplay();
    return 0;
  }
  uint32_t cpu = GetCpuFeatureFlags();
  DisplayState.mmxUsable = cpu & 1;
  DisplayState.sseUsable = (cpu >> 1) & 1;
  DisplayCpuFlags.mmxUsable = DisplayState.mmxUsable;
  DisplayCpuFlags.sseUsable = DisplayState.sseUsable;
  DisplayMmxMasks = MmxChannelMasks{};
  if (DisplayCpuFlags.mmxUsable) InitMmxColorMasks();
  SetBackBufferSurface(back);
  DisplayState.ready = 1;
  if (!restore) {
    ClearSlotRecords();
    return 1;
  }
  // A slot that cannot be reloaded stays black; the display itself is up, so the game goes on.
  ReloadAllSurfaces();
  return 1;
}

int InitDisplayWindowed(void*, int restore) {
  uint32_t depth, r, g, b;
  if (!PlatformDisplayFormat(&depth, &r, &g, &b)) return 0;
  return InitDisplayCommon(FRAME_WIDTH, FRAME_HEIGHT, depth, r, g, b, 1, restore);
}

int InitDisplayFullscreen(void*, uint32_t width, uint32_t height, uint32_t depth, int, int restore) {
  if (width == 0 || height == 0 || width > 8192 || height > 8192) return 0;
  const char* env = getenv("BRIARCHORUS_DEPTH");
  uint32_t bits, r, g, b;
  if (!PlatformFormatOfDepth(depth, env && atoi(env) == 15, &bits, &r, &g, &b)) return 0;
  return InitDisplayCommon(width, height, bits, r, g, b, 0, restore);
}

void ReleaseDisplay() {
  SetBackBufferSurface(nullptr);
  PlatformReleaseSurface(DisplayState.backBuffer);
  DisplayState.backBuffer = nullptr;
  PlatformPresentClose();
  DisplayState.primary = nullptr;
  ReleaseSlotSurfaces();
  DisplayState.ready = 0;
  DisplayDepth = 0;  // no display: no slot surface can be made
}

int PresentFrame(void*) {
  if (!DisplayState.ready || !DisplayState.primary || !DisplayState.backBuffer) return 0;
  return PlatformPresentShow(DisplayState.backBuffer);
}

void ClearAndPresent(void* window) {
  if (!DisplayState.ready || !DisplayState.primary || !DisplayState.backBuffer) return;
  PlatformFillRect(DisplayState.backBuffer, nullptr, 0);
  PresentFrame(window);
}

int RestoreLostSurfaces() {
  if (!DisplayState.ready) return 1;
  int all = 1;
  if (PlatformSurfaceIsLost(DisplayState.primary)) PlatformPresentInvalidate();
  if (PlatformSurfaceIsLost(DisplayState.backBuffer)) PlatformFillRect(DisplayState.backBuffer, nullptr, 0);
  for (SlotId slot = 0; slot < kSlotCount; slot++) {
    PlatformSurface* s = SlotSurface(slot);
    if (!s || !PlatformSurfaceIsLost(s)) continue;
    FillSurface(s, 0);
    if (SlotSources[slot].file[0] && !ReloadSlot(slot)) all = 0;
  }
  return all;
}
