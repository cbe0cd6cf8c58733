// Slot, quick and automatic save files: a snapshot of every record of the game in progress, optionally
// headed by a 144 x 108 picture of the screen.
//
// Files, all in "savedata" under InstallDir: "save01".."save39" (slot saves), "save99" (the quick save) and
// "asave1".."asave4" (automatic saves, rotated 1, 2, 3, 4, 1, ... after the newest by file time). Every save
// first rewrites the system save "save00". A file is built whole in memory by explicit serialisers (the
// 32-bit layouts of the records, pointer fields written as 0, little-endian), then written through a
// temporary file that is synced and renamed over the old one: a crash or a full disk keeps the old save.
//
// Layout after the optional thumbnail ("WIPF", 1 frame, 24 bits, 144 x 108, LZSS planes): the blocks at the
// offsets below; 472,206 bytes, or 471,771 when the effect manager did not exist. A load reads the whole
// file, checks its length and every count, index, name and terminator, and the files it names, and only
// then changes the game; a refused file leaves the game exactly as it was.
//
// Lifetime: AutosaveRequest, the autosave latch and SaveThumbnail outlive a call (game records, cleared at
// game initialisation and by the return to the title); SaveLock is a game record stored in the saves.
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/records.h"
#include "script/script.h"
#include "sound/scriptsound.h"
#include "stage/animation.h"
#include "stage/effects.h"
#include "stage/overlay.h"
#include "stage/screenfx.h"
#include "stage/special.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "stage/weather.h"

enum {
  kSaveThumbnailWidth = 144,
  kSaveThumbnailHeight = 108,
  kSaveThumbnailBytes = 144 * 108 * 3,
  kSaveThumbnailHeaderSize = 32,
  kSaveScriptNameSize = 13,
  kSaveChapterSize = 26,
  kSaveVariableCount = 1000,
  kSaveQuickSlot = 99,
  kSaveLastSlot = 39,
  kSaveAutomaticCount = 4,
  // Sizes of the records kept by subsystems that write their own block (see savehooks.cpp).
  kSaveBacklogSize = 108556,
  kSaveRegionMapSize = 1360,
  kSaveFullScreenTextSize = 16,
  kSaveLayerBlockSize = 184 + 85624,
};

// Offsets of the blocks, counted from the end of the thumbnail.
enum SlotSaveOffset : uint32_t {
  kSaveOffStamp = 0,
  kSaveOffScriptName = 4,
  kSaveOffScriptOffset = 17,
  kSaveOffCallStack = 21,
  kSaveOffMessage = kSaveOffCallStack + 196,
  kSaveOffChoices = kSaveOffMessage + 3148,
  kSaveOffBgm = kSaveOffChoices + 5248,
  kSaveOffLayers = kSaveOffBgm + 264,  // layer i: StageLayer at + i x 85,808, its AnimationSlot 184 later
  kSaveOffPicture = kSaveOffLayers + 4 * kSaveLayerBlockSize,
  kSaveOffSoundEffects = kSaveOffPicture + 148,
  kSaveOffRule = kSaveOffSoundEffects + 3 * 28,
  kSaveOffWeather = kSaveOffRule + 24,
  kSaveOffLiveSprites = kSaveOffWeather + 7256,
  kSaveOffBacklog = kSaveOffLiveSprites + 16,
  kSaveOffRegionMap = kSaveOffBacklog + kSaveBacklogSize,
  kSaveOffOverlay = kSaveOffRegionMap + kSaveRegionMapSize,
  kSaveOffFace = kSaveOffOverlay + 68,
  kSaveOffQuake = kSaveOffFace + 28,
  kSaveOffZoomAnchor = kSaveOffQuake + 20,
  kSaveOffColourOverlay = kSaveOffZoomAnchor + 4,
  kSaveOffZoomPoints = kSaveOffColourOverlay + 28,
  kSaveOffFullScreenText = kSaveOffZoomPoints + 24,
  kSaveOffEffects = kSaveOffFullScreenText + kSaveFullScreenTextSize,
  // From here on the offsets hold with the effect block; without it they are kEffectSaveBlockSize less.
  kSaveOffSaveLock = kSaveOffEffects + kEffectSaveBlockSize,
  kSaveOffVariables = kSaveOffSaveLock + 4,
  kSaveOffChapter = kSaveOffVariables + 2 * kSaveVariableCount,
  kSlotSaveSize = kSaveOffChapter + kSaveChapterSize,
  kSlotSaveSizeNoEffects = kSlotSaveSize - kEffectSaveBlockSize,
};
static_assert(kSlotSaveSize == 472206 && kSlotSaveSizeNoEffects == 471771, "the save file's size is fixed");

