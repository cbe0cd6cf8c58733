// The sine distortion of a picture by rows or by columns: the wave transitions and the quake's waves.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "display/slots.h"

enum { kWaveRows = 0, kWaveColumns = 1 };

// Draws `src` into `dst` (both the destination's size, W x H) with every row (kWaveRows) or column
// (kWaveColumns) shifted by trunc(sin((phase + i) * 2 pi / H (rows) or / W (columns)) * amplitude) taken
// modulo W (or H), cropped by that many pixels on one side and stretched back to the full length. 1 when
// drawn, 0 when a slot is missing.
int DrawWaveDistort(SlotId dst, SlotId src, int direction, int32_t amplitude, int32_t phase);
