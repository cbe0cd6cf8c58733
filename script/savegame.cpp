// Saving and loading the game in progress: the files, the load's commit and rebuild, the automatic saves'
// rotation and the quick save.
#include "script/savegame.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/settings.h"
#include "display/loaders.h"
#include "display/surfutil.h"
#include "display/wip.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "screens/msgtext.h"
#include "screens/msgwindow.h"
#include "screens/regionmap.h"
#include "script/interpreter.h"
#include "script/savehooks.h"
#include "script/systemsave.h"
#include "script/variables.h"
#include "sound/movie.h"
#include "sound/sound.h"
#include "stage/stageops.h"
#include "stage/zoom.h"

SaveThumbnailRecord SaveThumbnail;
uint32_t AutosaveRequest;
uint32_t SaveLock;
// Set while the choice window slides, so that an automatic save waits one more frame after the slide.
static uint32_t s_autosaveLatch;

static const char kChip[] = "CHIP.ARC";

static std::string SaveFolder() { return PlatformJoinPath(Settings.InstallDir, "savedata"); }

std::string SaveFileName(int slot, int automatic) {
  char name[16];
  if (automatic) {
    if (slot < 1 || slot > kSaveAutomaticCount) return "";
    snprintf(name, sizeof name, "asave%1d", slot);
  } else {
    if ((slot < 1 || slot > kSaveLastSlot) && slot != kSaveQuickSlot) return "";
    snprintf(name, sizeof name, "save%02d", slot);
  }
  return name;
}

void ResetSaveState() {
  AutosaveRequest = 0;
  s_autosaveLatch = 0;
  SaveLock = 0;
  free(SaveThumbnail.picture);
  SaveThumbnail = SaveThumbnailRecord{};
}

// The whole file `name` of the save folder, at most `limit` bytes (a longer file is refused). 1/0.
static int ReadSaveFile(const std::string& name, size_t limit, std::vector<uint8_t>* out) {
  FILE* f = PlatformOpenFile(SaveFolder().c_str(), name.c_str(), "rb");
  if (!f) return 0;
  int64_t size = PlatformFileSize(f);
  int ok = size >= 0 && (uint64_t)size <= limit;
  if (ok) {
    out->resize((size_t)size);
    ok = fread(out->data(), 1, out->size(), f) == out->size();
  }
  fclose(f);
  return ok;
}

// The largest file a save can be: the thumbnail's header, its longest stream and the blocks.
static const size_t kSaveFileLimit = (size_t)kSlotSaveSize + kSaveThumbnailHeaderSize + kSaveThumbnailBytes * 2;

int ReadSaveFileOf(int slot, int automatic, std::vector<uint8_t>* out) {
  std::string name = SaveFileName(slot, automatic);
  return !name.empty() && ReadSaveFile(name, kSaveFileLimit, out);
}

