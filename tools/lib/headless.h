// A display without a window, for tests, fuzz targets and benchmarks: the display state that the real display
// fills when it is created, made from a throwaway primary surface of the asked format; and a game folder to
// put their data in.
#pragma once
#include <cstdint>

// Fills DisplayPixelFormat from a primary surface of `depth` bits with the channel masks r, g, b, sets
// DisplayDepth, the CPU flags (vector bodies on when `vector` is non-zero) and the vector channel masks.
// Returns 0, changing nothing, when the format cannot be made.
int SetHeadlessDisplayFormat(uint32_t depth, uint32_t r, uint32_t g, uint32_t b, int vector);

// A new empty folder under /tmp made on the first call and kept for the process, set as InstallDir with
// InstallType 2 (game data is read from it); its path. Aborts when no folder can be made.
const char* HeadlessGameFolder();
