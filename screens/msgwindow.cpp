#include "screens/msgwindow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cpu.h"
#include "app/framedraw.h"
#include "app/settings.h"
#include "display/blend.h"
#include "display/blitlist.h"
#include "display/loaders.h"
#include "display/stretch.h"
#include "platform/surface.h"
#include "script/records.h"
#include "script/savegame.h"
#include "screens/backlog.h"
#include "screens/backlogscreen.h"
#include "screens/msgtext.h"
#include "screens/novelpage.h"
#include "screens/popupmenu.h"
#include "screens/screenhooks.h"
#include "screens/yesno.h"
#include "sound/scriptsound.h"
#include "sound/sound.h"
#include "stage/animation.h"

MsgWindowSkinRecord MsgWindowSkin;
FaceIconStateRecord FaceIconState;
void* ClickWaitMaskRaw;
uint8_t* ClickWaitMask;

static const char kChip[] = "CHIP.ARC";

enum {
  kSlotWindowFrames = 716,  // frame index f in 716 + f
  kSlotNamePlate = 736,
  kSlotFadeWork = 6,
  kSlotFaceComposed = 1012,
  kSlotFace = 1013,
  kSlotClickWait = 1022,
  kFaceSize = 100,
  kClickWaitCell = 20,
};

// The full-screen text page takes the window's place: its button bar, the click-wait icon's place, the
// switching flag and the redraw.
static int FullScreenTextMode() { return FullScreenTextState.mode != 0; }
static int PopupMenuOpen() { return PopupMenu.open != 0; }
static int SaveLockOn() { return SaveLock != 0; }

static int Skipping() { return MessageState.skip || MessageState.readSkip; }

void MsgWindowOrigin(int32_t* x, int32_t* y) { GetMessageWindowPos(x, y); }

// Frame 1 of the 8-bit mask `name` of "CHIP.ARC" when its size is width x height (the pictures it weights
// are read through it pixel by pixel, so a mask of another size is refused).
static int LoadMaskOfSize(const char* name, uint32_t width, uint32_t height, void** raw, uint8_t** aligned) {
  return LoadMaskImageOfSize(kChip, name, width, height, raw, aligned);
}

static void FreeMask(void** raw, uint8_t** aligned) {
  free(*raw);
  *raw = nullptr;
  *aligned = nullptr;
}

static void FreeSkinMasks() {
  FreeMask(&MsgWindowSkin.windowMaskRaw, &MsgWindowSkin.windowMask);
  FreeMask(&MsgWindowSkin.hitMapRaw, &MsgWindowSkin.hitMap);
  FreeMask(&MsgWindowSkin.namePlateMaskRaw, &MsgWindowSkin.namePlateMask);
}

// The files of a skin, in "CHIP.ARC": the window picture, its mask, the hit map, the name plate and its mask.
enum { kSkinWindow, kSkinWindowMask, kSkinHitMap, kSkinPlate, kSkinPlateMask, kSkinFileCount };
static void SkinFileName(char (&name)[32], int file, uint32_t n) {
  static const char* const kFormats[kSkinFileCount] = {"WinBase%u.wip", "WinBase%u.msk", "Winip%u.msk",
                                                       "NmBase%u.wip", "NmBase%u.msk"};
  snprintf(name, sizeof name, kFormats[file], n);
}

int CanLoadMsgWindowSkin(uint32_t n) {
  char name[32];
  SkinFileName(name, kSkinWindow, n);
  uint32_t count = GetWipFrameCount(kChip, name);
  // The frames live in slots 716..815 and their records in a table of 100.
  if (count == 0 || count > kMsgWindowFrames) return 0;
  WipFrameRecord frame, first = {}, plate;
  uint32_t depth;
  for (uint32_t k = 1; k <= count; k++) {
    if (!ReadWipFrameInfo(kChip, name, k, &frame, &depth)) return 0;
    if (k == 1) first = frame;
  }
  // The masks are read pixel by pixel with the frame (and the plate) they weight.
  SkinFileName(name, kSkinWindowMask, n);
  if (!MaskImageHasSize(kChip, name, first.width, first.height)) return 0;
  SkinFileName(name, kSkinHitMap, n);
  if (!MaskImageHasSize(kChip, name, first.width, first.height)) return 0;
  SkinFileName(name, kSkinPlate, n);
  if (!ReadWipFrameInfo(kChip, name, 1, &plate, &depth)) return 0;
  SkinFileName(name, kSkinPlateMask, n);
  return MaskImageHasSize(kChip, name, plate.width, plate.height);
}

