// The backlog screen: opening and closing with their cross-fades, the display lines built from the ring,
// the page drawn, scrolling, the voice replay of a line, and its input.
#include "screens/backlogscreen.h"

#include <cstdlib>
#include <cstring>

#include "app/cpu.h"
#include "app/frame.h"
#include "app/framedraw.h"
#include "app/input.h"
#include "app/settings.h"
#include "display/blend.h"
#include "display/blitlist.h"
#include "display/loaders.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "screens/backlog.h"
#include "screens/msgtext.h"
#include "screens/msgwindow.h"
#include "stage/overlay.h"
#include "stage/stage.h"
#include "stage/transition.h"

BacklogScreenRecord BacklogScreen;

static const char kChip[] = "CHIP.ARC";

// The label line of a choice list: "【選択肢】" in code page 932.
static const char kChoiceLabel[] = "\x81\x79\x91\x49\x91\xf0\x8e\x88\x81\x7a";
static const char kNameOpen[] = "\x81\x79", kNameClose[] = "\x81\x7a";  // full-width lenticular brackets
static const char kFullWidthSpace[] = "\x81\x40";

int BacklogScreenOpen() { return BacklogRing.screenOpen && BacklogScreen.lines; }

void FreeBacklog() {
  BacklogScreenRecord& b = BacklogScreen;
  for (SlotId s = kBacklogFirstSlot; s <= kBacklogLastSlot; s++) ReleaseSlot(s);
  free(b.hitMapRaw);
  free(b.coverageRaw);
  free(b.iconMaskRaw);
  free(b.lines);
  free(b.entryOf);
  b.hitMapRaw = b.coverageRaw = b.iconMaskRaw = nullptr;
  b.hitMap = b.coverage = b.iconMask = nullptr;
  b.lines = nullptr;
  b.entryOf = nullptr;
  b.hitWidth = b.hitHeight = 0;
  b.lineCount = b.top = 0;
  b.frameCount = 0;
  memset(b.frames, 0, sizeof b.frames);
  memset(&b.icon, 0, sizeof b.icon);
}

// The pictures, masks, text layer and coverage buffer. 1/0 (the caller frees on 0).
static int LoadBacklogPictures() {
  BacklogScreenRecord& b = BacklogScreen;
  uint32_t count = GetWipFrameCount(kChip, "blog.wip");
  if (count == 0 || count > kBacklogLastSlot - kBacklogFirstSlot + 1) return 0;
  if (count > kBacklogFramesUsed) count = kBacklogFramesUsed;  // the rest is never drawn
  for (uint32_t k = 1; k <= count; k++) {
    uint32_t depth;
    if (!LoadWipToSurfaceWithInfo(kBacklogFirstSlot + (SlotId)k - 1, k, &b.frames[k - 1], &depth, kChip, "blog.wip"))
      return 0;
    b.frameCount = k;
  }
  uint32_t w = b.frames[0].width, h = b.frames[0].height;
  if (!LoadMaskImageOfSize(kChip, "blog.msk", w, h, &b.hitMapRaw, &b.hitMap)) return 0;
  b.hitWidth = (int32_t)w, b.hitHeight = (int32_t)h;
  if (!CreateSlotSurface(kBacklogTextSlot, kBacklogTextWidth, kBacklogTextHeight)) return 0;
  void* aligned = nullptr;
  if (!AllocAligned8((size_t)kBacklogTextWidth * kBacklogTextHeight, &b.coverageRaw, &aligned)) return 0;
  b.coverage = (uint8_t*)aligned;
  uint32_t depth;
  if (!LoadWipToSurfaceWithInfo(kBacklogIconSlot, 1, &b.icon, &depth, kChip, "vicon.wip")) return 0;
  // Both icons (at rest and lit) side by side: the mask is read with the picture's width.
  if (b.icon.width < 2 * kBacklogIconSize || b.icon.height < kBacklogIconSize) return 0;
  return LoadMaskImageOfSize(kChip, "vicon.msk", b.icon.width, b.icon.height, &b.iconMaskRaw, &b.iconMask);
}

