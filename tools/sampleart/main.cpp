// sampleart: paints the sample game's stage pictures procedurally and writes them as WIP files.
//   sampleart OUTDIR
// Writes OUTDIR/bgfield.wip (1200 x 600: a sky, a sun and rolling hills, wide enough to scroll), and two
// characters with their 8-bit masks: chara.wip/.msk and charb.wip/.msk (240 x 420 each). For the weather:
// bgfield.fil, a stencil that keeps the snow behind the sun. For the scene changes: bgnight.wip (800 x 600, the hills by night), a third
// character that blinks (blink.wip: the figure, then its eyes half shut and shut as 72 x 30 patches over the
// eyes; blink.msk; blink.anm, whose part 0 loops: open 2.6 s, half, shut, half) and swirl.msk, an 800 x 600
// rule image (a spiral sweep). The overlay picture sign.wip/.msk (220 x 64), and a sign for the
// picture layer, panel.wip (240 x 90). The interface pictures
// (tools/lib/uiart.h): the message window skin, the click-wait icon and the face "face01"; and, over the plain
// cursor of those, the drawn cursor's sheet and mask, cursor.wip/.msk (one 32 x 32 cell: an arrow whose point
// is the cell's top-left corner). Under OUTDIR/effect/, the effect animation sparkle.wip/.msk (8 frames of
// 96 x 96), which belongs in "effect.arc". For the region map: mapview.wip (800 x 600, a map with three
// places, each named on it: the mill, the hill and the harbour, under the words that tell how to pick one)
// and mapplain.wip (the same map without the words, for after the pick), its click map smap.tbl with the
// mask smapmsk.msk, and the marks mark1 to mark3.wip/.msk (a golden rim around each place). For the title: title.wip (800 x 600, the
// game's name over the hills and the plates BEGIN and LOAD), title.tbl with titlemsk.msk, a place over each
// plate, and the plates' mark tmark.wip/.msk.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/lib/anmwrite.h"
#include "tools/lib/tblwrite.h"
#include "tools/lib/uiart.h"
#include "tools/lib/wipwrite.h"