int LoadMsgWindowSkin(uint32_t n) {
  if (n == MessageState.skinNumber && MsgWindowSkin.windowMask && MsgWindowSkin.hitMap) return 1;
  // What the headers tell is checked before the skin on show is released.
  if (!CanLoadMsgWindowSkin(n)) return 0;
  char name[32];
  SkinFileName(name, kSkinWindow, MessageState.skinNumber);
  uint32_t old = GetWipFrameCount(kChip, name);
  if (old == 0) return 0;
  for (uint32_t k = 0; k < old && k < kMsgWindowFrames; k++) ReleaseSlot(kSlotWindowFrames + (SlotId)k);
  FreeSkinMasks();
  MessageState.skinNumber = n;
  MsgWindowSkin.frameCount = 0;

  SkinFileName(name, kSkinWindow, n);
  uint32_t count = GetWipFrameCount(kChip, name);
  if (count == 0 || count > kMsgWindowFrames) return 0;  // the file changed since the check
  for (uint32_t k = 1; k <= count; k++) {
    uint32_t depth;
    if (!LoadWipToSurfaceWithInfo(kSlotWindowFrames + (SlotId)k - 1, k, &MsgWindowSkin.frames[k - 1], &depth, kChip,
                                  name))
      return 0;
  }
  MsgWindowSkin.frameCount = count;
  uint32_t w = MsgWindowSkin.frames[0].width, h = MsgWindowSkin.frames[0].height;
  SkinFileName(name, kSkinWindowMask, n);
  if (!LoadMaskOfSize(name, w, h, &MsgWindowSkin.windowMaskRaw, &MsgWindowSkin.windowMask)) return 0;
  SkinFileName(name, kSkinHitMap, n);
  if (!LoadMaskOfSize(name, w, h, &MsgWindowSkin.hitMapRaw, &MsgWindowSkin.hitMap)) {
    FreeSkinMasks();
    return 0;
  }
  ComposeMsgWindowBase();
  SkinFileName(name, kSkinPlate, n);
  WipFrameRecord plate;
  uint32_t depth;
  int ok = LoadWipToSurfaceWithInfo(kSlotNamePlate, 1, &plate, &depth, kChip, name);
  SkinFileName(name, kSkinPlateMask, n);
  if (!ok || !LoadMaskOfSize(name, plate.width, plate.height, &MsgWindowSkin.namePlateMaskRaw,
                             &MsgWindowSkin.namePlateMask)) {
    FreeSkinMasks();
    return 0;
  }
  MessageState.textRedraw = 1;  // the window base is rebuilt at the next fresh draw
  return 1;
}

// A frame of the window picture as one command at (x, y) of `slot`, keyed when the frame is transparent.
static void FrameCommand(BlitCommand* c, RectLTRB* src, RectLTRB* dst, SlotId slot, uint32_t f, int32_t x,
                         int32_t y) {
  const WipFrameRecord& r = MsgWindowSkin.frames[f];
  *src = {0, 0, (int32_t)r.width, (int32_t)r.height};
  *dst = {x, y, x + (int32_t)r.width, y + (int32_t)r.height};
  *c = {slot, kSlotWindowFrames + (SlotId)f, src, dst, r.transparent ? (uint32_t)kBlitSrcKey : 0u};
}

void ComposeMsgWindowBase() {
  if (MsgWindowSkin.frameCount < 20) return;
  uint32_t f = Settings.RButtonMode ? 18 : 17;
  const WipFrameRecord& r = MsgWindowSkin.frames[f];
  const WipFrameRecord& bar = MsgWindowSkin.frames[19];
  BlitCommand list[3];
  RectLTRB src[2], dst[2];
  FrameCommand(&list[0], &src[0], &dst[0], kSlotWindowFrames, f, r.x, r.y);
  FrameCommand(&list[1], &src[1], &dst[1], kSlotWindowFrames + 19, f, r.x - bar.x, r.y - bar.y);
  list[2] = {kSlotListEnd, 0, nullptr, nullptr, 0};
  RunBltFastList(list);
}

void BlendMsgWindowOverScene(SlotId dst) {
  int32_t ox, oy;
  MsgWindowOrigin(&ox, &oy);
  BlendSurfaces(dst, 0, kSlotWindowFrames, 0, 0, ox, oy, 0, 0, kMsgWindowWidth, kMsgWindowHeight, 0,
                MsgWindowSkin.windowMask, kBlendMask);
}

