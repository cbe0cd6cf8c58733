// The places where subsystems that are not built yet join the stage and the frame update. Each answers as
// the stage does without that subsystem: no game screen.
#include "stage/stage.h"

#include "screens/backlogscreen.h"
#include "screens/config.h"
#include "screens/saveload.h"

// The save, load, configuration and backlog screens.
int GameScreenOpen() { return SaveLoadScreenOpen() || ConfigScreenOpen() || BacklogScreenOpen(); }
