// Animations (".anm"): each stage layer can carry one animation of up to 100 parts, each a sequence of up
// to 100 frames with a duration per frame, drawn over the layer picture when the scene is composed and over
// live sprites during a transition. The frames are the frames of one ".wip" picture in CHIP.ARC: frame
// k + 1 lies in slot base + k (bases 9, 110, 211, 312), so frame 1 is the layer picture slot itself.
//
// ".anm" layout (little-endian, no magic, 80,409 bytes read whatever the file's size): the base name of the
// frame picture (9 bytes, NUL-terminated, at most 8 characters), then 100 parts of 804 bytes: u32 loop flag,
// then 100 entries {i32 image index, u32 duration ms}. An index of -1 ends the part's sequence; 0 stands
// for the layer picture and draws nothing; i >= 1 draws frame i + 1.
//
// Lifetime: AnimationSlot[4] is a game record, zeroed by ResetAnimations (game initialisation, return to
// the title) and stored raw in every slot save (its layout is fixed); LipSyncLink is not saved and is
// cleared with it. The count of frames uploaded for each layer is kept beside the records, so that freeing
// never depends on a picture that may no longer resolve. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "display/blitlist.h"
#include "display/slots.h"
#include "display/wip.h"

enum {
  kAnimationLayerCount = 4,
  kAnimationPartCount = 100,
  kAnimationEntryCount = 100,
  kAnimationMaxFrames = 100,  // frames of one picture: the record table and one layer's slot range
  kAnmFileSize = 80409,
  kAnmNameSize = 9,
};

// The script of one part as read from the file (note the order: all indices, then all durations).
struct AnimationPartScript {
  uint32_t loop;  // 0: play once
  int32_t index[kAnimationEntryCount];
  uint32_t duration[kAnimationEntryCount];  // ms
};

// Run-time state of one part.
struct AnimationPartState {
  uint32_t frameCount;    // entries before the first -1
  uint32_t currentFrame;  // entry shown
  uint32_t running;       // the part advances
  uint32_t wait;          // the script waits until the part stops
  uint32_t stopRequest;   // finish the current cycle, then stop
  uint32_t held;          // stopped, keeps showing its last frame
  uint32_t startTime;     // ms when the cycle began
};

struct AnimationSlotRecord {
  char name[12];  // base name of the frame picture (9 bytes used)
  AnimationPartScript parts[kAnimationPartCount];
  uint32_t redrawAll;  // the layer is to be recomposed: UpdateAnimations reports it and clears it
  int32_t x, y;        // position operands of ANIM_LOAD (kept; drawing uses the frame records)
  WipFrameRecord frames[kAnimationMaxFrames];  // entry k: record of frame k + 1 (ANIM_IMAGE_POS moves them)
  AnimationPartState states[kAnimationPartCount];
};
static_assert(sizeof(AnimationSlotRecord) == 85624, "saved raw: layout is fixed");

// The voice that runs a lip-sync part (VOICE_PLAY) until the interpreter sees it end.
struct LipSyncLinkRecord {
  int32_t layer;
  int32_t part;
  uint32_t voiceStarted;
  uint32_t linked;
};

extern AnimationSlotRecord AnimationSlot[kAnimationLayerCount];
extern LipSyncLinkRecord LipSyncLink;

// Parses an ".anm" image of `size` bytes into the name and part scripts of `out` (the rest of `out` is
// zeroed) and counts each part's frames. Refused (0, `out` unspecified): fewer than 80,409 bytes, or a name
// without its NUL within 9 bytes, empty or not a plain file name. Indices and durations are kept as read,
// whatever their values.
int ParseAnmFile(const uint8_t* bytes, size_t size, AnimationSlotRecord* out);