void DrawMsgWindowButtons(SlotId slot) {
  int32_t ox, oy;
  MsgWindowOrigin(&ox, &oy);
  int hovered = MsgWindowSkin.hoveredButton, skipping = Skipping(), menu = PopupMenuOpen();
  uint32_t frame[7] = {};
  frame[1] = hovered == 1 ? 1 : 0;
  if (Settings.SkipType && !MessageState.readBefore) frame[1] = 8;
  if (skipping) frame[1] = 15;
  if (menu) frame[1] = 8;
  frame[2] = hovered == 2 ? 2 : 0;
  if (skipping) frame[2] = 9;
  if (SkipState.autoMode) frame[2] = 16;
  if (menu) frame[2] = 9;
  frame[3] = hovered == 3 ? 3 : 0;
  if (SaveLockOn() || skipping || menu) frame[3] = 10;
  frame[4] = hovered == 4 ? 4 : 0;
  uint32_t entries = BacklogEntryCount();
  if (entries == 0 || (entries == 1 && !ChoiceBlock.active) || skipping || menu) frame[4] = 11;
  frame[5] = hovered == 5 ? 5 : 0;
  if (!CanReplayVoice() || skipping || menu) frame[5] = 12;
  uint32_t rest = Settings.RButtonMode ? 7 : 6, disabled = Settings.RButtonMode ? 14 : 13;
  frame[6] = hovered == 6 ? rest : 0;
  if (skipping || menu) frame[6] = disabled;

  BlitCommand list[9];
  RectLTRB src[8], dst[8];
  int n = 0;
  if (FullScreenTextMode() && MsgWindowSkin.frameCount > 19) {
    FrameCommand(&list[n], &src[n], &dst[n], slot, 19, ox + MsgWindowSkin.frames[19].x,
                 oy + MsgWindowSkin.frames[19].y);
    n++;
  }
  for (int b = 1; b <= 6; b++) {
    uint32_t f = frame[b];
    if (f == 0 || f >= MsgWindowSkin.frameCount) continue;
    FrameCommand(&list[n], &src[n], &dst[n], slot, f, ox + MsgWindowSkin.frames[f].x, oy + MsgWindowSkin.frames[f].y);
    n++;
  }
  list[n] = {kSlotListEnd, 0, nullptr, nullptr, 0};
  if (n) RunBltFastList(list);
}

int32_t HitTestMsgWindow(int32_t x, int32_t y) {
  int32_t ox, oy;
  MsgWindowOrigin(&ox, &oy);
  int64_t w = MsgWindowSkin.frames[0].width, h = MsgWindowSkin.frames[0].height;
  if (x < ox || y < oy || x >= ox + w || y >= oy + h) return -1;
  // The hit map was loaded at the window frame's size.
  if (!MsgWindowSkin.hitMap) return 0;
  return MsgWindowSkin.hitMap[((int64_t)y - oy) * w + ((int64_t)x - ox)];
}

int CanReplayVoice() {
  if (ChoiceBlock.active) return 0;
  return BacklogNewestVoice() != nullptr && Settings.Mute[0] == 0;
}

int ReplayVoice() {
  // A running lip-sync part stops with its voice, also one whose voice failed to play: asked to finish its
  // cycle, and the link is dropped so that the replayed voice runs no part.
  UnlinkLipSyncPart();
  ScriptStopVoice();
  // With the backlog screen open, the voice of its selected line.
  const char* voice = BacklogScreenOpen() ? BacklogScreenVoice() : BacklogNewestVoice();
  if (!voice) return 1;
  char file[64];
  ScriptSoundFileName(voice, file, sizeof file);
  return PlayEffectOrVoice(Sound, SOUND_SCRIPT_VOICE_CHANNEL, file, 1, (int32_t)Settings.Volume[0], 0) ? 1 : 0;
}

void ShowMsgWindow() {
  if (!Skipping() && !MsgWindowSkin.shown && !Settings.EffectSkip) {
    MsgWindowSkin.fadeStep = 1;
    MsgWindowSkin.fadeDirection = 1;
    MsgWindowSkin.fadeActive = 1;
  }
  MsgWindowSkin.shown = 1;
}

void HideMsgWindow() {
  if (!Skipping() && MsgWindowSkin.shown && !Settings.EffectSkip) {
    MsgWindowSkin.fadeStep = 1;
    MsgWindowSkin.fadeDirection = 0;
    MsgWindowSkin.fadeActive = 1;
    MsgWindowSkin.shown = 0;
  } else {
    MsgWindowSkin.shown = 0;
    FullScreenTextState.switching = 0;  // no animation: a mode switch ends at once
  }
}

