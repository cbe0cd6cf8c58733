#include "screens/novelpage.h"

#include <cstdio>
#include <cstring>

#include "app/frame.h"
#include "app/interface.h"
#include "app/settings.h"
#include "display/blend.h"
#include "display/blitlist.h"
#include "platform/cp932.h"
#include "platform/surface.h"
#include "script/records.h"
#include "script/savehooks.h"
#include "screens/backlog.h"
#include "screens/msgtext.h"
#include "screens/msgwindow.h"

FullScreenTextStateRecord FullScreenTextState;

// Ticks since characters were last revealed on the page (the window keeps its own). Lifetime: the process;
// reset by every reveal and every message's first frame.
static int32_t s_pageTicks;

enum {
  kSlotBlackWork = 1016,
  // A name on this page line or below starts under the page's bottom edge: nothing of it shows.
  kPageHiddenLine = (kPageHeight - kPageTop + kPagePitch - 1) / kPagePitch,
  kPageNameField = 4 + kBacklogNameField,  // the brackets, the name, the terminator
};

static const RectLTRB kPageRect{0, 0, kPageWidth, kPageHeight};

static uint8_t* PageLayer() { return InterfacePictures.fullScreenTextLayer; }

// The page's text frame for a message whose text starts on page line `pageLine`: the text stops at the
// message's third line or at the page's last line, whichever comes first.
static TextLayoutFrame PageFrame(int32_t pageLine) {
  int32_t room = pageLine >= kPageLines ? 0 : kPageLines - (pageLine < 0 ? 0 : pageLine);
  int32_t lines = room < kPageMessageLines ? room : kPageMessageLines;
  int32_t at = pageLine < 0 ? 0 : pageLine > kPageLines ? kPageLines : pageLine;
  return TextLayoutFrame{kPageTextSlot,  PageLayer(),      kPageImageSlot, kPageLeft,
                         kPageTop + kPagePitch * at, kPageCellWidth, kPageCellHeight, kPagePitch,
                         kPageBytesPerLine, (uint32_t)lines};
}

// Blends slot 0 toward black by `alpha` into `dst` through a black work surface in slot 1016. 0, drawing
// nothing, when the work surface cannot be made or another user (a running transition) holds the slot.
static int DarkenFrameInto(SlotId dst, uint32_t alpha) {
  if (SlotSurface(kSlotBlackWork) || !CreateSlotSurface(kSlotBlackWork, kPageWidth, kPageHeight)) return 0;
  FillSurface(SlotSurface(kSlotBlackWork), 0);
  BlendSurfaces(dst, 0, kSlotBlackWork, 0, 0, 0, 0, 0, 0, kPageWidth, kPageHeight, alpha, nullptr, 0);
  ReleaseSlot(kSlotBlackWork);
  return 1;
}

int StepTextLayerFade(uint32_t ticks) {
  if (!MsgWindowSkin.fadeActive) return 1;
  double t = 0.1 * MsgWindowSkin.fadeStep;
  if (!MsgWindowSkin.fadeDirection) t = 1 - t;
  DarkenFrameInto(0, (uint32_t)((double)kPageDarkness * t));
  MsgWindowSkin.fadeStep += (int32_t)ticks;
  if (MsgWindowSkin.fadeStep > 10) MsgWindowSkin.fadeActive = 0;
  return 1;
}

// The speaker name in brackets on page line `pageLine`, cut to the backlog's name field so that the page
// rebuilt from the backlog shows what the live page showed. With `blend` it is also blended onto the page
// image. Returns the height drawn (0 without a font); a name below the page is not drawn but counts as drawn.
static int32_t DrawPageName(const char* name, int32_t colour, int32_t pageLine, int blend) {
  char cut[kBacklogNameField];
  Cp932CopyBounded(cut, sizeof cut, name);
  char formatted[kPageNameField];
  snprintf(formatted, sizeof formatted, "\x81\x79%s\x81\x7a", cut);
  if (pageLine >= kPageHiddenLine) return kPageCellHeight;
  int32_t y = kPageTop + kPagePitch * pageLine;
  int32_t h = RenderText(kPageTextSlot, (uint32_t)colour, kPageLeft, y, kPageCellWidth, kPageCellHeight,
                         Settings.FontName, formatted, PageLayer(), nullptr);
  if (blend && GlyphTextMode && h != 0 && !MsgRecomposeRequest)
    BlendTextRect(PageFrame(0), kPageLeft, y, kPageCellWidth * (int32_t)strlen(formatted), h + 2);
  return h;
}

// The one page layout of a message, live and rebuilt: the name on *pageLine when `name` is given (the page
// line then moves past it when it was drawn), then `count` bytes of the text from `from` at *line / *column
// on the lines from *pageLine on.
static void LayOutPageMessage(const char* name, int32_t nameColour, const char* text, const uint8_t* colours,
                              int32_t textColour, uint32_t from, uint32_t count, int32_t* pageLine, uint32_t* line,
                              uint32_t* column, int blend) {
  if (name && DrawPageName(name, nameColour, *pageLine, blend) != 0) *pageLine += 1;
  LayOutText(PageFrame(*pageLine), text, colours, textColour, from, count, line, column, blend);
}

