// Where the game screens meet the stage: the stage asks whether one of them is open.
#include "stage/stage.h"

#include "screens/backlogscreen.h"
#include "screens/config.h"
#include "screens/saveload.h"

// The save, load, configuration and backlog screens.
int GameScreenOpen() { return SaveLoadOrConfigOpen() || BacklogScreenOpen(); }

int SaveLoadOrConfigOpen() { return SaveLoadScreenOpen() || ConfigScreenOpen(); }
