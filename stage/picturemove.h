// The picture layer's two linear moves: a pan of its source rectangle over the picture and a move of its
// destination rectangle over the scene. Their fields live in PictureLayer (saved with it).
//
// Main thread only.
#pragma once
#include <cstdint>

// 1 while the picture layer is visible and its pan or move runs (the frame update's and the script's test:
// a hidden layer holds nothing, and its moves go on from where their clocks are once it is shown).
int PictureLayerMoving();

// The frame's step at `now`: the source (pan) and the destination (move) at start + trunc(delta * f) with
// f = elapsed / time, at most 1; each keeps the other rectangle's size, and ends once its time is reached.
void StepPictureLayerMoves(uint32_t now);

// PICTURE_MOVE and PICTURE_PAN: from the destination's (source's) left and top to (x, y) over `ms` from
// `now`; a time of 0 starts nothing.
void StagePictureMove(int32_t x, int32_t y, int32_t ms, uint32_t now);
void StagePicturePan(int32_t x, int32_t y, int32_t ms, uint32_t now);