// A completed message: one empty line follows its last line.
static void EndPageMessage(int32_t* pageLine, uint32_t line) { *pageLine += (int32_t)line + 2; }

void DrawFullScreenText(uint32_t ticks) {
  // 1. The animation of a switch or of the page's darkening; nothing else this frame.
  if (MsgWindowSkin.fadeActive) {
    if (FullScreenTextState.switching)
      StepMsgWindowFade(ticks);
    else
      StepTextLayerFade(ticks);
    if (!MsgWindowSkin.fadeActive) FullScreenTextState.switching = 0;
    return;
  }
  // 2. The reveal clock runs; only a waiting, shown message is drawn.
  s_pageTicks += (int32_t)ticks;
  if (!MessageState.messageWaiting || MessageState.windowHidden) return;

  // 3. A fresh draw: the darkened scene, and a new page's empty text surface. The page is cleared and the
  // name drawn on the message's first frame only: a message that reveals nothing then (an empty text, or a
  // MsgSpeed above 3 until the click) must not move the page on every frame.
  int first = MessageFirstFrame();
  if (first || MsgRecomposeRequest) {
    if (first) s_pageTicks = 0;
    // Kept for the next fresh draw when the work surface cannot be had.
    if (MessageState.textRedraw && DarkenFrameInto(kPageImageSlot, kPageDarkness)) {
      MessageState.textRedraw = 0;
      if (FullScreenTextState.pageMessageCount != 0) MsgRecomposeRequest = 1;  // the page's text again
    }
    if (first) {
      MessageState.line = 0;
      MessageState.column = 0;
      if (FullScreenTextState.pageMessageCount == 0) {
        if (PlatformSurface* s = SlotSurface(kPageTextSlot)) FillSurface(s, 0);
        if (PageLayer()) memset(PageLayer(), 0, (size_t)kPageWidth * kPageHeight);
      }
    }
  }

  // 4.-7. The name on the message's first frame, then the bytes revealed this frame.
  if (!MessageState.fullyShown) {
    const char* name = MessageState.nameShown && first ? MessageState.name : nullptr;
    uint32_t old = RevealMessage(&s_pageTicks, ticks);
    LayOutPageMessage(name, MessageState.nameColour, MessageState.text, MessageState.colourBytes,
                      MessageState.textColour, old, MessageState.revealedBytes - old, &FullScreenTextState.pageLine,
                      &MessageState.line, &MessageState.column, 1);
    if (MessageState.fullyShown) {
      FullScreenTextState.pageMessageCount++;
      EndPageMessage(&FullScreenTextState.pageLine, MessageState.line);
    }
  }
  MarkMessageStarted(1);

  // 8. Composition.
  if (!GlyphTextMode) {
    BlitCommand keyed[2] = {{kPageImageSlot, kPageTextSlot, &kPageRect, &kPageRect, kBlitSrcKey},
                            {kSlotListEnd, 0, nullptr, nullptr, 0}};
    RunBltFastList(keyed);
  }
  if (MsgRecomposeRequest) {
    if (GlyphTextMode) BlendTextRect(PageFrame(0), 0, 0, kPageWidth, kPageHeight);
    MsgRecomposeRequest = 0;
  }
  BlitCommand show[2] = {{0, kPageImageSlot, &kPageRect, &kPageRect, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
  RunBltFastList(show);
  DrawMsgWindowButtons(0);
}

// The ring indices of the page's `want` newest messages before `skip` newest entries, oldest first, choice
// lists left out (a choice taken on the page is no page message). Returns how many the ring still holds.
static uint32_t PageEntries(uint32_t want, uint32_t skip, uint32_t* out) {
  uint32_t held = BacklogEntryCount(), found = 0;
  if (held > kBacklogEntries) held = kBacklogEntries;
  uint32_t newest = BacklogNewestIndex();
  for (uint32_t age = skip; age < held && found < want; age++) {
    uint32_t i = (newest + kBacklogEntries - age) % kBacklogEntries;
    if (!BacklogRing.entries[i].isChoice) out[found++] = i;
  }
  for (uint32_t a = 0, b = found ? found - 1 : 0; a < b; a++, b--) {
    uint32_t t = out[a];
    out[a] = out[b];
    out[b] = t;
  }
  return found;
}

void RedrawFullScreenPage() {
  if (PlatformSurface* s = SlotSurface(kPageTextSlot)) FillSurface(s, 0);
  if (PageLayer()) memset(PageLayer(), 0, (size_t)kPageWidth * kPageHeight);
  // The current message is the newest entry; while it is being revealed it is not counted yet.
  int current = !MessageState.fullyShown;
  uint32_t count = FullScreenTextState.pageMessageCount > 0 ? (uint32_t)FullScreenTextState.pageMessageCount : 0;
  uint32_t indices[kBacklogEntries];
  uint32_t found = PageEntries(count < (uint32_t)kBacklogEntries ? count : (uint32_t)kBacklogEntries, current ? 1 : 0, indices);

  // The completed messages, oldest first, by the live layout; those the ring no longer holds (the oldest)
  // take two empty lines each. From the line where a name no longer shows, nothing is drawn, but the lines
  // are still counted: the current message is told by where they end.
  int32_t pageLine = 2 * (int32_t)(count - found);
  for (uint32_t k = 0; k < found; k++) {
    const BacklogEntry& e = BacklogRing.entries[indices[k]];
    char text[kMessageTextField] = {};
    uint8_t colours[kMessageTextField] = {};
    Cp932CopyBounded(text, sizeof e.text, e.text);
    memcpy(colours, e.colourBytes, sizeof e.colourBytes);
    char name[kBacklogNameField] = {};
    Cp932CopyBounded(name, sizeof name, e.name);
    uint32_t line = 0, column = 0;
    LayOutPageMessage(e.hasName ? name : nullptr, e.nameColour, text, colours, e.textColour, 0, kMessageTextField,
                      &pageLine, &line, &column, 0);
    EndPageMessage(&pageLine, line);
  }
  // The current message, revealed so far, where the live page has it: its text from the live page line,
  // its name (drawn on its first frame) on the line before. Its first frame has been drawn when some of it
  // is revealed or when its name moved the page line past the completed messages; a load learns it here.
  if (!current) return;
  MarkMessageStarted(MessageState.revealedBytes > 0 || FullScreenTextState.pageLine > pageLine);
  if (!MessageFirstFrame()) {
    pageLine = FullScreenTextState.pageLine - (MessageState.nameShown ? 1 : 0);
    uint32_t line = 0, column = 0;
    LayOutPageMessage(MessageState.nameShown ? MessageState.name : nullptr, MessageState.nameColour,
                      MessageState.text, MessageState.colourBytes, MessageState.textColour, 0,
                      MessageState.revealedBytes, &pageLine, &line, &column, 0);
  }
}

void SwitchFullScreenText(int32_t mode, int afterTransition) {
  FullScreenTextState.mode = mode;
  FullScreenTextState.pageLine = 0;
  FullScreenTextState.pageMessageCount = 0;
  if (afterTransition) {
    FullScreenTextState.switching = 0;
    return;
  }
  FullScreenTextState.switching = 1;
  MessageState.textRedraw = 1;
  HideMsgWindow();
}

void ClearFullScreenPage() {
  MessageState.textRedraw = 1;
  FullScreenTextState.pageLine = 0;
  FullScreenTextState.pageMessageCount = 0;
}

void ResetFullScreenText() {
  memset(&FullScreenTextState, 0, sizeof FullScreenTextState);
  s_pageTicks = 0;
}

// ---------------------------------------------------------------------------------------------------------
// The save block: the four 32-bit fields in order, little-endian.

static void PutWord(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; i++) out[i] = (uint8_t)(v >> (8 * i));
}

static uint32_t GetWord(const uint8_t* in) {
  return (uint32_t)in[0] | (uint32_t)in[1] << 8 | (uint32_t)in[2] << 16 | (uint32_t)in[3] << 24;
}

static FullScreenTextStateRecord ReadBlock(const uint8_t* in) {
  return FullScreenTextStateRecord{(int32_t)GetWord(in), GetWord(in + 4), (int32_t)GetWord(in + 8),
                                   (int32_t)GetWord(in + 12)};
}

void WriteFullScreenTextSaveBlock(uint8_t* out) {
  PutWord(out, (uint32_t)FullScreenTextState.mode);
  PutWord(out + 4, FullScreenTextState.switching);
  PutWord(out + 8, (uint32_t)FullScreenTextState.pageLine);
  PutWord(out + 12, (uint32_t)FullScreenTextState.pageMessageCount);
}

// A block the game can have written: the mode from a signed byte, switching 0 or 1, and a page line that the
// page's messages can have reached (each completed message takes 2 to 6 lines, the current one's name 1).
int CheckFullScreenTextSaveBlock(const uint8_t* in) {
  FullScreenTextStateRecord r = ReadBlock(in);
  if (r.mode < -128 || r.mode > 127 || r.switching > 1) return 0;
  if (r.pageLine < 0 || r.pageMessageCount < 0) return 0;
  int64_t count = r.pageMessageCount;
  return r.pageLine >= 2 * count && r.pageLine <= 6 * count + 1;
}

// The switching animation is not in the save: a load shows the page (or the window) as it stands. In the
// mode, the page's text is rebuilt from the loaded backlog and the page image at the next message.
void ApplyFullScreenTextSaveBlock(const uint8_t* in) {
  FullScreenTextState = ReadBlock(in);
  FullScreenTextState.switching = 0;
  s_pageTicks = 0;
  if (!FullScreenTextState.mode) return;
  RedrawFullScreenPage();
  MessageState.textRedraw = 1;
}

void EndFullScreenTextMode() {
  FullScreenTextState.mode = 0;
  FullScreenTextState.switching = 0;
}

int FullScreenTextModeOn() { return FullScreenTextState.mode != 0; }
