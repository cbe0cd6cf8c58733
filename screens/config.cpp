/*
 * Runs the configuration screen. Opening loads its pictures and a font-name layer. Each draw
 * composes the background, the hover look, the selected cells and the font name into the new-scene
 * surface. Closing releases everything and shifts the animation clocks by the time spent open.
 * Input handlers move ConfigScreen's hovered cell or apply it through ApplyConfigClick to Settings
 * and the sound device, then set the redraw and fullRedraw flags, which UpdateConfigScreenFrame
 * turns into one draw and a scene swap. One cell table serves both drawing and hit testing.
 */
#include "screens/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cpu.h"
#include "app/fonts.h"
#include "app/frame.h"
#include "app/framedraw.h"
#include "app/pointer.h"
#include "app/settings.h"
#include "display/blend.h"
#include "display/blitlist.h"
#include "display/loaders.h"
#include "platform/clock.h"
#include "platform/surface.h"
#include "screens/msgtext.h"
#include "screens/msgwindow.h"
#include "screens/yesno.h"
#include "sound/scriptsound.h"
#include "sound/sound.h"
#include "sound/stream.h"
#include "stage/stage.h"
#include "stage/transition.h"

// As a global it starts zeroed, so open is 0 and the coverage pointers are null before the first
// open.
ConfigScreenRecord ConfigScreen;

static const char kChip[] = "CHIP.ARC";
// Slots 615 to 715 form one block that ReleaseScreenPictures frees as a whole. kFontNameBytes
// leaves room for the terminator in the 16-byte name buffer.
enum {
  kSlotBackground = 615,
  kSlotSheet = 616,
  kSlotFontName = 617,
  kSlotScreenLast = 715,
  kSelectedOffset = 176,
  kFontBoxW = 136,
  kFontBoxH = 28,
  kFontNameBytes = 15,
};

// Row indices in kRows order, which is also the hit-test order. Voice, Effects and Music must stay
// consecutive because the volume code addresses them as kRowVoice plus 0, 1 or 2.
enum {
  kRowMsgSpeed, kRowFont, kRowSkipType, kRowAutoSkip, kRowAutoMsg, kRowEffectSkip, kRowSystemDraw, kRowUseFilt,
  kRowDisplayMode, kRowVoice, kRowEffects, kRowMusic, kRowDeactiveSnd, kRowRButton, kRowJoyPad, kRowTitle,
  kRowClose,
};

// Each row's cells: cell c's rectangles are the first cell's moved by c steps.
static const struct {
  int32_t count;
  ConfigRect dst;
  int32_t dstStepX, dstStepY;
  ConfigRect src;
  int32_t srcStepX, srcStepY;
} kRows[kConfigRows] = {
    {4, {28, 148, 68, 172}, 40, 0, {0, 0, 40, 24}, 40, 0},
    {2, {160, 200, 188, 212}, 0, 12, {132, 24, 160, 36}, 0, 12},
    {2, {28, 252, 108, 276}, 80, 0, {0, 48, 80, 72}, 80, 0},
    {2, {28, 304, 108, 328}, 80, 0, {0, 72, 80, 96}, 80, 0},
    {2, {160, 356, 188, 368}, 0, 12, {132, 96, 160, 108}, 0, 12},
    {2, {220, 148, 300, 172}, 80, 0, {0, 120, 80, 144}, 80, 0},
    {2, {220, 200, 300, 224}, 80, 0, {0, 144, 80, 168}, 80, 0},
    {2, {220, 252, 300, 276}, 80, 0, {0, 168, 80, 192}, 80, 0},
    {2, {220, 304, 300, 328}, 80, 0, {0, 192, 80, 216}, 80, 0},
    {11, {412, 148, 428, 184}, 16, 0, {0, 216, 16, 252}, 16, 0},
    {11, {412, 212, 428, 248}, 16, 0, {0, 252, 16, 288}, 16, 0},
    {11, {412, 276, 428, 312}, 16, 0, {0, 288, 16, 324}, 16, 0},
    {2, {412, 340, 492, 364}, 80, 0, {0, 324, 80, 348}, 80, 0},
    {2, {620, 148, 700, 172}, 80, 0, {0, 348, 80, 372}, 80, 0},
    {2, {620, 200, 700, 224}, 80, 0, {0, 372, 80, 396}, 80, 0},
    {1, {696, 536, 736, 576}, 0, 0, {0, 396, 40, 436}, 0, 0},
    {1, {744, 536, 784, 576}, 0, 0, {48, 396, 88, 436}, 0, 0},
};

