// Message text: the reveal of the current message in the message window, frame by frame, and the one text
// renderer every screen uses.
//
// The message itself (MessageState, script/records.h) is written by the message opcodes; the window's
// pictures, masks and text layer (MsgWindowSkin) belong to screens/msgwindow.h. Slots used: 0 the frame, 1 the
// composed window (kept between frames), 2 the text colour surface, 3 the window base.
//
// Lifetime: MsgRecomposeRequest and the reveal clock live for the process; GlyphTextMode (app/frame.h) only
// ever goes from 1 to 0. Main thread only.
#pragma once
#include <cstdint>

#include "display/slots.h"

// Set when the picture under a waiting message changed: the next DrawMessageText rebuilds the window image
// and blends the whole text layer once, then clears it.
extern uint32_t MsgRecomposeRequest;

// A text style's cell, line pitch and bytes per line (style 0 normal, any other large).
struct MessageTextStyle {
  int32_t cellWidth, cellHeight;
  int32_t bytesPerLine;
};
const MessageTextStyle& MessageStyleOf(uint32_t style);

enum { kMessageLines = 3, kMessageTextLeft = 156, kMessageTextTop = 52, kMessageTextField = 1024 };

// Where a text is laid out and composed: the message window's (slots 2 and 1) or the full-screen page's
// (slots 4 and 5). The frame is a value; its layer pointer is the owner's and outlives the call.
struct TextLayoutFrame {
  SlotId textSlot;       // the text colour surface (gradients, or plain text on black)
  uint8_t* layer;        // its coverage bytes, laid out like the text surface
  SlotId imageSlot;      // the composed image the text is blended onto through the layer
  int32_t left, top;     // top-left of the cell of line 0, column 0
  int32_t cellWidth, cellHeight, pitch;
  uint32_t bytesPerLine;
  uint32_t lines;        // lines that may be drawn; text from this line on is not
};
// The message window's frame for text style `style` (0 normal, other large).
TextLayoutFrame MessageTextFrame(uint32_t style);
// The window's frame for the current text style.
TextLayoutFrame WindowTextFrame();
// Blends (x, y, w, h) of the frame's text surface onto its image through the layer.
void BlendTextRect(const TextLayoutFrame& f, int32_t x, int32_t y, int32_t w, int32_t h);

// 1 when the two bytes form a legal double-byte character of code page 932 (lead 0x81-0x9F or 0xE0-0xFC,
// trail 0x40-0x7E or 0x80-0xFC).
int IsDoubleByteChar(unsigned char lead, unsigned char trail);

// Bytes that the next `n` characters of `text` occupy: a legal double-byte character is 2 bytes, a
// backslash and the byte after it are one 2-byte escape (so "\n" is one character), anything else 1 byte.
// Stops early at the terminating NUL; n <= 0 gives 0.
int32_t AdvanceChars(const char* text, int32_t n);

// Draws the NUL-terminated double-byte string `text` with a font of `face` made for the call, each byte in
// a cell of cellWidth x cellHeight from (x, y) (a double-byte character takes two cells); spaces (0x20,
// 0x8140) draw nothing. On the glyph path (GlyphTextMode 1): with `layer` (one coverage byte per pixel of
// the slot's surface, laid out like it) a vertical colour gradient goes into the slot and the coverage into
// the layer, in colours[i] per byte when `colours` is given, else in `colourIndex`; without a layer the glyph
// is painted in one colour (DrawGlyphMask). On the plain path the characters are drawn monochrome into the
// slot (with a shadow when FontShadow is set, except in colour 7). A font or glyph the glyph path cannot make
// switches to the plain path for good. Colour indices outside 0..15 draw in colour 0. Returns the height
// drawn from y (at least cellHeight), or 0 when no font could be made.
int32_t RenderText(SlotId slot, uint32_t colourIndex, int32_t x, int32_t y, int32_t cellWidth, int32_t cellHeight,
                   const char* face, const char* text, uint8_t* layer, const uint8_t* colours);