int OpenBacklog(int reset) {
  BacklogScreenRecord& b = BacklogScreen;
  if (reset) b.item = kBacklogNoItem;
  FreeBacklog();
  if (!LoadBacklogPictures() || !BuildBacklogLines()) {
    FreeBacklog();
    return 0;
  }
  BacklogRing.screenOpen = 1;
  b.fullRedraw = b.redraw = 1;
  b.top = b.lineCount > kBacklogPageLines ? b.lineCount - kBacklogPageLines : 0;
  b.wheelCount = 0;
  DrawBacklog();
  uint32_t now = PlatformTimeMs();
  StartScreenOpenTransition(now);
  b.openTime = now;
  return 1;
}

void CloseBacklog() {
  FreeBacklog();
  uint32_t openFor = PlatformTimeMs() - BacklogScreen.openTime;
  ShiftAnimationClocks(openFor);
  // The overlay picture glided on over the page: its clock keeps the time it ran, or it would jump back.
  ShiftOverlayClock(0u - openFor);
  BacklogRing.screenOpen = 0;
}

void CloseBacklogWithTransition() {
  CloseBacklog();
  StartScreenCloseTransition(PlatformTimeMs());
}

int GetWrappedLine(const char* text, uint32_t n, char* out) {
  const char* p = text;
  for (uint32_t i = 0; *p; i++) {
    uint32_t advance, length = NextMessageLine(p, &advance);
    if (i == n) {
      memcpy(out, p, length);
      out[length] = 0;
      return 1;
    }
    p += advance;
  }
  return 0;
}

// A field of a loaded ring need not be terminated: its text up to the field's end.
static void TerminatedCopy(char* out, size_t outSize, const char* field, size_t fieldSize) {
  size_t n = strnlen(field, fieldSize);
  if (n >= outSize) n = outSize - 1;
  memcpy(out, field, n);
  out[n] = 0;
}

// The options a choice entry shows: its count, at most 4.
static uint32_t ChoiceOptions(const BacklogEntry& e) { return e.choiceCount > 4 ? 4 : e.choiceCount; }

// Display lines of one entry, its separator not included. The message's lines are counted from its text
// (what a loaded ring says of them is not trusted).
static int32_t EntryLines(const BacklogEntry& e) {
  if (e.isChoice) return 1 + (int32_t)ChoiceOptions(e);
  char text[kBacklogTextField + 1];
  TerminatedCopy(text, sizeof text, e.text, sizeof e.text);
  return (e.hasName ? 1 : 0) + (int32_t)CountMessageLines(text);
}

// Line `i` receives `a` followed by `b`, cut to 44 bytes on a character boundary.
static void SetLine(int32_t i, const char* a, const char* b = "", const char* c = "") {
  char joined[256];  // two markers and a text field at most
  snprintf(joined, sizeof joined, "%s%s%s", a, b, c);
  Cp932CopyBounded(BacklogScreen.lines[i].text, sizeof BacklogScreen.lines[i].text, joined);
}

int BuildBacklogLines() {
  BacklogScreenRecord& b = BacklogScreen;
  free(b.lines), free(b.entryOf);
  b.lines = nullptr, b.entryOf = nullptr, b.lineCount = 0;
  uint32_t count = BacklogRing.count > kBacklogEntries ? (uint32_t)kBacklogEntries : BacklogRing.count;
  uint32_t oldest = BacklogOldestIndex();
  int32_t total = 0;
  for (uint32_t k = 0; k < count; k++)
    total += EntryLines(BacklogRing.entries[(oldest + k) % kBacklogEntries]) + (k ? 1 : 0);
  size_t records = total > 0 ? (size_t)total : 1;
  b.lines = (BacklogLine*)calloc(records, sizeof *b.lines);
  b.entryOf = (int32_t*)calloc(records, sizeof *b.entryOf);
  if (!b.lines || !b.entryOf) {
    free(b.lines), free(b.entryOf);
    b.lines = nullptr, b.entryOf = nullptr;
    return 0;
  }
  for (size_t i = 0; i < records; i++) b.entryOf[i] = -1;
  int32_t at = 0;
  for (uint32_t k = 0; k < count; k++) {
    uint32_t index = (oldest + k) % kBacklogEntries;
    const BacklogEntry& e = BacklogRing.entries[index];
    if (k) at++;  // the blank separator
    if (e.isChoice) {
      SetLine(at++, kChoiceLabel);
      for (uint32_t o = 0; o < ChoiceOptions(e); o++) {
        char option[kBacklogOptionPitch + 1];
        TerminatedCopy(option, sizeof option, e.text + kBacklogOptionPitch * o, kBacklogOptionPitch);
        SetLine(at++, o == e.chosenIndex ? ">>" : kFullWidthSpace, option);
      }
      continue;
    }
    if (e.hasName) {
      char name[kBacklogNameField + 1];
      TerminatedCopy(name, sizeof name, e.name, sizeof e.name);
      SetLine(at++, kNameOpen, name, kNameClose);
    }
    char text[kBacklogTextField + 1];
    TerminatedCopy(text, sizeof text, e.text, sizeof e.text);
    for (uint32_t n = 0, lines = CountMessageLines(text); n < lines; n++) {
      char line[kBacklogTextField + 1] = "";
      GetWrappedLine(text, n, line);
      if (n == 0) b.entryOf[at] = (int32_t)index;
      SetLine(at++, line);
    }
  }
  b.lineCount = total;
  return 1;
}