// Rows outside the table, such as the -1 of no hover, count as having no cells, so callers may
// pass an unchecked row.
int32_t ConfigCellCount(int32_t row) { return row >= 0 && row < kConfigRows ? kRows[row].count : 0; }

int ConfigCellRects(int32_t row, int32_t c, ConfigRect* dst, ConfigRect* src) {
  // This also rejects a bad row, whose count is 0.
  if (c < 0 || c >= ConfigCellCount(row)) return 0;
  // Cell c is the first cell shifted by c steps. In row 0 (four cells, step 40), cell 2 lands at
  // (108, 148, 148, 172) on the screen and comes from (80, 0, 120, 24) on the sheet.
  const auto& r = kRows[row];
  *dst = {r.dst.left + r.dstStepX * c, r.dst.top + r.dstStepY * c, r.dst.right + r.dstStepX * c,
          r.dst.bottom + r.dstStepY * c};
  *src = {r.src.left + r.srcStepX * c, r.src.top + r.srcStepY * c, r.src.right + r.srcStepX * c,
          r.src.bottom + r.srcStepY * c};
  return 1;
}

int ConfigScreenOpen() { return ConfigScreen.open != 0; }

static void ReleaseScreenPictures() {
  // Every slot of the block is released and its size and source records are zeroed, whether or not
  // it was filled, so this also undoes a half-finished open.
  for (SlotId s = kSlotBackground; s <= kSlotScreenLast; s++) {
    ReleaseSlot(s);
    memset(&SlotSizes[s], 0, sizeof SlotSizes[s]);
    memset(&SlotSources[s], 0, sizeof SlotSources[s]);
  }
  // coverage was handed out together with raw, so both are cleared and a later open starts from
  // null.
  free(ConfigScreen.coverageRaw);
  ConfigScreen.coverageRaw = nullptr;
  ConfigScreen.coverage = nullptr;
}

int OpenConfigScreen() {
  // A second open reports success without loading anything again.
  if (ConfigScreen.open) return 1;
  void* raw = nullptr;
  void* aligned = nullptr;
  if (!LoadWipToSurface(kSlotBackground, 1, kChip, "cfgbg.wip") || !LoadWipToSurface(kSlotSheet, 2, kChip, "cfgbg.wip") ||
      !CreateSlotSurface(kSlotFontName, kFontBoxW, kFontBoxH) ||
      !AllocAligned8((size_t)kFontBoxW * kFontBoxH, &raw, &aligned)) {
    // Released without the close's clock shift: the screen never opened, so no time was spent in it.
    ReleaseScreenPictures();
    return 0;
  }
  ConfigScreen.coverageRaw = raw;
  ConfigScreen.coverage = (uint8_t*)aligned;
  // No cell is hovered, so the first arrow key lands on the message speed's first cell through
  // SelectFirstCell.
  ConfigScreen.hoverColumn = ConfigScreen.hoverRow = -1;
  ConfigScreen.lastColumn = ConfigScreen.lastRow = -1;
  ConfigScreen.rememberedColumn = 0;
  // Set before the draw, which returns 0 on a closed screen. The draw with full set also renders
  // the font name into its layer.
  ConfigScreen.open = 1;
  ConfigScreen.fullRedraw = 1;
  DrawConfigScreen(1);
  // Cleared so the first frame update does not draw the same sheet again.
  ConfigScreen.fullRedraw = ConfigScreen.redraw = 0;
  // The same instant starts the cross-fade and becomes openTime, from which the close measures the
  // time to add to the animation clocks.
  uint32_t now = PlatformTimeMs();
  StartScreenOpenTransition(now);
  ConfigScreen.openTime = now;
  return 1;
}

