// The transition driver: replaces the scene on show by the new scene over a given time, drawing each frame
// of the change into slot 0, keeping live sprites drawn over it, and flipping the scene surfaces at the end.
//
// Lifetime: TransitionState is not saved; ResetStage clears it (shown 7, new 8) and RestoreSceneAfterReload
// drops a running transition. LiveSpriteFlags is saved raw. Main thread only.
#pragma once
#include <cstdint>

#include "stage/kernels.h"

struct TransitionStateRecord {
  uint32_t active;
  uint32_t step;      // progress of the last frame, 0..max of the kind
  uint32_t kind;      // 0..43
  uint32_t shown;     // scene slot on show, 7 or 8
  uint32_t newScene;  // scene slot ComposeScene draws into, the other one
  uint32_t start;     // ms
  uint32_t duration;  // ms
};

// Indexed by layer: word 0 keeps the sprites live during a transition, words 1-3 flag sprite layers 1-3.
struct LiveSpriteFlagsRecord {
  uint32_t keepLive;
  uint32_t sprite[3];
};

extern TransitionStateRecord TransitionState;
extern LiveSpriteFlagsRecord LiveSpriteFlags;

enum {
  kTransitionNone = 0,
  kTransitionCrossFade = 25,
  kTransitionAdditiveFade = 26,
  kTransitionKindCount = 44,
  kScreenTransitionMs = 300,  // the cross-fade of a game screen opening or closing
};

// Arms a transition of `kind` lasting `duration` ms from `now`; the caller has composed the new scene. A
// kind outside 0..43 runs as kind 0 (with a line on standard error). A transition started while one runs
// replaces it.
void StartTransition(uint32_t kind, uint32_t duration, uint32_t now);

// A game screen comes in over the game: the frame on show (slot 0) is copied onto the shown scene surface and
// the screen, already drawn into the new-scene surface, fades in through a 300 ms cross-fade from `now`.
void StartScreenOpenTransition(uint32_t now);
// The game comes back from a screen (or a mail): the scene is composed again and fades in through a 300 ms
// cross-fade from `now`.
void StartScreenCloseTransition(uint32_t now);

// The step maximum of a kind 0..43 (0 for kind 0 and kinds outside the range).
uint32_t TransitionMaxStep(uint32_t kind);

// The table the driver reads the kernels of kinds 1..21 from: TransitionKernelTable, or a table of a test's
// own. A null kernel draws nothing for its frames; the change still ends by time.
extern const TransitionKernelEntry* TransitionKernels;

// The 800 x 600 alpha map of the soft rule kinds (27, 42): one byte per pixel, zero until first built.
extern uint8_t RuleAlphaMap[800 * 600];

// Rebuilds the alpha map from the rule image: alpha = step - rule byte, clamped to 0..255. 1, or 0 leaving
// the map as it was when no rule image is loaded.
int BuildRuleAlphaMap(int32_t step);

// The step of a kind with `max` steps at `now`: trunc(elapsed / duration * max) in doubles; 0 when max,
// the elapsed time or the duration is 0.
int32_t GetTransitionProgress(uint32_t max, uint32_t now);

// One frame of the running transition into slot 0, or its end (the flip). Nothing when none runs.
void DrawTransition(uint32_t now);

// 1 while a transition runs.
int TransitionRunning();

// Ends a running transition where it stands: one more frame is drawn into slot 0 and, unless that frame
// was its end, kept as the scene on show; the transition is no longer active. Nothing when none runs.
void CutTransitionShort(uint32_t now);