namespace {

struct Rgb {
  double r, g, b;
};

Rgb Lerp(Rgb a, Rgb b, double t) {
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Coverage of a shape edge at signed distance d (negative inside): a one-pixel soft edge.
double Cover(double d) {
  double c = 0.5 - d;
  return c < 0 ? 0 : c > 1 ? 1 : c;
}

struct Canvas {
  uint32_t w, h;
  std::vector<Rgb> px;
  std::vector<double> alpha;  // the mask
  Canvas(uint32_t w_, uint32_t h_) : w(w_), h(h_), px((size_t)w_ * h_, Rgb{0, 0, 0}), alpha((size_t)w_ * h_, 0) {}
  // Paints colour c over every pixel with coverage f(x, y) in 0..1.
  template <typename F>
  void Paint(Rgb c, F coverage) {
    for (uint32_t y = 0; y < h; y++)
      for (uint32_t x = 0; x < w; x++) {
        double a = coverage(x + 0.5, y + 0.5);
        if (a <= 0) continue;
        size_t i = (size_t)y * w + x;
        px[i] = Lerp(px[i], c, a);
        alpha[i] = alpha[i] + (1 - alpha[i]) * a;
      }
  }
  WipFrameData Picture() const {
    WipFrameData f;
    f.width = w, f.height = h;
    f.pixels.resize((size_t)w * h * 3);
    size_t n = (size_t)w * h;
    for (size_t i = 0; i < n; i++) {
      f.pixels[i] = (unsigned char)std::lround(px[i].b);
      f.pixels[n + i] = (unsigned char)std::lround(px[i].g);
      f.pixels[2 * n + i] = (unsigned char)std::lround(px[i].r);
    }
    return f;
  }
  WipFrameData Mask() const {
    WipFrameData f;
    f.width = w, f.height = h;
    f.pixels.resize((size_t)w * h);
    for (size_t i = 0; i < f.pixels.size(); i++) f.pixels[i] = (unsigned char)std::lround(alpha[i] * 255);
    f.palette = GreyWipPalette();
    return f;
  }
};

double Circle(double x, double y, double cx, double cy, double r) { return std::hypot(x - cx, y - cy) - r; }

double Ellipse(double x, double y, double cx, double cy, double rx, double ry) {
  double k = std::hypot((x - cx) / rx, (y - cy) / ry);
  return (k - 1) * std::min(rx, ry);
}

// A rectangle with rounded corners: signed distance.
double RoundRect(double x, double y, double l, double t, double r, double b, double radius) {
  double cx = (l + r) / 2, cy = (t + b) / 2, hx = (r - l) / 2 - radius, hy = (b - t) / 2 - radius;
  double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
  double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

Canvas Background() {
  Canvas c(1200, 600);
  const Rgb top{28, 44, 110}, mid{120, 110, 190}, horizon{250, 190, 150};
  for (uint32_t y = 0; y < c.h; y++)
    for (uint32_t x = 0; x < c.w; x++) {
      double t = y / 380.0;
      c.px[(size_t)y * c.w + x] = t < 0.55 ? Lerp(top, mid, t / 0.55) : Lerp(mid, horizon, (t - 0.55) / 0.45);
    }
  // The sun with a soft glow.
  c.Paint({255, 230, 160}, [](double x, double y) { return 0.35 * std::exp(-std::pow(Circle(x, y, 880, 200, 0) / 140, 2)); });
  c.Paint({255, 244, 200}, [](double x, double y) { return Cover(Circle(x, y, 880, 200, 55)); });
  // Three ranges of hills, far to near.
  struct Hill {
    Rgb colour;
    double base, amp, freq, phase;
  } hills[] = {
      {{96, 120, 150}, 350, 30, 0.006, 0.5},
      {{70, 130, 90}, 420, 40, 0.004, 2.0},
      {{46, 100, 60}, 500, 28, 0.009, 4.0},
  };
  for (const Hill& h : hills)
    c.Paint(h.colour, [&](double x, double y) { return Cover(h.base + h.amp * std::sin(x * h.freq + h.phase) - y); });
  // A pale path winding into the near hill.
  c.Paint({200, 180, 130}, [](double x, double y) {
    if (y < 500) return 0.0;
    double centre = 600 + 120 * std::sin((y - 500) * 0.03), half = 10 + (y - 500) * 0.5;
    return Cover(std::fabs(x - centre) - half);
  });
  return c;
}

// A figure: hair, face, eyes, a coat and a scarf, each a filled shape; the mask is their union. `eyes`
// is how far the eyes are open (1 open, 0 shut: a lash line).
Canvas Character(Rgb coat, Rgb hair, Rgb scarf, double eyes = 1.0) {
  Canvas c(240, 420);
  c.Paint(coat, [](double x, double y) { return Cover(RoundRect(x, y, 40, 170, 200, 420, 40)); });
  c.Paint(hair, [](double x, double y) { return Cover(Ellipse(x, y, 120, 95, 72, 80)); });
  c.Paint({250, 215, 190}, [](double x, double y) { return Cover(Ellipse(x, y, 120, 110, 56, 64)); });
  c.Paint(hair, [](double x, double y) { return Cover(std::max(Ellipse(x, y, 120, 70, 64, 38), y - 78)); });
  for (double ex : {98.0, 142.0}) {
    if (eyes > 0)
      c.Paint({50, 40, 60}, [ex, eyes](double x, double y) { return Cover(Ellipse(x, y, ex, 115, 6, 9 * eyes)); });
    else
      c.Paint({50, 40, 60}, [ex](double x, double y) { return Cover(Ellipse(x, y, ex, 117, 8, 1.5)); });
  }
  c.Paint({220, 110, 110}, [](double x, double y) { return Cover(Ellipse(x, y, 120, 146, 10, 4)); });
  c.Paint(scarf, [](double x, double y) { return Cover(RoundRect(x, y, 62, 168, 178, 200, 14)); });
  return c;
}

// A wooden sign for the picture layer: a dark frame, planks and two nail heads.
Canvas Panel() {
  Canvas c(240, 90);
  c.Paint({70, 45, 25}, [](double, double) { return 1.0; });
  c.Paint({160, 110, 60}, [](double x, double y) { return Cover(RoundRect(x, y, 8, 8, 232, 82, 6)); });
  for (double py : {30.0, 56.0})
    c.Paint({120, 80, 40}, [py](double x, double y) { return Cover(std::max(std::fabs(y - py) - 1, -x)); });
  for (double nx : {22.0, 218.0})
    c.Paint({60, 60, 70}, [nx](double x, double y) { return Cover(Circle(x, y, nx, 45, 4)); });
  return c;
}

// The three places of the region map, as the map draws them and the click map covers them: left, top,
// right, bottom on the screen; the colour of the place; its name, written across its middle; its cell of the
// keys' grid (row, column). The grid lays them as they stand: the hill above, the mill and the harbour side by
// side below it, so that Up and Down move between the hill and the lower two, and Left and Right between the
// mill and the harbour.
const struct {
  double l, t, r, b;
  Rgb colour;
  const char* name;
  int row, column;
} kPlaces[3] = {{90, 260, 290, 420, {170, 90, 60}, "MILL", 10, 3}, {320, 110, 500, 250, {80, 140, 70}, "HILL", 5, 8},
                {540, 300, 740, 470, {60, 100, 170}, "HARBOUR", 10, 12}};

// The title's two plates, BEGIN and LOAD, side by side at the foot between the characters: left, top, right,
// bottom on the screen, the plate's word, and its cell of the keys' grid (row, column): one row, BEGIN on the
// left, so that Left and Right move between them.
const struct {
  int l, t, r, b;
  const char* word;
  int row, column;
} kTitlePlates[2] = {{250, 524, 390, 576, "BEGIN", 16, 6}, {410, 524, 550, 576, "LOAD", 16, 9}};

// Paints `text` in the interface lettering centred between columns `left` and `right` with its top at `y`,
// `scale` pixels a font pixel, in colour `ink` over a shadow `shadow` pixels down and right (none at 0).
void Letter(Canvas* c, const char* text, int left, int right, int y, int scale, Rgb ink, int shadow) {
  int w = 0, h = 0;
  std::vector<unsigned char> cover = LetteringCoverage(text, scale, &w, &h);
  const int x = (left + right - w) / 2;
  for (int pass = shadow ? 0 : 1; pass < 2; pass++) {
    int ox = x + (pass ? 0 : shadow), oy = y + (pass ? 0 : shadow);
    c->Paint(pass ? ink : Rgb{20, 20, 40}, [&](double px, double py) {
      int cx = (int)px - ox, cy = (int)py - oy;
      return cx >= 0 && cy >= 0 && cx < w && cy < h ? cover[(size_t)cy * w + cx] / 255.0 : 0.0;
    });
  }
}

// The map: parchment with a river, and three rounded places, each with its name across its middle in pale
// ink over a shadow, well inside the golden rim of its mark. Its instruction stands at the top, clear of
// the places and of the message window, on show for as long as the map is read: the scene reads the map from
// the moment it appears, with no message waiting before it (one would take the arrow keys for itself). With
// `words` 0 the same map without them, which the scene shows once a place is picked and the words no longer
// hold.
const char* const kMapWords[2] = {"PICK A PLACE ON THE MAP",
                                  "CLICK A PLACE OR MOVE WITH THE ARROW KEYS AND PRESS RETURN"};
Canvas MapView(int words) {
  Canvas c(800, 600);
  c.Paint({225, 205, 160}, [](double, double) { return 1.0; });
  c.Paint({150, 180, 210}, [](double x, double y) { return Cover(std::fabs(y - 330 - 60 * std::sin(x / 120)) - 10); });
  for (const auto& p : kPlaces) {
    c.Paint({90, 70, 40}, [&](double x, double y) { return Cover(RoundRect(x, y, p.l, p.t, p.r, p.b, 18)); });
    c.Paint(p.colour, [&](double x, double y) { return Cover(RoundRect(x, y, p.l + 5, p.t + 5, p.r - 5, p.b - 5, 14)); });
    const int nameScale = 3;
    Letter(&c, p.name, (int)p.l, (int)p.r, (int)(p.t + p.b - 7 * nameScale) / 2, nameScale, {255, 244, 210}, 2);
  }
  const int scales[2] = {3, 2}, tops[2] = {22, 62};
  if (words)
    for (int i = 0; i < 2; i++) Letter(&c, kMapWords[i], 0, 800, tops[i], scales[i], {70, 45, 25}, 0);
  return c;
}

// The mark a script lays over the place under the pointer or the grid cursor (the map's places, the title's
// plates): a golden rim around a place of `width` x `height` with a soft glow outside it, `kMarkMargin` pixels
// beyond the place on every side; the mask is the rim and its glow, so the place itself shows through.
const int kMarkMargin = 12;
Canvas PlaceMark(double width, double height) {
  const double m = kMarkMargin, w = width + 2 * m, h = height + 2 * m;
  Canvas c((uint32_t)w, (uint32_t)h);
  auto rim = [=](double x, double y) { return RoundRect(x, y, m - 2, m - 2, w - m + 2, h - m + 2, 20); };
  c.Paint({255, 200, 60}, [&](double x, double y) {
    double d = rim(x, y);
    return d > 0 && d < m ? 0.7 * std::exp(-d / 4) * (1 - d / m) : 0.0;  // gone before the picture's edge
  });
  c.Paint({255, 236, 140}, [&](double x, double y) { return Cover(std::fabs(rim(x, y) + 3) - 3); });
  return c;
}

// The title: the hills at the sun's side of the field under a dusk band with the game's name, and the two
// plates at the foot (kTitlePlates), each a dark rounded plate with its word centred on it.
Canvas Title(const Canvas& field) {
  Canvas c(800, 600);
  for (uint32_t y = 0; y < c.h; y++)
    for (uint32_t x = 0; x < c.w; x++) c.px[(size_t)y * c.w + x] = field.px[(size_t)y * field.w + x + 200];
  c.Paint({16, 20, 56}, [](double, double y) { return 0.6 * Cover(std::fabs(y - 92) - 60); });
  const int nameScale = 8, wordScale = 3;
  Letter(&c, "BRIAR CHORUS", 0, 800, 64, nameScale, {255, 236, 200}, 4);
  for (const auto& p : kTitlePlates) {
    c.Paint({16, 20, 56}, [&](double x, double y) { return 0.75 * Cover(RoundRect(x, y, p.l, p.t, p.r, p.b, 12)); });
    Letter(&c, p.word, p.l, p.r, (p.t + p.b - 7 * wordScale) / 2, wordScale, {250, 250, 255}, 2);
  }
  return c;
}

// The night: a dark sky with a moon and stars over the hills' silhouettes.
Canvas Night() {
  Canvas c(800, 600);
  const Rgb top{6, 10, 34}, horizon{40, 52, 96};
  for (uint32_t y = 0; y < c.h; y++)
    for (uint32_t x = 0; x < c.w; x++) c.px[(size_t)y * c.w + x] = Lerp(top, horizon, y / 420.0);
  for (int i = 0; i < 90; i++) {
    double sx = std::fmod(i * 283.1, 800.0), sy = std::fmod(i * 97.7, 330.0), r = 0.8 + (i % 3) * 0.5;
    c.Paint({250, 250, 230}, [=](double x, double y) { return Cover(Circle(x, y, sx, sy, r)); });
  }
  c.Paint({250, 244, 210}, [](double x, double y) { return Cover(Circle(x, y, 170, 120, 42)); });
  c.Paint({6, 10, 34}, [](double x, double y) { return Cover(Circle(x, y, 188, 108, 38)); });
  struct Hill {
    Rgb colour;
    double base, amp, freq, phase;
  } hills[] = {{{24, 34, 60}, 380, 30, 0.006, 0.5}, {{16, 28, 34}, 450, 40, 0.004, 2.0}, {{8, 18, 20}, 520, 28, 0.009, 4.0}};
  for (const Hill& h : hills)
    c.Paint(h.colour, [&](double x, double y) { return Cover(h.base + h.amp * std::sin(x * h.freq + h.phase) - y); });
  return c;
}

// The part (x, y, w, h) of a canvas as a frame placed at (x, y).
WipFrameData Patch(const Canvas& c, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  WipFrameData whole = c.Picture(), f;
  f.width = w, f.height = h, f.x = (int32_t)x, f.y = (int32_t)y;
  f.pixels.resize((size_t)w * h * 3);
  size_t n = (size_t)c.w * c.h;
  for (int plane = 0; plane < 3; plane++)
    for (uint32_t r = 0; r < h; r++)
      for (uint32_t k = 0; k < w; k++)
        f.pixels[(size_t)plane * w * h + (size_t)r * w + k] = whole.pixels[plane * n + (size_t)(y + r) * c.w + x + k];
  return f;
}

// The rule image: a spiral sweep from the centre outwards, 0 (first) to 255 (last).
WipFrameData Swirl() {
  Canvas c(800, 600);
  for (uint32_t y = 0; y < c.h; y++)
    for (uint32_t x = 0; x < c.w; x++) {
      double dx = x + 0.5 - 400, dy = y + 0.5 - 300;
      double turn = (std::atan2(dy, dx) + M_PI) / (2 * M_PI), r = std::hypot(dx, dy) / 500.0;
      c.alpha[(size_t)y * c.w + x] = std::min(1.0, 0.3 * turn + 0.7 * r);
    }
  return c.Mask();
}

// The cursor sheet: one kind of one frame, a pale arrow with a dark outline; the mask is the arrow's shape.
Canvas Cursor() {
  Canvas c(32, 32);
  // The arrow: a triangle from the point (0, 0) down to (0, 22) and across to (15, 16), and a short tail,
  // moved one pixel into the cell so that its outline shows on the left and top too.
  auto arrow = [](double x, double y, double grow) {
    x -= 1, y -= 1;
    double edgeA = -x;                                    // left edge
    double edgeB = (y - 22) - (-6.0 / 15.0) * x;          // lower edge, from (0, 22) to (15, 16)
    double edgeC = (x * 16.0 - y * 15.0) / 21.93;         // upper edge, from (0, 0) to (15, 16)
    double head = std::max(std::max(edgeA, edgeB), edgeC);
    double tail = RoundRect(x, y, 6, 14, 11, 28, 1.5);
    return std::min(head, tail) - grow;
  };
  c.Paint({20, 20, 40}, [&](double x, double y) { return Cover(arrow(x, y, 1.5)); });
  c.Paint({250, 245, 225}, [&](double x, double y) { return Cover(arrow(x, y, 0)); });
  return c;
}

// The overlay picture: a pale panel with a border, a snowflake emblem and three lines standing for text.
Canvas Sign() {
  Canvas c(220, 64);
  c.Paint({40, 60, 110}, [](double x, double y) { return Cover(RoundRect(x, y, 0, 0, 220, 64, 14)); });
  c.Paint({235, 240, 250}, [](double x, double y) { return Cover(RoundRect(x, y, 4, 4, 216, 60, 10)); });
  for (int k = 0; k < 3; k++) {
    double a = k * M_PI / 3, dx = std::cos(a), dy = std::sin(a);
    c.Paint({70, 120, 200}, [=](double x, double y) {
      double u = (x - 32) * dx + (y - 32) * dy, v = -(x - 32) * dy + (y - 32) * dx;
      return std::fabs(u) < 20 ? Cover(std::fabs(v) - 1.5) : 0.0;
    });
  }
  for (int k = 0; k < 3; k++)
    c.Paint({90, 100, 130},
            [=](double x, double y) { return Cover(RoundRect(x, y, 64, 16 + 12 * k, 200 - 30 * k, 22 + 12 * k, 3)); });
  return c;
}

// One frame of the sparkle: a four-pointed star that grows and turns, with a ring that widens and fades.
Canvas Sparkle(int k, int n) {
  Canvas c(96, 96);
  double t = (k + 0.5) / n, fade = t < 0.5 ? 1.0 : 2 * (1 - t), turn = t * M_PI / 2, len = 12 + 30 * t;
  c.Paint({255, 220, 120}, [=](double x, double y) {
    double r = std::hypot(x - 48, y - 48);
    return fade * 0.6 * Cover(std::fabs(r - 40 * t) - 2);
  });
  for (int arm = 0; arm < 2; arm++) {
    double a = turn + arm * M_PI / 2, dx = std::cos(a), dy = std::sin(a);
    c.Paint({255, 250, 210}, [=](double x, double y) {
      double u = (x - 48) * dx + (y - 48) * dy, v = -(x - 48) * dy + (y - 48) * dx;
      double half = 4 * (1 - std::fabs(u) / len);
      return half <= 0 ? 0.0 : fade * Cover(std::fabs(v) - half);
    });
  }
  c.Paint({255, 255, 255}, [=](double x, double y) { return fade * Cover(Circle(x, y, 48, 48, 5)); });
  return c;
}

// The stencil of the background: its bits set over the sun's disc, so that snow passes behind the sun.
std::vector<unsigned char> SunStencil() {
  const uint32_t w = 1200, h = 600, pitch = (w + 7) / 8;
  std::vector<unsigned char> bits((size_t)pitch * h, 0);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++)
      if (Circle(x + 0.5, y + 0.5, 880, 200, 58) < 0)
        bits[(size_t)y * pitch + x / 8] |= (unsigned char)(0x80 >> (x % 8));
  return bits;
}

int WriteFrames(const std::string& path, uint16_t depth, const std::vector<WipFrameData>& frames) {
  std::string error;
  if (!WriteWipFile(path.c_str(), depth, frames, &error)) {
    fprintf(stderr, "sampleart: %s: %s\n", path.c_str(), error.c_str());
    return 0;
  }
  return 1;
}

int WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  int ok = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && fclose(f) != 0) ok = 0;
  if (!ok) fprintf(stderr, "sampleart: %s: cannot write\n", path.c_str());
  return ok;
}

