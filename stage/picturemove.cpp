#include "stage/picturemove.h"

#include "stage/stage.h"

int PictureLayerMoving() { return PictureLayer.visible && (PictureLayer.panOn || PictureLayer.moveOn); }

// One linear move of `r` (keeping `sizeOf`'s width and height) at `now`; 0 once it reached its end.
static int StepMove(RectLTRB* r, const RectLTRB& sizeOf, int32_t startX, int32_t startY, int32_t dx, int32_t dy,
                    uint32_t time, uint32_t startTime, uint32_t now) {
  uint32_t elapsed = now - startTime;
  // A time of 0 (only a save file can hold one) is at its end at once.
  double f = time == 0 || elapsed >= time ? 1.0 : (double)elapsed / (double)time;
  // Sizes in 64 bits: a saved rectangle may span more than 32 bits hold; the edges wrap to 32 bits as stored.
  int64_t w = (int64_t)sizeOf.right - sizeOf.left, h = (int64_t)sizeOf.bottom - sizeOf.top;
  r->left = (int32_t)((int64_t)startX + (int64_t)((double)dx * f));
  r->top = (int32_t)((int64_t)startY + (int64_t)((double)dy * f));
  r->right = (int32_t)((int64_t)r->left + w);
  r->bottom = (int32_t)((int64_t)r->top + h);
  return elapsed < time;
}

void StepPictureLayerMoves(uint32_t now) {
  PictureLayerRecord& p = PictureLayer;
  if (!p.visible) return;
  if (p.panOn)
    p.panOn = StepMove(&p.src, p.dst, p.panStartX, p.panStartY, p.panDx, p.panDy, p.panTime, p.panStartTime, now);
  if (p.moveOn)
    p.moveOn =
        StepMove(&p.dst, p.src, p.moveStartX, p.moveStartY, p.moveDx, p.moveDy, p.moveTime, p.moveStartTime, now);
}

// Arms one linear move of a rectangle from its left and top to (x, y).
static void StartMove(const RectLTRB& from, int32_t x, int32_t y, int32_t ms, uint32_t now, uint32_t* on,
                      int32_t* startX, int32_t* startY, int32_t* dx, int32_t* dy, uint32_t* time,
                      uint32_t* startTime) {
  *startX = from.left;
  *startY = from.top;
  *dx = (int32_t)((int64_t)x - from.left);
  *dy = (int32_t)((int64_t)y - from.top);
  *time = (uint32_t)ms;
  *startTime = now;
  *on = ms != 0;
}

void StagePictureMove(int32_t x, int32_t y, int32_t ms, uint32_t now) {
  PictureLayerRecord& p = PictureLayer;
  StartMove(p.dst, x, y, ms, now, &p.moveOn, &p.moveStartX, &p.moveStartY, &p.moveDx, &p.moveDy, &p.moveTime,
            &p.moveStartTime);
}

void StagePicturePan(int32_t x, int32_t y, int32_t ms, uint32_t now) {
  PictureLayerRecord& p = PictureLayer;
  StartMove(p.src, x, y, ms, now, &p.panOn, &p.panStartX, &p.panStartY, &p.panDx, &p.panDy, &p.panTime,
            &p.panStartTime);
}
