// The return to the title: the game in progress ends and the title script starts.
#include <cstring>

#include "app/settings.h"
#include "platform/clock.h"
#include "screens/msgwindow.h"
#include "screens/regionmap.h"
#include "script/interpreter.h"
#include "script/savegame.h"
#include "script/savehooks.h"
#include "sound/movie.h"
#include "sound/sound.h"
#include "stage/zoom.h"

int ReturnToTitle() {
  // What plays stops: the movie, the voice and the effects at once, the music fading out over a second.
  if (MovieMode || MovieStreamOpen()) StopMovie();
  ScriptStopVoice();
  StopAllSoundEffects();
  FadeOutBgm(Sound, 1000);
  ScriptBgmState.playing = 0;

  // The blocks the layers, the overlay, the stencil and the effects hold.
  for (int layer = 0; layer < kStageLayerCount; layer++) {
    FreeStageLayerMask(layer);
    FreeAnimation(layer);  // also zeroes the layer's AnimationSlot
    StageLayer[layer].hasAnimation = 0;
  }
  FreeOverlayImage();
  ResetWeather();  // the stencil and the weather record
  if (Effects) {
    FreeAllEffects(Effects);
    ClearEffectInstances(Effects);
  }

  // The records of the game in progress.
  memset(&ScriptCallStack, 0, sizeof ScriptCallStack);
  QuakeState.kind = kQuakeOff;
  StageScroll.on = 0;
  for (StageLayerRecord& l : StageLayer) {
    memset(l.name, 0, sizeof l.name);
    l.scrollOn = 0;
    l.scrollDx = l.scrollDy = 0;
    l.scrollStart = RectLTRB{};
    l.scrollTime = 0;
  }
  memset(&ScriptTimer, 0, sizeof ScriptTimer);
  memset(&ChoiceBlock, 0, sizeof ChoiceBlock);
  ClearBacklogRing();
  SkipState.autoMode = SkipState.autoClockStarted = SkipState.autoClock = 0;
  memset(&ColourOverlay, 0, sizeof ColourOverlay);
  memset(&LipSyncLink, 0, sizeof LipSyncLink);
  memset(&OverlayImage, 0, sizeof OverlayImage);
  memset(ScriptSoundEffects, 0, sizeof ScriptSoundEffects);
  MessageState.style = 0;
  MessageState.clickInterrupted = MessageState.windowHidden = MessageState.messageWaiting = 0;
  MessageState.readSkip = MessageState.skip = MessageState.pending = 0;
  ClearRegionMap();
  FreeFaceIcon();
  memset(&FaceIconState, 0, sizeof FaceIconState);
  AutosaveRequest = 0;

  // The message window closes (with its animation when it was shown on the stage), the mail screens too.
  if (!FullScreenTextModeOn() && MsgWindowSkin.shown && !Settings.EffectSkip) HideMsgWindow();
  MsgWindowSkin.shown = 0;
  EndFullScreenTextMode();
  CloseMailScreens();

  if (!LoadScript("RIO.ARC", "title")) return 0;

  // The stage shows nothing until the title script puts its scene up.
  StageZoom.originX = StageZoom.secondCentreX = kStageWidth / 2;
  StageZoom.originY = StageZoom.secondCentreY = kStageHeight / 2;
  StageZoom.anchor = 0;
  for (int layer = 0; layer < kStageLayerCount; layer++) {
    StageLayer[layer].visible = 0;
    if (layer > 0) StageLayer[layer].additive = 0;
  }
  PictureLayer.visible = 0;
  PictureLayer.panOn = 0;
  PictureLayer.moveOn = 0;
  uint32_t now = PlatformTimeMs();
  ComposeScene();
  StartTransition(kTransitionCrossFade, 500, now);
  return 1;
}
