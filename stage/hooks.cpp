// The places where subsystems that are not built yet join the stage and the frame update. Each answers as
// the stage does without that subsystem: no animation parts, no game screen.
#include "stage/stage.h"

int StageAnimationPartCommands(int layer, SlotId dst, int32_t offsetX, int32_t offsetY, BlitCommand* out,
                               RectLTRB* srcRects, RectLTRB* dstRects, int room) {
  (void)layer, (void)dst, (void)offsetX, (void)offsetY, (void)out, (void)srcRects, (void)dstRects, (void)room;
  return 0;  // animations (.anm): the parts running or held, one command each
}

int UpdateAnimations(int firstLayer, int lastLayer, uint32_t now) {
  (void)firstLayer, (void)lastLayer, (void)now;
  return 0;  // animations (.anm): 1 when a part changed its frame
}

int GameScreenOpen() { return 0; }  // the save, load, configuration and backlog screens
