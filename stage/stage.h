// The stage: the background layer (0) and three character layers (1-3), the picture layer above them, and
// the composition of all of them into the scene surface that is not on show.
//
// Lifetime: the records are global, cleared by ResetStage (game initialisation, return to the title) and
// stored whole in every slot save; their pointer fields are kept outside the records (StageLayerMasks), so
// that nothing read back from a file is ever followed. Main thread only.
#pragma once
#include <cstdint>

#include "display/blitlist.h"
#include "display/slots.h"
#include "stage/animation.h"

enum {
  kStageLayerCount = 4,
  kStageWidth = 800,
  kStageHeight = 600,
  kSceneSlotA = 7,
  kSceneSlotB = 8,
  kSlotBgPicture = 9,
  kSlotPictureLayer = 1011,
  kSlotWork = 1016,
};

// The picture slot of layer 0..3 (9, 110, 211, 312); animation frame k + 1 lives in the slot base + k.
SlotId StageLayerPictureSlot(int layer);

struct StageLayerRecord {
  uint32_t visible;
  uint32_t hasAnimation;
  uint32_t additive;     // sprites: additive mask blend instead of a plain one
  uint32_t overlayMask;  // the overlay bits the picture was composed with
  RectLTRB src;          // part of the layer picture shown (the BG's pans with a scroll)
  RectLTRB dst;          // where it lands on the scene (a sprite's moves with a scroll)
  uint32_t maskRaw;      // saved as 0: the mask blocks live in StageLayerMasks
  uint32_t mask;
  char name[12];         // base name of the picture, without extension
  uint32_t scrollOn;
  int16_t scrollDx;
  int16_t scrollDy;
  RectLTRB scrollStart;  // the moved rectangle at the start of the scroll
  uint32_t scrollTime;   // ms
  double zoom;           // 1.0 = none
  uint32_t zoomOn;
  uint32_t zoomDirty;
  uint32_t zoomRectValid;
  RectLTRB zoomSrc;
  RectLTRB zoomDst;
  uint32_t scaledMaskRaw;  // saved as 0, as the mask fields
  uint32_t scaledMask;
  uint32_t zoomAnimOn;
  double zoomAnimStart;
  double zoomAnimTarget;
  uint32_t zoomAnimTime;
};

// The 8-bit masks of the character layers: one byte per picture pixel, width x height as read from the
// mask file. Owned here from SPRITE_LOAD until the next load of the layer or ResetStage.
struct StageLayerMask {
  uint8_t* raw;      // heap block
  uint8_t* bytes;    // the block aligned up to 8 bytes
  int32_t width;
  int32_t height;
};

struct PictureLayerRecord {
  uint32_t visible;
  uint32_t overlayMask;
  RectLTRB whole;  // (0, 0, width, height) of the picture
  RectLTRB src;
  RectLTRB dst;
  char name[12];
  uint32_t frame[6];  // the picture's frame record (WipFrameRecord, 24 bytes)
  uint32_t panOn;
  int32_t panStartX, panStartY, panDx, panDy;
  uint32_t panTime, panStartTime;
  uint32_t moveOn;
  int32_t moveStartX, moveStartY, moveDx, moveDy;
  uint32_t moveTime, moveStartTime;
};

// Shared scroll values (not saved): some layer scrolls, and the start time all layers of it share.
struct StageScrollRecord {
  uint32_t on;
  uint32_t start;
};

extern StageLayerRecord StageLayer[kStageLayerCount];
extern StageLayerMask StageLayerMasks[kStageLayerCount];
extern PictureLayerRecord PictureLayer;
extern StageScrollRecord StageScroll;

// Frees the masks, the animations and the rule image, and clears every stage record, the alpha map and the
// transition (shown scene 7, new scene 8).
void ResetStage();

// Makes the frame surface (slot 0) and both scene surfaces 800 x 600 where they are missing; 0 when the
// display cannot make one.
int CreateStageSurfaces();

// Frees the mask of layer 1..3 (nothing for the background or an empty layer).
void FreeStageLayerMask(int layer);

// Draws the stage into the new-scene surface: the background (or black), the visible sprites blended
// through their masks, the picture layer, then the negative image (variable 999). Zoomed layers are
// composed on their work slots and scaled (stage/zoom.h). A sprite whose mask is missing or smaller than
// the part of the picture it shows is left out; a missing surface draws nothing.
void ComposeScene();

// The flip: the new scene goes on show and the other scene surface becomes the new one.
void SwapScenes();

// Moves every scrolling layer to its place at `now`; ends scrolls that reached their time and clears the
// shared flag when none is left.
void UpdateLayerScrolls(uint32_t now);

// 1 while a layer scroll runs (the interpreter's wait test and the frame update).
int LayerScrollRunning();

// After the display recreated every surface: drops a running transition, recomposes the scene (or asks
// the open game screen to redraw) and flips.
void RestoreSceneAfterReload();

// Whether a game screen (save/load, configuration, backlog) is open: the stage then composes nothing and
// its weather is not drawn (stage/hooks.cpp asks the screens).
int GameScreenOpen();
// Whether the save/load or the configuration screen is open: these hide the overlay picture, which stays
// over the backlog page.
int SaveLoadOrConfigOpen();
