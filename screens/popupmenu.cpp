// The right-click popup menu: its pictures, the slide, drawing, the hit test, keyboard navigation, the item
// actions and its input.
#include "screens/popupmenu.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/pointer.h"
#include "app/settings.h"
#include "display/blend.h"
#include "display/blitlist.h"
#include "display/loaders.h"
#include "platform/files.h"
#include "screens/config.h"
#include "screens/screenhooks.h"
#include "screens/yesno.h"
#include "sound/sound.h"

// The one menu state every function here reads and writes; FreePopupMenuPictures zeroes all of it,
// so open, sliding, item and the slide step go back to 0 with the pictures.
PopupMenuRecord PopupMenu;

static const char kChip[] = "CHIP.ARC";

// Zeroing after the frees leaves mask and hitMap null, which HitTestPopupMenu checks, and
// frameCount 0, which makes DrawMenuFrame draw nothing.
void FreePopupMenuPictures() {
  free(PopupMenu.maskRaw);
  free(PopupMenu.hitMapRaw);
  memset(&PopupMenu, 0, sizeof PopupMenu);
}

// Frees any earlier load first, so a second call reloads; on any failure the record is zeroed
// again and 0 returned.
int LoadPopupMenuPictures() {
  PopupMenuRecord& m = PopupMenu;
  FreePopupMenuPictures();
  uint32_t count = GetWipFrameCount(kChip, "sysmenu.wip");
  if (count == 0 || count > kPopupMaxFrames) return 0;  // the frame table holds 101
  for (uint32_t k = 1; k <= count; k++) {
    uint32_t depth;
    if (!LoadWipToSurfaceWithInfo(kPopupFirstSlot + (SlotId)k - 1, k, &m.frames[k - 1], &depth, kChip,
                                  "sysmenu.wip"))
      return FreePopupMenuPictures(), 0;
    // Counts only frames that loaded, so DrawMenuFrame never picks a slot past the last good
    // frame.
    m.frameCount = k;
  }
  // Both masks are read with frame 1's width: they must have its size.
  uint32_t w = m.frames[0].width, h = m.frames[0].height;
  // The work surface of the menu's size keeps the scene under the menu: DrawPopupMenu copies it
  // there and ErasePopupMenu copies it back.
  if (!CreateSlotSurface(kPopupUnderSlot, (int32_t)w, (int32_t)h) ||
      !LoadMaskImageOfSize(kChip, "sysmenu.msk", w, h, &m.maskRaw, &m.mask) ||
      !LoadMaskImageOfSize(kChip, "sysmnip.msk", w, h, &m.hitMapRaw, &m.hitMap))
    return FreePopupMenuPictures(), 0;
  return 1;
}

// Without EffectSkip the menu slides up from step 0 with its sound, unless that sound is muted or
// there is no sound system.
void OpenPopupMenu() {
  PopupMenuRecord& m = PopupMenu;
  if (!Settings.EffectSkip) {
    m.slideStep = 0;
    m.sliding = 1;
    if (!Settings.Mute[1] && Sound)
      PlayEffectOrVoice(Sound, kPopupSoundChannel, "popup.ogg", 0, (int32_t)Settings.Volume[1], 0);
  } else {
    m.sliding = 0;  // shown at once, also over a slide left from before EffectSkip was set
  }
  m.open = 1;
  std::string path;
  // Frame 9 is drawn over the menu when the quick save file "save99" is absent from the install
  // directory's "savedata".
  m.hasQuickSave = PlatformFindFile(PlatformJoinPath(Settings.InstallDir, "savedata").c_str(), "save99", &path);
}

void ClosePopupMenu() {
  PopupMenuRecord& m = PopupMenu;
  m.open = 0;
  // The closing slide starts full height and DrawPopupMenu counts it down until the step falls
  // below 1.
  m.sliding = !Settings.EffectSkip;  // gone at once under EffectSkip
  if (m.sliding) m.slideStep = kPopupSlideSteps;
}

void PopupGlideTarget(int32_t* x, int32_t* y) {
  // Frame item + 1 is item k highlighted, so frames[1] is item 1; the target is its centre on the
  // frame.
  const WipFrameRecord& r = PopupMenu.frames[1];  // item 1 highlighted
  *x = kPopupLeft + r.x + (int32_t)r.width / 2;
  *y = kPopupTop + r.y + (int32_t)r.height / 2;
}