// Loads ".anm" `file` (from `archive`, or a plain path when the archive name is null or empty) into the
// slot of `layer` 0..3 and uploads its frames (LoadAnimationImages). The file is checked whole first: a file
// that is missing or refused by ParseAnmFile leaves every record and slot as it was. A frame picture that is
// missing or has more than 100 frames, or a frame that cannot be uploaded, ends with the layer's animation
// freed. An index past the picture's frames loads and draws nothing. 1/0.
int LoadAnimation(const char* archive, const char* file, int layer);

// Uploads frames 1..n of "<name>.wip" from CHIP.ARC into slots base..base + n - 1 with their records
// (also after a game load restores the records). 0 when the picture is missing, has more than 100 frames,
// or a frame fails; frames uploaded so far stay and are counted.
int LoadAnimationImages(int layer);

// Releases the slots of the frames uploaded for `layer` and zeroes its slot record. Nothing for a layer
// outside 0..3.
void FreeAnimation(int layer);

// Frees all four animations and clears LipSyncLink.
void ResetAnimations();

// Runs the parts of the visible layers firstLayer..lastLayer (at most 3) at `now`: returns the mask of
// layers whose picture changed (bit per layer; exactly 7 when a layer's redraw-all flag was set), 0 when
// nothing changed.
int UpdateAnimations(int firstLayer, int lastLayer, uint32_t now);

// The frame part `part` of `layer` shows `elapsed` ms into its cycle: the first entry i whose running sum
// of durations reaches `elapsed`, but never more than one entry past the current one; -1 once the cycle is
// over and the last entry was shown. `elapsed` is a wrapping difference: one that reads negative (a clock
// read before the start) counts as 0.
int32_t PickAnimationFrame(int part, int layer, uint32_t elapsed);

// 1 while any part of any layer has its wait flag.
int AnyAnimationWaiting();

// One blit command per part of `layer` that runs or is held and shows an image other than the layer
// picture: the frame's slot, its whole rectangle, placed at (offsetX + frame x, offsetY + frame y) on
// `dst`, colour-keyed when the frame is transparent. Frames whose slot is empty are left out. Writes at
// most `room` commands (their rectangles in srcRects/dstRects) and returns the count.
int StageAnimationPartCommands(int layer, SlotId dst, int32_t offsetX, int32_t offsetY, BlitCommand* out,
                               RectLTRB* srcRects, RectLTRB* dstRects, int room);

// The part operations of the opcodes; `layer` 0..3 and `part` 0..99 are checked by the caller.
// Start: stop request 0, running, start time `now`; the layer is recomposed.
void StartAnimationPart(int layer, int part, uint32_t now);
// Stop at the end of the cycle; the script waits for it when `wait` and the part can end (it runs on a
// visible layer).
void StopAnimationPartAtEnd(int layer, int part, int wait);
// Stop at once: the part vanishes; the layer is recomposed.
void HideAnimationPart(int layer, int part);
// Moves frame record `record` (0..99) to (x, y); the layer is recomposed.
void SetAnimationImagePos(int layer, int record, int32_t x, int32_t y);

// Clears the wait flag of every part of the four layers (a called script cut short).
void ClearAnimationWaits();
// Clears the wait flag of every part that cannot end (as StopAnimationPartAtEnd does not set it): records
// loaded from a save may hold a wait on a part stored as stopped, which would hold the script for good.
void DropWaitsOnStillParts();

// Adds `ms` to the start time of every running part (the end of a pause).
void ShiftAnimationParts(uint32_t ms);

// The interpreter's lip-sync end test: once the linked voice no longer plays (`voicePlaying` 0), the
// linked part is asked to stop at the end of its cycle (again on every call while the link stays).
void LipSyncEndTest(int voicePlaying);

// The voice is cut short: a linked part that runs is asked to stop at the end of its cycle (whether or not
// its voice ever started), and the link is dropped.
void UnlinkLipSyncPart();

// VOICE_PLAY's link: starts part `part` of `layer` at `now` and links it to the voice. A layer of -1 links
// nothing; other layers or parts outside their records are refused (0).
int LinkLipSyncPart(int32_t layer, int32_t part, uint32_t now);
