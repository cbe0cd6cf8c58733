#include "screens/msgtext.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/fonts.h"
#include "app/frame.h"
#include "app/framedraw.h"
#include "app/settings.h"
#include "display/blend.h"
#include "display/blitlist.h"
#include "display/glyphmask.h"
#include "display/surfutil.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/glyphs.h"
#include "platform/surface.h"
#include "script/records.h"
#include "screens/msgwindow.h"
#include "screens/novelpage.h"

uint32_t MsgRecomposeRequest;

// Ticks since characters were last revealed. Lifetime: the process; reset by every reveal and new message.
static int32_t s_revealTicks;

// Whether the current message's first frame has been drawn. Lifetime: the process; cleared by every new
// message and by a load, set by the frame that draws the message first.
static int s_messageStarted;

// The plain path's colours, as 0x00BBGGRR; entry 7 is also the shadow.
static const uint32_t kPlainTextColours[16] = {
    0xffffff, 0x8080ff, 0xef9a00, 0x8bb900, 0x80ffff, 0xffff80, 0xff80ff, 0x080808,
    0x08089b, 0x404040, 0xff9b9b, 0x40ffff, 0x658b09, 0x00a7ff, 0xeb90eb, 0x9b6f20,
};

const MessageTextStyle& MessageStyleOf(uint32_t style) {
  static const MessageTextStyle kNormal{10, 22, 44}, kLarge{20, 44, 22};
  return style ? kLarge : kNormal;
}

int IsDoubleByteChar(unsigned char lead, unsigned char trail) {
  int leadOk = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
  int trailOk = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
  return leadOk && trailOk;
}

// Bytes of the character unit at `p` (0 at the end): a double-byte character, a backslash escape, or a byte.
static int32_t CharUnit(const char* p) {
  if (!p[0]) return 0;
  if (p[1] && IsDoubleByteChar((unsigned char)p[0], (unsigned char)p[1])) return 2;
  if (p[1] && p[0] == '\\') return 2;
  return 1;
}

int32_t AdvanceChars(const char* text, int32_t n) {
  int32_t bytes = 0;
  for (int32_t i = 0; i < n; i++) {
    int32_t unit = CharUnit(text + bytes);
    if (!unit) break;
    bytes += unit;
  }
  return bytes;
}

void BlitGlyphCoverage(uint8_t* layer, int32_t layerWidth, int32_t layerHeight, int32_t x, int32_t y,
                       const uint8_t* glyph, int32_t width, int32_t rows, int halve) {
  if (!layer || !glyph || width <= 0 || rows <= 0) return;
  int32_t stride = (width + 3) & ~3;
  int32_t x0 = x < 0 ? -x : 0, y0 = y < 0 ? -y : 0;
  int64_t x1 = width, y1 = rows;
  if ((int64_t)x + x1 > layerWidth) x1 = (int64_t)layerWidth - x;
  if ((int64_t)y + y1 > layerHeight) y1 = (int64_t)layerHeight - y;
  for (int64_t gy = y0; gy < y1; gy++) {
    uint8_t* d = layer + (y + gy) * (int64_t)layerWidth + x;
    const uint8_t* s = glyph + gy * stride;
    for (int64_t gx = x0; gx < x1; gx++) {
      uint32_t v = s[gx] * 4u;
      if (v >= 256) v = 255;
      if (halve) v >>= 1;
      if (v) d[gx] = (uint8_t)v;
    }
  }
}

// One character by the plain path at its cell.
static void DrawPlainChar(PlatformSurface* s, PlatformFont* font, int32_t cellX, int32_t y, const char* bytes,
                          int32_t length, uint32_t colourIndex) {
  uint32_t c = colourIndex < 16 ? colourIndex : 0;
  if (c != 7 && Settings.FontShadow)
    PlatformDrawTextPlain(s, font, cellX + 1, y + 3, bytes, length, kPlainTextColours[7]);
  PlatformDrawTextPlain(s, font, cellX, y, bytes, length, kPlainTextColours[c]);
}

