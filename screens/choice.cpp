#include "screens/choice.h"

#include <cstdlib>
#include <cstring>

#include "app/cpu.h"
#include "app/frame.h"
#include "app/settings.h"
#include "display/blend.h"
#include "display/blitlist.h"
#include "display/loaders.h"
#include "display/slots.h"
#include "display/wip.h"
#include "platform/surface.h"
#include "script/records.h"
#include "script/variables.h"
#include "screens/backlog.h"
#include "screens/msgtext.h"
#include "screens/msgwindow.h"
#include "screens/yesno.h"

ChoiceSlideRecord ChoiceSlide;
ChoiceWindowArt ChoiceWindow;

static const char kChip[] = "CHIP.ARC";
enum {
  kSlotHoverRow = 1007, kSlotChoiceWindow = 1008, kSlotChoiceText = 1009, kSlotRestRow = 1010,
  kChoiceTextColour = 0, kChoiceReadColour = 4, kChoiceHoverColour = 13,
};


static int Skipping() { return MessageState.skip || MessageState.readSkip; }

// Options the block holds, kept inside its table whatever a loaded record says.
static uint32_t OptionCount() { return ChoiceBlock.count > 4 ? 4 : ChoiceBlock.count; }

static void FreeMask(void** raw, uint8_t** aligned) {
  free(*raw);
  *raw = nullptr;
  *aligned = nullptr;
}

void FreeChoiceWindowArt() {
  FreeMask(&ChoiceWindow.restMaskRaw, &ChoiceWindow.restMask);
  FreeMask(&ChoiceWindow.hoverMaskRaw, &ChoiceWindow.hoverMask);
  FreeMask(&ChoiceWindow.textLayerRaw, &ChoiceWindow.textLayer);
}

// A row picture into `slot` and its mask, both 384 x 41 (the mask is read at the row's pixels).
static int LoadRow(SlotId slot, const char* picture, const char* maskName, void** raw, uint8_t** mask) {
  WipFrameRecord r;
  uint32_t depth;
  if (!LoadWipToSurface(slot, 1, kChip, picture)) return 0;
  PlatformSurface* s = SlotSurface(slot);
  if (!s || s->width != kChoiceRowWidth || s->height != kChoiceRowHeight) return 0;
  if (!ReadWipFrameInfo(kChip, maskName, 1, &r, &depth) || r.width != kChoiceRowWidth ||
      r.height != kChoiceRowHeight)
    return 0;
  unsigned char* a = nullptr;
  if (!LoadMaskImage(kChip, maskName, 1, raw, &a)) return 0;
  *mask = a;
  return 1;
}

int LoadChoiceWindowArt() {
  FreeChoiceWindowArt();
  ChoiceSlide = ChoiceSlideRecord{};
  void* aligned = nullptr;
  int ok = LoadRow(kSlotRestRow, "SelWnd0.wip", "SelWnd0.msk", &ChoiceWindow.restMaskRaw, &ChoiceWindow.restMask) &&
           LoadRow(kSlotHoverRow, "SelWnd1.wip", "SelWnd1.msk", &ChoiceWindow.hoverMaskRaw,
                   &ChoiceWindow.hoverMask) &&
           AllocAligned8((size_t)kChoiceWindowWidth * kChoiceWindowHeight, &ChoiceWindow.textLayerRaw, &aligned);
  if (!ok) {
    FreeChoiceWindowArt();
    return 0;
  }
  ChoiceWindow.textLayer = (uint8_t*)aligned;
  memset(ChoiceWindow.textLayer, 0, (size_t)kChoiceWindowWidth * kChoiceWindowHeight);
  return 1;
}

void StartChoiceSlideIn() {
  if (Settings.EffectSkip || Skipping()) return;
  ChoiceSlide = {1, 1, 1};
}

void StartChoiceSlideOut() {
  if (Settings.EffectSkip) return;
  ChoiceSlide = {1, 1, 0};
}

int32_t ChoiceSlideRowX(uint32_t row, int32_t step, uint32_t direction) {
  int32_t s = direction ? step : 10 - step;
  return (row & 1) ? (20 - s) * 40 : 40 * s - kChoiceRowWidth;
}

int StepChoiceSlide(uint32_t ticks) {
  for (uint32_t i = 0; i < OptionCount(); i++) {
    int32_t x = ChoiceSlideRowX(i, ChoiceSlide.step, ChoiceSlide.direction);
    int32_t y = kChoiceTop + kChoiceRowPitch * (int32_t)i;
    if (ChoiceWindow.restMask)
      BlendSurfaces(0, 0, kSlotRestRow, x, y, x, y, 0, 0, kChoiceRowWidth, kChoiceRowHeight, 0,
                    ChoiceWindow.restMask, kBlendMask);
  }
  ChoiceSlide.step += (int32_t)ticks;
  if (ChoiceSlide.step > 10) ChoiceSlide.active = 0;
  return 1;
}

