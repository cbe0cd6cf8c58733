#include "tools/lib/uiart.h"

#include <algorithm>
#include <cmath>
#include <functional>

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
  void Paint(const std::function<int(int, int)>& inside, Rgb c, int a) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (inside(x, y)) px[(size_t)y * w + x] = c, alpha[(size_t)y * w + x] = (unsigned char)a;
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

int Add(std::vector<ArcInputFile>* files, const char* name, uint16_t depth, const std::vector<WipFrameData>& frames,
        std::string* error) {
  ArcInputFile f;
  f.name = name;
  if (!BuildWipFile(depth, frames, &f.data, error)) return 0;
  files->push_back(std::move(f));
  return 1;
}

}  // namespace

const InterfaceArtLayout& InterfaceArt() { return kLayout; }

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
  for (int b = 1; b <= 5; b++) {  // the frame shows buttons 1..5 at rest
    WipFrameData r = Button(b, rest, markRest);
    for (int y = 0; y < L.buttonH; y++)
      for (int x = 0; x < L.buttonW; x++) {
        size_t s = (size_t)y * L.buttonW + x, d = (size_t)(r.y + y) * W + (r.x + x);
        size_t n = (size_t)L.buttonW * L.buttonH;
        frame.px[d] = {r.pixels[2 * n + s], r.pixels[n + s], r.pixels[s]};
        frame.alpha[d] = 255;
      }
  }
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
  return BuildCursorArt(files, 32, error);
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