double MsgWindowFadeSize(int32_t step, uint32_t direction, int32_t* w, int32_t* h) {
  double t = 0.1 * step;
  if (!direction) t = 1 - t;
  *w = (int32_t)(800.0 * t);
  *h = (int32_t)(140.0 * t);
  return t;
}

int BlendZoomedPicture(SlotId picture, const uint8_t* alpha, int32_t width, int32_t height, int32_t left,
                       int32_t top, int32_t w, int32_t h, double level) {
  if (!CreateSlotSurface(kSlotFadeWork, w, h)) return 0;
  uint8_t* mask = (uint8_t*)calloc((size_t)w * h, 1);
  if (!mask) {
    ReleaseSlot(kSlotFadeWork);
    return 0;
  }
  RectLTRB from{0, 0, width, height}, to{0, 0, w, h};
  StretchSurfaceById(kSlotFadeWork, picture, &to, &from, mask, alpha, Settings.UseFilt != 0, 0);
  for (size_t i = 0; i < (size_t)w * h; i++) mask[i] = (uint8_t)(mask[i] * level);
  int32_t x = left + (width - w) / 2, y = top + (height - h) / 2;
  BlendSurfaces(0, 0, kSlotFadeWork, x, y, x, y, 0, 0, w, h, 0, mask, kBlendMask);
  free(mask);
  ReleaseSlot(kSlotFadeWork);
  return 1;
}

int StepMsgWindowFade(uint32_t ticks) {
  if (!MsgWindowSkin.fadeActive) return 1;
  int32_t w, h;
  double t = MsgWindowFadeSize(MsgWindowSkin.fadeStep, MsgWindowSkin.fadeDirection, &w, &h);
  if (w <= 0 || h <= 0) {
    MsgWindowSkin.fadeActive = 0;
    return 1;
  }
  int32_t ox, oy;
  MsgWindowOrigin(&ox, &oy);
  if (!BlendZoomedPicture(kSlotWindowFrames, MsgWindowSkin.windowMask, kMsgWindowWidth, kMsgWindowHeight, ox, oy,
                          w, h, t))
    return 0;
  MsgWindowSkin.fadeStep += (int32_t)ticks;
  if (MsgWindowSkin.fadeStep > 10) MsgWindowSkin.fadeActive = 0;
  return 1;
}

void DrawClickWaitIcon() {
  if (Skipping() || !MessageState.messageWaiting || !MessageState.fullyShown || MessageState.windowHidden) return;
  int32_t ox, oy;
  MsgWindowOrigin(&ox, &oy);
  int32_t x = ox + 600, y = oy + 110;
  // On the full-screen page: 2 pixels right of the last character of the last line, at that line's top + 2.
  // (The column and the page line come from a save as well: a place they put past 32 bits stays off screen.)
  if (FullScreenTextMode())
    x = ClampCoordinate(92 + (int64_t)kPageCellWidth * (int32_t)MessageState.column),
    y = ClampCoordinate((int64_t)kPagePitch * FullScreenTextState.pageLine - 22);
  uint32_t frame = FrameClocks.clickWaitFrame % kClickWaitFrameCount;
  BlendSurfaces(0, 0, kSlotClickWait, x, y, x, y, (int32_t)(kClickWaitCell * frame), 0, kClickWaitCell,
                kClickWaitCell, 0, ClickWaitMask, kBlendMask);
}

void FreeFaceIcon() {
  if (!FaceIconState.mask) return;
  free(FaceIconState.maskRaw);
  memset(&FaceIconState, 0, sizeof FaceIconState);
}

int LoadFaceIcon(const char* name) {
  if (!name || strlen(name) >= sizeof FaceIconState.name) return 0;
  if (strcmp(name, FaceIconState.name) == 0 && FaceIconState.loaded) return 1;
  FreeFaceIcon();
  memset(&FaceIconState, 0, sizeof FaceIconState);
  char file[sizeof FaceIconState.name + 4];
  snprintf(file, sizeof file, "%s.wip", name);
  if (!LoadWipToSurface(kSlotFace, 1, kChip, file)) return 0;
  int32_t w = SlotSurface(kSlotFace) ? SlotSurface(kSlotFace)->width : 0;
  int32_t h = SlotSurface(kSlotFace) ? SlotSurface(kSlotFace)->height : 0;
  snprintf(file, sizeof file, "%s.msk", name);
  if (!LoadMaskOfSize(file, (uint32_t)w, (uint32_t)h, &FaceIconState.maskRaw, &FaceIconState.mask)) {
    FreeFaceIcon();
    return 0;
  }
  FaceIconState.loaded = 1;
  memcpy(FaceIconState.name, name, strlen(name) + 1);
  return 1;
}