// Every record a save holds, decoded and checked: what a load commits once all checks passed.
struct SlotSaveImage {
  uint32_t stamp;
  char scriptName[kSaveScriptNameSize];  // terminated
  uint32_t scriptOffset;
  ScriptCallStackRecord callStack;
  MessageStateRecord message;
  ChoiceBlockRecord choices;
  ScriptBgm bgm;
  StageLayerRecord layers[kStageLayerCount];
  AnimationSlotRecord animations[kStageLayerCount];
  PictureLayerRecord picture;
  ScriptSoundEffect soundEffects[3];
  RuleImageRecord rule;
  WeatherEffectRecord weather;
  LiveSpriteFlagsRecord liveSprites;
  uint8_t backlog[kSaveBacklogSize];
  uint8_t regionMap[kSaveRegionMapSize];
  OverlayImageRecord overlay;
  uint32_t faceLoaded, faceComposed;
  char faceName[12];
  QuakeStateRecord quake;
  uint32_t zoomAnchor;
  ColourOverlayRecord colourOverlay;
  int32_t zoomPoints[6];  // zoom origin, BG centre, second BG centre: x, y each
  uint8_t fullScreenText[kSaveFullScreenTextSize];
  int hasEffects;
  uint8_t effectBytes[kEffectSaveBlockSize];  // as written; `effects` is its checked reading
  EffectSaveBlock effects;
  uint32_t saveLock;
  int16_t variables[kSaveVariableCount];
  char chapter[kSaveChapterSize + 1];  // terminated
};

// The save thumbnail the caller of a save captures (CaptureSaveThumbnail) and frees after it: a planar
// 144 x 108 picture, written as block 1 when both the flag and the picture are set.
struct SaveThumbnailRecord {
  uint8_t* picture;  // malloc'd by CaptureSaveThumbnail; freed with free()
  uint32_t present;
};
extern SaveThumbnailRecord SaveThumbnail;

// Set by AUTOSAVE, served by AutosaveIfRequested; LoadGame sets it after loading an automatic save.
extern uint32_t AutosaveRequest;
// Non-zero: the quick save and the quick load are refused (SAVE_LOCK).
extern uint32_t SaveLock;

// The file name of a save: "save%02d" (slot 1..39, 99) or "asave%1d" (automatic 1..4); empty for a number
// outside those.
std::string SaveFileName(int slot, int automatic);

// Writes the game's records into `out` as a save file (the thumbnail first when `thumbnail` is given). The
// stamp is `stamp`. A linked lip-sync part is written as not running. 1, or 0 when the thumbnail could not
// be encoded.
int BuildSlotSave(std::vector<uint8_t>* out, const uint8_t* thumbnail, uint32_t stamp);

// Decodes and checks a whole save file (no file names looked up, nothing of the game touched): 1 with
// `out` filled; 0 for a wrong length, a thumbnail that does not fit, or any record with an unterminated
// name, a name that is not a plain file name, or a count or index outside its table.
int ParseSlotSave(const uint8_t* data, size_t size, SlotSaveImage* out);

// Where the game data starts after the thumbnail (0 without one); -1 when the thumbnail's header is cut.
int64_t SlotSaveDataStart(const uint8_t* data, size_t size);

// The whole file of save `slot` (as SaveFileName names it), when it is no longer than a save can be. 1/0.
int ReadSaveFileOf(int slot, int automatic, std::vector<uint8_t>* out);

// SaveGame (slot 1..39 or 99 with `automatic` 0, 1..4 with 1): the system save, then the slot file, then
// (not automatic, effects not muted) the quick-save sound. 1 written; 0 for a bad number, no script loaded,
// a thumbnail that could not be encoded or a file that could not be written whole (the old file is kept).
int SaveGame(int slot, int automatic);

// LoadGame: 1 loaded, the game going on at the saved position through a 500 ms transition of kind 43; 0,
// with the game untouched, for a missing, unreadable or refused file, a missing script or a named picture
// that does not exist. A picture that exists but fails to decode during the rebuild is left out (that
// layer or picture empty) and the load reports 0 with the rest of the game restored.
int LoadGame(int slot, int automatic);

// The quick save and quick load of the keys, the message window's button and the popup menu: refused (0)
// while SaveLock is set. QuickSave captures the thumbnail of slot 0 around SaveGame(99, 0).
int QuickSave();
int QuickLoad();

// Once a pass after the frame is presented: writes the next automatic save when one was asked for, no text
// is being revealed, no choice window slides and no transition runs, and the script moved since the
// newest automatic save.
void AutosaveIfRequested();

// The number 1..4 of the newest automatic save by last-write time (equal times: the larger stamp, equal
// stamps the lower number), or -1 when none exists.
int FindNewestSave();

// The script name (terminated) and offset of automatic save `n`; 0 when it cannot be read.
int ReadAutosaveHeader(int n, uint32_t* offset, char name[kSaveScriptNameSize]);
// The stamp of automatic save `n`; 0 (stamp 0) when it cannot be read.
int ReadSaveSequence(int n, uint32_t* stamp);

// Clears AutosaveRequest, the latch, SaveLock and the thumbnail (game initialisation, return to the title).
void ResetSaveState();

// The return to the title: the game in progress ends (movie, voice, effects and music fading out over a
// second, layers, animations, effects and the game's records cleared; variables 0..999, the chapter title,
// SaveLock and the rule image kept) and the "title" script starts through a 500 ms cross-fade. 1, or 0 when
// the title script cannot be loaded (the cleared state stays; the caller shows text 15 and closes).
int ReturnToTitle();
