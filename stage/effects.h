// Effect animations: short frame animations from "effect.arc" played over the finished screen, after the
// weather and before the message window. The manager holds three loaded effects and sixteen instances that
// show an effect at a place for a duration, once or looping.
//
// Lifetime: the manager (`Effects`) is created by game initialisation and deleted by its release; a null
// pointer (no memory) means no effect animations, and every opcode of theirs then does nothing. An effect
// lives from CreateEffect until DeleteEffect, FreeAllEffects or the load of a save; its frames are the
// surfaces base .. base + count - 1 (base 926, 956, 986 for effect slots 0, 1, 2) and its masks heap blocks.
// The save files carry the manager as the EffectSaveBlock, written field by field. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "display/slots.h"
#include "display/wip.h"

enum {
  kEffectSlots = 3,
  kEffectInstances = 16,
  kEffectMaxFrames = 30,
  kEffectLastSlotMaxFrames = 19,  // effect slot 2 would reach the surfaces 1005 and up, used elsewhere
  kEffectSlotBase = 926,
  kEffectSaveBlockSize = 435,
};

struct EffectSlot {
  uint32_t base;        // first surface: 926 + 30 x effect slot number
  int32_t status;       // 0 loaded; -1 the load failed (draws nothing)
  uint32_t frameCount;  // 1..30
  uint32_t mode;        // BlendSurfaces flags of its frames: 0 mix, 1 colour key, 4 additive; 2 needs masks
  uint8_t* maskRaw[kEffectMaxFrames];  // null where a frame has no mask
  uint8_t* mask[kEffectMaxFrames];     // the same, aligned up to 8 bytes
  WipFrameRecord frames[kEffectMaxFrames];
  char name[12];
  uint32_t loadedFrames;  // surfaces base .. base + loadedFrames - 1 hold its frames
};

struct EffectInstance {
  uint32_t effectSlot;  // 0..2
  uint32_t loop;
  uint32_t active;
  int32_t x, y;
  uint32_t duration;  // ms
  uint32_t start;     // ms
};

struct EffectManager {
  EffectSlot* slots[kEffectSlots];  // null: empty
  EffectInstance instances[kEffectInstances];
};

// The save files' form of the manager: for each effect slot u32 present, u32 mode, char name[9]; then for
// each instance u32 effect slot, u32 loop, u32 active, i32 x, i32 y, u32 duration (435 bytes, little-endian).
struct EffectSaveBlock {
  struct {
    uint32_t present, mode;
    char name[9];
  } slots[kEffectSlots];
  struct {
    uint32_t effectSlot, loop, active;
    int32_t x, y;
    uint32_t duration;
  } instances[kEffectInstances];
};

extern EffectManager* Effects;

// Creates the manager with every instance inactive and no effect loaded; `Effects` stays null when there is
// no memory for it.
void CreateEffectManager();
// Frees every effect and the manager; `Effects` becomes null.
void ReleaseEffectManager();

// Every instance inactive and the three effect pointers empty (a manager that holds no effect).
void ClearEffectInstances(EffectManager* m);
// Frees the three effects.
void FreeAllEffects(EffectManager* m);

// Loads "<name>.wip" (1 to 30 frames; at most 19 in effect slot 2) and its masks "<name>.msk" from
// "effect.arc" into effect slot `slot`, replacing the effect there. A mode with the mask bit (2) needs a
// mask of its frame's size for every frame; other modes draw a frame without one plainly. 1/0; on 0 the
// slot is empty.
int CreateEffect(int32_t slot, EffectManager* m, const char* name, uint32_t mode);
// Stops every instance that shows the effect, then frees it.
void DeleteEffect(int32_t slot, EffectManager* m);
// Shows effect `slot` at (x, y) for `duration` ms from `now` in instance `instance`; ignored for an
// instance or effect slot out of range or a duration of 0.
void StartEffectInstance(int32_t instance, EffectManager* m, uint32_t duration, int32_t slot, int32_t x,
                         int32_t y, int loop, uint32_t now);
// Ends instance `instance`; ignored for an instance out of range.
void StopEffectInstance(int32_t instance, EffectManager* m);

// Draws every active instance's frame at `now` onto slot 0; 1 when a drawn frame overlaps `r`.
int DrawEffects(EffectManager* m, const RectLTRB* r, uint32_t now);
// A pause of `ms`: every active instance's start moves by it.
void ShiftEffectTimes(EffectManager* m, uint32_t ms);

// The save block's bytes of the manager.
void WriteEffectSaveBlock(const EffectManager* m, uint8_t out[kEffectSaveBlockSize]);
// Reads and checks a save block (`size` bytes): 1 when it is whole and valid (present and loop 0 or 1,
// names terminated, instance effect slots 0..2, active instances with a duration); 0 otherwise.
int ReadEffectSaveBlock(const uint8_t* in, size_t size, EffectSaveBlock* out);
// Replaces the manager's effects and instances by a checked block: each present effect is loaded again (one
// that fails stays with status -1 and draws nothing); active instances restart at `now`.
void ApplyEffectSaveBlock(EffectManager* m, const EffectSaveBlock* b, uint32_t now);
// The two above on a file at its current position. 1/0; a short or invalid block changes nothing.
int SaveEffects(FILE* f, const EffectManager* m);
int LoadEffectsFromSave(FILE* f, EffectManager* m, uint32_t now);

// Fills `e` for effect slot `slot` from "effect.arc" (see CreateEffect); status -1 on failure, with no
// surface or mask left behind.
void LoadEffectAnimation(EffectSlot* e, int32_t slot, const char* name, uint32_t mode);
// Releases the surfaces the effect loaded and frees its masks; the record itself is the caller's.
void FreeEffect(EffectSlot* e);
// The frame an instance shows at `now`, or -1 when it is inactive (or has no frames or no duration, which
// ends it). At or past its duration a looping instance starts again at `now` and another ends; the last
// frame is still returned then.
int32_t GetEffectFrame(EffectInstance* in, uint32_t count, uint32_t now);
// Draws frame `f` of `e` with the frame's placement added to (x, y); `out` gets the rectangle drawn. 1, or 0
// when nothing could be placed.
int DrawEffectFrame(int32_t f, const EffectSlot* e, int32_t x, int32_t y, RectLTRB* out);
