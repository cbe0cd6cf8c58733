// The stage opcodes' effects, with operands already decoded, coordinates resolved and layer numbers
// checked by the interpreter. A load that fails names the file in `failed` (kStageFileNameSize bytes) and
// reports which script error it is; the interpreter shows the box and stops the script.
#pragma once
#include <cstdint>

enum { kStageFileNameSize = 272 };  // a picture name (at most 259 bytes) with its extension

enum StageOpResult {
  kStageOpOk = 0,
  kStageOpFileError = 1,    // text 15 with the file name
  kStageOpMemoryError = 2,  // text 14
};

int StageBgLoad(int32_t x, int32_t y, uint32_t overlayMask, const char* name, char* failed);
void StageBgShow(int on);
int StageSpriteLoad(int sprite, int32_t x, int32_t y, uint32_t overlayMask, const char* name, char* failed);
void StageSpriteShow(int sprite, int on);
void StageLayerBlend(int sprite, int additive);
void StageScrollSet(int layer, int16_t dx, int16_t dy, int32_t ms);
void StageScrollStart(uint32_t now);
int StagePictureLoad(int32_t x, int32_t y, uint32_t overlayMask, const char* name, char* failed);
void StagePictureShow(int on);
// Stores the source rectangle and the destination's size whatever they are; 0 when the source reaches past
// the picture's width or height: the layer is hidden and the caller shows its box.
int StagePictureRect(int32_t left, int32_t top, int32_t width, int32_t height);
// Composes the new scene, keeps the sprites live and starts the transition with the kind the skip modes
// and the skippable-script flag give.
void StageTransition(int kind, uint32_t ms, int skippableScript, uint32_t now);


// ANIM_LOAD (layer 0..3): the animation "<name>.anm" replaces the layer's, then the layer shows it: the
// background over the whole scene from (x, y) of its picture, a character layer at (x, y) with the mask of
// the frame picture's base name (".msk" frame 1) and that mask's size.
int StageAnimLoad(int layer, int32_t x, int32_t y, const char* name, char* failed);
// RULE_LOAD: "<name>.msk" (800 x 600, 8 bits) becomes the rule image; a refused picture keeps the old one.
int StageRuleLoad(const char* name, char* failed);
// RULE_FREE.
void StageRuleFree();

// A game load: layer 0..3's picture (or its animation's frames, from the restored slot record) and, for a
// character layer, its mask and composition surface, by the names the restored records keep. A StageOpResult;
// the failed file is named in `failed`.
int StageReloadLayer(int layer, char* failed);
