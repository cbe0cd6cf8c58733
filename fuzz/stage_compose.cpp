// Drives the scene composition, the layer scrolls and the transition driver with layer records, picture,
// work-slot and mask sizes, rectangles and times taken from the input, at every depth: whatever the records
// hold (a save file's records are such input), nothing may be read or written outside a buffer. The
// transition is any kind (also outside 0..43), with or without a rule image, over a sequence of steps.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/pixelformat.h"
#include "display/slots.h"
#include "platform/surface.h"
#include "stage/special.h"
#include "tools/lib/headless.h"
#include "script/variables.h"
#include "stage/picturemove.h"
#include "stage/screenfx.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "stage/zoom.h"

namespace {

struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t U8() {
    if (!n) return 0;
    n--;
    return *p++;
  }
  int32_t I32() {
    int32_t v = 0;
    for (int i = 0; i < 4; i++) v = (int32_t)((uint32_t)v << 8 | U8());
    // Mostly numbers near the surfaces, sometimes anything.
    return (v & 7) == 0 ? v : (v >> 3) % 900 - 50;
  }
  RectLTRB Rect() { return RectLTRB{I32(), I32(), I32(), I32()}; }
};

const uint32_t kMasks[4][4] = {
    {16, 0xF800, 0x07E0, 0x001F}, {16, 0x7C00, 0x03E0, 0x001F}, {24, 0xFF0000, 0xFF00, 0xFF}, {32, 0xFF0000, 0xFF00, 0xFF}};

// A rule image of bytes x mod 256.
const uint8_t* RuleBytes() {
  static std::vector<uint8_t> bytes;
  if (bytes.empty()) {
    bytes.resize(800 * 600);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (uint8_t)(i % 800);
  }
  return bytes.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader r = {data, size};
  const uint32_t* m = kMasks[r.U8() % 4];
  if (!SetHeadlessDisplayFormat(m[0], m[1], m[2], m[3], r.U8() & 1)) abort();
  ResetStage();
  CreateStageSurfaces();
  // The pictures, the work slots and the masks, each of its own size.
  for (int layer = 0; layer < kStageLayerCount; layer++) {
    if (r.U8() & 1) CreateSlotSurface(StageLayerPictureSlot(layer), 1 + r.U8() % 64 * 16, 1 + r.U8() % 40 * 16);
    StageLayerRecord& l = StageLayer[layer];
    l.visible = r.U8() & 1;
    l.additive = r.U8() & 1;
    l.src = r.Rect();
    l.dst = r.Rect();
    l.zoom = (r.U8() % 4) * 0.5;
    l.scrollOn = r.U8() & 1;
    l.scrollDx = (int16_t)r.I32();
    l.scrollDy = (int16_t)r.I32();
    l.scrollTime = (uint32_t)r.I32();
    l.scrollStart = r.Rect();
    if (layer > 0 && (r.U8() & 1)) {
      int32_t w = 1 + r.U8() % 80, h = 1 + r.U8() % 80;
      uint8_t* mask = (uint8_t*)malloc((size_t)w * h);
      memset(mask, r.U8(), (size_t)w * h);
      StageLayerMasks[layer] = StageLayerMask{mask, mask, w, h};
      if (r.U8() & 1) CreateSlotSurface(918 + layer, w, h);
      else CreateSlotSurface(918 + layer, 1 + r.U8() % 80, 1 + r.U8() % 80);
    }
  }
  if (r.U8() & 1) CreateSlotSurface(kSlotPictureLayer, 1 + r.U8() % 100, 1 + r.U8() % 100);
  PictureLayer.visible = r.U8() & 1;
  PictureLayer.src = r.Rect();
  PictureLayer.dst = r.Rect();
  ScriptVariables[VAR_NEGATIVE] = r.U8() & 1;
  StageScroll.on = r.U8() & 1;
  StageScroll.start = (uint32_t)r.I32();
  LiveSpriteFlags.keepLive = r.U8() & 1;
  for (auto& f : LiveSpriteFlags.sprite) f = r.U8() & 1;
  // The zoom, the effects and the picture layer's moves, as a save file may hold them.
  for (auto& l : StageLayer) {
    l.zoomOn = r.U8() & 1;
    l.zoomDirty = r.U8() & 1;
    l.zoomRectValid = r.U8() & 1;
    l.zoomSrc = r.Rect();
    l.zoomDst = r.Rect();
    l.zoomAnimOn = r.U8() & 1;
    l.zoomAnimStart = (int8_t)r.U8() * 0.05;
    l.zoomAnimTarget = (int8_t)r.U8() * 0.05;
    l.zoomAnimTime = (uint32_t)r.I32();
  }
  StageZoom.anchor = r.U8() & 1;
  StageZoom.originX = r.I32(), StageZoom.originY = r.I32();
  StageZoom.bgCentreX = r.I32(), StageZoom.bgCentreY = r.I32();
  StageZoom.secondCentreX = r.I32(), StageZoom.secondCentreY = r.I32();
  StageZoom.animating = r.U8() & 1;
  QuakeState = QuakeStateRecord{(int32_t)(r.U8() % 6), r.I32(), r.I32(), r.I32(), r.I32()};
  ColourOverlay.on = r.U8() & 1;
  ColourOverlay.additive = r.U8() & 1;
  ColourOverlay.maxAlpha = r.U8();
  ColourOverlay.alpha = (uint32_t)r.I32();
  ColourOverlay.step = (uint32_t)r.I32();
  PictureLayer.panOn = r.U8() & 1;
  PictureLayer.panStartX = r.I32(), PictureLayer.panDx = r.I32(), PictureLayer.panTime = (uint32_t)r.I32();
  PictureLayer.moveOn = r.U8() & 1;
  PictureLayer.moveStartY = r.I32(), PictureLayer.moveDy = r.I32(), PictureLayer.moveTime = (uint32_t)r.I32();
  ComposeScene();
  UpdateLayerScrolls((uint32_t)r.I32());
  StepZoomLayers((uint32_t)r.I32());
  StepPictureLayerMoves((uint32_t)r.I32());
  ComposeScene();
  if (r.U8() & 1) SetRuleImageBytes(RuleBytes(), "rule");
  StepScreenEffects(1 + r.U8() % 6);
  StartTransition(r.U8() % 50, (uint32_t)r.I32() & 0xFFFF, 0);
  // A sequence of frames: mostly rising times (steps in order, as pushes and trails expect), sometimes any.
  uint32_t now = 0;
  for (int i = 0; i < 6 && TransitionRunning(); i++) {
    uint8_t how = r.U8();
    now = how & 1 ? (uint32_t)r.I32() : now + how * 8u;
    DrawTransition(now);
  }
  ResetStage();
  ReleaseSlotSurfaces();
  ClearSlotRecords();
  return 0;
}
