/*
 * Loads the mail panel's frames and masks once, loads mail picture parts with their alpha masks,
 * runs the picture's zoom-and-fade, draws picture and panel onto slot 0, and carries out the
 * script's and player's requests to open, page and close a mail. Every function shares the one
 * MailState record: the script and input paths set its flags (shown, byPlayer, imageVisible, fade
 * fields, hoveredButton), and DrawMailImage and DrawMailPanel read them later in the frame.
 * Opening and closing both start a screen transition, which the panel drawing and input checks
 * consult through TransitionRunning.
 */
#include "screens/mail.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/settings.h"
#include "display/blend.h"
#include "display/blitlist.h"
#include "display/loaders.h"
#include "platform/surface.h"
#include "script/records.h"
#include "screens/msgwindow.h"
#include "screens/popupmenu.h"
#include "stage/stage.h"
#include "stage/transition.h"

MailStateRecord MailState;

static const char kChip[] = "CHIP.ARC";
static const char kPanelPicture[] = "mailbase.wip";
enum { kDarkenLevel = 165 };


// Either skip flag counts as a skip mode, in which ShowMail and HideMail change visibility without
// starting a fade.
static int Skipping() { return MessageState.skip || MessageState.readSkip; }

// Both pointers are nulled so a second free is harmless and the draw and hit-test null checks see
// no mask.
static void FreeBlock(void** raw, uint8_t** bytes) {
  free(*raw);
  *raw = nullptr;
  *bytes = nullptr;
}

int InitMailScreens() {
  // Releasing first frees masks from any earlier call and zeroes the record, so calling this again
  // does not leak.
  ReleaseMailScreens();
  uint16_t count = GetWipFrameCount(kChip, kPanelPicture);
  // The count must fit the 101-entry frames array.
  if (count == 0 || count > kMailPanelFrames) return 0;
  for (uint32_t k = 0; k < count; k++) {
    uint32_t depth;
    // Frame number k + 1 goes to slot 817 + k, e.g. k = 0 puts frame 1 in slot 817.
    if (!LoadWipToSurfaceWithInfo(kMailPanelFirstSlot + (SlotId)k, k + 1, &MailState.frames[k], &depth, kChip,
                                  kPanelPicture))
      return ReleaseMailScreens(), 0;
  }
  // frameCount is set only after every frame loaded; DrawMailPanel and HitTestMailPanel do nothing
  // while it is 0.
  MailState.frameCount = count;
  uint32_t w = MailState.frames[0].width, h = MailState.frames[0].height;
  if (!LoadMaskImageOfSize(kChip, "mailbase.msk", w, h, &MailState.panelMaskRaw, &MailState.panelMask) ||
      !LoadMaskImageOfSize(kChip, "mailip.msk", w, h, &MailState.hitMapRaw, &MailState.hitMap))
    return ReleaseMailScreens(), 0;
  return 1;
}

void ReleaseMailScreens() {
  FreeBlock(&MailState.maskRaw, &MailState.mask);
  FreeBlock(&MailState.panelMaskRaw, &MailState.panelMask);
  FreeBlock(&MailState.hitMapRaw, &MailState.hitMap);
  // The zeroing comes after the frees, since it wipes the pointers they need.
  memset(&MailState, 0, sizeof MailState);
}

void ResetMailState() {
  FreeBlock(&MailState.maskRaw, &MailState.mask);
  // The copy keeps the panel's frames and masks across the zeroing; every mail field is cleared.
  MailStateRecord keep = MailState;
  memset(&MailState, 0, sizeof MailState);
  memcpy(MailState.frames, keep.frames, sizeof MailState.frames);
  MailState.frameCount = keep.frameCount;
  MailState.panelMaskRaw = keep.panelMaskRaw, MailState.panelMask = keep.panelMask;
  MailState.hitMapRaw = keep.hitMapRaw, MailState.hitMap = keep.hitMap;
}

int32_t MailPartCount(int32_t mail) {
  // Mails 20 and 21 answer 1, but LoadMailImage refuses any mail above 19.
  if (mail < 1 || mail > 21) return 0;
  if (mail == 1) return 7;
  if (mail == 2) return 2;
  if (mail == 19) return 4;
  return 1;
}

int LoadMailImage(int32_t mail, int32_t part) {
  if (mail < 1 || mail > kMailLastNumber || part < 1 || part > kMailLastNumber) return 0;
  // The old mask goes before the load, so a failed load leaves no mask and nothing is drawn.
  FreeBlock(&MailState.maskRaw, &MailState.mask);
  char name[24];
  // For example mail 3 part 2 gives "Mail03_2.wip".
  snprintf(name, sizeof name, "Mail%02d_%1d.wip", (int)mail, (int)part);
  WipFrameRecord info;
  uint32_t depth;
  if (!LoadWipToSurfaceWithInfo(kMailPictureSlot, 1, &info, &depth, kChip, name)) return 0;
  snprintf(name, sizeof name, "Mail%02d_%1d.msk", (int)mail, (int)part);
  // The alpha is read pixel by pixel with the picture: it must be the picture's size.
  if (!LoadMaskImageOfSize(kChip, name, info.width, info.height, &MailState.maskRaw, &MailState.mask)) return 0;
  MailState.pictureWidth = (int32_t)info.width;
  MailState.pictureHeight = (int32_t)info.height;
  MailState.mail = mail;
  MailState.part = part;
  return 1;
}