// Frame k of "blog.wip" at its record's place on the page, with the colour key when it is transparent.
static void DrawPageFrame(uint32_t k, const RectLTRB* part = nullptr, const RectLTRB* at = nullptr) {
  if (k < 1 || k > BacklogScreen.frameCount) return;
  const WipFrameRecord& r = BacklogScreen.frames[k - 1];
  const SlotId page = (SlotId)TransitionState.newScene, slot = kBacklogFirstSlot + (SlotId)k - 1;
  if (!part && !at) return BlitFrameAt(page, slot, r, 0, 0);
  RectLTRB src{0, 0, (int32_t)r.width, (int32_t)r.height};
  RectLTRB dst{r.x, r.y, r.x + (int32_t)r.width, r.y + (int32_t)r.height};
  BlitCommand list[2] = {{page, slot, part ? part : &src, at ? at : &dst, r.transparent ? (uint32_t)kBlitSrcKey : 0},
                         {kSlotListEnd, 0, nullptr, nullptr, 0}};
  RunBltFastList(list);
}

int CanScrollBacklogDown() {
  const BacklogScreenRecord& b = BacklogScreen;
  return b.lineCount > kBacklogPageLines && b.top + kBacklogPageLines < b.lineCount;
}

// The ring entry whose first line is display line `line`, or null (another line, or none).
static const BacklogEntry* EntryOfLine(int32_t line) {
  const BacklogScreenRecord& b = BacklogScreen;
  if (!b.entryOf || line < 0 || line >= b.lineCount || b.entryOf[line] < 0) return nullptr;
  return &BacklogRing.entries[b.entryOf[line] % kBacklogEntries];
}

// The voice of display line `line`'s message, when it has one.
static const char* VoiceOfLine(int32_t line) {
  const BacklogEntry* e = EntryOfLine(line);
  if (!e || !e->hasVoice || e->isChoice || !e->voice[0] || e->voice[sizeof e->voice - 1]) return nullptr;
  return e->voice;
}

// The text layer rendered again: lines top .. top + 18 (empty ones skipped).
static void RenderPageText() {
  BacklogScreenRecord& b = BacklogScreen;
  if (GlyphTextMode && b.coverage)
    memset(b.coverage, 0, (size_t)kBacklogTextWidth * kBacklogTextHeight);
  else
    FillSurface(SlotSurface(kBacklogTextSlot), 0);
  for (int32_t i = 0; i < kBacklogPageLines && b.top + i < b.lineCount; i++) {
    const char* text = b.lines[b.top + i].text;
    if (!text[0]) continue;
    RenderText(kBacklogTextSlot, kBacklogTextColour, kBacklogLineX, kBacklogLineY + kBacklogLinePitch * i,
               kBacklogCellWidth, kBacklogCellHeight, Settings.FontName, text, b.coverage, nullptr);
  }
  // A font that failed on the way turned to plain text for good: that path draws into a black layer.
  b.fullRedraw = 0;
}

