// The display's pixel format: channel masks, shifts and lost bits, colour packing, and the CPU flags and
// vector masks that choose and feed the accelerated pixel bodies.
//
// Lifetime: DisplayPixelFormat, DisplayDepth, DisplayCpuFlags and DisplayMmxMasks are zero at process start;
// the display zeroes and refills them each time it is created (ReadPixelFormat16/32 on its primary surface,
// GetCpuFeatureFlags, InitMmxColorMasks) and they are read-only until the next creation. DisplayDepth 0
// means there is no display.
#pragma once
#include <cstdint>

struct PlatformSurface;

// At depth 16 each mask is stored in both 16-bit halves (mask * 0x10001), so that one 32-bit access covers
// two pixels. Masks run red, green, blue; the byte fields blue, green, red.
struct PixelFormat {
  uint32_t RMask;
  uint32_t GMask;
  uint32_t BMask;
  uint8_t BLost;  // bits an 8-bit component loses: 0 at 24/32; at 16, 3 for a 5-bit channel, else 2
  uint8_t GLost;
  uint8_t RLost;
  uint8_t BShift;  // trailing zeros of the mask
  uint8_t GShift;
  uint8_t RShift;
};

// Per channel a 64-bit mask covering several pixels: depth 16, m | m << 32 (four pixels); depth 24,
// m | m << 24 (two 3-byte pixels); depth 32, m | m << 32 (two pixels).
struct MmxChannelMasks {
  uint64_t red, green, blue;
};

// From GetCpuFeatureFlags at display creation: MMX usable chooses the accelerated bodies of the upload and
// blend routines; SSE usable the stretch's SSE step.
struct CpuFlags {
  uint32_t mmxUsable;
  uint32_t sseUsable;
};

extern PixelFormat DisplayPixelFormat;
extern uint32_t DisplayDepth;
extern CpuFlags DisplayCpuFlags;
extern MmxChannelMasks DisplayMmxMasks;

// Fill `out` from the surface's masks by the 24/32-bit rule (masks as they are, nothing lost) or the 16-bit
// rule (masks doubled, 3 lost bits for a 5-bit channel, else 2). 0, leaving `out` as it was, when the
// surface is null, has a depth the rule does not serve, or has a zero mask.
int ReadPixelFormat32(const PlatformSurface* surface, PixelFormat* out);
int ReadPixelFormat16(const PlatformSurface* surface, PixelFormat* out);
// The rule the surface's depth asks for: the 16-bit rule at depth 16, else the 24/32-bit rule.
int ReadPixelFormat(const PlatformSurface* surface, PixelFormat* out);

// Builds DisplayMmxMasks from DisplayPixelFormat and DisplayDepth.
void InitMmxColorMasks();

// Packs 8-bit components: each is shifted right by its lost bits, left by its shift and kept within its
// mask; the three are OR-ed. At depth 16 the result is a 16-bit value.
uint32_t PackPixel(const PixelFormat* f, uint32_t blue, uint32_t green, uint32_t red);

// A FillColour (0x00BBGGRR) as a pixel of the format.
uint32_t FillColourToPixel(const PixelFormat* f, uint32_t fillColour);

// The largest value of a channel: (low 16 bits of the mask at depth 16, else the mask) >> shift.
uint32_t ChannelMax(uint32_t depth, uint32_t mask, uint8_t shift);
