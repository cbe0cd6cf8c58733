// The effects of the layer, scroll, picture-layer and transition opcodes on the stage records.
#include "stage/stageops.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/loaders.h"
#include "display/wip.h"
#include "script/records.h"
#include "script/variables.h"
#include "stage/animation.h"
#include "stage/special.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "stage/zoom.h"

static const char kPictureArchive[] = "CHIP.ARC";

// "<name><ext>" into out (kStageFileNameSize bytes); the name is at most 259 bytes (the opcode's field).
static void FileName(char* out, const char* name, const char* ext) {
  snprintf(out, kStageFileNameSize, "%s%s", name, ext);
}

// Names the failed file for the interpreter's box.
static void NameFailed(char* failed, const char* file) { snprintf(failed, kStageFileNameSize, "%s", file); }

// The far edge of a rectangle starting at `start` and `size` long, wrapped to 32 bits as a record stores it
// (a script's position may be anything).
static int32_t FarEdge(int32_t start, int64_t size) { return (int32_t)((int64_t)start + size); }

// Reads frame 1's record of picture `name` (".wip" added into `file`); a picture that cannot be read is
// named in `failed`.
static int ReadPictureInfo(const char* name, char* file, WipFrameRecord* rec, char* failed) {
  uint32_t depth;
  FileName(file, name, ".wip");
  if (ReadWipFrameInfo(kPictureArchive, file, 1, rec, &depth)) return 1;
  NameFailed(failed, file);
  return 0;
}

// A stored base name equals `name` (case-insensitively) only when the name fits the field whole.
static int SameName(const char* stored, const char* name) {
  return strlen(name) < 12 && strncasecmp(stored, name, 12) == 0;
}

static void StoreName(char* field, const char* name) {
  memset(field, 0, 12);
  strncpy(field, name, 11);
}

static int StageLoadPicture(SlotId slot, uint32_t overlayMask, const char* file) {
  return LoadWipWithOverlays(slot, overlayMask, kPictureArchive, file);
}

// Frame 1 of "<name>.msk" as the mask of sprite layer 1..3, with its composition surface 918 + layer. The
// mask is read with the picture's layout: one that is not w x h is refused like a missing one. The old mask
// is freed only on success. A StageOpResult; the failed file is named in `failed`.
static int LoadLayerMask(int layer, const char* name, int32_t w, int32_t h, char* failed) {
  char maskFile[kStageFileNameSize];
  FileName(maskFile, name, ".msk");
  WipFrameRecord mrec;
  uint32_t mdepth;
  void* raw = nullptr;
  unsigned char* aligned = nullptr;
  if (!ReadWipFrameInfo(kPictureArchive, maskFile, 1, &mrec, &mdepth) || mrec.width != (uint32_t)w ||
      mrec.height != (uint32_t)h || !LoadMaskImage(kPictureArchive, maskFile, 1, &raw, &aligned)) {
    NameFailed(failed, maskFile);
    return kStageOpFileError;
  }
  if (!CreateSlotSurface(918 + layer, w, h)) {
    free(raw);
    return kStageOpMemoryError;
  }
  FreeStageLayerMask(layer);
  StageLayerMasks[layer] = StageLayerMask{(uint8_t*)raw, aligned, w, h};
  return kStageOpOk;
}

// The mask "<base>.msk" of sprite layer 1..3 at the mask's own size, which goes to *w, *h. A StageOpResult.
static int LoadLayerMaskOwnSize(int layer, const char* base, int32_t* w, int32_t* h, char* failed) {
  char maskFile[kStageFileNameSize];
  FileName(maskFile, base, ".msk");
  WipFrameRecord mrec;
  uint32_t mdepth;
  if (!ReadWipFrameInfo(kPictureArchive, maskFile, 1, &mrec, &mdepth)) {
    NameFailed(failed, maskFile);
    return kStageOpFileError;
  }
  *w = (int32_t)mrec.width;
  *h = (int32_t)mrec.height;
  return LoadLayerMask(layer, base, *w, *h, failed);
}