void DrawBacklog() {
  BacklogScreenRecord& b = BacklogScreen;
  const SlotId page = (SlotId)TransitionState.newScene;
  static const RectLTRB kFrame{0, 0, kStageWidth, kStageHeight};
  DrawPageFrame(1, nullptr, &kFrame);
  if (b.item >= kBacklogPageUp && b.item <= kBacklogClose) {
    DrawPageFrame((uint32_t)b.item + 1);
    const WipFrameRecord& strip = b.frames[kBacklogCaptionFrame - 1];
    RectLTRB src{0, kBacklogCaptionHeight * (b.item - 1), kBacklogCaptionWidth, kBacklogCaptionHeight * b.item};
    RectLTRB dst{kBacklogCaptionX, kBacklogCaptionY, kBacklogCaptionX + kBacklogCaptionWidth,
                 kBacklogCaptionY + kBacklogCaptionHeight};
    // A caption strip too short for the item shows nothing.
    if (b.frameCount >= kBacklogCaptionFrame && (int32_t)strip.height >= src.bottom &&
        (int32_t)strip.width >= src.right)
      DrawPageFrame(kBacklogCaptionFrame, &src, &dst);
  }
  if (b.top == 0) DrawPageFrame(7), DrawPageFrame(8);
  if (!CanScrollBacklogDown()) DrawPageFrame(9), DrawPageFrame(10);
  if (b.fullRedraw) {
    int glyph = GlyphTextMode;
    RenderPageText();
    if (glyph && !GlyphTextMode) RenderPageText();  // the glyph path failed midway: all lines by the plain one
  }
  if (GlyphTextMode) {
    BlendSurfaces(page, page, kBacklogTextSlot, kBacklogTextX, kBacklogTextY, kBacklogTextX, kBacklogTextY, 0, 0,
                  kBacklogTextWidth, kBacklogTextHeight, 0, b.coverage, kBlendMask);
  } else {
    static const RectLTRB kLayer{0, 0, kBacklogTextWidth, kBacklogTextHeight};
    static const RectLTRB kAt{kBacklogTextX, kBacklogTextY, kBacklogTextX + kBacklogTextWidth,
                              kBacklogTextY + kBacklogTextHeight};
    BlitCommand keyed[2] = {{page, kBacklogTextSlot, &kLayer, &kAt, kBlitSrcKey}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
    RunBltFastList(keyed);
  }
  for (int32_t i = 0; i < kBacklogPageLines && b.top + i < b.lineCount; i++) {
    if (!VoiceOfLine(b.top + i)) continue;
    int32_t sx = b.item == kBacklogFirstLineItem + i ? kBacklogIconSize : 0;
    int32_t y = kBacklogIconY + kBacklogLinePitch * i;
    BlendSurfaces(page, page, kBacklogIconSlot, kBacklogIconX, y, kBacklogIconX, y, sx, 0, kBacklogIconSize,
                  kBacklogIconSize, 0, b.iconMask, kBlendMask);
  }
}

void DrawBacklogScreen() {
  if (!BacklogScreenOpen() || !BacklogScreen.redraw) return;
  DrawBacklog();
  SwapScenes();
  BacklogScreen.redraw = 0;
}

void RedrawBacklogAfterReload() {
  if (BacklogScreenOpen()) BacklogScreen.redraw = BacklogScreen.fullRedraw = 1;
}

int32_t HitTestBacklog(int32_t x, int32_t y) {
  const BacklogScreenRecord& b = BacklogScreen;
  if (!b.hitMap || x < 0 || y < 0 || x >= b.hitWidth || y >= b.hitHeight) return 0;
  int32_t item = b.hitMap[(size_t)y * (size_t)b.hitWidth + (size_t)x];
  // The byte picks frames and lines: only the items of the page count.
  return item <= kBacklogLastLineItem ? item : 0;
}

static void RedrawPage() { BacklogScreen.fullRedraw = BacklogScreen.redraw = 1; }

// Moves the page's top line by `delta`, kept inside 0 .. max(lineCount - 19, 0). 1 when it moved.
static int ScrollPage(int32_t delta) {
  BacklogScreenRecord& b = BacklogScreen;
  int32_t last = b.lineCount > kBacklogPageLines ? b.lineCount - kBacklogPageLines : 0;
  int32_t top = b.top + delta;
  if (top > last) top = last;
  if (top < 0) top = 0;
  if (top == b.top) return 0;
  b.top = top;
  RedrawPage();
  return 1;
}

const char* BacklogScreenVoice() {
  const BacklogScreenRecord& b = BacklogScreen;
  if (b.item < kBacklogFirstLineItem || b.item > kBacklogLastLineItem) return nullptr;
  return VoiceOfLine(b.top + b.item - kBacklogFirstLineItem);
}

void ClickBacklogItem() {
  BacklogScreenRecord& b = BacklogScreen;
  switch (b.item) {
    case kBacklogPageUp: ScrollPage(-kBacklogPageLines); break;
    case kBacklogLineUp: ScrollPage(-1); break;
    case kBacklogLineDown:
      if (CanScrollBacklogDown()) ScrollPage(1);
      break;
    case kBacklogPageDown:
      if (CanScrollBacklogDown()) ScrollPage(kBacklogPageLines);
      break;
    case kBacklogClose: CloseBacklogWithTransition(); break;
    default:
      // ReplayVoice plays the selected line's voice while the screen is open.
      if (BacklogScreenVoice() && !Settings.Mute[0]) ReplayVoice();
      break;
  }
}

void BacklogMiddleClick() {
  if (BacklogScreen.item >= kBacklogFirstLineItem) ClickBacklogItem();
}

// ---------------------------------------------------------------------------------------------------------
// Input.

static int BacklogKeys(uint32_t, const InputState* kb, const InputState* pad) {
  BacklogScreenRecord& b = BacklogScreen;
  if (TransitionRunning()) return 1;
  int acted = 0;
  static const int32_t kByDirection[4] = {kBacklogLineUp, kBacklogLineDown, kBacklogPageUp, kBacklogPageDown};
  for (int d = kDirUp; d <= kDirRight; d++)
    if (ScreenDirection(d, kb, pad)) {
      b.item = kByDirection[d];
      ClickBacklogItem();
      acted = 1;
    }
  // Tab, pad button 7 or numeric-pad 7: the next voiced line of the page.
  if (((kb->pressed >> kKeyBitTab) & 1) || ((kb->pressed >> kKeyBitPad7) & 1) ||
      ((pad->pressed >> (kPadBitButton0 + 7)) & 1)) {
    int32_t n = b.lineCount < kBacklogPageLines ? b.lineCount : kBacklogPageLines;
    int32_t start = b.item < kBacklogFirstLineItem ? 0 : b.item - (kBacklogFirstLineItem - 1);
    for (int32_t k = 0; k < n; k++) {
      int32_t j = (start + k) % n;
      if (!VoiceOfLine(b.top + j)) continue;
      if (b.item != kBacklogFirstLineItem + j) {
        b.item = kBacklogFirstLineItem + j;
        b.redraw = 1;
        acted = 1;
      }
      break;
    }
  }
  if (ConfirmInput(kb, pad) && b.item >= kBacklogFirstLineItem) {
    ClickBacklogItem();
    acted = 1;
  }
  if (CancelInput(kb, pad)) {
    b.item = kBacklogClose;
    ClickBacklogItem();
  }
  // A keyboard action never leaves a button highlighted.
  if (!acted && b.item >= kBacklogPageUp && b.item <= kBacklogClose) {
    b.item = kBacklogNoItem;
    b.redraw = 1;
  }
  return 1;
}

static int BacklogHover(int32_t x, int32_t y, int32_t wheel) {
  BacklogScreenRecord& b = BacklogScreen;
  if (TransitionRunning()) return 1;
  int32_t item = HitTestBacklog(x, y);
  if (item != b.item) b.item = item, b.redraw = 1;
  if (wheel == 0) {
    b.wheelCount = 0;
    return 1;
  }
  // One line a pass, two while the wheel keeps turning; away from the player scrolls up.
  int32_t lines = b.wheelCount == 0 ? 1 : 2;
  if (wheel > 0 && b.top > 0)
    ScrollPage(-lines);
  else if (wheel < 0 && CanScrollBacklogDown())
    ScrollPage(lines);
  b.wheelCount++;
  return 1;
}

static int BacklogLeftClick(int32_t, int32_t) {
  if (!TransitionRunning()) ClickBacklogItem();
  return 1;
}

static int BacklogRightClick() {
  if (!TransitionRunning()) CloseBacklogWithTransition();
  return 1;
}

const ScreenInputHook BacklogInputHook = {BacklogScreenOpen, BacklogKeys, BacklogHover, BacklogLeftClick,
                                          BacklogRightClick};