void OpenPopupMenuByPointer() {
  int32_t x, y;
  PopupGlideTarget(&x, &y);
  StartCursorMove(x, y, kPopupGlideMs);
  OpenPopupMenu();
}

// Rows shown at `step`, truncated: a step of half kPopupSlideSteps on a menu h rows high gives h /
// 2 rows.
int32_t PopupSlideHeight(int32_t step, int32_t h) { return (int32_t)(step * (1.0 / (double)(int)kPopupSlideSteps) * h); }

// Frame k at its record's place on the menu, with the colour key when the frame is transparent.
static void DrawMenuFrame(uint32_t k) {
  if (k < 1 || k > PopupMenu.frameCount) return;
  BlitFrameAt(0, kPopupFirstSlot + (SlotId)k - 1, PopupMenu.frames[k - 1], kPopupLeft, kPopupTop);
}

void DrawPopupMenu(uint32_t ticks) {
  PopupMenuRecord& m = PopupMenu;
  if (!m.open && !m.sliding) return;
  int32_t w = (int32_t)m.frames[0].width, h = (int32_t)m.frames[0].height;
  RectLTRB area{kPopupLeft, kPopupTop, kPopupLeft + w, kPopupTop + h}, cell{0, 0, w, h};
  // Copies slot 0's menu area into the work slot on every frame, before the menu is drawn over it.
  BlitCommand keep[2] = {{kPopupUnderSlot, 0, &area, &cell, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
  RunBltFastList(keep);
  // While sliding only the rising part is drawn, with no highlight or greyed items; once the step
  // runs past its range the slide ends and the next frame draws the whole menu, or nothing after a
  // close.
  if (m.sliding) {
    // The menu rises from the bottom edge of its area: its top v rows at the bottom.
    int32_t v = PopupSlideHeight(m.slideStep, h);
    if (v > 0)
      BlendSurfaces(0, 0, kPopupFirstSlot, kPopupLeft, kPopupTop + h - v, kPopupLeft, kPopupTop + h - v, 0, 0, w, v,
                    0, m.mask, kBlendMask);
    if (m.open) {
      m.slideStep += (int32_t)ticks;
      if (m.slideStep > kPopupSlideSteps) m.sliding = 0;
    } else {
      m.slideStep -= (int32_t)ticks;
      if (m.slideStep < 1) m.sliding = 0;
    }
    return;
  }
  BlendSurfaces(0, 0, kPopupFirstSlot, kPopupLeft, kPopupTop, kPopupLeft, kPopupTop, 0, 0, w, h, 0, m.mask,
                kBlendMask);
  if (m.item >= 1 && m.item <= kPopupItems) {
    DrawMenuFrame((uint32_t)m.item + 1);
    // The caption frame is a column of rows kPopupCaptionHeight high, one per item: item 3 takes
    // the rows from 2 x height to 3 x height.
    RectLTRB src{0, kPopupCaptionHeight * (m.item - 1), kPopupCaptionWidth, kPopupCaptionHeight * m.item};
    RectLTRB dst{kPopupCaptionX, kPopupCaptionY, kPopupCaptionX + kPopupCaptionWidth,
                 kPopupCaptionY + kPopupCaptionHeight};
    BlitCommand caption[2] = {{0, kPopupFirstSlot + kPopupCaptionFrame - 1, &src, &dst, 0},
                              {kSlotListEnd, 0, nullptr, nullptr, 0}};
    RunBltFastList(caption);
  }
  // Under the save lock, frames 9, 10 and 11 go over the menu; without a quick save, only frame 9.
  int locked = SaveLockSet();
  if (locked || !m.hasQuickSave) DrawMenuFrame(9);
  if (locked) DrawMenuFrame(10), DrawMenuFrame(11);
}

void ErasePopupMenu() {
  int32_t w = (int32_t)PopupMenu.frames[0].width, h = (int32_t)PopupMenu.frames[0].height;
  RectLTRB src{0, 0, w, h}, dst{kPopupLeft, kPopupTop, kPopupLeft + w, kPopupTop + h};
  BlitCommand list[2] = {{0, kPopupUnderSlot, &src, &dst, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
  RunBltFastList(list);
}

// -1 outside the menu's rectangle or before the pictures loaded; a hit-map byte above kPopupItems,
// such as 9, gives 0.
int32_t HitTestPopupMenu(int32_t x, int32_t y) {
  const PopupMenuRecord& m = PopupMenu;
  int32_t w = (int32_t)m.frames[0].width, h = (int32_t)m.frames[0].height;
  if (!m.hitMap || x < kPopupLeft || x >= kPopupLeft + w || y < kPopupTop || y >= kPopupTop + h) return -1;
  uint8_t b = m.hitMap[(size_t)(y - kPopupTop) * w + (x - kPopupLeft)];
  // The byte becomes an item number that picks frames and caption rows: only 1..7 are items.
  return b <= kPopupItems ? b : 0;
}

// The moves treat items 2, 3, 4 as standing above 5, 6, 7; with no item chosen (0 or -1), any move
// picks item 1.
int32_t PopupNavUp() {
  int32_t& i = PopupMenu.item;
  if (i < 1) return i = 1;
  if (i >= 5) i -= 3;  // 5, 6, 7 -> 2, 3, 4
  return i;
}

int32_t PopupNavDown() {
  int32_t& i = PopupMenu.item;
  if (i < 1) return i = 1;
  if (i <= 2) return i = 5;
  if (i <= 4) i += 3;  // 3 -> 6, 4 -> 7
  return i;
}

int32_t PopupNavLeft() {
  int32_t& i = PopupMenu.item;
  if (i < 1) return i = 1;
  return i = i > 1 ? i - 1 : 1;
}

int32_t PopupNavRight() {
  int32_t& i = PopupMenu.item;
  if (i < 1) return i = 1;
  return i = i < kPopupItems ? i + 1 : kPopupItems;
}

// Quick load closes the menu only when it succeeds; save, load and config close it at once without
// a slide, save and load after erasing it; title and quit ask first and slide the menu away.
void ActivatePopupItem(int32_t item, int fromMouse) {
  PopupMenuRecord& m = PopupMenu;
  switch (item) {
    case kPopupQuickLoad:
      if (!SaveLockSet() && QuickLoadGame()) m.open = 0;
      break;
    case kPopupSave:
    case kPopupLoad:
      if (SaveLockSet()) break;
      ErasePopupMenu();
      OpenSaveLoadScreen(1, item == kPopupSave ? 0 : 1);
      m.open = 0;
      break;
    case kPopupConfig:
      OpenConfigScreen();
      m.open = 0;
      break;
    case kPopupTitle:
      AskYesNo(kAskTitle, fromMouse, 0);
      ClosePopupMenu();
      break;
    case kPopupClose:
      ClosePopupMenu();
      break;
    case kPopupQuit:
      AskYesNo(kAskQuit, fromMouse, 0);
      ClosePopupMenu();
      break;
    default:
      break;
  }
}

// Ignored during a slide; directions are applied in the order up, down, left, right in the same
// call.
void PopupMenuKeys(uint32_t directions, int confirm, int cancel) {
  if (PopupMenu.sliding) return;
  if (directions & kPopupDirUp) PopupNavUp();
  if (directions & kPopupDirDown) PopupNavDown();
  if (directions & kPopupDirLeft) PopupNavLeft();
  if (directions & kPopupDirRight) PopupNavRight();
  if (confirm) ActivatePopupItem(PopupMenu.item, 0);
  // An item that closed the menu already (a screen opened, a question asked) leaves nothing to cancel.
  if (cancel && PopupMenu.open) ClosePopupMenu();
}

void PopupMenuHover(int32_t x, int32_t y) {
  if (PopupMenu.sliding) return;
  // Outside the menu the item becomes -1, so a left click then does nothing.
  PopupMenu.item = HitTestPopupMenu(x, y);
}

void PopupMenuLeftClick() {
  if (PopupMenu.sliding || PopupMenu.item < 1) return;
  ActivatePopupItem(PopupMenu.item, 1);
}

void PopupMenuRightClick() {
  // A menu already closing keeps its slide.
  if (PopupMenu.open) ClosePopupMenu();
}