int StageBgLoad(int32_t x, int32_t y, uint32_t overlayMask, const char* name, char* failed) {
  StageLayerRecord& bg = StageLayer[0];
  int animationFreed = 0;
  if (bg.hasAnimation) {
    FreeAnimation(0);
    bg.hasAnimation = 0;
    animationFreed = 1;
  }
  bg.src = RectLTRB{x, y, FarEdge(x, kStageWidth), FarEdge(y, kStageHeight)};
  bg.dst = RectLTRB{0, 0, kStageWidth, kStageHeight};
  if (animationFreed || !SameName(bg.name, name) || bg.overlayMask != overlayMask) {
    char file[kStageFileNameSize];
    FileName(file, name, ".wip");
    StoreName(bg.name, name);
    bg.overlayMask = overlayMask;
    // A picture smaller than the scene loads too: composition clips it and leaves the rest black.
    if (!StageLoadPicture(kSlotBgPicture, overlayMask, file)) {
      memset(bg.name, 0, sizeof bg.name);  // nothing usable is loaded: the next load tries again
      bg.visible = 0;
      NameFailed(failed, file);
      return kStageOpFileError;
    }
  }
  bg.zoom = 1.0;
  bg.zoomOn = 0;
  StageZoom.bgCentreX = StageZoom.secondCentreX = kStageWidth / 2;
  StageZoom.bgCentreY = StageZoom.secondCentreY = kStageHeight / 2;
  bg.visible = 1;
  return kStageOpOk;
}

void StageBgShow(int on) { StageLayer[0].visible = on != 0; }

int StageSpriteLoad(int sprite, int32_t x, int32_t y, uint32_t overlayMask, const char* name, char* failed) {
  int layer = sprite + 1;
  StageLayerRecord& l = StageLayer[layer];
  int animationFreed = 0;
  if (l.hasAnimation) {
    FreeAnimation(layer);
    l.hasAnimation = 0;
    animationFreed = 1;
  }
  int reload = animationFreed || !SameName(l.name, name) || l.overlayMask != overlayMask ||
               !StageLayerMasks[layer].bytes;
  if (reload) FreeStageLayerMask(layer);
  char file[kStageFileNameSize];
  WipFrameRecord rec;
  if (!ReadPictureInfo(name, file, &rec, failed)) return kStageOpFileError;
  int32_t w = (int32_t)rec.width, h = (int32_t)rec.height;
  l.dst = RectLTRB{x, y, FarEdge(x, w), FarEdge(y, h)};
  l.src = RectLTRB{0, 0, w, h};
  if (reload) {
    StoreName(l.name, name);
    l.overlayMask = overlayMask;
    int fail = kStageOpOk;
    if (!StageLoadPicture(StageLayerPictureSlot(layer), overlayMask, file)) {
      NameFailed(failed, file);
      fail = kStageOpFileError;
    } else {
      fail = LoadLayerMask(layer, name, w, h, failed);
    }
    if (fail != kStageOpOk) {
      memset(l.name, 0, sizeof l.name);
      l.visible = 0;
      return fail;
    }
  }
  l.visible = 1;
  ClearSpriteZoom(layer);
  LiveSpriteFlags.sprite[sprite] = 0;
  return kStageOpOk;
}

void StageSpriteShow(int sprite, int on) { StageLayer[sprite + 1].visible = on != 0; }

void StageLayerBlend(int sprite, int additive) { StageLayer[sprite + 1].additive = additive != 0; }

void StageScrollSet(int layer, int16_t dx, int16_t dy, int32_t ms) {
  StageLayerRecord& l = StageLayer[layer];
  l.scrollOn = ms != 0;
  l.scrollDx = dx;
  l.scrollDy = dy;
  l.scrollTime = (uint32_t)ms;
  l.scrollStart = layer == 0 ? l.src : l.dst;
}

void StageScrollStart(uint32_t now) {
  StageScroll.on = 1;
  StageScroll.start = now;
}

int StagePictureLoad(int32_t x, int32_t y, uint32_t overlayMask, const char* name, char* failed) {
  char file[kStageFileNameSize];
  WipFrameRecord rec;
  if (!ReadPictureInfo(name, file, &rec, failed)) return kStageOpFileError;
  int32_t w = (int32_t)rec.width, h = (int32_t)rec.height;
  PictureLayerRecord& p = PictureLayer;
  memcpy(p.frame, &rec, sizeof p.frame);
  p.whole = RectLTRB{0, 0, w, h};
  p.src = p.whole;
  p.dst = RectLTRB{x, y, FarEdge(x, w), FarEdge(y, h)};
  if (!SameName(p.name, name) || p.overlayMask != overlayMask || !SlotSurface(kSlotPictureLayer)) {
    StoreName(p.name, name);
    p.overlayMask = overlayMask;
    if (!StageLoadPicture(kSlotPictureLayer, overlayMask, file)) {
      memset(p.name, 0, sizeof p.name);
      p.visible = 0;
      NameFailed(failed, file);
      return kStageOpFileError;
    }
  }
  p.visible = 1;
  return kStageOpOk;
}