int Write(const std::string& path, uint16_t depth, const WipFrameData& frame) {
  return WriteFrames(path, depth, {frame});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: sampleart OUTDIR\n");
    return 2;
  }
  std::string out = argv[1];
  Rgb coat{90, 120, 90}, hair{40, 40, 70}, scarf{220, 120, 160};
  Canvas open = Character(coat, hair, scarf), half = Character(coat, hair, scarf, 0.45),
         shut = Character(coat, hair, scarf, 0.0);
  AnmPartData blink{1, {{0, 2600}, {1, 70}, {2, 110}, {1, 70}}};
  std::vector<unsigned char> anm;
  std::string error;
  if (!BuildAnmFile("blink", {blink}, &anm, &error)) {
    fprintf(stderr, "sampleart: blink.anm: %s\n", error.c_str());
    return 1;
  }
  if (!WriteBytes(out + "/blink.anm", anm)) return 1;
  if (!WriteFrames(out + "/blink.wip", 24, {open.Picture(), Patch(half, 84, 100, 72, 30), Patch(shut, 84, 100, 72, 30)}) ||
      !Write(out + "/blink.msk", 8, open.Mask()) || !Write(out + "/bgnight.wip", 24, Night().Picture()) ||
      !Write(out + "/swirl.msk", 8, Swirl()))
    return 1;
  Canvas bg = Background();
  Canvas a = Character({70, 90, 160}, {60, 40, 30}, {230, 200, 80});
  Canvas b = Character({170, 60, 70}, {230, 200, 120}, {90, 160, 140});
  int ok = Write(out + "/bgfield.wip", 24, bg.Picture()) && Write(out + "/chara.wip", 24, a.Picture()) &&
           Write(out + "/chara.msk", 8, a.Mask()) && Write(out + "/charb.wip", 24, b.Picture()) &&
           Write(out + "/charb.msk", 8, b.Mask()) && Write(out + "/panel.wip", 24, Panel().Picture());
  // The weather, the overlay picture and the effect animation.
  Canvas sign = Sign();
  ok = ok && Write(out + "/sign.wip", 24, sign.Picture()) && Write(out + "/sign.msk", 8, sign.Mask());
  std::vector<unsigned char> fil;
  ok = ok && BuildFilFile(1200, 600, SunStencil(), &fil, &error) && WriteBytes(out + "/bgfield.fil", fil);
  std::vector<WipFrameData> sparkle, sparkleMask;
  const int frames = 8;
  for (int k = 0; k < frames; k++) {
    Canvas c = Sparkle(k, frames);
    sparkle.push_back(c.Picture());
    sparkleMask.push_back(c.Mask());
  }
  std::string effects = out + "/effect";
  mkdir(effects.c_str(), 0755);
  ok = ok && WriteFrames(effects + "/sparkle.wip", 24, sparkle) &&
       WriteFrames(effects + "/sparkle.msk", 8, sparkleMask);
  // The region map: places 1..3 enabled by variables 500..502, each on its own cell of the grid.
  std::vector<RegionSpec> places;
  for (int i = 0; i < 3; i++)
    places.push_back({i + 1, (int)kPlaces[i].l, (int)kPlaces[i].t, (int)kPlaces[i].r, (int)kPlaces[i].b,
                      (uint32_t)(500 + i), kPlaces[i].row, kPlaces[i].column});
  std::vector<ArcInputFile> map;
  if (ok && !BuildRegionMapFiles("smap", "smapmsk", 800, 600, places, &map, &error)) {
    fprintf(stderr, "sampleart: %s\n", error.c_str());
    ok = 0;
  }
  for (const ArcInputFile& f : map) ok = ok && WriteBytes(out + "/" + f.name, f.data);
  ok = ok && Write(out + "/mapview.wip", 24, MapView(1).Picture()) &&
       Write(out + "/mapplain.wip", 24, MapView(0).Picture());
  for (int i = 0; i < 3 && ok; i++) {
    Canvas mark = PlaceMark(kPlaces[i].r - kPlaces[i].l, kPlaces[i].b - kPlaces[i].t);
    std::string name = out + "/mark" + std::to_string(i + 1);
    ok = Write(name + ".wip", 24, mark.Picture()) && Write(name + ".msk", 8, mark.Mask());
  }
  // The title: its picture, the mark of its plates (both of one size), and a click map of the two plates,
  // BEGIN (place 1, enabled by variable 520) and LOAD (place 2, variable 523), through which the title's
  // script hears the click or Return and the plate it was meant for.
  std::vector<ArcInputFile> titleMap;
  std::vector<RegionSpec> plates;
  for (int i = 0; i < 2; i++) {
    const auto& p = kTitlePlates[i];
    plates.push_back({i + 1, p.l, p.t, p.r, p.b, i ? 523u : 520u, p.row, p.column});
  }
  if (ok && !BuildRegionMapFiles("title", "titlemsk", 800, 600, plates, &titleMap, &error)) {
    fprintf(stderr, "sampleart: %s\n", error.c_str());
    ok = 0;
  }
  for (const ArcInputFile& f : titleMap) ok = ok && WriteBytes(out + "/" + f.name, f.data);
  ok = ok && Write(out + "/title.wip", 24, Title(bg).Picture());
  Canvas titleMark = PlaceMark(kTitlePlates[0].r - kTitlePlates[0].l, kTitlePlates[0].b - kTitlePlates[0].t);
  ok = ok && Write(out + "/tmark.wip", 24, titleMark.Picture()) && Write(out + "/tmark.msk", 8, titleMark.Mask());
  std::vector<ArcInputFile> ui;
  if (ok && !BuildInterfaceArt(&ui, &error)) {
    fprintf(stderr, "sampleart: %s\n", error.c_str());
    ok = 0;
  }
  for (const ArcInputFile& f : ui) ok = ok && WriteBytes(out + "/" + f.name, f.data);
  Canvas cursor = Cursor();
  ok = ok && Write(out + "/cursor.wip", 24, cursor.Picture()) && Write(out + "/cursor.msk", 8, cursor.Mask());
  return ok ? 0 : 1;
}
