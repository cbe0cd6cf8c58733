// The interface pictures every game's "CHIP.ARC" holds, painted procedurally: the message window skin 0
// ("WinBase0.wip" with its 20 frames, "WinBase0.msk", the button hit map "Winip0.msk", the name plate
// "NmBase0.wip" and "NmBase0.msk"), the click-wait icon ("clkwait.wip", four 20 x 20 frames, and
// "clkwait.msk"), the choice rows ("SelWnd0.wip"/".msk" at rest, "SelWnd1.wip"/".msk" hovered, 384 x 41),
// a sample face icon ("face01.wip", "face01.msk", 100 x 100) and the drawn cursor's sheet
// ("cursor.wip", one 32 x 32 cell of white with a black border) and mask ("cursor.msk", an opaque triangle
// pointing to the top-left corner), the yes/no dialogs ("yesno1.wip" to "yesno3.wip", their masks and the hit
// map "yesnoip.msk"), the popup menu ("sysmenu.wip", "sysmenu.msk", "sysmnip.msk"), the save and load
// screens ("save.wip", "load.wip", 12 frames each, with the hit maps "save.msk" and "load.msk"), the backlog
// screen ("blog.wip", its hit map "blog.msk", the voice icon "vicon.wip" and "vicon.msk"), the configuration
// screen's "cfgbg.wip", the mail panel ("mailbase.wip", "mailbase.msk", "mailip.msk") and mails 1 (seven
// parts) and 3 ("MailNN_P.wip" and ".msk"), and the weather's particle sheets ("snow.wip", "rain.wip" and
// their masks). The sample game and the
// test fixtures that start a whole game use them.
#pragma once
#include <string>
#include <vector>

#include "tools/lib/arcwrite.h"

// Geometry of the painted window skin, which tests read back.
struct InterfaceArtLayout {
  int buttonX, buttonY, buttonW, buttonH, buttonPitch;  // button b (1..6) at (buttonX, buttonY + pitch (b - 1))
  int windowAlpha;                                      // the window mask inside the panel
};
const InterfaceArtLayout& InterfaceArt();

// The painted configuration sheet, which tests read back: every cell's destination and source rectangle and
// the colours of the hover and selected looks (each look a rim of 2 pixels around its colour; the cells of the
// message speed, of the two-cell switches, TITLE and CLOSE, and the processor indicator's MMX and SSE carry
// their word, 7 pixels tall, at the centre; the font's arrows ">" (next) and "<" (previous) and the auto
// wait's "-" and "+" their mark, and the auto wait's value pictures their digit, the same way).
struct ConfigArtColour {
  int r, g, b;
};
struct ConfigArtCell {
  int row, column;
  int dst[4], src[4];
};
struct ConfigArtLayout {
  int sheetWidth, sheetHeight;
  ConfigArtColour hover, selected;
  std::vector<ConfigArtCell> cells;
};
const ConfigArtLayout& ConfigArt();

// The painted mail panel: the panel's size, button b (1..5) at (buttonX + pitch (b - 1), buttonY), square;
// the alpha of the mail pages.
struct MailArtLayout {
  int panelWidth, panelHeight, buttonX, buttonY, buttonPitch, buttonSize, mailAlpha;
};
const MailArtLayout& MailArt();

// Appends the interface pictures as archive entries. 0 with `error` when a picture cannot be built.
int BuildInterfaceArt(std::vector<ArcInputFile>* files, std::string* error);

// Appends only the cursor's sheet and a mask `maskWidth` pixels wide (32 covers the sheet; tests ask for
// narrower ones).
int BuildCursorArt(std::vector<ArcInputFile>* files, int maskWidth, std::string* error);

// `text` in the interface pictures' lettering (capitals, digits, "?", "-", "+", "<" and ">"; anything else a
// space), each font pixel a square of `scale`: one byte a pixel, 255 where it is inked, 0 elsewhere, `*width` x
// `*height` (7 x scale rows). For pictures of the sample that carry words.
std::vector<unsigned char> LetteringCoverage(const char* text, int scale, int* width, int* height);