void DrawFaceIcon() {
  if (!MessageState.messageWaiting || MessageState.windowHidden || !MessageState.nameShown || !FaceIconState.loaded)
    return;
  // Not while the window grows or shrinks: the face would keep the scene without the window as its ground.
  if (MsgWindowSkin.fadeActive) return;
  int32_t ox, oy;
  MsgWindowOrigin(&ox, &oy);
  RectLTRB face{ox + 12, oy + 32, ox + 12 + kFaceSize, oy + 32 + kFaceSize};
  static const RectLTRB kCell{0, 0, kFaceSize, kFaceSize};
  if (!FaceIconState.composed) {
    BlitCommand grab[2] = {{kSlotFaceComposed, 0, &face, &kCell, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
    RunBltFastList(grab);
    BlendSurfaces(kSlotFaceComposed, kSlotFaceComposed, kSlotFace, 0, 0, 0, 0, 0, 0, kFaceSize, kFaceSize, 0,
                  FaceIconState.mask, kBlendMask);
    FaceIconState.composed = 1;
  }
  BlitCommand put[2] = {{0, kSlotFaceComposed, &kCell, &face, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
  RunBltFastList(put);
}

void RedrawMessageWindow() {
  if (YesNoDialog.open) YesNoDialog.redraw = 1;
  if (MessageState.messageWaiting) {
    MsgRecomposeRequest = 1;
    if (FullScreenTextMode()) {
      RedrawFullScreenPage();
      MessageState.textRedraw = 1;
    } else {
      if (PlatformSurface* s = SlotSurface(2)) FillSurface(s, 0);
      if (MsgWindowSkin.textLayer) memset(MsgWindowSkin.textLayer, 0, kMsgWindowWidth * kMsgWindowHeight);
      int32_t x;
      if (MessageState.nameShown) DrawSpeakerName(0, &x);
      uint32_t line = 0, column = 0;
      LayOutMessageText(0, MessageState.revealedBytes, &line, &column, 0);
    }
  } else if (FullScreenTextMode()) {
    // Between two messages the page keeps its text for the next one: the text surface lost with the others
    // is rebuilt with the layer, and the page image at the next message.
    RedrawFullScreenPage();
    MessageState.textRedraw = 1;
  }
  FaceIconState.composed = 0;
  if (ChoiceBlock.active) ChoiceBlock.redrawRows = ChoiceBlock.redrawQuestion = 1;
}

void RedrawOverStage() {
  if (YesNoDialog.open) YesNoDialog.redraw = 1;
  if (MessageState.messageWaiting) MsgRecomposeRequest = 1;
  if (ChoiceBlock.active) ChoiceBlock.redrawRows = ChoiceBlock.redrawQuestion = 1;
  FaceIconState.composed = 0;
  MessageState.textRedraw = 1;
}

int InitMsgWindow() {
  if (!LoadWipToSurface(kSlotClickWait, 1, kChip, "clkwait.wip")) return 0;
  memset(&MsgWindowSkin, 0, sizeof MsgWindowSkin);
  if (!LoadMsgWindowSkin(0)) return 0;
  void* raw = nullptr;
  void* aligned = nullptr;
  if (!AllocAligned8(kMsgWindowWidth * kMsgWindowHeight, &raw, &aligned)) {
    ReleaseMsgWindow();
    return 0;
  }
  MsgWindowSkin.textLayerRaw = raw;
  MsgWindowSkin.textLayer = (uint8_t*)aligned;
  memset(aligned, 0, kMsgWindowWidth * kMsgWindowHeight);
  PlatformSurface* icon = SlotSurface(kSlotClickWait);
  if (!LoadMaskOfSize("clkwait.msk", (uint32_t)icon->width, (uint32_t)icon->height, &ClickWaitMaskRaw,
                      &ClickWaitMask)) {
    ReleaseMsgWindow();
    return 0;
  }
  return 1;
}

void ReleaseMsgWindow() {
  FreeFaceIcon();
  FreeSkinMasks();
  FreeMask(&MsgWindowSkin.textLayerRaw, &MsgWindowSkin.textLayer);
  FreeMask(&ClickWaitMaskRaw, &ClickWaitMask);
}