void StagePictureShow(int on) { PictureLayer.visible = on != 0; }

int StagePictureRect(int32_t left, int32_t top, int32_t width, int32_t height) {
  PictureLayerRecord& p = PictureLayer;
  // Every rectangle is stored; one that is empty, inverted or starts before the picture draws nothing (the
  // copy refuses it). Only a source reaching past the picture's width or height is reported.
  p.src = RectLTRB{left, top, FarEdge(left, width), FarEdge(top, height)};
  p.dst.right = FarEdge(p.dst.left, width);
  p.dst.bottom = FarEdge(p.dst.top, height);
  if ((int64_t)left + width > p.whole.right || (int64_t)top + height > p.whole.bottom) {
    p.visible = 0;
    return 0;
  }
  return 1;
}

void StageTransition(int kind, uint32_t ms, int skippableScript, uint32_t now) {
  ComposeScene();
  LiveSpriteFlags.keepLive = 1;
  int used = kind;
  if (!skippableScript) {
    if (kind == 0)
      used = 0;
    else if (MessageState.skip || MessageState.readSkip)
      used = kTransitionCrossFade;
  }
  StartTransition((uint32_t)used, ms, now);
}

int StageAnimLoad(int layer, int32_t x, int32_t y, const char* name, char* failed) {
  StageLayerRecord& l = StageLayer[layer];
  char file[kStageFileNameSize];
  FileName(file, name, ".anm");
  AnimationSlot[layer].x = x;
  AnimationSlot[layer].y = y;
  if (!LoadAnimation(kPictureArchive, file, layer)) {
    // A refused file leaves the old animation as it was; a frame picture that failed freed the layer's.
    l.hasAnimation = AnimationSlot[layer].name[0] != 0;
    NameFailed(failed, file);
    return kStageOpFileError;
  }
  l.hasAnimation = 1;
  if (layer == 0) {
    l.src = RectLTRB{x, y, FarEdge(x, kStageWidth), FarEdge(y, kStageHeight)};
    l.dst = RectLTRB{0, 0, kStageWidth, kStageHeight};
    // A later BG_ZOOM zooms about the middle of the new background (the glide's target stays).
    StageZoom.bgCentreX = kStageWidth / 2;
    StageZoom.bgCentreY = kStageHeight / 2;
  } else {
    // The layer's mask comes from the frame picture's base name; the layer shows the mask's size.
    char base[kAnmNameSize];
    memcpy(base, AnimationSlot[layer].name, sizeof base);
    base[kAnmNameSize - 1] = 0;
    int32_t w, h;
    int fail = LoadLayerMaskOwnSize(layer, base, &w, &h, failed);
    if (fail != kStageOpOk) return fail;
    l.dst = RectLTRB{x, y, FarEdge(x, w), FarEdge(y, h)};
    l.src = RectLTRB{0, 0, w, h};
    LiveSpriteFlags.sprite[layer - 1] = 0;
    ReleaseSlot(922 + layer);
  }
  l.visible = 1;
  l.zoomOn = 0;
  l.zoom = 1.0;
  return kStageOpOk;
}

int StageRuleLoad(const char* name, char* failed) {
  if (LoadRuleImage(name)) return kStageOpOk;
  char file[kStageFileNameSize];
  FileName(file, name, ".msk");
  NameFailed(failed, file);
  return kStageOpFileError;
}

void StageRuleFree() { FreeRuleImage(); }

int StageReloadLayer(int layer, char* failed) {
  StageLayerRecord& l = StageLayer[layer];
  char base[sizeof l.name];
  if (l.hasAnimation) {
    memcpy(base, AnimationSlot[layer].name, kAnmNameSize);
    base[kAnmNameSize - 1] = 0;
    if (!LoadAnimationImages(layer)) {
      char file[kStageFileNameSize];
      FileName(file, base, ".wip");
      NameFailed(failed, file);
      return kStageOpFileError;
    }
  } else {
    memcpy(base, l.name, sizeof base);
    base[sizeof base - 1] = 0;
    if (!base[0]) return kStageOpOk;
    char file[kStageFileNameSize];
    FileName(file, base, ".wip");
    if (!StageLoadPicture(StageLayerPictureSlot(layer), l.overlayMask, file)) {
      NameFailed(failed, file);
      return kStageOpFileError;
    }
  }
  if (layer == 0) return kStageOpOk;
  // A character layer's mask, at the mask's own size (the frames' records may have been moved).
  int32_t w, h;
  return LoadLayerMaskOwnSize(layer, base, &w, &h, failed);
}
