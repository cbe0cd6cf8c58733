// Zoom of the stage layers: the background magnified about a centre (never below 1.0 by the script's own
// zoom), the character layers scaled about their own centre or about a common origin and clipped to the
// scene, and the linear zoom animations of every layer. This module computes the rectangles the scene
// composition scales between and draws the zoomed layers; the scaling itself is StretchSurfaceById.
//
// Lifetime: StageZoom lives with the stage records (cleared by ResetStage through ResetZoom); its points
// and the anchor mode are stored in the slot saves, the animation flag and start time are not. The scaled
// masks of the character layers are heap blocks owned here from the composition that scales a layer until
// its zoom ends, the layer is reloaded or ResetZoom. Main thread only.
#pragma once
#include <cstdint>

#include "display/slots.h"
#include "stage/stage.h"

struct StageZoomRecord {
  int32_t originX, originY;              // the sprites' common zoom origin (op 65)
  uint32_t anchor;                       // 1: sprites scale about the origin, else about their own centre
  int32_t bgCentreX, bgCentreY;          // from the BG source rectangle's top-left corner
  int32_t secondCentreX, secondCentreY;  // the point the background's zoom glide approaches
  uint32_t animating;                    // zoom animations run; the script waits
  uint32_t start;                        // ms of the animations' common start
};

extern StageZoomRecord StageZoom;

enum {
  kSlotBgUnzoomed = 918,  // the background composed before its zoom (while the zoom is on)
  kSlotBgZoomed = 922,    // the background after its zoom, 800 x 600; sprites' scaled pictures at 922 + layer
};

// Everything back to no zoom: the points at (400, 300), anchor 0, no animation, the scaled masks freed.
void ResetZoom();

// The background's zoom rectangles for factor z about (cx, cy): zoom src, in the coordinates of the
// unzoomed background (slot 918, which holds the view the source rectangle shows), is about 800 / z by
// 600 / z around the centre, pushed inside the view; zoom dst is the whole scene. Sets zoomRectValid.
void SetScreenZoomRect(double z, int32_t cx, int32_t cy);

// Sprite 0..2's zoom rectangles for factor z: the scaled destination about its own centre (or about the
// zoom origin in anchor mode 1), clipped to the scene, and the part of its source that lands there.
// zoomRectValid is 0 when nothing of it is on the scene.
void SetLayerZoomRect(int sprite, double z);

// Ends layer 1..3's zoom: factor 1.0, zoom off, its scaled mask freed and its scaled surface released.
void ClearSpriteZoom(int layer);

// The frame's step of the zoom animations at `now`; ends the ones that reached their time and clears the
// animation flag when none is left. A layer that is hidden finishes its animation at once (its factor
// becomes the target), so that the script never waits on a layer nobody can show.
void StepZoomLayers(uint32_t now);

// 1 while zoom animations run (the frame update's and the interpreter's test).
int ZoomAnimationRunning();

// Starts every prepared zoom animation at `now` (ZOOM_START, and the zoom half of SCROLL_ZOOM_START).
void StartZoomAnimations(uint32_t now);

// After a scroll moved the layers: every zoomed layer's rectangles are computed again; a layer whose zoom
// source changed is marked dirty, and the background also whenever it moved (`backgroundMoved`), as its
// unzoomed picture then shows another part of the picture.
void RefreshZoomRectsAfterScroll(int backgroundMoved);

// Composition, background: `target` for the unzoomed background (slot 918 while the zoom is on, made
// 800 x 600 here; else the scene T itself). 0 when slot 918 cannot be made.
SlotId ZoomBackgroundTarget(SlotId scene);
// Composition, background: scales 918 into 922 when dirty and copies it onto the scene.
void DrawZoomedBackground(SlotId scene);
// The scaled mask of sprite layer 1..3 as the last composition made it (laid over the layer's zoom
// destination, rows of its width), or null when the layer has none.
const StageLayerMask* ZoomedLayerMask(int layer);

// Composition, sprite layer 1..3 with its zoom on, composed on `work`: scales it (with its mask) into slot
// 922 + layer when dirty or when the scaled size no longer matches, then blends it onto the scene. Left
// out when its rectangles are not valid or its scaled surface or mask cannot be made.
void BlendZoomedSprite(int layer, SlotId work, SlotId scene);

// The effects of the zoom opcodes. StageBgZoom returns 0 when the factor was below 1.0 (the caller shows
// its box; the zoom was set to 1.0).
void StageSpriteZoom(int sprite, int32_t percent);
void StageZoomOrigin(int32_t x, int32_t y);
void StageZoomAnchor(int32_t anchor);
int StageBgZoom(int32_t percent, int32_t x, int32_t y);
void StageZoomCentre(int32_t x, int32_t y);
void StageZoomSet(int layer, int32_t percent, int32_t ms);
