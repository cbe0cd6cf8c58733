// The yes/no dialog: opening with its pictures, the zoom-and-fade, drawing, the hit test, the input of keys,
// pad and pointer, and the confirmed actions.
#include "screens/yesno.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/closerequest.h"
#include "app/cpu.h"
#include "app/input.h"
#include "app/pointer.h"
#include "app/resources.h"
#include "app/settings.h"
#include "display/blend.h"
#include "display/blitlist.h"
#include "display/loaders.h"
#include "display/stretch.h"
#include "platform/msgbox.h"
#include "screens/config.h"
#include "screens/screenhooks.h"
#include "script/savegame.h"

YesNoDialogRecord YesNoDialog;

static const char kChip[] = "CHIP.ARC";
enum { kSlotFadeWork = 6, kFadeSteps = 10 };

void FreeYesNoDialog() {
  YesNoDialogRecord& d = YesNoDialog;
  for (SlotId s = kYesNoFirstSlot; s < kYesNoFirstSlot + kYesNoMaxFrames; s++) {
    if (!SlotSurface(s)) continue;
    ReleaseSlot(s);
    memset(&SlotSizes[s], 0, sizeof SlotSizes[s]);
    memset(&SlotSources[s], 0, sizeof SlotSources[s]);
  }
  free(d.maskRaw);
  free(d.hitMapRaw);
  d.maskRaw = d.hitMapRaw = nullptr;
  d.mask = d.hitMap = nullptr;
  memset(d.frames, 0, sizeof d.frames);
  d.frameCount = 0;
}

// Forgets the action of `question`: nothing is left to run when its dialog did not open.
static void DropPending(uint32_t question) {
  YesNoDialogRecord& d = YesNoDialog;
  if (question == kAskQuit) d.quitPending = 0;
  if (question == kAskTitle) d.titlePending = 0;
  if (question == kAskOverwrite) d.overwritePending = d.glideBack = 0;
}

static int LoadYesNoPictures(uint32_t question) {
  YesNoDialogRecord& d = YesNoDialog;
  char name[16];
  snprintf(name, sizeof name, "yesno%u.wip", question);
  uint32_t count = GetWipFrameCount(kChip, name);
  if (count == 0 || count > kYesNoMaxFrames) return 0;  // the frame table holds 101
  for (uint32_t k = 1; k <= count; k++) {
    uint32_t depth;
    if (!LoadWipToSurfaceWithInfo(kYesNoFirstSlot + (SlotId)k - 1, k, &d.frames[k - 1], &depth, kChip, name))
      return 0;
    d.frameCount = k;
  }
  // Both masks are read with frame 1's width: they must have its size.
  uint32_t w = d.frames[0].width, h = d.frames[0].height;
  snprintf(name, sizeof name, "yesno%u.msk", question);
  if (!LoadMaskImageOfSize(kChip, name, w, h, &d.maskRaw, &d.mask)) return 0;
  return LoadMaskImageOfSize(kChip, "yesnoip.msk", w, h, &d.hitMapRaw, &d.hitMap);
}

int OpenYesNoDialog(int32_t initialAnswer, uint32_t question) {
  YesNoDialogRecord& d = YesNoDialog;
  // A fade-out still running gives its slots and masks to the new dialog.
  d.fadeActive = 0;
  FreeYesNoDialog();
  if (question < kAskOverwrite || question > kAskQuit || !LoadYesNoPictures(question)) {
    FreeYesNoDialog();
    d.open = 0;
    // The caller's pending flag must not wait for a later dialog's "yes".
    DropPending(question);
    return 0;
  }
  d.question = question;
  d.answer = initialAnswer;
  d.redraw = 1;
  d.open = 1;
  if (!Settings.EffectSkip) {
    d.fadeActive = 1;
    d.fadeDirection = 1;
    d.fadeStep = 1;
  }
  return 1;
}

int AskYesNo(uint32_t question, int fromMouse, int32_t keyAnswer) {
  YesNoDialogRecord& d = YesNoDialog;
  if (question == kAskQuit) d.quitPending = 1;
  if (question == kAskTitle) d.titlePending = 1;
  if (question == kAskOverwrite) d.overwritePending = 1;
  if (!OpenYesNoDialog(fromMouse ? -1 : keyAnswer, question)) return 0;
  if (fromMouse) {
    if (question == kAskOverwrite) d.glideBack = 1;
    StartCursorMove(kYesNoGlideX, kYesNoGlideY, kYesNoGlideMs);
  }
  return 1;
}

