// The special transition kernels (kinds 22-43: zoom fade, line noise, rule cut, zoom through the rule image,
// rotation, pushes), the wave distortion the quake shares, and the rule image they read.
//
// Each kernel draws one frame per call into whole slots (800 x 600 in every use) and returns 1, or 0 when a
// slot holds no surface, a lock fails or (where said) a copy is refused, leaving the destination as it was.
// The per-pixel kernels read and write pixels of 2, 3 or 4 bytes by the surfaces' depth; the others are made
// of surface copies (a copy between rectangles of different size stretches by point sampling) and blends.
//
// Lifetime: RuleImage is a game record (saved raw, 24 bytes; its pointer words are saved as 0 and the
// picture kept in RuleImageBytes), loaded by RULE_LOAD and freed by RULE_FREE, ResetStage and the next load.
// Main thread only.
#pragma once
#include <cstdint>

#include "display/slots.h"

enum { kRuleImageWidth = 800, kRuleImageHeight = 600 };

struct RuleImageRecord {
  uint32_t loaded;
  uint32_t raw;   // saved as 0: the picture lives in RuleImageBytes
  uint32_t data;  // likewise
  char name[12];  // base name, without ".msk"
};
static_assert(sizeof(RuleImageRecord) == 24, "saved raw: layout is fixed");

extern RuleImageRecord RuleImage;

// The 800 x 600 rule bytes, row by row, or null when no rule image is loaded.
const uint8_t* RuleImageBytes();

// Loads frame 1 of "<name>.msk" from CHIP.ARC as the rule image. The picture must be an 8-bit frame of
// exactly 800 x 600 (the kernels read it as such); a missing or other picture, or a name that does not fit
// the record, is refused (0) with the rule image loaded before left as it was.
int LoadRuleImage(const char* name);
// Makes a copy of 800 x 600 bytes the rule image named `name` (the loader's second half, for tests and
// benchmarks that have no CHIP.ARC). 0, keeping the old one, for a bad name or no memory.
int SetRuleImageBytes(const uint8_t* bytes, const char* name);
// Frees the rule image and clears the record.
void FreeRuleImage();

// Kind 22: the new picture zooms out of its magnified centre while the frame mixes toward it; the
// destination keeps the previous frame under the mix. Step 0 draws nothing (0).
int DrawTransZoomFade(SlotId dst, SlotId newScene, SlotId oldScene, SlotId work, int32_t step);
// Kind 43: each row of the old (step < 128) or new picture copied to the destination shifted by a random
// offset in -amp/2 .. amp/2 (GameRandom), amp rising to 128 and back to 1. Step 0 draws nothing.
int DrawTransLineNoise(int32_t step, SlotId dst, SlotId newScene, SlotId oldScene);
// Kinds 23, 24: per pixel the new picture where the rule byte is below (mode 0) or above (mode 1) the
// threshold, else the old one. 0 without rule bytes.
int DrawTransRuleThreshold(const uint8_t* rule, SlotId dst, SlotId newScene, SlotId oldScene, int32_t threshold,
                           int mode);
// Kinds 34, 35: picture A zoomed by the step into the work slot and mixed toward B, then blended over the
// destination's previous frame weighted by the rule bytes. 0 without rule bytes or at the empty zoom step.
int DrawTransZoomRuleBlend(SlotId dst, SlotId a, SlotId b, SlotId work, int32_t step, const uint8_t* rule, int mode);
// Rotation of `src` by `angle` whole degrees about the centres into `dst`, nearest neighbour with cosine
// and sine scaled by 1024; with `wrap` coordinates past an edge come back once from the other side, else
// the pixel is written black.
int RotateSurface(SlotId dst, SlotId src, int32_t angle, int wrap);
// What RotateSurface of `a` by angleA and of `b` by angleB into two work slots of the destination's size,
// BlendSurfaces of the two (alpha weighting b's) and, with `wave`, DrawWaveDistort of the mix by rows
// (amplitude, phase) would draw into `dst`, made a row at a time without the work slots. 0, drawing
// nothing, when a slot is missing or is the destination, or the three differ in size or depth: the caller
// then takes the steps through its work slots.
int DrawRotatedMix(SlotId dst, SlotId a, int32_t angleA, SlotId b, int32_t angleB, int wrap, uint32_t alpha,
                   int wave, int32_t amplitude, int32_t phase);
// Kinds 30, 31: B's columns from s on at the left of the destination, A's first s columns at its right.
int DrawTransPushHorizontal(int32_t s, SlotId dst, SlotId a, SlotId b);
// Kinds 28, 29: the same on rows.
int DrawTransPushVertical(int32_t s, SlotId dst, SlotId a, SlotId b);
enum { kWaveRows = 0, kWaveColumns = 1 };
// Each row (kWaveRows) or column (kWaveColumns) of `src` cropped by a sine offset of `amplitude` at `phase` and
// stretched back to the full width or height of `dst`. 0 when a slot is missing; refused copies are skipped.
int DrawWaveDistort(SlotId dst, SlotId src, int direction, int32_t amplitude, int32_t phase);