int32_t RenderText(SlotId slot, uint32_t colourIndex, int32_t x, int32_t y, int32_t cellWidth, int32_t cellHeight,
                   const char* face, const char* text, uint8_t* layer, const uint8_t* colours) {
  PlatformFont* font = nullptr;
  if (!CreateTextFont(&font, cellWidth, cellHeight, GlyphTextMode ? 1 : 0, face)) {
    GlyphTextMode = 0;
    if (!CreateTextFont(&font, cellWidth, cellHeight, 0, face)) return 0;
  }
  int64_t bottom = (int64_t)y + cellHeight;
  int32_t length = text ? (int32_t)strlen(text) : 0;
  // The coverage layer's row length and rows: the slot surface's size.
  int32_t layerWidth = 0, layerHeight = 0;
  GetSurfaceSize(slot, &layerWidth, &layerHeight);
  std::vector<uint8_t> bitmap;
  for (int32_t i = 0; i < length;) {
    unsigned char b0 = (unsigned char)text[i];
    int32_t n = i < length - 1 && IsDoubleByteChar(b0, (unsigned char)text[i + 1]) ? 2 : 1;
    uint32_t code = n == 2 ? (uint32_t)b0 << 8 | (unsigned char)text[i + 1] : b0;
    int32_t cellX = (int32_t)((int64_t)x + (int64_t)i * cellWidth);
    PlatformSurface* surface = SlotSurface(slot);
    if (code == 0x20 || code == 0x8140 || !surface) {
      i += n;
      continue;
    }
    if (!GlyphTextMode) {
      DrawPlainChar(surface, font, cellX, y, text + i, n, colourIndex);
      i += n;
      continue;
    }
    PlatformGlyphMetrics m;
    int32_t size = PlatformGetGlyphGray(font, code, &m, nullptr, 0);
    if (size < 0) {
      // The glyph path fails: the plain path for good, from this character on.
      PlatformDestroyFont(font);
      font = nullptr;
      GlyphTextMode = 0;
      if (!CreateTextFont(&font, cellWidth, cellHeight, 0, face)) return 0;
      continue;
    }
    if (m.blackBoxX == 0 || m.blackBoxY == 0 || size == 0) {
      i += n;
      continue;
    }
    bitmap.resize((size_t)size);
    if (PlatformGetGlyphGray(font, code, &m, bitmap.data(), (uint32_t)size) < 0) {
      PlatformDestroyFont(font);
      return (int32_t)(bottom - y);
    }
    int32_t bbx = (int32_t)m.blackBoxX, bby = (int32_t)m.blackBoxY;
    int32_t left = cellX + m.originX;
    int32_t top = y + cellHeight - font->descent - m.originY;
    if (!layer) {
      DrawGlyphMask(slot, colourIndex, bbx, (bbx + 3) & ~3, bitmap.data(), left, top, bby);
    } else {
      uint32_t k = colours ? colours[i] : colourIndex;
      if (k >= 16) k = 0;
      int32_t extra = Settings.FontShadow ? 2 : 0;
      RectLTRB r{left, top, left + bbx + 2 + extra, top + (top - y) + bby + 2 + extra};
      FillGradientRows(slot, &r, TextColourTable[k], TextColourTable[k + 16]);
      if (Settings.FontShadow)
        BlitGlyphCoverage(layer, layerWidth, layerHeight, left + 2, top + 2, bitmap.data(), bbx, bby, 1);
      BlitGlyphCoverage(layer, layerWidth, layerHeight, left, top, bitmap.data(), bbx, bby, 0);
    }
    if ((int64_t)top + bby > bottom) bottom = (int64_t)top + bby;
    i += n;
  }
  PlatformDestroyFont(font);
  return (int32_t)(bottom - y);
}

// ---------------------------------------------------------------------------------------------------------
// The window text

void ResetMessageReveal() {
  s_revealTicks = 0;
  s_messageStarted = 0;
}

int MessageFirstFrame() { return MessageState.revealedBytes == 0 && !s_messageStarted; }

void MarkMessageStarted(int started) { s_messageStarted = started ? 1 : 0; }

void ReleaseWaitingMessage() {
  if (!MessageState.messageWaiting) return;
  if (!MessageState.fullyShown) {
    MessageState.showAll = 1;
    return;
  }
  MessageState.showAll = 0;
  MessageState.messageWaiting = 0;
  MessageState.pending = 0;
}

TextLayoutFrame MessageTextFrame(uint32_t style) {
  const MessageTextStyle& st = MessageStyleOf(style);
  return TextLayoutFrame{2, MsgWindowSkin.textLayer, 1, kMessageTextLeft, kMessageTextTop, st.cellWidth, st.cellHeight,
                         st.cellHeight + 4, (uint32_t)st.bytesPerLine, kMessageLines};
}