void CloseConfigScreen() {
  if (!ConfigScreen.open) return;
  ReleaseScreenPictures();
  ConfigScreen.open = 0;
  // Unsigned subtraction keeps the elapsed time right across a wrap of the millisecond clock:
  // opened at 4294967000 and closed at 200 gives 496.
  ShiftAnimationClocks(PlatformTimeMs() - ConfigScreen.openTime);
  RedrawMessageWindow();
}

void CloseConfigScreenWithTransition(uint32_t now) {
  CloseConfigScreen();
  StartScreenCloseTransition(now);
}

// One opaque copy of a sheet rectangle (inclusive ends taken as the blit's exclusive ones, as drawn).
static void CopySheet(SlotId dst, const ConfigRect& src, int32_t dx, int32_t dy) {
  RectLTRB s{src.left, src.top, src.right, src.bottom};
  // The destination keeps the source's size: sheet (0, 0, 40, 24) copied to (28, 148) fills (28,
  // 148, 68, 172).
  RectLTRB d{dx, dy, dx + (src.right - src.left), dy + (src.bottom - src.top)};
  BlitCommand list[2] = {{dst, kSlotSheet, &s, &d, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
  RunBltFastList(list);
}

// Cell c of a row in its selected look; nothing for a value outside the row (a hand-edited settings file).
static void DrawSelected(SlotId dst, int32_t row, int64_t c) {
  ConfigRect d{}, s{};
  // c is 64-bit so an unsigned setting arrives whole, and a huge value fails the range check
  // instead of wrapping to a small cell.
  if (c < 0 || c >= ConfigCellCount(row) || !ConfigCellRects(row, (int32_t)c, &d, &s)) return;
  s.left += kSelectedOffset, s.right += kSelectedOffset;
  CopySheet(dst, s, d.left, d.top);
}

void CutConfigFontName(const char* name, char out[16]) {
  int32_t n = 0;
  // Adds whole steps as AdvanceChars measures them and stops before one that would pass 15 bytes.
  // 14 bytes followed by a two-byte step stop at 14, so n stays at most 15 and out[n] is inside
  // the 16 bytes. A step of 0 also ends the loop.
  for (;;) {
    int32_t step = AdvanceChars(name + n, 1);
    if (step == 0 || n + step > kFontNameBytes) break;
    n += step;
  }
  memcpy(out, name, (size_t)n);
  out[n] = 0;
}

static void DrawFontName() {
  // Coverage and layer are both cleared, so a shorter new name leaves nothing of the old one.
  memset(ConfigScreen.coverage, 0, (size_t)kFontBoxW * kFontBoxH);
  FillSurface(SlotSurface(kSlotFontName), 0);
  char name[kFontNameBytes + 1];
  CutConfigFontName(Settings.FontName, name);
  RenderText(kSlotFontName, 12, 4, 6, 8, 16, Settings.FontName, name, ConfigScreen.coverage, nullptr);
}

int DrawConfigScreen(int full) {
  if (!ConfigScreen.open) return 0;
  // With nothing to draw, the hover is still recorded as the last drawn one, and the 0 tells the
  // frame update not to swap scenes.
  if (!full && !ConfigScreen.redraw) {
    ConfigScreen.lastColumn = ConfigScreen.hoverColumn;
    ConfigScreen.lastRow = ConfigScreen.hoverRow;
    return 0;
  }
  SlotId t = (SlotId)TransitionState.newScene;
  static const RectLTRB kFrame{0, 0, kStageWidth, kStageHeight};
  // The whole background goes down first, covering the previous frame's hover and selection before
  // the new ones are drawn.
  BlitCommand bg[2] = {{t, kSlotBackground, &kFrame, &kFrame, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
  RunBltFastList(bg);
  int32_t hc = ConfigScreen.hoverColumn, hr = ConfigScreen.hoverRow;
  ConfigRect d{}, s{};
  // No hover (-1, -1) yields no rectangles, so neither the hover look nor the explanation strip is
  // drawn. For row 3 the strip is sheet (352, 168, 768, 224) copied to (272, 520).
  if (ConfigCellRects(hr, hc, &d, &s)) {
    CopySheet(t, s, d.left, d.top);
    CopySheet(t, {352, 56 * hr, 768, 56 * hr + 56}, 272, 520);
  }
  const SettingsRecord& st = Settings;
  DrawSelected(t, kRowMsgSpeed, st.MsgSpeed);
  // Switch rows keep cell 0 for on, hence the inverted choice. SystemDraw, DisplayMode and
  // RButtonMode instead use the value itself as the cell.
  DrawSelected(t, kRowSkipType, st.SkipType ? 0 : 1);
  DrawSelected(t, kRowAutoSkip, st.AutoSkip ? 0 : 1);
  // Values above 9 have no digit picture and show nothing.
  if (st.AutoMsg <= 9)
    CopySheet(t, {28 * (int32_t)st.AutoMsg, 436, 28 * (int32_t)st.AutoMsg + 28, 460}, kConfigAutoMsgX, kConfigAutoMsgY);
  DrawSelected(t, kRowEffectSkip, st.EffectSkip ? 0 : 1);
  DrawSelected(t, kRowSystemDraw, st.SystemDraw);
  DrawSelected(t, kRowUseFilt, st.UseFilt ? 0 : 1);
  DrawSelected(t, kRowDisplayMode, st.DisplayMode ? 1 : 0);
  for (int g = 0; g < 3; g++) {
    int32_t row = kRowVoice + g;
    // The mute cell stays in its hover look while it is hovered.
    if (st.Mute[g] && !(hr == row && hc == 0)) DrawSelected(t, row, 0);
    // Volumes are stored as 100 times a cell: 700 selects cell 7, and 1000 selects the last cell,
    // 10.
    DrawSelected(t, row, st.Volume[g] / 100);
  }
  DrawSelected(t, kRowDeactiveSnd, st.DeactiveSnd ? 0 : 1);
  DrawSelected(t, kRowRButton, st.RButtonMode);
  DrawSelected(t, kRowJoyPad, st.EnableJoyPad ? 0 : 1);
  // SSE takes precedence over MMX. With neither, the background shows through.
  CpuFeatures cpu;
  DetectCpuFeatures(&cpu);
  if (cpu.SSE)
    CopySheet(t, {40, 460, 80, 504}, 744, 36);
  else if (cpu.MMX)
    CopySheet(t, {0, 460, 40, 504}, 744, 36);
  // The name is rendered only on a full draw. Other draws reuse the layer and coverage left by the
  // last one.
  if (full) DrawFontName();
  // In glyph text mode the layer is blended through its coverage bytes; otherwise it is a
  // colour-keyed copy.
  if (GlyphTextMode) {
    BlendSurfaces(t, t, kSlotFontName, kConfigFontBoxX, kConfigFontBoxY, kConfigFontBoxX, kConfigFontBoxY, 0, 0,
                  kFontBoxW, kFontBoxH, 0, ConfigScreen.coverage, kBlendMask);
  } else {
    RectLTRB src{0, 0, kFontBoxW, kFontBoxH};
    RectLTRB dst{kConfigFontBoxX, kConfigFontBoxY, kConfigFontBoxX + kFontBoxW, kConfigFontBoxY + kFontBoxH};
    BlitCommand list[2] = {{t, kSlotFontName, &src, &dst, kBlitSrcKey}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
    RunBltFastList(list);
  }
  ConfigScreen.lastColumn = hc;
  ConfigScreen.lastRow = hr;
  return 1;
}

void UpdateConfigScreenFrame() {
  if (!ConfigScreen.open) return;
  // fullRedraw doubles as the full argument, so a full request draws even with redraw clear. Both
  // flags are cleared whether or not it drew.
  int drew = DrawConfigScreen(ConfigScreen.fullRedraw);
  ConfigScreen.fullRedraw = ConfigScreen.redraw = 0;
  if (drew) SwapScenes();
}

void RedrawConfigAfterReload() {
  // Nothing is done for a closed screen, since the next open draws in full anyway.
  if (ConfigScreen.open) ConfigScreen.redraw = ConfigScreen.fullRedraw = 1;
}

void HitTestConfig(int32_t x, int32_t y, int32_t* column, int32_t* row) {
  for (int32_t r = 0; r < kConfigRows; r++)
    for (int32_t c = 0; c < kRows[r].count; c++) {
      ConfigRect d{}, s{};
      ConfigCellRects(r, c, &d, &s);
      // Ends are inclusive and a row's cells touch, so a shared edge goes to the earlier cell:
      // (68, 160) is row 0 cell 0, not cell 1.
      if (x >= d.left && x <= d.right && y >= d.top && y <= d.bottom) {
        *column = c, *row = r;
        return;
      }
    }
  *column = *row = -1;
}

// With no cell hovered any move selects the message speed's first cell. 1 when it did.
static int SelectFirstCell(int32_t* column, int32_t* row) {
  // Any row outside the table counts as no hover, so the first move in any direction lands on (0,
  // 0) and uses up the press.
  if (*row >= 0 && *row < kConfigRows) return 0;
  *column = *row = 0;
  ConfigScreen.rememberedColumn = 0;
  return 1;
}

static int MoveRow(int32_t* column, int32_t* row, int32_t dRow) {
  if (SelectFirstCell(column, row)) return 1;
  int32_t next = *row + dRow;
  // Rows do not wrap: up from row 0 or down from the close row reports no change.
  if (next < 0 || next >= kConfigRows) return 0;
  // The remembered column is clamped to the new row. From music cell 7 down to the two-cell row it
  // becomes 1, and moving back up restores 7 because rememberedColumn is not changed here.
  int32_t c = ConfigScreen.rememberedColumn, last = kRows[next].count - 1;
  *row = next;
  *column = c < last ? c : last;
  return 1;
}

static int MoveColumn(int32_t* column, int32_t* row, int32_t dColumn) {
  if (SelectFirstCell(column, row)) return 1;
  int32_t next = *column + dColumn;
  // Columns stop at the row's ends without wrapping. A successful move becomes the column that up
  // and down aim for.
  if (next < 0 || next >= kRows[*row].count) return 0;
  *column = ConfigScreen.rememberedColumn = next;
  return 1;
}

int ConfigNavUp(int32_t* column, int32_t* row) { return MoveRow(column, row, -1); }
int ConfigNavDown(int32_t* column, int32_t* row) { return MoveRow(column, row, 1); }
int ConfigNavLeft(int32_t* column, int32_t* row) { return MoveColumn(column, row, -1); }
int ConfigNavRight(int32_t* column, int32_t* row) { return MoveColumn(column, row, 1); }

// A two-cell switch where cell 0 means on: 1 when the setting changed.
static int SetSwitch(uint32_t* setting, uint32_t value) {
  // MsgSpeed also uses this, with the cell index itself as the value.
  if (*setting == value) return 0;
  *setting = value;
  return 1;
}

// Volume row g (0 voices, 1 effects, 2 music), cell c.
static void ApplyVolumeCell(int g, int32_t c) {
  SoundDevice* device = Sound ? Sound->device : nullptr;
  // Cells 1 to 10 set the level to 100 times the cell (cell 5 gives 500) without touching the mute
  // flag. Clicking the current level changes nothing and asks for no redraw.
  if (c >= 1) {
    uint32_t v = 100u * (uint32_t)c;
    if (Settings.Volume[g] == v) return;
    Settings.Volume[g] = v;
    if (g == 0) {
      // Voices reach only the script's voice channel and effects the effect slot. Either is
      // skipped when the device or that slot is absent.
      if (device && device->slots[SOUND_VOICE_SLOT + SOUND_SCRIPT_VOICE_CHANNEL])
        RequestChannelVolume(device->slots[SOUND_VOICE_SLOT + SOUND_SCRIPT_VOICE_CHANNEL], (int32_t)v);
    } else if (g == 1) {
      if (device && device->slots[SOUND_EFFECT_SLOT]) RequestChannelVolume(device->slots[SOUND_EFFECT_SLOT], (int32_t)v);
    } else {
      SetBgmVolume(Sound, (int32_t)v);
    }
    ConfigScreen.redraw = 1;
    return;
  }
  // Cell 0 toggles mute, and muting stops what plays in that group. Unmuting effects restarts the
  // script's active looping or waited effects, and unmuting music restarts the script's current
  // track. Unmuted voices are not replayed.
  Settings.Mute[g] = !Settings.Mute[g];
  if (Settings.Mute[g]) {
    if (g == 0)
      ScriptStopVoice();
    else if (g == 1)
      StopAllSoundEffects();
    else
      StopBgm(Sound);
  } else if (g == 1) {
    for (int i = 0; i < 3; i++) {
      const ScriptSoundEffect& e = ScriptSoundEffects[i];
      // Effects restart at the stored effect volume, so a level chosen while muted takes effect
      // here.
      if (e.active && (e.loop || e.wait)) PlayEffectOrVoice(Sound, i, e.name, 0, (int32_t)Settings.Volume[1], e.loop);
    }
  } else if (g == 2) {
    if (ScriptBgmState.playing) PlayBgm(Sound, ScriptBgmState.name, (int32_t)Settings.Volume[2], 0, 0);
  }
  ConfigScreen.redraw = 1;
}

// Back to the title: the yes/no dialog asks first (question 2), from the keyboard with "no" preselected.
static void AskBackToTitle(int fromKeyboard) { AskYesNo(kAskTitle, !fromKeyboard, 1); }

void ApplyConfigClick(int fromKeyboard, uint32_t now) {
  int32_t c = ConfigScreen.hoverColumn, row = ConfigScreen.hoverRow;
  // A click with no hover, or with a hover outside the table, does nothing.
  if (row < 0 || row >= kConfigRows || c < 0 || c >= kRows[row].count) return;
  SettingsRecord& st = Settings;
  uint32_t& redraw = ConfigScreen.redraw;
  switch (row) {
    case kRowMsgSpeed:
      if (SetSwitch(&st.MsgSpeed, (uint32_t)c)) redraw = 1;
      break;
    case kRowFont:
      // Cell 0 steps to the next font and cell 1 to the previous. Only fullRedraw is set, which
      // suffices because the frame update passes it as the full argument, and the name layer must
      // be rendered again.
      if (c == 0)
        SelectNextFont();
      else
        SelectPreviousFont();
      ConfigScreen.fullRedraw = 1;
      break;
    case kRowSkipType:
      if (SetSwitch(&st.SkipType, c == 0)) ConfigScreen.fullRedraw = 1;
      break;
    case kRowAutoSkip:
      if (SetSwitch(&st.AutoSkip, c == 0)) redraw = ConfigScreen.fullRedraw = 1;
      break;
    case kRowAutoMsg: {
      // Cell 1 counts up and cell 0 down, wrapping within 0..9: 9 up gives 0, 0 down gives 9, and
      // an out-of-range 12 down gives 11, which becomes 0.
      int32_t v = (int32_t)st.AutoMsg + (c == 1 ? 1 : -1);
      st.AutoMsg = v < 0 ? 9 : v > 9 ? 0 : (uint32_t)v;
      redraw = 1;
      break;
    }
    case kRowEffectSkip:
      if (SetSwitch(&st.EffectSkip, c == 0)) redraw = 1;
      break;
    case kRowSystemDraw:
      // Here cell 1 means on, and the system cursor is shown or hidden to match.
      if (SetSwitch(&st.SystemDraw, c != 0)) {
        SetSystemCursorVisible((int)st.SystemDraw);
        redraw = 1;
      }
      break;
    case kRowUseFilt:
      if (SetSwitch(&st.UseFilt, c == 0)) redraw = 1;
      break;
    case kRowDisplayMode:
      // Cell 1 is full screen, as drawn. The mode is toggled only when the clicked cell differs
      // from the current state.
      if ((c == 0 && FullScreenActive) || (c == 1 && !FullScreenActive)) {
        ToggleFullScreen();
        // The switch re-creates every surface: the font name's layer comes back black, so it is drawn again.
        redraw = ConfigScreen.fullRedraw = 1;
      }
      break;
    case kRowVoice:
    case kRowEffects:
    case kRowMusic:
      ApplyVolumeCell(row - kRowVoice, c);
      break;
    case kRowDeactiveSnd:
      if (SetSwitch(&st.DeactiveSnd, c == 0)) redraw = 1;
      break;
    case kRowRButton:
      // Cell 1 selects mode 1, and the message window base is composed again for the new mode.
      if (SetSwitch(&st.RButtonMode, c != 0)) {
        ComposeMsgWindowBase();
        ConfigScreen.fullRedraw = 1;
      }
      break;
    case kRowJoyPad:
      if (SetSwitch(&st.EnableJoyPad, c == 0)) redraw = 1;
      break;
    case kRowTitle:
      AskBackToTitle(fromKeyboard);
      break;
    case kRowClose:
      CloseConfigScreenWithTransition(now);
      break;
  }
}

void HandleConfigKeys(int up, int left, int down, int right, int confirm, int cancel, uint32_t now) {
  // Keys are ignored while a transition runs, including the opening cross-fade.
  if (!ConfigScreen.open || TransitionRunning()) return;
  int changed = 0;
  // Several directions in one pass are applied in turn, each starting from the previous one's
  // result.
  if (up) changed |= ConfigNavUp(&ConfigScreen.hoverColumn, &ConfigScreen.hoverRow);
  if (left) changed |= ConfigNavLeft(&ConfigScreen.hoverColumn, &ConfigScreen.hoverRow);
  if (down) changed |= ConfigNavDown(&ConfigScreen.hoverColumn, &ConfigScreen.hoverRow);
  if (right) changed |= ConfigNavRight(&ConfigScreen.hoverColumn, &ConfigScreen.hoverRow);
  if (changed) ConfigScreen.redraw = 1;
  if (confirm) ApplyConfigClick(1, now);
  // open is checked again because a confirm on the close cell has already closed the screen and
  // started its transition.
  if (cancel && ConfigScreen.open) CloseConfigScreenWithTransition(now);
}

void HandleConfigHover(int32_t x, int32_t y) {
  if (!ConfigScreen.open || TransitionRunning()) return;
  int32_t c, r;
  HitTestConfig(x, y, &c, &r);
  // Only a change of hovered cell asks for a redraw; moving within one cell does not.
  if (c != ConfigScreen.hoverColumn || r != ConfigScreen.hoverRow) ConfigScreen.redraw = 1;
  ConfigScreen.hoverColumn = c;
  ConfigScreen.hoverRow = r;
}

void HandleConfigLeftClick(uint32_t now) {
  // There is no transition check here, so a click during the opening cross-fade still applies the
  // hovered cell.
  if (ConfigScreen.open) ApplyConfigClick(0, now);
}

void HandleConfigRightClick(uint32_t now) {
  if (ConfigScreen.open && !TransitionRunning()) CloseConfigScreenWithTransition(now);
}
