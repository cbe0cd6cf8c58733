// Full-screen effects drawn over the composed frame (slot 0) once a frame: the quake (a shake, a row wave, a
// column wave or a flash) and the pulsing colour overlay.
//
// Lifetime: QuakeState and ColourOverlay live with the stage records (cleared by ResetScreenEffects from
// ResetStage) and are stored raw in every slot save, so their layouts are fixed. Main thread only.
#pragma once
#include <cstdint>

enum QuakeKind {
  kQuakeOff = 0,
  kQuakeShake = 1,
  kQuakeRowWave = 2,
  kQuakeColumnWave = 3,
  kQuakeFlash = 4,
};

// The count is the script's: a positive count is what is left to run (the shake and the flash count it
// down; the waves compare their phase with it), and a count of 0 or less stays as the script gave it for
// as long as the quake runs, so that who may stop it (QuakeStoppableByPlayer) is read from it at any time,
// a loaded save's quake too.
struct QuakeStateRecord {
  int32_t kind;             // QuakeKind
  int32_t count;            // > 0: repetitions left (the script waits); 0 or less: runs until stopped
  int32_t step;             // shake: table index 0..11; waves: phase; flash: tick counter 0..3
  int32_t targetAmplitude;  // waves: the amplitude to reach
  int32_t amplitude;        // waves: the amplitude now; a flash that runs until stopped: 1 in every second period
};
static_assert(sizeof(QuakeStateRecord) == 20, "saved raw: layout is fixed");

struct ColourOverlayRecord {
  uint32_t on;
  uint32_t additive;  // blend additively instead of mixing
  uint8_t maxAlpha;
  uint8_t pad[3];
  uint32_t rising;  // 1 while the alpha goes up
  uint32_t alpha;   // the blend level (its low 16 bits)
  uint32_t step;    // alpha change per frame
  uint32_t colour;  // FillColour 0x00BBGGRR
};
static_assert(sizeof(ColourOverlayRecord) == 28, "saved raw: layout is fixed");

extern QuakeStateRecord QuakeState;
extern ColourOverlayRecord ColourOverlay;

// The shake's offsets in pixels by step 0..11.
extern const int32_t ShakeTables[2][12];

void ResetScreenEffects();

// The frame's effects on slot 0 after the scene, the weather and the effect animations, with `ticks` the
// frame's 16 ms steps (1..6):
// - shake: the frame is cropped by the step's offsets on one side and stretched back to the full frame;
//   the step advances by the ticks, and every 12 steps a positive count goes down by one (ending at 0);
//   a count of 0 or less shakes until stopped;
// - row and column waves: the amplitude grows by 8 a tick up to the target, the rows (columns) are shifted
//   with the phase, which advances 4 a tick; with a positive count, once the phase has reached 600 (800)
//   times the count the wave fades out: the amplitude falls by 8 a tick and the quake ends at 0; a count
//   of 0 or less waves until stopped;
// - flash: in periods of 4 ticks; with a positive count the frame is inverted while the count is odd, and
//   the count goes down by one a period and ends at 0; a count of 0 or less flashes until stopped, inverted
//   every second period (first in the first period when the count is odd);
// - the colour overlay mixes (or adds) its colour over the frame at the current alpha, which then moves
//   by its step between 0 and the maximum, back and forth.
// Slot 1016 serves as the frame's copy and is released before returning.
void StepScreenEffects(uint32_t ticks);

// 1 while a quake with a positive count runs, a wave's fade-out excepted (the script waits).
int QuakeWaiting();

// 1 while a quake runs that the player's confirm or left click stops: one started with a count of 0 or
// more. A negative count runs until QUAKE_STOP only.
int QuakeStoppableByPlayer();

// The opcodes' effects. StageQuake returns 1 when the interpreter yields: once when skipping or with
// `effectSkip` (nothing starts), and when a quake with a positive count started. Kinds outside 1..4 start
// nothing. The count is kept as given.
int StageQuake(int32_t kind, int32_t count, int32_t amplitude, int skipping, int effectSkip);
void StageQuakeStop();
void StageColourOverlay(int32_t step, uint32_t maxAlpha, int additive, uint32_t colour, int effectSkip);
void StageColourOverlayOff();