// The option rows with their texts into slot 1008, over the frame's picture beneath them.
static void ComposeChoiceRows() {
  static const RectLTRB kUnder{kChoiceLeft, kChoiceTop, kChoiceLeft + kChoiceWindowWidth,
                               kChoiceTop + kChoiceWindowHeight};
  static const RectLTRB kWhole{0, 0, kChoiceWindowWidth, kChoiceWindowHeight};
  if (ChoiceWindow.textLayer) memset(ChoiceWindow.textLayer, 0, (size_t)kChoiceWindowWidth * kChoiceWindowHeight);
  // The plain path keys the text surface onto the rows: what an earlier option left there must go.
  if (PlatformSurface* s = SlotSurface(kSlotChoiceText)) FillSurface(s, 0);
  BlitCommand copy[2] = {{kSlotChoiceWindow, 0, &kUnder, &kWhole, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
  RunBltFastList(copy);
  for (uint32_t i = 0; i < OptionCount(); i++) {
    const ChoiceRecord& o = ChoiceBlock.options[i];
    int hovered = o.hovered != 0, shift = hovered ? 3 : 0;
    int32_t rowY = kChoiceRowPitch * (int32_t)i;
    if (hovered && ChoiceWindow.hoverMask)
      BlendSurfaces(kSlotChoiceWindow, kSlotChoiceWindow, kSlotHoverRow, 3, rowY + 3, 3, rowY + 3, 0, 0,
                    kChoiceRowWidth, kChoiceRowHeight, 0, ChoiceWindow.hoverMask, kBlendMask);
    else if (!hovered && ChoiceWindow.restMask)
      BlendSurfaces(kSlotChoiceWindow, kSlotChoiceWindow, kSlotRestRow, 0, rowY, 0, rowY, 0, 0, kChoiceRowWidth,
                    kChoiceRowHeight, 0, ChoiceWindow.restMask, kBlendMask);
    int32_t length = (int32_t)strnlen(o.text, sizeof o.text - 1);
    uint32_t colour = hovered ? kChoiceHoverColour : IsTextRead(0, o.readId) ? kChoiceReadColour : kChoiceTextColour;
    // A text too long for the row starts left of the window; the renderer clips it to the surface and layer.
    char text[sizeof o.text];
    memcpy(text, o.text, (size_t)length);
    text[length] = 0;
    RenderText(kSlotChoiceText, colour, 192 - 5 * length + shift, 15 + rowY + shift, 10, 22, Settings.FontName,
               text, ChoiceWindow.textLayer, nullptr);
  }
  if (GlyphTextMode && ChoiceWindow.textLayer) {
    BlendSurfaces(kSlotChoiceWindow, kSlotChoiceWindow, kSlotChoiceText, 0, 0, 0, 0, 0, 0, kChoiceWindowWidth,
                  kChoiceWindowHeight, 0, ChoiceWindow.textLayer, kBlendMask);
  } else {
    BlitCommand keyed[2] = {{kSlotChoiceWindow, kSlotChoiceText, &kWhole, &kWhole, kBlitSrcKey},
                            {kSlotListEnd, 0, nullptr, nullptr, 0}};
    RunBltFastList(keyed);
  }
  ChoiceBlock.redrawRows = 0;
}

// A field of a backlog entry (perhaps read from a file without its terminator) as a terminated string.
static void CopyField(char* dst, const char* src, size_t size) {
  size_t n = strnlen(src, size);
  if (n >= size) n = size - 1;
  memcpy(dst, src, n);
  dst[n] = 0;
}

// The question (a backlog entry) into the message window's composition, slot 1: the window frame blended
// over the frame's picture under the window, as the window builds its own base, then the name plate and name
// and at most three lines of text. Slot 1 is rebuilt whole, never blended over what it held (the last
// message's text, the last question, or black after a reload), so any number of redraws gives one picture.
// The message window's own base (slot 3) is left as it is.
static void ComposeQuestion(const BacklogEntry& e) {
  static const RectLTRB kWindow{0, 0, kMsgWindowWidth, kMsgWindowHeight};
  BlendMsgWindowOverScene(1);
  if (e.hasName)
    BlendSurfaces(1, 1, 736, 2, 2, 2, 2, 0, 0, 200, 34, 0, MsgWindowSkin.namePlateMask, kBlendMask);
  if (PlatformSurface* s = SlotSurface(2)) FillSurface(s, 0);
  if (MsgWindowSkin.textLayer) memset(MsgWindowSkin.textLayer, 0, kMsgWindowWidth * kMsgWindowHeight);
  if (e.hasName) {
    char name[sizeof e.name];
    CopyField(name, e.name, sizeof name);
    int32_t length = (int32_t)strlen(name);
    RenderText(2, (uint32_t)e.nameColour, (18 - length) * 5 + 5, 8, 10, 22, Settings.FontName, name,
               MsgWindowSkin.textLayer, nullptr);
  }
  // The text by the message window's line layout, in the entry's style.
  char text[sizeof e.text];
  CopyField(text, e.text, sizeof text);
  uint32_t line = 0, column = 0;
  LayOutText(MessageTextFrame(e.style), text, MessageState.colourBytes, e.textColour, 0, (uint32_t)strlen(text),
             &line, &column, 0);
  if (GlyphTextMode && MsgWindowSkin.textLayer) {
    BlendSurfaces(1, 1, 2, 0, 0, 0, 0, 0, 0, kMsgWindowWidth, kMsgWindowHeight, 0, MsgWindowSkin.textLayer,
                  kBlendMask);
  } else {
    BlitCommand keyed[2] = {{1, 2, &kWindow, &kWindow, kBlitSrcKey}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
    RunBltFastList(keyed);
  }
}

void DrawChoiceWindow(uint32_t ticks) {
  int sliding = 0;
  if (ChoiceSlide.active) StepChoiceSlide(ticks), sliding = 1;
  if (!ChoiceBlock.active || MessageState.windowHidden) return;
  if (ChoiceBlock.redrawRows && !sliding) ComposeChoiceRows();
  if (!YesNoDialog.open && !sliding) {  // the yes/no dialog covers the choice window
    static const RectLTRB kWhole{0, 0, kChoiceWindowWidth, kChoiceWindowHeight};
    static const RectLTRB kAt{kChoiceLeft, kChoiceTop, kChoiceLeft + kChoiceWindowWidth,
                              kChoiceTop + kChoiceWindowHeight};
    BlitCommand show[2] = {{0, kSlotChoiceWindow, &kWhole, &kAt, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
    RunBltFastList(show);
  }
  // The question: the newest backlog entry, unless that is a choice list.
  if (BacklogRing.count == 0) return;
  const BacklogEntry& e = BacklogRing.entries[BacklogNewestIndex()];
  if (e.isChoice) return;
  if (ChoiceBlock.redrawQuestion) {
    ComposeQuestion(e);
    ChoiceBlock.redrawQuestion = 0;
  }
  static const RectLTRB kWindow{0, 0, kMsgWindowWidth, kMsgWindowHeight};
  int32_t ox, oy;
  MsgWindowOrigin(&ox, &oy);
  RectLTRB at{ox, oy, ox + kMsgWindowWidth, oy + kMsgWindowHeight};
  BlitCommand show[2] = {{0, 1, &kWindow, &at, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
  RunBltFastList(show);
  DrawMsgWindowButtons(0);
}

int32_t ChoiceRowAt(int32_t x, int32_t y) {
  if (!ChoiceBlock.active || x < kChoiceLeft || x >= kChoiceLeft + kChoiceRowWidth) return -1;
  for (uint32_t i = 0; i < OptionCount(); i++) {
    int32_t top = kChoiceTop + kChoiceRowPitch * (int32_t)i;
    if (y >= top && y < top + kChoiceRowHeight) return (int32_t)i;
  }
  return -1;
}

int32_t ChoiceHighlighted() {
  for (uint32_t i = 0; i < OptionCount(); i++)
    if (ChoiceBlock.options[i].hovered) return (int32_t)i;
  return -1;
}

void ChoiceHighlightPrevious() {
  int32_t n = (int32_t)OptionCount(), found = -1;
  if (n == 0) return;
  for (int32_t i = n - 1; i >= 0; i--)
    if (ChoiceBlock.options[i].hovered) {
      found = i;
      break;
    }
  if (found == 0) return;  // at the first: it stays
  if (found > 0) ChoiceBlock.options[found].hovered = 0;
  ChoiceBlock.options[found < 0 ? 0 : found - 1].hovered = 1;
  ChoiceBlock.redrawRows = 1;
}

void ChoiceHighlightNext() {
  int32_t n = (int32_t)OptionCount(), found = -1;
  if (n == 0) return;
  for (int32_t i = 0; i < n; i++)
    if (ChoiceBlock.options[i].hovered) {
      found = i;
      break;
    }
  if (found == n - 1) return;  // at the last: it stays
  if (found >= 0) ChoiceBlock.options[found].hovered = 0;
  ChoiceBlock.options[found < 0 ? 0 : found + 1].hovered = 1;
  ChoiceBlock.redrawRows = 1;
}

void ChoiceHoverAt(int32_t x, int32_t y) {
  int32_t row = ChoiceRowAt(x, y);
  for (uint32_t i = 0; i < OptionCount(); i++) {
    uint32_t on = (int32_t)i == row ? 1 : 0;
    if (ChoiceBlock.options[i].hovered != on) {
      ChoiceBlock.options[i].hovered = on;
      ChoiceBlock.redrawRows = 1;
    }
  }
}

int TakeChoice(int32_t index) {
  if (!ChoiceBlock.active || index < 0 || (uint32_t)index >= OptionCount()) return 0;
  AddBacklogEntry(kBacklogChoice, (uint32_t)index);
  if (!ExecuteChoiceAction(index)) return 0;
  ChoiceBlock.active = 0;
  MessageState.messageWaiting = 0;
  return 1;
}
