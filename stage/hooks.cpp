// The places where subsystems that are not built yet join the stage and the frame update. Each answers as
// the stage does without that subsystem: no zoom, no picture-layer move, no game screen.
#include "stage/stage.h"

int ZoomAnimationRunning() { return 0; }  // zoom: a layer zoom animation runs
void StepZoomLayers(uint32_t now) { (void)now; }

int PictureLayerMoving() { return PictureLayer.visible && (PictureLayer.panOn || PictureLayer.moveOn); }
void StepPictureLayerMoves(uint32_t now) { (void)now; }  // picture-layer moves and pans

int GameScreenOpen() { return 0; }  // the save, load, configuration and backlog screens
