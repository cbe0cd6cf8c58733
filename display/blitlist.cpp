#include "display/blitlist.h"

#include "display/stretch.h"
#include "platform/surface.h"

// The destination's limits: the display's size for the back buffer, else the slot's size record. 0 for a
// slot number outside -1..1023.
static int DestinationLimits(SlotId slot, int64_t* width, int64_t* height) {
  if (slot == kSlotBackBuffer) {
    PlatformSurface* back = SlotSurface(kSlotBackBuffer);
    if (!back) return 0;
    *width = back->width;
    *height = back->height;
    return 1;
  }
  if (slot < 0 || slot >= kSlotCount) return 0;
  *width = SlotSizes[slot].width;
  *height = SlotSizes[slot].height;
  return 1;
}

struct Clipped {
  int64_t sl, st, sr, sb;  // source
  int64_t dl, dt, dr, db;  // destination
};

static int ClipCommand(const BlitCommand* c, Clipped* k) {
  if (!c->sourceRect || !c->destRect) return 0;
  k->sl = c->sourceRect->left;
  k->st = c->sourceRect->top;
  k->sr = c->sourceRect->right;
  k->sb = c->sourceRect->bottom;
  k->dl = c->destRect->left;
  k->dt = c->destRect->top;
  k->dr = c->destRect->right;
  k->db = c->destRect->bottom;
  if (k->dl < 0) {
    k->sl -= k->dl;
    k->dl = 0;
  }
  if (k->dt < 0) {
    k->st -= k->dt;
    k->dt = 0;
  }
  int64_t width, height;
  if (!DestinationLimits(c->destination, &width, &height)) return 0;
  if (k->dr > width) {
    k->sr -= k->dr - width;
    k->dr = width;
  }
  if (k->db > height) {
    k->sb -= k->db - height;
    k->db = height;
  }
  return 1;
}

// A clipped value beyond 32 bits can only describe a rectangle the copy refuses; it is made one.
static int32_t Narrow(int64_t v) { return ClampCoordinate(v); }

void RunBltFastList(const BlitCommand* list) {
  for (const BlitCommand* c = list; c->destination != kSlotListEnd; c++) {
    Clipped k;
    if (!ClipCommand(c, &k)) continue;
    PlatformSurface* src = SlotSurface(c->source);
    PlatformSurface* dst = SlotSurface(c->destination);
    if (!src || !dst) continue;
    PlatformRect sr = {Narrow(k.sl), Narrow(k.st), Narrow(k.sr), Narrow(k.sb)};
    PlatformBltFast(dst, Narrow(k.dl), Narrow(k.dt), src, &sr, c->flags & kBlitSrcKey ? kPlatformBltSrcKey : 0);
  }
}

// The copies are made by the filtered stretch without smoothing; the key bit is handed on as its key flag
// (which only smoothing uses).
void RunStretchBltList(const StretchCommand* list) {
  for (const StretchCommand* c = list; c->destination != kSlotListEnd; c++) {
    Clipped k;
    if (!ClipCommand(c, &k)) continue;
    PlatformSurface* src = SlotSurface(c->source);
    PlatformSurface* dst = SlotSurface(c->destination);
    if (!src || !dst) continue;
    RectLTRB sr = {Narrow(k.sl), Narrow(k.st), Narrow(k.sr), Narrow(k.sb)};
    RectLTRB dr = {Narrow(k.dl), Narrow(k.dt), Narrow(k.dr), Narrow(k.db)};
    StretchBlitFiltered(dst, src, &dr, nullptr, nullptr, 0, (c->flags & kStretchSrcKey) != 0, &sr);
  }
}

void BlitFrameAt(SlotId destination, SlotId source, const WipFrameRecord& r, int32_t originX, int32_t originY) {
  RectLTRB src{0, 0, (int32_t)r.width, (int32_t)r.height};
  RectLTRB dst{originX + r.x, originY + r.y, originX + r.x + (int32_t)r.width, originY + r.y + (int32_t)r.height};
  BlitCommand list[2] = {{destination, source, &src, &dst, r.transparent ? (uint32_t)kBlitSrcKey : 0u},
                         {kSlotListEnd, 0, nullptr, nullptr, 0}};
  RunBltFastList(list);
}