int SaveGame(int slot, int automatic) {
  std::string name = SaveFileName(slot, automatic);
  if (name.empty()) return 0;
  WriteSystemSave();
  if (!ScriptPosition.buffer) return 0;  // no game runs: a save without a script could never be loaded  // the read flags are kept even when the slot file fails
  const uint8_t* thumb = SaveThumbnail.present && SaveThumbnail.picture ? SaveThumbnail.picture : nullptr;
  std::vector<uint8_t> file;
  if (!BuildSlotSave(&file, thumb, PlatformTimeMs())) return 0;
  std::string folder = SaveFolder();
  PlatformMakeDir(folder.c_str());
  if (!PlatformWriteFileAtomic(folder.c_str(), name.c_str(), file.data(), file.size())) return 0;
  if (!automatic && slot != kSaveQuickSlot) SaveScreenSlotWritten(slot);
  // The quick-save sound: "qsave.ogg" of "se.arc" in InstallDir on sound slot 4, once.
  if (!automatic && !Settings.Mute[1] && Sound && Sound->device && !Sound->error) {
    DestroySoundSlot(Sound->device, SOUND_EFFECT_SLOT + SOUND_MENU_EFFECT_CHANNEL);
    OpenSoundChannel(Sound->device, SOUND_EFFECT_SLOT + SOUND_MENU_EFFECT_CHANNEL, "se.arc", "qsave.ogg",
                     (int32_t)Settings.Volume[1], 0, 0, 0, Settings.InstallDir);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Loading

// "<name><ext>" names a picture of CHIP.ARC whose frame 1 can be read.
static int PictureExists(const char* name, const char* ext) {
  std::string file = std::string(name) + ext;
  WipFrameRecord rec;
  uint32_t depth;
  return ReadWipFrameInfo(kChip, file.c_str(), 1, &rec, &depth);
}

// Every picture, mask and stencil the records name exists, and the window skin, when it is not the one
// loaded, passes what its load checks, so that the rebuild does not stop half-way for a missing file (a file
// that exists but does not decode is still possible, and handled where it is loaded).
static int NamedFilesExist(const SlotSaveImage& s) {
  if (s.message.skinNumber != MessageState.skinNumber && !CanLoadMsgWindowSkin(s.message.skinNumber)) return 0;
  for (int i = 0; i < kStageLayerCount; i++) {
    const char* base = s.layers[i].hasAnimation ? s.animations[i].name : s.layers[i].name;
    if (!base[0]) continue;
    if (!PictureExists(base, ".wip")) return 0;
    if (i > 0 && !PictureExists(base, ".msk")) return 0;
  }
  if (s.picture.name[0] && !PictureExists(s.picture.name, ".wip")) return 0;
  if (s.rule.loaded && !PictureExists(s.rule.name, ".msk")) return 0;
  if (s.overlay.visible && (!PictureExists(s.overlay.name, ".wip") || !PictureExists(s.overlay.name, ".msk")))
    return 0;
  if (s.faceLoaded && (!PictureExists(s.faceName, ".wip") || !PictureExists(s.faceName, ".msk"))) return 0;
  uint32_t w, h;
  if (s.weather.stencilName[0] &&
      !ReadLzssFileSize(kChip, (std::string(s.weather.stencilName) + ".fil").c_str(), &w, &h))
    return 0;
  return 1;
}

// Frees what the current records hold, before the loaded records replace them.
static void FreeGameBlocks() {
  for (int layer = 0; layer < kStageLayerCount; layer++) {
    FreeStageLayerMask(layer);
    FreeAnimation(layer);
    StageLayer[layer].hasAnimation = 0;
  }
  ResetZoom();  // the scaled masks
  FreeRuleImage();
  FreeOverlayImage();
  FreeFilMask();
  ClearRegionMap();
  FreeFaceIcon();
  memset(&FaceIconState, 0, sizeof FaceIconState);
}

// The records of a checked save replace the game's.
static void CommitRecords(const SlotSaveImage& s, uint32_t now) {
  ScriptCallStack = s.callStack;
  MessageState = s.message;
  // The loaded message's first frame is drawn again (the page tells from its layout whether its name stands).
  MarkMessageStarted(0);
  ChoiceBlock = s.choices;
  ScriptBgmState = s.bgm;
  for (int i = 0; i < kStageLayerCount; i++) {
    StageLayer[i] = s.layers[i];
    AnimationSlot[i] = s.animations[i];
  }
  PictureLayer = s.picture;
  for (int i = 0; i < 3; i++) ScriptSoundEffects[i] = s.soundEffects[i];
  WeatherEffectState = s.weather;
  // The stencil is loaded again by its name, which sets its sizes.
  WeatherEffectState.stencilWidth = WeatherEffectState.stencilHeight = WeatherEffectState.stencilPitch = 0;
  memset(WeatherEffectState.stencilName, 0, sizeof WeatherEffectState.stencilName);
  LiveSpriteFlags = s.liveSprites;
  ApplyBacklogSaveBlock(s.backlog);
  OverlayImage = s.overlay;
  OverlayImage.visible = 0;  // shown again by its loader
  QuakeState = s.quake;
  StageZoom.anchor = s.zoomAnchor;
  StageZoom.originX = s.zoomPoints[0];
  StageZoom.originY = s.zoomPoints[1];
  StageZoom.bgCentreX = s.zoomPoints[2];
  StageZoom.bgCentreY = s.zoomPoints[3];
  StageZoom.secondCentreX = s.zoomPoints[4];
  StageZoom.secondCentreY = s.zoomPoints[5];
  ColourOverlay = s.colourOverlay;
  ApplyFullScreenTextSaveBlock(s.fullScreenText);
  if (Effects) {
    if (s.hasEffects) {
      ApplyEffectSaveBlock(Effects, &s.effects, now);
    } else {
      FreeAllEffects(Effects);
      ClearEffectInstances(Effects);
    }
  }
  SaveLock = s.saveLock;
  memcpy(ScriptVariables, s.variables, sizeof s.variables);
  memset(ChapterTitle, 0, sizeof ChapterTitle);
  memcpy(ChapterTitle, s.chapter, kSaveChapterSize);
}

// Loads again everything the records only name. 1, or 0 when something failed to load (it is left out).
static int RebuildFromRecords(const SlotSaveImage& s, uint32_t skinBefore, uint32_t now) {
  int ok = 1;
  // The window skin the loaded message record names; when its pictures fail to decode, the skin that was on
  // show is loaded again, so that the game keeps a window.
  uint32_t skin = MessageState.skinNumber;
  MessageState.skinNumber = skinBefore;
  if (skin != skinBefore && !LoadMsgWindowSkin(skin)) {
    ok = 0;
    LoadMsgWindowSkin(skinBefore);
  }
  // The window's text starts again from the loaded message.
  if (PlatformSurface* text = SlotSurface(2)) FillSurface(text, 0);
  if (MsgWindowSkin.textLayer) memset(MsgWindowSkin.textLayer, 0, kMsgWindowWidth * kMsgWindowHeight);
  RedrawMessageWindow();

  char failed[kStageFileNameSize];
  for (int layer = 0; layer < kStageLayerCount; layer++) {
    StageLayerRecord& l = StageLayer[layer];
    if (l.zoomOn) l.zoomDirty = 1;
    if (StageReloadLayer(layer, failed) != kStageOpOk) {
      FreeStageLayerMask(layer);
      FreeAnimation(layer);
      l.hasAnimation = 0;
      l.visible = 0;
      memset(l.name, 0, sizeof l.name);
      ok = 0;
    }
  }
  // Running parts start over now; the frame records keep the places the save gave them (the picture's
  // load put its own there).
  for (int layer = 0; layer < kStageLayerCount; layer++) {
    AnimationSlotRecord& a = AnimationSlot[layer];
    if (!StageLayer[layer].hasAnimation) continue;
    for (AnimationPartState& st : a.states)
      if (st.running) {
        st.currentFrame = 0;
        st.startTime = now;
      }
    for (int k = 0; k < kAnimationMaxFrames; k++) {
      a.frames[k].x = s.animations[layer].frames[k].x;
      a.frames[k].y = s.animations[layer].frames[k].y;
    }
  }
  // A wait on a part that will not run is dropped, as the opcode drops it: the lip-sync part is saved as
  // stopped with the wait the script may have put on it, and a layer may not have come back.
  DropWaitsOnStillParts();
  if (s.rule.loaded && !LoadRuleImage(s.rule.name)) ok = 0;
  if (PictureLayer.name[0]) {
    std::string file = std::string(PictureLayer.name) + ".wip";
    if (!LoadWipWithOverlays(kSlotPictureLayer, PictureLayer.overlayMask, kChip, file.c_str())) {
      memset(PictureLayer.name, 0, sizeof PictureLayer.name);
      PictureLayer.visible = 0;
      ok = 0;
    }
  }
  if (s.overlay.visible && !LoadOverlayImage(s.overlay.x, s.overlay.y, s.overlay.name)) ok = 0;
  if (s.faceLoaded && !LoadFaceIcon(s.faceName)) ok = 0;
  if (s.weather.stencilName[0] && !LoadFilMask(kChip, s.weather.stencilName)) ok = 0;

  // Music: the saved track from its start, replacing the current one at once.
  if (ScriptBgmState.playing && !Settings.Mute[2])
    PlayBgm(Sound, ScriptBgmState.name, (int32_t)Settings.Volume[2], 0, 1000);
  else
    StopBgm(Sound);
  ApplyRegionMapSaveBlock(s.regionMap);
  StopAllSoundEffects();
  ScriptStopVoice();
  memset(&LipSyncLink, 0, sizeof LipSyncLink);
  // Looping effects, and effects the script waited for, play again.
  for (int ch = 0; ch < 3; ch++) {
    const ScriptSoundEffect& e = ScriptSoundEffects[ch];
    if (e.active && (e.loop || e.wait) && !Settings.Mute[1])
      PlayEffectOrVoice(Sound, ch, e.name, 0, (int32_t)Settings.Volume[1], e.loop != 0);
  }
  return ok;
}

int LoadGame(int slot, int automatic) {
  std::string name = SaveFileName(slot, automatic);
  if (name.empty()) return 0;
  std::vector<uint8_t> data;
  if (!ReadSaveFile(name, kSaveFileLimit, &data)) return 0;
  std::unique_ptr<SlotSaveImage> s(new SlotSaveImage());
  if (!ParseSlotSave(data.data(), data.size(), s.get())) return 0;
  if (!NamedFilesExist(*s)) return 0;
  // The first change: the saved script at the saved position (a missing script changes nothing).
  if (!LoadScriptAt("RIO.ARC", s->scriptName, s->scriptOffset)) return 0;

  uint32_t now = PlatformTimeMs();
  if (MovieMode || MovieStreamOpen()) StopMovie();
  uint32_t skinBefore = MessageState.skinNumber;
  FreeGameBlocks();
  CommitRecords(*s, now);
  // The script was loaded before the records came in: what loading it does to them is done again now.
  ApplyMainMenuReset(ScriptPosition.name);
  int ok = RebuildFromRecords(*s, skinBefore, now);

  // Nothing scrolls, no skip mode runs and no auto mode; the window is the player's again.
  StageScroll = StageScrollRecord{};
  for (StageLayerRecord& l : StageLayer) {
    l.scrollOn = 0;
    l.scrollDx = l.scrollDy = 0;
    l.scrollStart = RectLTRB{};
    l.scrollTime = 0;
  }
  MessageState.skip = MessageState.readSkip = MessageState.clickInterrupted = 0;
  SkipState.autoMode = SkipState.autoClockStarted = SkipState.autoClock = 0;
  AutosaveRequest = automatic != 0;
  s_autosaveLatch = 0;
  MessageState.windowHidden = 0;
  SetMailPanelShownFlag(ScriptVariables[VAR_MAIL_PANEL] != 0);
  MessageState.readBefore = 1;
  if (!MessageState.messageWaiting && !ChoiceBlock.active) MsgWindowSkin.shown = 0;

  ComposeScene();
  StartTransition(43, 500, now);
  if (MessageState.messageWaiting) {
    MsgWindowSkin.shown = 1;
    MsgWindowSkin.fadeActive = 0;
  }
  return ok;
}

// SaveGame with a thumbnail of the frame (slot 0) when one can be captured; the picture is freed after.
static int SaveWithThumbnail(int slot, int automatic) {
  uint8_t* picture = nullptr;
  if (CaptureSaveThumbnail(0, &picture)) {
    SaveThumbnail.picture = picture;
    SaveThumbnail.present = 1;
  }
  int ok = SaveGame(slot, automatic);
  free(SaveThumbnail.picture);
  SaveThumbnail = SaveThumbnailRecord{};
  return ok;
}

int QuickSave() {
  if (SaveLock) return 0;
  return SaveWithThumbnail(kSaveQuickSlot, 0);
}

int QuickLoad() {
  if (SaveLock) return 0;
  return LoadGame(kSaveQuickSlot, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Automatic saves

// The first `want` bytes of the data of automatic save `n` (after its thumbnail). 1/0.
static int ReadAutosaveHead(int n, uint8_t* out, size_t want) {
  std::vector<uint8_t> data;
  if (!ReadSaveFile(SaveFileName(n, 1), kSaveFileLimit, &data)) return 0;
  int64_t start = SlotSaveDataStart(data.data(), data.size());
  if (start < 0 || (uint64_t)start + want > data.size()) return 0;
  memcpy(out, data.data() + start, want);
  return 1;
}

static uint32_t U32At(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

int ReadAutosaveHeader(int n, uint32_t* offset, char name[kSaveScriptNameSize]) {
  uint8_t head[kSaveOffScriptOffset + 4];
  if (!ReadAutosaveHead(n, head, sizeof head)) return 0;
  memcpy(name, head + kSaveOffScriptName, kSaveScriptNameSize);
  name[kSaveScriptNameSize - 1] = 0;  // a stored name of 13 bytes has no terminator of its own
  *offset = U32At(head + kSaveOffScriptOffset);
  return 1;
}

int ReadSaveSequence(int n, uint32_t* stamp) {
  *stamp = 0;
  uint8_t head[4];
  if (!ReadAutosaveHead(n, head, sizeof head)) return 0;
  *stamp = U32At(head);
  return 1;
}

int FindNewestSave() {
  int best = -1;
  int64_t bestTime = 0;
  std::string folder = SaveFolder();
  for (int n = 1; n <= kSaveAutomaticCount; n++) {
    std::string path;
    struct stat st;
    if (!PlatformFindFile(folder.c_str(), SaveFileName(n, 1).c_str(), &path) || stat(path.c_str(), &st) != 0)
      continue;
    int64_t t = (int64_t)st.st_mtime;
    // The first file found is the best so far whatever its time.
    if (best < 0 || t > bestTime) {
      best = n;
      bestTime = t;
    } else if (t == bestTime) {
      uint32_t a, b;
      ReadSaveSequence(best, &a);
      ReadSaveSequence(n, &b);
      if (b > a) best = n;
    }
  }
  return best;
}

void AutosaveIfRequested() {
  if (!AutosaveRequest) return;
  if (MessageState.messageWaiting && !MessageState.fullyShown) return;
  if (ChoiceSlideRunning()) {
    s_autosaveLatch = 1;
    return;
  }
  if (s_autosaveLatch) {
    s_autosaveLatch = 0;
    return;
  }
  if (TransitionRunning()) return;
  int newest = FindNewestSave();
  int next = 1;
  if (newest >= 1) {
    uint32_t offset;
    char name[kSaveScriptNameSize];
    if (ReadAutosaveHeader(newest, &offset, name) && strcasecmp(name, ScriptPosition.name) == 0 &&
        offset == ScriptPosition.pc) {
      AutosaveRequest = 0;  // the position has not moved since that save
      return;
    }
    static const int kNext[5] = {1, 2, 3, 4, 1};
    next = kNext[newest];
  }
  SaveWithThumbnail(next, 1);  // its result is not looked at: the request is served either way
  AutosaveRequest = 0;
}