int AskOverwriteSave(int fromMouse) { return AskYesNo(kAskOverwrite, fromMouse, 0); }

void CloseYesNoDialog() {
  YesNoDialogRecord& d = YesNoDialog;
  if (!Settings.EffectSkip && !(d.question == kAskQuit && d.answer == 0)) {
    d.fadeDirection = 0;
    d.fadeStep = 1;
    d.fadeActive = 1;
  } else {
    d.fadeActive = 0;
    FreeYesNoDialog();
  }
  d.open = 0;
  d.finished = 1;
}

int YesNoDialogShown() { return YesNoDialog.open || YesNoDialog.fadeActive; }

double YesNoFadeScale(int32_t step, uint32_t direction, int32_t w, int32_t h, int32_t* sw, int32_t* sh) {
  double a = step * 0.1;
  if (!direction) a = 1 - a;
  *sw = (int32_t)(w * a);
  *sh = (int32_t)(h * a);
  return a;
}

// The fade moves on by the pass's ticks; past step 10 it ends, and a fade-out frees the dialog.
static void AdvanceFade(uint32_t ticks) {
  YesNoDialogRecord& d = YesNoDialog;
  d.fadeStep += (int32_t)ticks;
  if (d.fadeStep > kFadeSteps) {
    d.fadeActive = 0;
    if (!d.fadeDirection) FreeYesNoDialog();
  }
}

int StepYesNoDialogFade(uint32_t ticks) {
  YesNoDialogRecord& d = YesNoDialog;
  if (!d.fadeActive || !d.mask) return 0;
  int32_t w = (int32_t)d.frames[0].width, h = (int32_t)d.frames[0].height, sw, sh;
  double a = YesNoFadeScale(d.fadeStep, d.fadeDirection, w, h, &sw, &sh);
  if (sw <= 0 || sh <= 0) {  // nothing to see, but the fade goes on so that a fade-out always ends
    AdvanceFade(ticks);
    return 1;
  }
  if (!CreateSlotSurface(kSlotFadeWork, sw, sh)) return 0;
  void* raw = nullptr;
  void* aligned = nullptr;
  if (!AllocAligned8((size_t)sw * sh, &raw, &aligned)) {
    ReleaseSlot(kSlotFadeWork);
    return 0;
  }
  uint8_t* mask = (uint8_t*)aligned;
  memset(mask, 0, (size_t)sw * sh);
  RectLTRB from{0, 0, w, h}, to{0, 0, sw, sh};
  StretchSurfaceById(kSlotFadeWork, kYesNoFirstSlot, &to, &from, mask, d.mask, Settings.UseFilt != 0, 0);
  for (size_t i = 0; i < (size_t)sw * sh; i++) mask[i] = (uint8_t)(mask[i] * a);
  int32_t x = kYesNoLeft + (w - sw) / 2, y = kYesNoTop + (h - sh) / 2;
  BlendSurfaces(0, 0, kSlotFadeWork, x, y, x, y, 0, 0, sw, sh, 0, mask, kBlendMask);
  free(raw);
  ReleaseSlot(kSlotFadeWork);
  memset(&SlotSizes[kSlotFadeWork], 0, sizeof SlotSizes[kSlotFadeWork]);
  AdvanceFade(ticks);
  return 1;
}

