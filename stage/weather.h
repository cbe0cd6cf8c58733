// Weather: snow, rain and big drifting snow drawn over the finished stage each frame. Three depth planes of
// up to 100 particles fall at their own speeds, sway sideways along a sine table and are blended onto slot 0
// through a work mask built per particle, which hides them behind the sprites, behind the picture layer and
// wherever the 1-bit ".fil" stencil of the background says so.
//
// Lifetime: WeatherEffectState is global, cleared by ResetWeather (game initialisation, the return to the
// title) and stored whole in every slot save; its pointer fields are written as 0 and the stencil block lives
// in WeatherStencil, so nothing read back from a file is ever followed. The sheets (snow.wip and rain.wip with
// their masks and work masks) are loaded once by game initialisation and kept until its release. Main thread.
#pragma once
#include <cstdint>

#include "display/slots.h"

enum {
  kWeatherPlanes = 3,
  kWeatherParticles = 100,  // per plane
  kWeatherSwayLength = 480,
  kWeatherSnow = 1,
  kWeatherRain = 2,
  kWeatherBigSnow = 3,       // 3 falls straight, 4 drifts left, 5 drifts right
  kWeatherBigSnowLeft = 4,
  kWeatherBigSnowRight = 5,
  kWeatherParamRows = 2,     // rows of the spawn-interval tables: the parameter is 0 or 1
  kSlotSnowSheet = 1021,
  kSlotRainSheet = 1019,
};

struct WeatherParticle {
  uint32_t active;
  uint32_t phase;  // sway phase 0..239
  uint32_t speed;  // extra fall per tick, 0..4
  int32_t x, y;    // screen position before the sway
  uint32_t reserved;
};

struct WeatherEffectRecord {
  uint32_t on;
  uint32_t kind;   // 1 snow, 2 rain, 3-5 big snow
  uint32_t param;  // row of the spawn intervals: 0 or 1
  uint32_t lastSpawn[kWeatherPlanes];  // ms of each plane's last spawn
  uint32_t stencilWidth, stencilHeight, stencilPitch;  // of the loaded ".fil" stencil; pitch = (width + 7) / 8
  uint32_t stencilRaw;   // saved as 0: the block lives in WeatherStencil
  uint32_t stencilBits;
  char stencilName[12];  // base name; empty without a stencil
  WeatherParticle particles[kWeatherPlanes][kWeatherParticles];
};
static_assert(sizeof(WeatherEffectRecord) == 7256, "saved whole: layout is fixed");

// The loaded stencil: 1 bit a pixel, the most significant bit leftmost, rows of `pitch` bytes. Owned from
// LoadFilMask until FreeFilMask; its sizes are the ones the block was decoded with.
struct WeatherStencilBlock {
  uint8_t* raw;   // heap block
  uint8_t* bits;  // the block aligned up to 8 bytes
  int32_t width, height, pitch;
};

extern WeatherEffectRecord WeatherEffectState;
extern WeatherStencilBlock WeatherStencil;

// Loads "snow.wip" into slot 1021 and "rain.wip" into slot 1019 (frame 1), their masks "snow.msk" and
// "rain.msk" (each of its picture's size), and a work mask per sheet of the same size, from "CHIP.ARC".
// 1, or 0 with everything taken so far freed.
int LoadWeatherSheets();
// Frees the sheets' masks and work masks (the surfaces go with the display).
void FreeWeatherSheets();

// Frees the stencil and clears the weather record (weather off, no particles).
void ResetWeather();

// The weather opcode: kind 0 off, 1 snow, 2 rain, 3-5 big snow; param the spawn row. While weather is on, a
// change of kind clears every particle, except between the big-snow kinds.
void SetWeather(int32_t kind, int32_t param);

// Loads the stencil "<name>.fil" from `archive` (null or empty: `name` is a plain path, for tests and
// fuzzing) after freeing the previous one. A name of 9 bytes or more, a missing file, a width or height of 0
// or above 8192, and a stream that does not decode to exactly height rows of (width + 7) / 8 bytes are
// refused: 0, and no stencil is left. 1 on success with the name stored.
int LoadFilMask(const char* archive, const char* name);
// Frees the stencil and clears its sizes and name.
void FreeFilMask();

// One particle's work mask. The cell (cx, cy, w, h) of the sheet is cleared in the work mask first; then the
// part of the particle that lies inside the stencil area (stencil position px, py) takes the sheet mask's
// bytes, 0 where a stencil bit is set. Sprites (every plane with a stencil, planes 1 and 2 without) weaken
// it by their masks and the picture layer clears it. Work mask and sheet mask are sheetWidth x sheetHeight
// bytes; a cell outside them draws nothing.
struct ParticleMaskJob {
  int32_t w, h;              // cell size
  int32_t cx, cy;            // cell position in the sheet
  int32_t px, py;            // particle position in stencil (background picture) coordinates
  const uint8_t* stencil;    // bits, or null: no stencil
  int32_t stencilWidth, stencilHeight, stencilPitch;
  uint8_t* work;
  const uint8_t* sheetMask;
  int32_t sheetWidth, sheetHeight;
  int plane;
};
// 0 when nothing of the particle is visible (nothing to draw), else 1 with the work mask filled.
int BuildParticleMask(const ParticleMaskJob* job);

// Entry k of plane p's sway table: the integer part of A sin(2 pi k / 480), A = 8, 6, 4; exact whole values
// kept (entry 40 of plane 0 is 4). k is taken modulo 480.
int32_t WeatherSway(int plane, uint32_t k);

// One frame of weather at `now` with `ticks` (1..6) steps: spawns, moves and draws onto slot 0. Nothing
// while a game screen is open or the weather is off.
void UpdateWeatherEffect(uint32_t ticks, uint32_t now);