void ShowMail() {
  // The fade starts only on a change of visibility, so a second ShowMail does not restart it.
  if (!Skipping() && !MailState.imageVisible && !Settings.EffectSkip) {
    MailState.fadeRunning = 1;
    MailState.fadeDirection = 1;
    MailState.fadeStep = 1;
  }
  MailState.imageVisible = 1;
}

void HideMail() {
  if (!Skipping() && MailState.imageVisible && !Settings.EffectSkip) {
    MailState.fadeRunning = 1;
    MailState.fadeDirection = 0;
    MailState.fadeStep = 1;
  }
  MailState.imageVisible = 0;
}

// The part of the 616 x 300 mail rectangle that the loaded picture covers.
static void MailPictureSize(int32_t* w, int32_t* h) {
  *w = MailState.pictureWidth < kMailImageWidth ? MailState.pictureWidth : kMailImageWidth;
  *h = MailState.pictureHeight < kMailImageHeight ? MailState.pictureHeight : kMailImageHeight;
}

int StepMailFade(uint32_t ticks) {
  if (!MailState.fadeRunning) return 1;
  // The scale is step/10 fading in and 1 - step/10 fading out: step 3 gives 0.3 in, 0.7 out; step
  // 10 out gives 0.
  double a = MailState.fadeDirection ? MailState.fadeStep * 0.1 : 1.0 - MailState.fadeStep * 0.1;
  // At a = 0.5 the zoomed size is 308 x 150.
  int32_t sw = (int32_t)((double)kMailImageWidth * a), sh = (int32_t)((double)kMailImageHeight * a);
  // A zero size ends the fade at once.
  if (sw <= 0 || sh <= 0) {
    MailState.fadeRunning = 0;
    return 1;
  }
  // Without a mask (a part that failed to load) nothing is drawn, but the fade runs its course.
  if (MailState.mask) {
    int32_t w, h;
    MailPictureSize(&w, &h);
    // On failure the step is not advanced, so the same step is tried next frame.
    if (!BlendZoomedPicture(kMailPictureSlot, MailState.mask, w, h, kMailImageX, kMailImageY,
                            sw < w ? sw : w, sh < h ? sh : h, a))
      return 0;
  }
  // The step moves by the frame's ticks, so a slow frame skips steps: step 9 plus 3 ticks gives 12
  // and the fade ends.
  MailState.fadeStep += (int32_t)ticks;
  if (MailState.fadeStep >= 11) MailState.fadeRunning = 0;
  return 1;
}

void DrawMailImage(uint32_t ticks) {
  // While fading, the fade step draws instead of the still picture.
  if (MailState.fadeRunning) {
    StepMailFade(ticks);
    return;
  }
  if (!MailState.shown || !MailState.imageVisible || !MailState.mask) return;
  int32_t w, h;
  MailPictureSize(&w, &h);
  BlendSurfaces(0, 0, kMailPictureSlot, kMailImageX, kMailImageY, kMailImageX, kMailImageY, 0, 0, w, h, 0,
                MailState.mask, kBlendMask);
}

// Panel frame `frame` (2..frameCount) at its record's place relative to the panel's corner.
static void DrawPanelFrame(uint32_t frame) {
  // Frame 1 is the base drawn through the mask; overlays are frames 2 and up.
  if (frame < 2 || frame > MailState.frameCount) return;
  BlitFrameAt(0, kMailPanelFirstSlot + (SlotId)frame - 1, MailState.frames[frame - 1], kMailPanelX, kMailPanelY);
}

void DrawMailPanel() {
  if (MessageState.windowHidden || !MailState.panelShown || MailState.frameCount == 0 || !MailState.panelMask)
    return;
  // Outside a transition justClosed is dropped; during one the panel draws only while a mail is
  // shown, fading, or just closed.
  if (!TransitionRunning())
    MailState.justClosed = 0;
  else if (!MailState.shown && !MailState.fadeRunning && !MailState.justClosed)
    return;
  const WipFrameRecord& base = MailState.frames[0];
  BlendSurfaces(0, 0, kMailPanelFirstSlot, kMailPanelX, kMailPanelY, kMailPanelX, kMailPanelY, 0, 0,
                (int32_t)base.width, (int32_t)base.height, 0, MailState.panelMask, kBlendMask);
  int32_t b = MailState.hoveredButton;
  // Hovered button b uses frame b + 1 (2..6) with no mail shown and b + 6 (7..11) while one is
  // shown, e.g. b = 3 shown gives frame 9.
  if (b > 0 && b <= 5) DrawPanelFrame(MailState.shown ? (uint32_t)b + 6 : (uint32_t)b + 1);
  if (MailState.shown)
    DrawPanelFrame(13);
  else if (PopupMenu.open)
    DrawPanelFrame(12);
}

