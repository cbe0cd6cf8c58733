#include "tools/lib/uiart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "screens/config.h"

#include "tools/lib/wipwrite.h"

namespace {

const InterfaceArtLayout kLayout{748, 8, 44, 20, 22, 200};

struct Rgb {
  int r, g, b;
};

// A picture and its 8-bit alpha, painted by functions of the pixel position.
struct Art {
  int w, h;
  std::vector<Rgb> px;
  std::vector<unsigned char> alpha;
  Art(int w_, int h_) : w(w_), h(h_), px((size_t)w_ * h_, Rgb{0, 0, 0}), alpha((size_t)w_ * h_, 0) {}
  void Paint(const std::function<int(int, int)>& inside, Rgb c, int a) { PaintBox(0, 0, w, h, inside, c, a); }
  // Paint, asked only inside the box (l, t)-(r, b) (clipped to the picture).
  void PaintBox(int l, int t, int r, int b, const std::function<int(int, int)>& inside, Rgb c, int a) {
    for (int y = std::max(t, 0); y < std::min(b, h); y++)
      for (int x = std::max(l, 0); x < std::min(r, w); x++)
        if (inside(x, y)) px[(size_t)y * w + x] = c, alpha[(size_t)y * w + x] = (unsigned char)a;
  }
  // The box filled with one colour.
  void Fill(int l, int t, int r, int b, Rgb c, int a = 255) {
    PaintBox(l, t, r, b, [](int, int) { return 1; }, c, a);
  }
  // `src` copied in with its top-left at (x, y), alpha included.
  void Place(const Art& src, int x, int y) {
    for (int sy = 0; sy < src.h; sy++)
      for (int sx = 0; sx < src.w; sx++) {
        int dx = x + sx, dy = y + sy;
        if (dx < 0 || dy < 0 || dx >= w || dy >= h) continue;
        px[(size_t)dy * w + dx] = src.px[(size_t)sy * src.w + sx];
        alpha[(size_t)dy * w + dx] = src.alpha[(size_t)sy * src.w + sx];
      }
  }
  WipFrameData Picture(int x = 0, int y = 0) const {
    WipFrameData f;
    f.width = (uint32_t)w, f.height = (uint32_t)h, f.x = x, f.y = y;
    size_t n = px.size();
    f.pixels.resize(n * 3);
    for (size_t i = 0; i < n; i++) {
      f.pixels[i] = (unsigned char)px[i].b;
      f.pixels[n + i] = (unsigned char)px[i].g;
      f.pixels[2 * n + i] = (unsigned char)px[i].r;
    }
    return f;
  }
};

// An 8-bit frame of bytes with a grey palette (masks and hit maps).
WipFrameData Bytes(int w, int h, const std::vector<unsigned char>& bytes) {
  WipFrameData f;
  f.width = (uint32_t)w, f.height = (uint32_t)h;
  f.pixels = bytes;
  f.palette.resize(1024);
  for (int i = 0; i < 256; i++) f.palette[i * 4] = f.palette[i * 4 + 1] = f.palette[i * 4 + 2] = (unsigned char)i;
  return f;
}

int InRoundRect(int x, int y, int l, int t, int r, int b, int radius) {
  if (x < l || x >= r || y < t || y >= b) return 0;
  int cx = std::clamp(x, l + radius, r - 1 - radius), cy = std::clamp(y, t + radius, b - 1 - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// One button's picture in a state: a rounded plate with a pictogram of its number.
WipFrameData Button(int b, Rgb plate, Rgb mark) {
  const InterfaceArtLayout& L = kLayout;
  Art a(L.buttonW, L.buttonH);
  a.Paint([](int, int) { return 1; }, {20, 24, 48}, 255);
  a.Paint([&](int x, int y) { return InRoundRect(x, y, 1, 1, L.buttonW - 1, L.buttonH - 1, 5); }, plate, 255);
  // b small bars: the button's number at a glance.
  for (int i = 0; i < b; i++) {
    int x0 = 8 + i * 5;
    a.Paint([&](int x, int y) { return x >= x0 && x < x0 + 3 && y >= 6 && y < 14; }, mark, 255);
  }
  return a.Picture(L.buttonX, L.buttonY + L.buttonPitch * (b - 1));
}

// A button's picture (Button) copied into `a`, whose top-left stands at (originX, originY) of the window,
// opaque.
void PlaceButton(Art* a, const WipFrameData& button, int originX, int originY) {
  const size_t n = (size_t)button.width * button.height;
  for (uint32_t y = 0; y < button.height; y++)
    for (uint32_t x = 0; x < button.width; x++) {
      size_t s = (size_t)y * button.width + x;
      size_t d = (size_t)(button.y - originY + (int)y) * a->w + (size_t)(button.x - originX + (int)x);
      a->px[d] = {button.pixels[2 * n + s], button.pixels[n + s], button.pixels[s]};
      a->alpha[d] = 255;
    }
}

int Add(std::vector<ArcInputFile>* files, const char* name, uint16_t depth, const std::vector<WipFrameData>& frames,
        std::string* error) {
  ArcInputFile f;
  f.name = name;
  if (!BuildWipFile(depth, frames, &f.data, error)) return 0;
  files->push_back(std::move(f));
  return 1;
}

// Capital letters, digits, "?" and the arrows' marks "-", "+", "<", ">" in 5 x 7 cells (bit 4 the left column),
// for the questions, captions and cells.
const unsigned char* Glyph(char c) {
  static const unsigned char kLetters[26][7] = {
      {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},
      {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E},
      {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},
      {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}, {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},
      {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},
      {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},
      {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},
      {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},
      {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}, {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},
      {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},
      {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},
      {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}, {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},
      {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}};
  static const unsigned char kDigits[10][7] = {
      {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
      {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
      {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
      {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
      {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}};
  static const struct {
    char c;
    unsigned char rows[7];
  } kSigns[5] = {{'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
                 {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}}, {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}},
                 {'>', {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}}};
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  if (c >= '0' && c <= '9') return kDigits[c - '0'];
  for (const auto& s : kSigns)
    if (s.c == c) return s.rows;
  return nullptr;  // anything else is a space
}

// The width of `text` in pixels at `scale` (6 x scale per character, no trailing gap).
int TextWidth(const char* text, int scale) {
  int n = (int)strlen(text);
  return n ? (6 * n - 1) * scale : 0;
}

// Paints `text` with its top-left at (x, y), each font pixel a square of `scale`.
void PaintText(Art* a, const char* text, int x, int y, int scale, Rgb c) {
  for (int i = 0; text[i]; i++) {
    const unsigned char* g = Glyph(text[i]);
    if (!g) continue;
    int gx = x + 6 * scale * i;
    a->PaintBox(gx, y, gx + 5 * scale, y + 7 * scale, [&](int px, int py) {
      int cx = (px - gx) / scale, cy = (py - y) / scale;
      return px >= gx && py >= y && cx < 5 && cy < 7 && (g[cy] >> (4 - cx) & 1);
    }, c, 255);
  }
}

// A plate w x h with a centred label.
Art PlateArt(int w, int h, const char* label, int scale, Rgb plate, Rgb ink) {
  Art a(w, h);
  a.Paint([](int, int) { return 1; }, {30, 34, 60}, 255);
  a.Paint([&](int px, int py) { return InRoundRect(px, py, 1, 1, w - 1, h - 1, 6); }, plate, 255);
  PaintText(&a, label, (w - TextWidth(label, scale)) / 2, (h - 7 * scale) / 2, scale, ink);
  return a;
}

// PlateArt placed at (x, y) of its picture.
WipFrameData LabelPlate(int w, int h, int x, int y, const char* label, int scale, Rgb plate, Rgb ink) {
  return PlateArt(w, h, label, scale, plate, ink).Picture(x, y);
}

// The yes/no dialogs "yesno1.wip" to "yesno3.wip" (overwrite, title, quit) with their alpha masks and the
// shared hit map "yesnoip.msk": a 320 x 180 panel with the question and two buttons, yes (byte 1) at
// (40, 120) and no (byte 2) at (180, 120), each 100 x 40; frames 2 and 3 are the buttons highlighted.
int BuildYesNoArt(std::vector<ArcInputFile>* files, std::string* error) {
  const int W = 320, H = 180, bw = 100, bh = 40, by = 120, yesX = 40, noX = 180;
  static const char* const kQuestions[3][2] = {
      {"OVERWRITE", "THIS SAVE?"}, {"RETURN TO", "THE TITLE?"}, {"QUIT", "THE GAME?"}};
  const Rgb rim{200, 210, 240}, panel{24, 32, 72}, ink{240, 240, 255}, rest{70, 90, 150}, lit{240, 160, 60};
  for (int q = 0; q < 3; q++) {
    Art d(W, H);
    d.Paint([&](int x, int y) { return InRoundRect(x, y, 0, 0, W, H, 16); }, rim, 255);
    d.Paint([&](int x, int y) { return InRoundRect(x, y, 4, 4, W - 4, H - 4, 13); }, panel, 235);
    for (int line = 0; line < 2; line++)
      PaintText(&d, kQuestions[q][line], (W - TextWidth(kQuestions[q][line], 2)) / 2, 28 + 24 * line, 2, ink);
    WipFrameData yes = LabelPlate(bw, bh, yesX, by, "YES", 2, rest, ink);
    WipFrameData no = LabelPlate(bw, bh, noX, by, "NO", 2, rest, ink);
    for (const WipFrameData* b : {&yes, &no})
      for (int y = 0; y < bh; y++)
        for (int x = 0; x < bw; x++) {
          size_t s = (size_t)y * bw + x, n = (size_t)bw * bh;
          d.px[(size_t)(b->y + y) * W + b->x + x] = {b->pixels[2 * n + s], b->pixels[n + s], b->pixels[s]};
          d.alpha[(size_t)(b->y + y) * W + b->x + x] = 255;
        }
    std::vector<WipFrameData> frames{d.Picture(), LabelPlate(bw, bh, yesX, by, "YES", 2, lit, ink),
                                     LabelPlate(bw, bh, noX, by, "NO", 2, lit, ink)};
    std::string name = "yesno" + std::to_string(q + 1);
    if (!Add(files, (name + ".wip").c_str(), 24, frames, error) ||
        !Add(files, (name + ".msk").c_str(), 8, {Bytes(W, H, d.alpha)}, error))
      return 0;
  }
  std::vector<unsigned char> hit((size_t)W * H, 0);
  for (int y = by; y < by + bh; y++)
    for (int x = 0; x < bw; x++) hit[(size_t)y * W + yesX + x] = 1, hit[(size_t)y * W + noX + x] = 2;
  return Add(files, "yesnoip.msk", 8, {Bytes(W, H, hit)}, error);
}

// The popup menu "sysmenu.wip" with "sysmenu.msk" and the hit map "sysmnip.msk": a 352 x 144 panel with
// items 1-4 in the upper row and 5-7 under 2-4, each 80 x 40; frames 2-8 the items highlighted, 9-11 items
// 1-3 disabled, 12-15 unused, 16 the caption strip (136 x 16 per item). The caption shows at (15, 108).
int BuildPopupMenuArt(std::vector<ArcInputFile>* files, std::string* error) {
  const int W = 352, H = 144, iw = 80, ih = 40;
  static const char* const kLabels[7] = {"QUICK LOAD", "SAVE", "LOAD", "SETTINGS", "TITLE", "CLOSE", "QUIT"};
  static const char* const kCaptions[7] = {"LOAD THE QUICK SAVE", "SAVE THE GAME", "LOAD A SAVED GAME",
                                           "CHANGE THE SETTINGS", "BACK TO THE TITLE", "CLOSE THIS MENU",
                                           "QUIT THE GAME"};
  auto itemX = [](int i) { return 8 + 84 * (i <= 4 ? i - 1 : i - 4); };
  auto itemY = [](int i) { return i <= 4 ? 8 : 54; };
  const Rgb rim{200, 210, 240}, panel{24, 32, 72}, ink{240, 240, 255}, rest{70, 90, 150}, lit{240, 160, 60};
  const Rgb off{45, 50, 70}, inkOff{90, 95, 110};
  Art menu(W, H);
  menu.Paint([&](int x, int y) { return InRoundRect(x, y, 0, 0, W, H, 12); }, rim, 255);
  menu.Paint([&](int x, int y) { return InRoundRect(x, y, 3, 3, W - 3, H - 3, 10); }, panel, 230);
  menu.Paint([](int x, int y) { return x >= 13 && x < 153 && y >= 106 && y < 126; }, {10, 14, 30}, 255);
  std::vector<WipFrameData> frames(1);
  std::vector<unsigned char> hit((size_t)W * H, 0);
  for (int i = 1; i <= 7; i++) {
    WipFrameData r = LabelPlate(iw, ih, itemX(i), itemY(i), kLabels[i - 1], 1, rest, ink);
    size_t n = (size_t)iw * ih;
    for (int y = 0; y < ih; y++)
      for (int x = 0; x < iw; x++) {
        size_t s = (size_t)y * iw + x, d = (size_t)(r.y + y) * W + r.x + x;
        menu.px[d] = {r.pixels[2 * n + s], r.pixels[n + s], r.pixels[s]};
        menu.alpha[d] = 255;
        hit[d] = (unsigned char)i;
      }
    frames.push_back(LabelPlate(iw, ih, itemX(i), itemY(i), kLabels[i - 1], 1, lit, ink));
  }
  frames[0] = menu.Picture();
  for (int i = 1; i <= 3; i++) frames.push_back(LabelPlate(iw, ih, itemX(i), itemY(i), kLabels[i - 1], 1, off, inkOff));
  for (int k = 12; k <= 15; k++) frames.push_back(LabelPlate(8, 8, 0, 0, "", 1, rest, ink));
  Art strip(136, 16 * 7);
  strip.Paint([](int, int) { return 1; }, {10, 14, 30}, 255);
  for (int i = 0; i < 7; i++) PaintText(&strip, kCaptions[i], 4, 16 * i + 4, 1, ink);
  frames.push_back(strip.Picture());
  return Add(files, "sysmenu.wip", 24, frames, error) && Add(files, "sysmenu.msk", 8, {Bytes(W, H, menu.alpha)}, error) &&
         Add(files, "sysmnip.msk", 8, {Bytes(W, H, hit)}, error);
}

// The backlog screen: "blog.wip" (frame 1 the 800 x 600 page with the text area and the buttons at rest;
// frames 2-6 the buttons page up, line up, line down, page down and close lit; 7-10 the four scroll buttons
// disabled; 11 unused; 12 the caption strip, 124 x 24 per button, which the screen lays over the page's rim at
// (380, 552) only while a button is hovered, so the page has no box of its own there), the hit map "blog.msk"
// (bytes 1-5 the buttons, 6 + i the row of display line i) and the voice icon "vicon.wip" (two 20 x 20
// speakers, at rest and lit) with its alpha "vicon.msk".
int BuildBacklogArt(std::vector<ArcInputFile>* files, std::string* error) {
  const int W = 800, H = 600, bw = 64, bh = 44, bx = 724;
  static const int kButtonY[5] = {30, 84, 424, 478, 540};
  static const char* const kLabels[5] = {"PG UP", "UP", "DOWN", "PG DN", "CLOSE"};
  static const char* const kCaptions[5] = {"PREVIOUS PAGE", "PREVIOUS LINE", "NEXT LINE", "NEXT PAGE",
                                           "BACK TO THE GAME"};
  const Rgb ink{240, 240, 255}, rest{70, 90, 150}, lit{240, 160, 60}, off{45, 50, 70}, inkOff{90, 95, 110};
  Art page(W, H);
  page.Paint([](int, int) { return 1; }, {16, 20, 44}, 255);
  page.Paint([](int x, int y) { return InRoundRect(x, y, 127, 15, 713, 575, 14); }, {150, 160, 200}, 255);
  page.Paint([](int x, int y) { return InRoundRect(x, y, 130, 18, 710, 572, 12); }, {28, 34, 70}, 255);
  std::vector<unsigned char> hit((size_t)W * H, 0);
  std::vector<WipFrameData> frames(1);
  for (int i = 0; i < 5; i++) {
    page.Place(PlateArt(bw, bh, kLabels[i], 1, rest, ink), bx, kButtonY[i]);
    for (int y = 0; y < bh; y++)
      for (int x = 0; x < bw; x++) hit[(size_t)(kButtonY[i] + y) * W + bx + x] = (unsigned char)(i + 1);
    frames.push_back(LabelPlate(bw, bh, bx, kButtonY[i], kLabels[i], 1, lit, ink));
  }
  for (int line = 0; line < 19; line++)
    for (int y = 38 + 26 * line; y < 64 + 26 * line; y++)
      for (int x = 150; x < 704; x++) hit[(size_t)y * W + x] = (unsigned char)(6 + line);
  frames[0] = page.Picture();
  for (int i = 0; i < 4; i++) frames.push_back(LabelPlate(bw, bh, bx, kButtonY[i], kLabels[i], 1, off, inkOff));
  frames.push_back(LabelPlate(8, 8, 0, 0, "", 1, rest, ink));
  Art strip(124, 24 * 5);
  strip.Paint([](int, int) { return 1; }, {10, 14, 30}, 255);
  for (int i = 0; i < 5; i++) PaintText(&strip, kCaptions[i], (124 - TextWidth(kCaptions[i], 1)) / 2, 24 * i + 8, 1, ink);
  frames.push_back(strip.Picture());
  if (!Add(files, "blog.wip", 24, frames, error) || !Add(files, "blog.msk", 8, {Bytes(W, H, hit)}, error)) return 0;
  // A speaker: a box and a cone, with two sound waves; the lit one in warm colours.
  Art icon(40, 20);
  for (int k = 0; k < 2; k++) {
    Rgb c = k ? Rgb{255, 200, 90} : Rgb{170, 190, 240};
    icon.Paint([&](int x, int y) {
      int lx = x - 20 * k;
      if (lx < 0 || lx >= 20) return false;
      bool box = lx >= 3 && lx < 7 && y >= 7 && y < 13;
      bool cone = lx >= 7 && lx < 11 && std::abs(2 * y - 19) <= 2 * (lx - 7) + 7;
      double r = std::hypot(lx - 9.5, y - 9.5);
      bool wave = lx >= 12 && ((r >= 4.5 && r < 5.8) || (r >= 7.2 && r < 8.5));
      return box || cone || wave;
    }, c, 255);
  }
  return Add(files, "vicon.wip", 24, {icon.Picture()}, error) &&
         Add(files, "vicon.msk", 8, {Bytes(40, 20, icon.alpha)}, error);
}

// The save/load screen of `mode` (0 "save", 1 "load"): "save.wip" or "load.wip" (12 frames) and the hit map
// "save.msk" or "load.msk" (800 x 600, item ids). Frame 1 the background with the slots, tabs and dim
// buttons at rest; 2 the sheet of slot labels (53 x 124, lit ones 212 to the right, pages 6..10 424 to the
// right) and tabs (32 x 32, the automatic one 48 x 32; the current page's row at y 744, the hovered at
// 776); 3 the four lit slot frames (311 x 124); 4 the captions (416 x 15: 44 slot rows, then items 5..19);
// 5..12 the buttons quick load, switch, title and close, each lit then at rest.
int PaintSaveLoadScreenArt(std::vector<ArcInputFile>* files, int mode, std::string* error) {
  const Rgb back{16, 22, 44}, panel{34, 44, 84}, rim{120, 140, 200}, ink{240, 240, 255}, rest{70, 90, 150};
  const Rgb lit{240, 160, 60}, hover{140, 170, 240}, dim{45, 50, 70}, inkOff{90, 95, 110}, well{8, 10, 22};
  const char* word = mode ? "LOAD" : "SAVE";
  auto slotLabel = [](int page, int i) {
    if (page == 10) return "A" + std::to_string(i + 1);
    if (page == 9 && i == 3) return std::string("Q");
    return std::to_string(4 * page + i + 1);
  };
  auto tabLabel = [](int p) { return p == 10 ? std::string("AUTO") : std::to_string(p + 1); };
  auto slotX = [](int i) { return i < 2 ? 32 : 404; };
  auto slotY = [](int i) { return i % 2 == 0 ? 124 : 252; };
  struct Btn {
    int x, y, item;
    std::string label;
  };
  const int bw = 88, bh = 28;
  const Btn buttons[4] = {{700, 420, 16, "QUICK LOAD"}, {700, 456, 17, mode ? "TO SAVE" : "TO LOAD"},
                          {24, 540, 18, "TITLE"}, {700, 540, 19, "CLOSE"}};
  std::vector<unsigned char> hit((size_t)800 * 600, 0);
  auto mark = [&](int l, int t, int w, int h, int item) {
    for (int y = t; y < t + h; y++)
      for (int x = l; x < l + w; x++) hit[(size_t)y * 800 + x] = (unsigned char)item;
  };
  // Frame 1.
  Art bg(800, 600);
  bg.Fill(0, 0, 800, 600, back);
  PaintText(&bg, word, 32, 40, 4, ink);
  for (int i = 0; i < 4; i++) {
    bg.Fill(slotX(i) + 53, slotY(i), slotX(i) + 364, slotY(i) + 124, rim);
    bg.Fill(slotX(i) + 55, slotY(i) + 2, slotX(i) + 362, slotY(i) + 122, panel);
    bg.Fill(slotX(i) + 64, slotY(i) + 8, slotX(i) + 208, slotY(i) + 116, well);
    mark(slotX(i), slotY(i), 364, 124, i + 1);
  }
  for (int p = 0; p < 11; p++) {
    int w = p == 10 ? 48 : 32;
    bg.Place(PlateArt(w, 32, tabLabel(p).c_str(), 1, rest, ink), 328 + 40 * p, 388);
    mark(328 + 40 * p, 388, w, 32, 5 + p);
  }
  bg.Fill(268, 456, 684, 532, well);
  bg.Fill(268, 561, 684, 576, well);
  for (const Btn& b : buttons) {
    bg.Place(PlateArt(bw, bh, b.label.c_str(), 1, dim, inkOff), b.x, b.y);
    mark(b.x, b.y, bw, bh, b.item);
  }
  // Frame 2.
  Art sheet(848, 808);
  for (int page = 0; page < 11; page++)
    for (int i = 0; i < 4; i++)
      for (int on = 0; on < 2; on++) {
        int x = 53 * i + (page >= 6 ? 424 : 0) + 212 * on, y = 124 * (page >= 6 ? page - 6 : page);
        sheet.Place(PlateArt(53, 124, slotLabel(page, i).c_str(), 2, on ? lit : rest, ink), x, y);
      }
  for (int p = 0; p < 11; p++) {
    int w = p == 10 ? 48 : 32;
    sheet.Place(PlateArt(w, 32, tabLabel(p).c_str(), 1, lit, ink), 32 * p, 744);
    sheet.Place(PlateArt(w, 32, tabLabel(p).c_str(), 1, hover, back), 32 * p, 776);
  }
  // Frame 3.
  Art frames(622, 248);
  for (int k = 0; k < 4; k++) {
    int x = 311 * (k / 2), y = 124 * (k % 2);
    frames.Fill(x, y, x + 311, y + 124, lit);
    frames.Fill(x + 3, y + 3, x + 308, y + 121, {52, 64, 112});
    frames.Fill(x + 11, y + 8, x + 155, y + 116, well);
  }
  // Frame 4.
  Art captions(416, 15 * 59);
  captions.Fill(0, 0, 416, 15 * 59, well);
  for (int r = 0; r < 59; r++) {
    std::string c;
    if (r < 44) {
      int page = r / 4, i = r % 4;
      if (page == 10)
        c = "AUTOMATIC SAVE " + std::to_string(i + 1);
      else if (page == 9 && i == 3)
        c = mode ? "LOAD THE QUICK SAVE" : "THE QUICK SAVE";
      else
        c = std::string(mode ? "LOAD SLOT " : "SAVE INTO SLOT ") + std::to_string(4 * page + i + 1);
    } else {
      int item = r - 39;
      if (item <= 15)
        c = item == 15 ? "THE AUTOMATIC SAVES" : "PAGE " + std::to_string(item - 4);
      else
        c = item == 16 ? "LOAD THE QUICK SAVE" : item == 17 ? (mode ? "GO TO SAVING" : "GO TO LOADING")
            : item == 18 ? "BACK TO THE TITLE" : "CLOSE THIS SCREEN";
    }
    PaintText(&captions, c.c_str(), 4, 15 * r + 4, 1, ink);
  }
  std::vector<WipFrameData> all{bg.Picture(), sheet.Picture(), frames.Picture(), captions.Picture()};
  for (const Btn& b : buttons) {
    all.push_back(LabelPlate(bw, bh, b.x, b.y, b.label.c_str(), 1, lit, ink));
    all.push_back(LabelPlate(bw, bh, b.x, b.y, b.label.c_str(), 1, rest, ink));
  }
  std::string name = mode ? "load" : "save";
  return Add(files, (name + ".wip").c_str(), 24, all, error) &&
         Add(files, (name + ".msk").c_str(), 8, {Bytes(800, 600, hit)}, error);
}

// PaintSaveLoadScreenArt, whose files are the same at every call, painted and packed once per process (test
// fixtures build the interface art for every test; the sheets take a while to pack). Not for threads.
int BuildSaveLoadScreenArt(std::vector<ArcInputFile>* files, int mode, std::string* error) {
  static std::vector<ArcInputFile> made[2];
  std::vector<ArcInputFile>& m = made[mode ? 1 : 0];
  if (m.empty()) {
    std::vector<ArcInputFile> fresh;
    if (!PaintSaveLoadScreenArt(&fresh, mode, error)) return 0;
    m = std::move(fresh);
  }
  files->insert(files->end(), m.begin(), m.end());
  return 1;
}

}  // namespace

static int BuildConfigArt(std::vector<ArcInputFile>* files, std::string* error);
static int BuildMailArt(std::vector<ArcInputFile>* files, std::string* error);
static int BuildWeatherArt(std::vector<ArcInputFile>* files, std::string* error);

const InterfaceArtLayout& InterfaceArt() { return kLayout; }

const MailArtLayout& MailArt() {
  static const MailArtLayout k{184, 64, 8, 24, 36, 32, 240};
  return k;
}

const ConfigArtLayout& ConfigArt() {
  static const ConfigArtLayout k = [] {
    ConfigArtLayout c;
    c.sheetWidth = 768, c.sheetHeight = 952;
    c.hover = {150, 190, 250};
    c.selected = {240, 170, 70};
    for (int32_t row = 0; row < kConfigRows; row++)
      for (int32_t i = 0; i < ConfigCellCount(row); i++) {
        ConfigRect d{}, s{};
        ConfigCellRects(row, i, &d, &s);
        c.cells.push_back({row, i, {d.left, d.top, d.right, d.bottom}, {s.left, s.top, s.right, s.bottom}});
      }
    return c;
  }();
  return k;
}

int BuildInterfaceArt(std::vector<ArcInputFile>* files, std::string* error) {
  const InterfaceArtLayout& L = kLayout;
  const int W = 800, H = 140;
  // The window frame: a dark blue panel with a light rim, the text area and the buttons at rest.
  Art frame(W, H);
  frame.Paint([&](int x, int y) { return InRoundRect(x, y, 4, 4, W - 4, H - 4, 14); }, {200, 210, 240}, 255);
  frame.Paint([&](int x, int y) { return InRoundRect(x, y, 7, 7, W - 7, H - 7, 11); }, {24, 32, 72}, L.windowAlpha);
  std::vector<WipFrameData> frames{frame.Picture()};
  const Rgb rest{70, 90, 150}, hover{140, 170, 240}, disabled{45, 50, 70}, lit{240, 160, 60};
  const Rgb markRest{220, 230, 255}, markOff{90, 95, 110};
  for (int b = 1; b <= 5; b++) PlaceButton(&frame, Button(b, rest, markRest), 0, 0);  // buttons 1..5 at rest
  frames[0] = frame.Picture();
  for (int b = 1; b <= 6; b++) frames.push_back(Button(b, hover, markRest));  // 1..6
  frames.push_back(Button(6, hover, lit));                                     // 7: button 6, menu mode
  for (int b = 1; b <= 6; b++) frames.push_back(Button(b, disabled, markOff)); // 8..13
  frames.push_back(Button(6, disabled, markOff));                              // 14
  frames.push_back(Button(1, lit, markRest));                                  // 15: skip on
  frames.push_back(Button(2, lit, markRest));                                  // 16: auto on
  frames.push_back(Button(6, rest, markRest));                                 // 17: button 6 at rest
  frames.push_back(Button(6, rest, lit));                                      // 18: the same, menu mode
  Art bar(52, H);                                                              // 19: full-screen bar
  bar.Paint([](int, int) { return 1; }, {24, 32, 72}, 255);
  // The bar stands for the frame on the full-screen page: buttons 1..5 at rest as the frame has them (the
  // engine lays button 6 over both).
  for (int b = 1; b <= 5; b++) PlaceButton(&bar, Button(b, rest, markRest), L.buttonX - 4, 0);
  frames.push_back(bar.Picture(L.buttonX - 4, 0));
  if (!Add(files, "WinBase0.wip", 24, frames, error)) return 0;
  for (int b = 1; b <= 6; b++)
    for (int y = 0; y < L.buttonH; y++)
      for (int x = 0; x < L.buttonW; x++) frame.alpha[(size_t)(L.buttonY + L.buttonPitch * (b - 1) + y) * W + L.buttonX + x] = 255;
  if (!Add(files, "WinBase0.msk", 8, {Bytes(W, H, frame.alpha)}, error)) return 0;
  std::vector<unsigned char> hit((size_t)W * H, 0);
  for (int b = 1; b <= 6; b++)
    for (int y = 0; y < L.buttonH; y++)
      for (int x = 0; x < L.buttonW; x++) hit[(size_t)(L.buttonY + L.buttonPitch * (b - 1) + y) * W + L.buttonX + x] = (unsigned char)b;
  if (!Add(files, "Winip0.msk", 8, {Bytes(W, H, hit)}, error)) return 0;

  // The name plate: a warm rounded plate, 200 x 34.
  Art plate(200, 34);
  plate.Paint([](int x, int y) { return InRoundRect(x, y, 0, 0, 200, 34, 10); }, {250, 220, 170}, 255);
  plate.Paint([](int x, int y) { return InRoundRect(x, y, 3, 3, 197, 31, 8); }, {120, 60, 40}, 230);
  if (!Add(files, "NmBase0.wip", 24, {plate.Picture()}, error) ||
      !Add(files, "NmBase0.msk", 8, {Bytes(200, 34, plate.alpha)}, error))
    return 0;

  // The choice rows, 384 x 41: at rest a deep blue bar with a pale rim, hovered a brighter one.
  for (int hovered = 0; hovered < 2; hovered++) {
    Art row(384, 41);
    row.Paint([](int x, int y) { return InRoundRect(x, y, 0, 0, 384, 41, 12); }, hovered ? Rgb{255, 240, 200} : Rgb{190, 200, 235}, 255);
    row.Paint([](int x, int y) { return InRoundRect(x, y, 3, 3, 381, 38, 9); }, hovered ? Rgb{150, 90, 40} : Rgb{30, 40, 90}, 230);
    std::string base = hovered ? "SelWnd1" : "SelWnd0";
    if (!Add(files, (base + ".wip").c_str(), 24, {row.Picture()}, error) ||
        !Add(files, (base + ".msk").c_str(), 8, {Bytes(384, 41, row.alpha)}, error))
      return 0;
  }

  // The click-wait icon: a down-pointing triangle bobbing through four frames.
  Art wait(80, 20);
  for (int f = 0; f < 4; f++) {
    int dy = f == 3 ? 1 : f;
    wait.Paint([&](int x, int y) {
      int lx = x - 20 * f, ty = y - 4 - dy;
      return lx >= 2 && lx < 18 && ty >= 0 && ty < 10 && std::abs(2 * lx - 19) <= 2 * (10 - ty) - 2;
    }, {255, 230, 120}, 255);
  }
  if (!Add(files, "clkwait.wip", 24, {wait.Picture()}, error) ||
      !Add(files, "clkwait.msk", 8, {Bytes(80, 20, wait.alpha)}, error))
    return 0;

  // A face: a round portrait on a soft disc.
  Art face(100, 100);
  auto circle = [](int x, int y, double cx, double cy, double r) { return std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r; };
  face.Paint([&](int x, int y) { return circle(x, y, 50, 50, 48); }, {90, 130, 190}, 255);
  face.Paint([&](int x, int y) { return circle(x, y, 50, 46, 30); }, {60, 40, 30}, 255);
  face.Paint([&](int x, int y) { return circle(x, y, 50, 56, 24); }, {250, 215, 190}, 255);
  face.Paint([&](int x, int y) { return circle(x, y, 41, 54, 3.5) || circle(x, y, 59, 54, 3.5); }, {50, 40, 60}, 255);
  face.Paint([&](int x, int y) { return std::abs(x - 50) < 6 && y == 68; }, {200, 90, 90}, 255);
  if (!Add(files, "face01.wip", 24, {face.Picture()}, error) ||
      !Add(files, "face01.msk", 8, {Bytes(100, 100, face.alpha)}, error))
    return 0;
  if (!BuildYesNoArt(files, error) || !BuildPopupMenuArt(files, error)) return 0;
  if (!BuildBacklogArt(files, error)) return 0;
  return BuildConfigArt(files, error) && BuildMailArt(files, error) && BuildWeatherArt(files, error) &&
         BuildCursorArt(files, 32, error) && BuildSaveLoadScreenArt(files, 0, error) &&
         BuildSaveLoadScreenArt(files, 1, error);
}

// The weather's particle sheets. "snow.wip"/".msk", 112 x 42: white flakes with soft edges, the nearest plane
// the largest; snow cells of 14 x 14 at (14, 0), (28, 0), (42, 0), big-snow cells of 28 x 28 at (0, 14),
// (28, 14), (56, 14). "rain.wip"/".msk", 4 x 88: streaks of one pixel in columns 0, 1, 2 fading in from the
// top, the nearer the brighter.
static int BuildWeatherArt(std::vector<ArcInputFile>* files, std::string* error) {
  Art snow(112, 42);
  // A disc of radius r about (cx, cy) whose edge fades over `soft` pixels.
  auto flake = [&](double cx, double cy, double r, double soft) {
    for (int y = 0; y < snow.h; y++)
      for (int x = 0; x < snow.w; x++) {
        double a = std::clamp((r - std::hypot(x + 0.5 - cx, y + 0.5 - cy)) / soft, 0.0, 1.0);
        size_t i = (size_t)y * snow.w + x;
        if (a <= 0) continue;
        snow.px[i] = {255, 255, 255};
        snow.alpha[i] = std::max(snow.alpha[i], (unsigned char)std::lround(a * 255));
      }
  };
  const double small[3] = {5.5, 4.0, 2.5}, big[3] = {11.5, 8.5, 5.5};
  for (int p = 0; p < 3; p++) {
    flake(14 * (p + 1) + 7, 7, small[p], 1.5);
    flake(28 * p + 14, 28, big[p], 3.0);
  }
  Art rain(4, 88);
  for (int y = 0; y < rain.h; y++)
    for (int p = 0; p < 3; p++) {
      rain.px[(size_t)y * rain.w + p] = {200, 215, 235};
      rain.alpha[(size_t)y * rain.w + p] = (unsigned char)std::lround(255 * (y + 0.5) / 88 * (0.8 - 0.2 * p));
    }
  return Add(files, "snow.wip", 24, {snow.Picture()}, error) &&
         Add(files, "snow.msk", 8, {Bytes(snow.w, snow.h, snow.alpha)}, error) &&
         Add(files, "rain.wip", 24, {rain.Picture()}, error) &&
         Add(files, "rain.msk", 8, {Bytes(rain.w, rain.h, rain.alpha)}, error);
}

// The configuration screen's picture: frame 1 the background with every cell's resting plate, frame 2 the
// sheet of looks at the places the screen's table reads them from. A cell that can say what it does in a
// short word (a message speed, a switch's setting, TITLE, CLOSE) or a mark (the font's arrows > for the next
// face and < for the previous, the auto wait's - and +) carries it in all three looks, since the screen
// copies a look opaquely over the plate; so do the processor indicator's two pictures, and the auto wait's
// value pictures show their wait as a digit.
static int BuildConfigArt(std::vector<ArcInputFile>* files, std::string* error) {
  const ConfigArtLayout& C = ConfigArt();
  Art bg(800, 600);
  bg.Paint([](int, int y) { return 1 + 0 * y; }, {30, 36, 60}, 255);
  bg.Paint([](int x, int y) { return InRoundRect(x, y, 12, 24, 788, 588, 16); }, {44, 52, 88}, 255);
  Art sheet(C.sheetWidth, C.sheetHeight);
  // A cell from (l, t) to (r, b), exclusive: its rim of 2 pixels and its fill, and `word` centred in ink.
  auto cell = [](Art& a, int l, int t, int r, int b, Rgb fill, Rgb rim, const char* word = nullptr, Rgb ink = {}) {
    a.Paint([&](int x, int y) { return x >= l && x < r && y >= t && y < b; }, rim, 255);
    a.Paint([&](int x, int y) { return x >= l + 2 && x < r - 2 && y >= t + 2 && y < b - 2; }, fill, 255);
    if (word) PaintText(&a, word, (l + r - TextWidth(word, 1)) / 2, (t + b - 7) / 2, 1, ink);
  };
  // Each row's name, in its explanation strip and above its first cell; TITLE and CLOSE say it inside theirs.
  static const char* const kRowNames[17] = {
      "MESSAGE SPEED", "FONT",  "SKIP",        "AUTO SKIP",    "AUTO WAIT",      "EFFECT SKIP",
      "SYSTEM CURSOR", "FILTER", "FULL SCREEN", "VOICE",        "EFFECTS",        "MUSIC",
      "SOUND WHILE INACTIVE",   "RIGHT BUTTON", "GAME PAD",     "TITLE",          "CLOSE"};
  // The words inside the cells, in the order of the screen's cells: what a click on each sets or does.
  static const char* const kCellWords[kConfigRows][4] = {
      {"SLOW", "MID", "FAST", "NOW"}, {">", "<"}, {"READ", "ALL"}, {"ON", "OFF"}, {"-", "+"}, {"ON", "OFF"},
      {"GAME", "SYSTEM"}, {"ON", "OFF"}, {"WINDOW", "FULL SCREEN"}, {}, {}, {}, {"ON", "OFF"},
      {"HIDE", "MENU"}, {"ON", "OFF"}, {"TITLE"}, {"CLOSE"}};
  // The rows whose arrows stand right of a box that shows the value (the font's name, the auto wait's
  // digit): their name stands above the box, naming box and arrows together.
  const struct {
    int row, x, y;
  } kBoxCaptions[2] = {{1, kConfigFontBoxX, kConfigFontBoxY}, {4, kConfigAutoMsgX, kConfigAutoMsgY}};
  // A cell's three looks: resting on the background, hovered and selected on the sheet; the words light on
  // the dark plate and dark on the two light looks.
  const struct {
    Art* art;
    int onSheet, dx;
    Rgb fill, rim, ink;
  } looks[3] = {{&bg, 0, 0, {60, 70, 110}, {120, 130, 170}, {250, 250, 255}},
                 {&sheet, 1, 0, {C.hover.r, C.hover.g, C.hover.b}, {230, 240, 255}, {16, 20, 48}},
                 {&sheet, 1, 176, {C.selected.r, C.selected.g, C.selected.b}, {255, 240, 200}, {16, 20, 48}}};
  const Rgb ink{220, 225, 245};
  for (const ConfigArtCell& k : C.cells) {
    const char* word = k.column < 4 ? kCellWords[k.row][k.column] : nullptr;
    if (k.column == 0 && !(word && !strcmp(word, kRowNames[k.row]))) {  // a cell named inside needs no caption
      int x = k.dst[0], y = k.dst[1];
      for (const auto& b : kBoxCaptions)
        if (b.row == k.row) x = b.x, y = b.y;
      PaintText(&bg, kRowNames[k.row], x, y - 12, 1, ink);
    }
    for (const auto& look : looks) {
      const int* r = look.onSheet ? k.src : k.dst;
      cell(*look.art, r[0] + look.dx, r[1], r[2] + look.dx, r[3], look.fill, look.rim, word, look.ink);
    }
  }
  for (int r = 0; r < 17; r++) {  // explanation strips: the row's name
    cell(sheet, 352, 56 * r, 768, 56 * r + 56, {50, 90, 70}, {150, 200, 170});
    PaintText(&sheet, kRowNames[r], 368, 56 * r + 21, 2, {230, 240, 200});
  }
  for (int v = 0; v < 10; v++) {  // AutoMsg pictures: the wait's digit in a 28 x 24 cell
    const char digit[2] = {(char)('0' + v), 0};
    cell(sheet, 28 * v, 436, 28 * v + 28, 460, {20, 20, 40}, {200, 200, 230}, digit, {255, 255, 255});
  }
  cell(sheet, 0, 460, 40, 504, {120, 60, 160}, {220, 200, 240}, "MMX", looks[0].ink);
  cell(sheet, 40, 460, 80, 504, {60, 140, 160}, {200, 240, 240}, "SSE", looks[0].ink);
  return Add(files, "cfgbg.wip", 24, {bg.Picture(), sheet.Picture()}, error);
}

// The mail panel ("mailbase.wip": the panel, five hovered buttons, five buttons while a mail is shown, the
// popup-menu and mail-shown marks; its alpha and hit map) and the mails the tests and the sample page
// through: mail 1 in seven parts and mail 3 in one, 616 x 300 each with an alpha.
static int BuildMailArt(std::vector<ArcInputFile>* files, std::string* error) {
  const MailArtLayout& M = MailArt();
  Art panel(M.panelWidth, M.panelHeight);
  panel.Paint([&](int x, int y) { return InRoundRect(x, y, 0, 0, M.panelWidth, M.panelHeight, 10); }, {40, 60, 90}, 220);
  std::vector<unsigned char> hit((size_t)M.panelWidth * M.panelHeight, 0);
  auto buttonAt = [&](int b, int x, int y) {
    int l = M.buttonX + M.buttonPitch * (b - 1);
    return x >= l && x < l + M.buttonSize && y >= M.buttonY && y < M.buttonY + M.buttonSize;
  };
  for (int b = 1; b <= 5; b++) {
    panel.Paint([&](int x, int y) { return buttonAt(b, x, y); }, {90, 120, 170}, 255);
    for (int y = 0; y < M.panelHeight; y++)
      for (int x = 0; x < M.panelWidth; x++)
        if (buttonAt(b, x, y)) hit[(size_t)y * M.panelWidth + x] = (unsigned char)b;
  }
  std::vector<WipFrameData> frames{panel.Picture()};
  auto look = [&](int b, Rgb c) {
    Art a(M.buttonSize, M.buttonSize);
    a.Paint([](int, int) { return 1; }, c, 255);
    for (int i = 0; i < b; i++) a.Paint([&](int x, int y) { return x >= 4 + 5 * i && x < 7 + 5 * i && y >= 12 && y < 20; }, {255, 255, 255}, 255);
    return a.Picture(M.buttonX + M.buttonPitch * (b - 1), M.buttonY);
  };
  for (int b = 1; b <= 5; b++) frames.push_back(look(b, {150, 190, 250}));  // 2..6 hovered
  for (int b = 1; b <= 5; b++) frames.push_back(look(b, {240, 170, 70}));   // 7..11 while a mail is shown
  Art mark(M.panelWidth - 20, 8);
  mark.Paint([](int, int) { return 1; }, {200, 200, 90}, 255);
  frames.push_back(mark.Picture(10, 4));  // 12: the popup menu is open
  mark.Paint([](int, int) { return 1; }, {240, 120, 90}, 255);
  frames.push_back(mark.Picture(10, 4));  // 13: a mail is shown
  if (!Add(files, "mailbase.wip", 24, frames, error) ||
      !Add(files, "mailbase.msk", 8, {Bytes(M.panelWidth, M.panelHeight, panel.alpha)}, error) ||
      !Add(files, "mailip.msk", 8, {Bytes(M.panelWidth, M.panelHeight, hit)}, error))
    return 0;
  const int W = 616, H = 300;
  for (int mail : {1, 3}) {
    for (int part = 1; part <= (mail == 1 ? 7 : 1); part++) {
      Art page(W, H);
      page.Paint([&](int x, int y) { return InRoundRect(x, y, 0, 0, W, H, 18); }, {245, 240, 225}, M.mailAlpha);
      page.Paint([&](int x, int y) { return x >= 24 && x < W - 24 && y >= 20 && y < 52; }, {90, 110, 160}, M.mailAlpha);
      for (int i = 0; i < part; i++)  // the part's number as bars
        page.Paint([&](int x, int y) { return x >= 40 + 20 * i && x < 52 + 20 * i && y >= 80 && y < 120; }, {60, 60, 80}, M.mailAlpha);
      for (int i = 0; i < mail; i++)  // the mail's number as dots
        page.Paint([&](int x, int y) { return std::hypot(x - 50.0 - 24 * i, y - 160.0) < 8; }, {180, 60, 60}, M.mailAlpha);
      char name[24];
      snprintf(name, sizeof name, "Mail%02d_%1d.wip", mail, part);
      if (!Add(files, name, 24, {page.Picture()}, error)) return 0;
      snprintf(name, sizeof name, "Mail%02d_%1d.msk", mail, part);
      if (!Add(files, name, 8, {Bytes(W, H, page.alpha)}, error)) return 0;
    }
  }
  return 1;
}

int BuildCursorArt(std::vector<ArcInputFile>* files, int maskWidth, std::string* error) {
  // One 32 x 32 cell of white with a black border; the mask an opaque triangle pointing to the top-left.
  Art sheet(32, 32);
  sheet.Paint([](int x, int y) { return x == 0 || y == 0 || x == 31 || y == 31; }, {0, 0, 0}, 255);
  sheet.Paint([](int x, int y) { return !(x == 0 || y == 0 || x == 31 || y == 31); }, {255, 255, 255}, 255);
  std::vector<unsigned char> mask((size_t)maskWidth * 32, 0);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < maskWidth; x++) mask[(size_t)y * maskWidth + x] = x + y < 32 ? 255 : 0;
  return Add(files, "cursor.wip", 24, {sheet.Picture()}, error) &&
         Add(files, "cursor.msk", 8, {Bytes(maskWidth, 32, mask)}, error);
}

std::vector<unsigned char> LetteringCoverage(const char* text, int scale, int* width, int* height) {
  Art a(std::max(TextWidth(text, scale), 1), 7 * scale);
  PaintText(&a, text, 0, 0, scale, {255, 255, 255});
  *width = a.w;
  *height = a.h;
  return a.alpha;
}
