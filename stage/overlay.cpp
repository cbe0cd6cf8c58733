// The overlay picture and its glide.
#include "stage/overlay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/blend.h"
#include "display/loaders.h"
#include "display/surfutil.h"
#include "display/wip.h"
#include "stage/stage.h"

OverlayImageRecord OverlayImage;
OverlayMaskBlock OverlayMask;

static const char kOverlayArchive[] = "CHIP.ARC";

// The picture and its mask go; the record says nothing is shown.
static void ReleaseOverlayPicture() {
  ReleaseSlot(kSlotOverlayImage);
  free(OverlayMask.raw);
  memset(&OverlayMask, 0, sizeof OverlayMask);
  OverlayImage.visible = 0;
}

// No overlay any more, and no glide left to resume with the next one.
static void DropOverlay() {
  ReleaseOverlayPicture();
  OverlayImage.moving = 0;
}

int LoadOverlayImage(int32_t x, int32_t y, const char* name) {
  // The old picture goes first, whatever happens next: a failed load leaves none, never one drawn from a
  // freed mask. A glide under way goes on with the new picture.
  ReleaseOverlayPicture();
  memset(OverlayImage.name, 0, sizeof OverlayImage.name);
  size_t len = name ? strlen(name) : 0;
  if (len == 0 || len >= sizeof OverlayImage.name) return 0;
  char picture[20], maskName[20];
  snprintf(picture, sizeof picture, "%s.wip", name);
  snprintf(maskName, sizeof maskName, "%s.msk", name);
  WipFrameRecord rec, mrec;
  uint32_t depth;
  if (!LoadWipToSurfaceWithInfo(kSlotOverlayImage, 1, &rec, &depth, kOverlayArchive, picture)) {
    DropOverlay();
    return 0;
  }
  // The mask is read with the picture's layout: one of another size is refused like a missing one.
  void* raw = nullptr;
  unsigned char* aligned = nullptr;
  if (!ReadWipFrameInfo(kOverlayArchive, maskName, 1, &mrec, &depth) || mrec.width != rec.width ||
      mrec.height != rec.height || !LoadMaskImage(kOverlayArchive, maskName, 1, &raw, &aligned)) {
    DropOverlay();
    return 0;
  }
  OverlayMask = OverlayMaskBlock{(uint8_t*)raw, aligned, (int32_t)rec.width, (int32_t)rec.height};
  memcpy(OverlayImage.name, name, len);
  OverlayImage.x = x;
  OverlayImage.y = y;
  OverlayImage.w = rec.width;
  OverlayImage.h = rec.height;
  OverlayImage.visible = 1;
  return 1;
}

void FreeOverlayImage() {
  if (OverlayImage.visible) DropOverlay();
}

void MoveOverlayImage(int32_t toX, int32_t toY, uint32_t ms, uint32_t now) {
  OverlayImage.fromX = OverlayImage.x;
  OverlayImage.fromY = OverlayImage.y;
  OverlayImage.toX = toX;
  OverlayImage.toY = toY;
  OverlayImage.duration = ms;
  OverlayImage.startTime = now;
  OverlayImage.moving = 1;
}

// from + trunc((to - from) x f), f in 0..1: always between from and to, so it fits.
static int32_t Toward(int32_t from, int32_t to, double f) {
  return (int32_t)((int64_t)from + (int64_t)(((double)to - (double)from) * f));
}

void DrawOverlayImage(uint32_t now) {
  OverlayImageRecord& o = OverlayImage;
  // The save, load and configuration screens hide it (not the backlog); the glide stands still meanwhile and
  // jumps on after.
  if (!o.visible || SaveLoadOrConfigOpen()) return;
  if (o.moving) {
    uint32_t elapsed = now - o.startTime;
    if (elapsed < o.duration) {
      double f = (double)elapsed / (double)o.duration;
      o.x = Toward(o.fromX, o.toX, f);
      o.y = Toward(o.fromY, o.toY, f);
    } else {
      o.x = o.toX;
      o.y = o.toY;
      o.moving = 0;
    }
  }
  // The mask is laid out like the surface: a slot re-made at another size draws nothing.
  int32_t sw, sh;
  if (!OverlayMask.bytes || !GetSurfaceSize(kSlotOverlayImage, &sw, &sh) || sw != OverlayMask.width ||
      sh != OverlayMask.height)
    return;
  BlendSurfaces(0, 0, kSlotOverlayImage, o.x, o.y, o.x, o.y, 0, 0, sw, sh, 0, OverlayMask.bytes, kBlendMask);
}

void ShiftOverlayClock(uint32_t ms) {
  if (OverlayImage.visible && OverlayImage.moving) OverlayImage.startTime += ms;
}

void ResetOverlayImage() {
  DropOverlay();
  memset(&OverlayImage, 0, sizeof OverlayImage);
}