int32_t HitTestMailPanel(int32_t x, int32_t y) {
  if (!MailState.hitMap || MailState.frameCount == 0) return -1;
  // The hit map was loaded at frame 1's size, so frame 1's width indexes it.
  int64_t w = MailState.frames[0].width, h = MailState.frames[0].height;
  if (x < kMailPanelX || y < kMailPanelY || x >= kMailPanelX + w || y >= kMailPanelY + h) return -1;
  // Row-major index: (610, 390) reads byte 4 * w + 2.
  uint8_t b = MailState.hitMap[(int64_t)(y - kMailPanelY) * w + (x - kMailPanelX)];
  return b >= 1 && b <= 5 ? b : -1;  // bytes that name no button are no button
}

void DarkenSceneForMail(SlotId t) {
  if (!MailState.shown) return;
  // Without the work slot the scene stays undarkened.
  if (!CreateSlotSurface(kSlotWork, kStageWidth, kStageHeight)) return;
  FillSurface(SlotSurface(kSlotWork), 0);  // the work slot is shared: black by a fill, not by assumption
  BlendSurfaces(t, t, kSlotWork, 0, 0, 0, 0, 0, 0, kStageWidth, kStageHeight, kDarkenLevel, nullptr, 0);
  // The shared work slot is released straight after the blend.
  ReleaseSlot(kSlotWork);
}

// The scene under the mail composed again (darkened while a mail is shown) and cross-faded in.
static void ChangeScreen(uint32_t now) { StartScreenCloseTransition(now); }

void ScriptShowMail(int32_t n, uint32_t now) {
  if (n < 1 || n > kMailLastNumber) return;
  // Mails above 5 have no button, so none is highlighted.
  if (MailState.panelShown) MailState.hoveredButton = n <= 5 ? n : 0;
  // The load result is not checked: a failed part still counts as shown and can be advanced or
  // closed.
  LoadMailImage(n, 1);
  ShowMail();
  // byPlayer 0 means cancel and the right click cannot close a script's mail.
  MailState.byPlayer = 0;
  MailState.shown = 1;
  ChangeScreen(now);
  HideMsgWindow();
}

void SetMailPanelShown(int shown) { MailState.panelShown = shown != 0; }

int MailWaiting() { return MailState.shown || MailState.fadeRunning; }

void CloseMail(uint32_t now) {
  // HideMail must run while imageVisible is still set, or no fade-out starts.
  HideMail();
  // justClosed lets the panel draw over the closing transition.
  MailState.justClosed = 1;
  MailState.shown = 0;
  MailState.part = MailState.mail = 0;
  MailState.hoveredButton = 0;
  ChangeScreen(now);
}

void AdvanceMail(uint32_t now) {
  if (!MailState.shown) return;
  // For mail 1 parts 1..6 advance; part 7 closes.
  if (MailState.part < MailPartCount(MailState.mail)) {
    // The counter moves on even when the part fails to load: the next confirm goes on or closes.
    MailState.part++;
    LoadMailImage(MailState.mail, MailState.part);
    return;
  }
  CloseMail(now);
}

int CancelMail(uint32_t now) {
  // A script's mail answers 0 so the input passes on.
  if (!MailState.shown || !MailState.byPlayer) return 0;
  CloseMail(now);
  return 1;
}

int OpenMailFromPanel(int32_t button, uint32_t now) {
  if (button < 1 || button > 5) return 0;
  MailState.hoveredButton = button;
  LoadMailImage(button, 1);
  ShowMail();
  MailState.byPlayer = 1;
  MailState.shown = 1;
  ChangeScreen(now);
  return 1;
}

void HandleMailImageKeys(int confirm, int cancel, int skipping, uint32_t now) {
  // Input is ignored during a transition or fade.
  if (!MailState.shown || TransitionRunning() || MailState.fadeRunning) return;
  int wasByPlayer = MailState.byPlayer;
  if (confirm || skipping) AdvanceMail(now);
  // shown is read again so a mail the advance just closed is not closed twice.
  if (cancel && wasByPlayer && MailState.shown) CloseMail(now);
}

int MailPanelActive() {
  return MailState.panelShown && !MessageState.windowHidden && !TransitionRunning() && !MailState.fadeRunning;
}

int HandleMailPanelDigits(uint32_t digits, uint32_t now) {
  if (!MailPanelActive()) return 0;
  // Digits are scanned from 5 down, so the highest wins: bits 0b00101 open mail 3.
  for (int32_t d = 5; d >= 1; d--)
    if (digits & (1u << (d - 1))) return OpenMailFromPanel(d, now);
  return 0;
}

void HandleMailPanelHover(int32_t x, int32_t y) {
  // While a mail is shown the hover is kept; outside the panel it becomes -1.
  if (MailState.panelShown && !MailState.shown) MailState.hoveredButton = HitTestMailPanel(x, y);
}