// Turns a glyph's 65-level bitmap (`width` x `rows`, rows padded to 4 bytes) into coverage bytes of `layer`
// (layerWidth x layerHeight) at (x, y): v = level x 4, 256 and above give 255, halved when `halve`; a
// non-zero v replaces the layer byte, 0 keeps it. Every write stays inside the layer (rows and columns
// outside it are left out). A null layer does nothing.
void BlitGlyphCoverage(uint8_t* layer, int32_t layerWidth, int32_t layerHeight, int32_t x, int32_t y,
                       const uint8_t* glyph, int32_t width, int32_t rows, int halve);

// The message window's frame: steps a running window fade, else reveals the message by MsgSpeed (`ticks`:
// 1..6 ticks of 16 ms since the previous frame), draws the name and the new text, composes the window and
// copies it onto slot 0 with its buttons. Draws only while a message waits, or with `force`; never while
// the player hid the window.
void DrawMessageText(uint32_t ticks, int force);

// The one line layout of message text, of the window and of the full-screen page, live and redrawn: lays out
// `count` bytes of `text` (NUL-terminated within kMessageTextField bytes), from byte `from`, at *line and
// *column (both updated) by the frame. Byte j takes colour index colours[j] on the glyph path (so `colours`
// covers every byte of the text) and the plain path draws in `colour`. With `blend` each piece is also
// blended onto the frame's image (glyph path, unless MsgRecomposeRequest is set). Pieces run to each "\n"
// (found by whole characters) and are cut at the frame's bytes per line, never inside a double-byte
// character: a lead byte the cut leaves alone at the line's end moves to the next line (any other byte
// there stays, the backslash of an escape too); text from line f.lines on is not drawn. Only the given bytes
// are laid out, so line and column carry the layout from call to call.
void LayOutText(const TextLayoutFrame& f, const char* text, const uint8_t* colours, int32_t colour, uint32_t from,
                uint32_t count, uint32_t* line, uint32_t* column, int blend);

// Reveals the waiting message by MsgSpeed with the reveal clock `*clock` (each mode keeps its own): shown
// whole after a click or in a skip mode, else some characters by the speed's table; on completion the
// fully-shown flag, the click-wait icon's first frame and the auto-mode clock. Returns the revealed byte
// count before this frame.
uint32_t RevealMessage(int32_t* clock, uint32_t ticks);

// Lays out `count` revealed bytes of the message text, from byte `from`, at *line / *column (updated) into
// slot 2 and the text layer; with `blend` each piece is also blended onto slot 1 (glyph path). Text past the
// third line is not drawn. A double-byte character is never split across lines; "\n" breaks a line.
void LayOutMessageText(uint32_t from, uint32_t count, uint32_t* line, uint32_t* column, int blend);

// Draws the speaker name into slot 2 and the text layer as the window shows it; with `blend` it is also
// blended onto slot 1. The name's x, and the height drawn (0 without a font).
int32_t DrawSpeakerName(int blend, int32_t* x);

// The player's click (or confirm) on a waiting message: a message still being revealed is shown whole at
// the next frame and keeps waiting; a fully shown one is released (the script goes on).
void ReleaseWaitingMessage();

// A new message starts: the reveal clock starts over and its first frame is still to be drawn (the message
// opcodes call it).
void ResetMessageReveal();

// 1 on the current message's first frame: the frame that clears its text, lays out its first line and draws
// its name, in the window or on the page. A message that reveals nothing on that frame (an empty text, or a
// MsgSpeed above 3 until the click) stays at 0 bytes revealed, so the revealed count alone cannot tell.
int MessageFirstFrame();

// Records whether the current message's first frame has been drawn: set by the frame that draws it, cleared
// by a load (the page tells it again from its layout, RedrawFullScreenPage).
void MarkMessageStarted(int started);