void DrawYesNoDialog(uint32_t ticks) {
  YesNoDialogRecord& d = YesNoDialog;
  if (d.fadeActive) {
    StepYesNoDialogFade(ticks);
    return;
  }
  if (!d.open) return;
  int32_t w = (int32_t)d.frames[0].width, h = (int32_t)d.frames[0].height;
  BlendSurfaces(0, 0, kYesNoFirstSlot, kYesNoLeft, kYesNoTop, kYesNoLeft, kYesNoTop, 0, 0, w, h, 0, d.mask,
                kBlendMask);
  if (d.answer == 0 || d.answer == 1) {
    const WipFrameRecord& r = d.frames[d.answer + 1];
    RectLTRB src{0, 0, (int32_t)r.width, (int32_t)r.height};
    RectLTRB dst{kYesNoLeft + r.x, kYesNoTop + r.y, kYesNoLeft + r.x + (int32_t)r.width,
                 kYesNoTop + r.y + (int32_t)r.height};
    BlitCommand list[2] = {{0, kYesNoFirstSlot + 1 + d.answer, &src, &dst, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
    RunBltFastList(list);
  }
  d.redraw = 0;
}

int32_t HitTestYesNoDialog(int32_t x, int32_t y) {
  const YesNoDialogRecord& d = YesNoDialog;
  if (!d.hitMap) return -1;
  int32_t w = (int32_t)d.frames[0].width, h = (int32_t)d.frames[0].height;
  if (x < kYesNoLeft || x >= kYesNoLeft + w || y < kYesNoTop || y >= kYesNoTop + h) return -1;
  uint8_t b = d.hitMap[(size_t)(y - kYesNoTop) * w + (x - kYesNoLeft)];
  // Only the two buttons are answers; any other byte is no place to click.
  return b == 1 || b == 2 ? b - 1 : -1;
}

void RunConfirmedAction() {
  YesNoDialogRecord& d = YesNoDialog;
  if (!d.finished) return;
  // Only the question that was answered acts; a flag of another question is dropped unanswered.
  int yes = d.answer == 0;
  if (d.quitPending) {
    if (yes && d.question == kAskQuit) PostCloseMessage();
    d.quitPending = 0;
  }
  if (d.titlePending) {
    if (yes && d.question == kAskTitle) {
      CloseSaveLoadScreen();
      CloseConfigScreen();
      if (!ReturnToTitle()) {
        ShowMessageBox(BOX_ICON_ERROR, GetResourceString(RES_SCRIPT_ERROR), GetResourceString(RES_CANNOT_OPEN_FILE),
                       "title.scr");
        PostCloseMessage();
        return;  // the program closes; the flags stay
      }
    }
    d.titlePending = 0;
  }
  if (d.overwritePending) {
    int write = yes && d.question == kAskOverwrite;
    if (write) WriteSelectedSaveSlot();
    // The pointer returns to the slot it was clicked on after a "yes" only; a "no" leaves it on the dialog.
    if (write && d.glideBack) StartCursorMoveBack(kYesNoGlideMs);
    d.overwritePending = d.glideBack = 0;
  }
  d.finished = 0;
}

// ---------------------------------------------------------------------------------------------------------
// Input

static uint32_t KeyBit(int bit) { return 1u << bit; }
static uint32_t PadButton(int n) { return 1u << (kPadBitButton0 + n); }

int YesNoDialogKeys(const InputState* keyboard, const InputState* pad) {
  YesNoDialogRecord& d = YesNoDialog;
  uint32_t kp = keyboard->pressed, kh = keyboard->held, pp = pad->pressed;
  // The dialog's own cancel is narrower than the screens': Space and pad button 1 do not answer it.
  if ((kp & (KeyBit(kKeyBitEscape) | KeyBit(kKeyBitPad0))) || (pp & PadButton(3))) {
    d.answer = 1;
    CloseYesNoDialog();
    return 1;
  }
  int32_t before = d.answer;
  if ((kp & (KeyBit(kKeyBitUp) | KeyBit(kKeyBitLeft))) || (pp & ((1u << kPadBitUp) | (1u << kPadBitLeft))) ||
      (kh & (KeyBit(kKeyBitPad8) | KeyBit(kKeyBitPad4))))
    d.answer = d.answer < 0 ? 0 : (d.answer > 0 ? d.answer - 1 : 0);
  if ((kp & (KeyBit(kKeyBitRight) | KeyBit(kKeyBitDown))) || (pp & ((1u << kPadBitRight) | (1u << kPadBitDown))) ||
      (kh & (KeyBit(kKeyBitPad2) | KeyBit(kKeyBitPad6))))
    d.answer = d.answer < 0 ? 0 : (d.answer < 1 ? d.answer + 1 : 1);
  if (d.answer != before) d.redraw = 1;
  if (((kp & KeyBit(kKeyBitReturn)) || (pp & PadButton(0))) && d.answer >= 0) CloseYesNoDialog();
  return 0;
}

void YesNoDialogHover(int32_t x, int32_t y) {
  int32_t a = HitTestYesNoDialog(x, y);
  if (a != YesNoDialog.answer) YesNoDialog.answer = a, YesNoDialog.redraw = 1;
}

void YesNoDialogLeftClick() {
  if (YesNoDialog.answer >= 0) CloseYesNoDialog();
}