TextLayoutFrame WindowTextFrame() { return MessageTextFrame(MessageState.style); }

void BlendTextRect(const TextLayoutFrame& f, int32_t x, int32_t y, int32_t w, int32_t h) {
  BlendSurfaces(f.imageSlot, f.imageSlot, f.textSlot, x, y, x, y, x, y, w, h, 0, f.layer, kBlendMask);
}

// A piece of the window text onto slot 1 through the layer (glyph path).
static void BlendTextPiece(int32_t x, int32_t y, int32_t w, int32_t h) { BlendTextRect(WindowTextFrame(), x, y, w, h); }

int32_t DrawSpeakerName(int blend, int32_t* xOut) {
  int32_t length = (int32_t)strnlen(MessageState.name, sizeof MessageState.name - 1);
  int32_t x = 95 - 5 * length;
  *xOut = x;
  int32_t h = RenderText(2, (uint32_t)MessageState.nameColour, x, 8, 10, 22, Settings.FontName, MessageState.name,
                         MsgWindowSkin.textLayer, nullptr);
  if (blend && GlyphTextMode && h != 0 && !MsgRecomposeRequest) BlendTextPiece(x, 8, 10 * length, h + 2);
  return h;
}

void LayOutText(const TextLayoutFrame& f, const char* text, const uint8_t* colours, int32_t colour, uint32_t from,
                uint32_t count, uint32_t* line, uint32_t* column, int blend) {
  const uint32_t w = (uint32_t)f.cellWidth, perLine = f.bytesPerLine;
  char s[kMessageTextField + 1] = {};
  if (from >= kMessageTextField - 1) return;
  if (count > kMessageTextField - 1 - from) count = kMessageTextField - 1 - from;
  memcpy(s, text + from, strnlen(text + from, count));
  uint32_t p = 0, c = from;
  char piece[sizeof s];
  while (s[p]) {
    // The piece runs to the first "\n", found by walking whole characters (0x5C can be a trail byte).
    uint32_t e = p;
    while (s[e] && !(s[e] == '\\' && s[e + 1] == 'n')) e += (uint32_t)CharUnit(s + e);
    uint32_t length = e - p, next;
    int newLine = 0;
    if (*column + length > perLine) {
      length = perLine > *column ? perLine - *column : 0;
      // The cut piece is walked on its own: a lead byte left alone at its end (a double-byte character the
      // cut would split) moves to the next line; any other byte there stays, a backslash escape's too.
      memcpy(piece, s + p, length);
      piece[length] = 0;
      uint32_t q = 0, last = 0;
      while (q < length) last = q, q += (uint32_t)CharUnit(piece + q);
      if (length > 0 && q - last == 1 && Cp932IsLeadByte((unsigned char)piece[last])) length = last;
      next = p + length;
      newLine = 1;
    } else {
      next = p + length;
      if (s[e] == '\\') next += 2, newLine = 1;
    }
    if (*line >= f.lines) break;
    if (length > 0) {
      memcpy(piece, s + p, length);
      piece[length] = 0;
      int32_t x = (int32_t)(f.left + (int32_t)(w * *column)), y = f.top + f.pitch * (int32_t)*line;
      int32_t h = RenderText(f.textSlot, (uint32_t)colour, x, y, f.cellWidth, f.cellHeight, Settings.FontName, piece,
                             f.layer, colours + c);
      // A piece that goes on along a line starts its blend at its own first column: the column before it
      // was blended with the piece before, and blending a pixel twice would mark every reveal step.
      int32_t from = *column > 0 ? x : x - 1;
      if (blend && GlyphTextMode && h != 0 && !MsgRecomposeRequest)
        BlendTextRect(f, from, y - 1, (int32_t)(length * w) + (x - from), h + 2);
    }
    c += next - p;
    *column += length;
    if (newLine) *line += 1, *column = 0;
    p = next;
  }
}

void LayOutMessageText(uint32_t from, uint32_t count, uint32_t* line, uint32_t* column, int blend) {
  LayOutText(WindowTextFrame(), MessageState.text, MessageState.colourBytes, MessageState.textColour, from, count, line,
             column, blend);
}

// Characters to reveal this frame by MsgSpeed; -1 for the whole message.
static int32_t CharsToReveal(int32_t* clock, uint32_t ticks) {
  int32_t t = (int32_t)ticks;
  switch (Settings.MsgSpeed) {
    case 0:
    case 1: {
      int32_t every = Settings.MsgSpeed == 0 ? 6 : 3;
      if (*clock >= every || t >= every || MessageState.revealedBytes == 0) {
        *clock = 0;
        return t < every ? t : every;
      }
      return 0;
    }
    case 2: *clock = 0; return t;
    case 3: *clock = 0; return -1;
    default: return 0;
  }
}

uint32_t RevealMessage(int32_t* clock, uint32_t ticks) {
  uint32_t length = (uint32_t)strnlen(MessageState.text, sizeof MessageState.text - 1);
  uint32_t old = MessageState.revealedBytes;
  if (MessageState.showAll || MessageState.skip || MessageState.readSkip) {
    MessageState.showAll = 0;
    MessageState.revealedBytes = length;
  } else {
    int32_t k = CharsToReveal(clock, ticks);
    if (k < 0)
      MessageState.revealedBytes = length;
    else if (k > 0 && old < length)
      MessageState.revealedBytes += (uint32_t)AdvanceChars(MessageState.text + old, k);
  }
  if (MessageState.revealedBytes > length) MessageState.revealedBytes = length;
  if (MessageState.revealedBytes == length) {
    MessageState.fullyShown = 1;
    FrameClocks.clickWaitFrame = 0;
    SkipState.autoClock = PlatformTimeMs();
    SkipState.autoClockStarted = 1;
  }
  return old;
}

void DrawMessageText(uint32_t ticks, int force) {
  if (MsgWindowSkin.fadeActive) {
    // Leaving the full-screen page, its darkening goes; otherwise the window grows or shrinks.
    if (FullScreenTextState.switching)
      StepTextLayerFade(ticks);
    else
      StepMsgWindowFade(ticks);
    if (!MsgWindowSkin.fadeActive) FullScreenTextState.switching = 0;
    return;
  }
  int32_t ox, oy;
  MsgWindowOrigin(&ox, &oy);
  s_revealTicks += (int32_t)ticks;
  if ((!MessageState.messageWaiting && !force) || MessageState.windowHidden) return;

  // The fresh draw and the name belong to the message's first frame; later frames rebuild the window only
  // when asked.
  int first = MessageFirstFrame();
  if (first || MsgRecomposeRequest) {
    if (first) s_revealTicks = 0;
    if (MessageState.textRedraw) {
      BlendMsgWindowOverScene(3);
      MessageState.textRedraw = 0;
    }
    static const RectLTRB kWindow{0, 0, kMsgWindowWidth, kMsgWindowHeight};
    BlitCommand copy[2] = {{1, 3, &kWindow, &kWindow, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
    RunBltFastList(copy);
    if (MessageState.nameShown)
      BlendSurfaces(1, 1, 736, 2, 2, 2, 2, 0, 0, 200, 34, 0, MsgWindowSkin.namePlateMask, kBlendMask);
    if (first) {
      MessageState.line = 0;
      MessageState.column = 0;
      if (PlatformSurface* s = SlotSurface(2)) FillSurface(s, 0);
      if (MsgWindowSkin.textLayer) memset(MsgWindowSkin.textLayer, 0, kMsgWindowWidth * kMsgWindowHeight);
    }
  }
  int32_t nameX;
  if (MessageState.nameShown && first) DrawSpeakerName(1, &nameX);
  MarkMessageStarted(1);

  if (!MessageState.fullyShown) {
    uint32_t old = RevealMessage(&s_revealTicks, ticks);
    if (MessageState.revealedBytes > old)
      LayOutMessageText(old, MessageState.revealedBytes - old, &MessageState.line, &MessageState.column, 1);
  }

  // Composition.
  static const RectLTRB kWindow{0, 0, kMsgWindowWidth, kMsgWindowHeight};
  if (!GlyphTextMode) {
    BlitCommand keyed[2] = {{1, 2, &kWindow, &kWindow, kBlitSrcKey}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
    RunBltFastList(keyed);
  }
  if (MsgRecomposeRequest) {
    if (GlyphTextMode) BlendTextPiece(0, 0, kMsgWindowWidth, kMsgWindowHeight);
    MsgRecomposeRequest = 0;
  }
  RectLTRB at{ox, oy, ox + kMsgWindowWidth, oy + kMsgWindowHeight};
  BlitCommand show[2] = {{0, 1, &kWindow, &at, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
  RunBltFastList(show);
  DrawMsgWindowButtons(0);
}
