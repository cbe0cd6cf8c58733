// sampleart: paints the sample game's stage pictures procedurally and writes them as WIP files.
//   sampleart OUTDIR
// Writes OUTDIR/bgfield.wip (1200 x 600: a sky, a sun and rolling hills, wide enough to scroll), and two
// characters with their 8-bit masks: chara.wip/.msk and charb.wip/.msk (240 x 420 each), and a sign for
// the picture layer, panel.wip (240 x 90).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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
    f.palette.resize(1024);
    for (int i = 0; i < 256; i++) f.palette[i * 4] = f.palette[i * 4 + 1] = f.palette[i * 4 + 2] = (unsigned char)i;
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

// A figure: hair, face, eyes, a coat and a scarf, each a filled shape; the mask is their union.
Canvas Character(Rgb coat, Rgb hair, Rgb scarf) {
  Canvas c(240, 420);
  c.Paint(coat, [](double x, double y) { return Cover(RoundRect(x, y, 40, 170, 200, 420, 40)); });
  c.Paint(hair, [](double x, double y) { return Cover(Ellipse(x, y, 120, 95, 72, 80)); });
  c.Paint({250, 215, 190}, [](double x, double y) { return Cover(Ellipse(x, y, 120, 110, 56, 64)); });
  c.Paint(hair, [](double x, double y) { return Cover(std::max(Ellipse(x, y, 120, 70, 64, 38), y - 78)); });
  for (double ex : {98.0, 142.0})
    c.Paint({50, 40, 60}, [ex](double x, double y) { return Cover(Ellipse(x, y, ex, 115, 6, 9)); });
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

int Write(const std::string& path, uint16_t depth, const WipFrameData& frame) {
  std::string error;
  if (!WriteWipFile(path.c_str(), depth, {frame}, &error)) {
    fprintf(stderr, "sampleart: %s: %s\n", path.c_str(), error.c_str());
    return 0;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: sampleart OUTDIR\n");
    return 2;
  }
  std::string out = argv[1];
  Canvas bg = Background();
  Canvas a = Character({70, 90, 160}, {60, 40, 30}, {230, 200, 80});
  Canvas b = Character({170, 60, 70}, {230, 200, 120}, {90, 160, 140});
  int ok = Write(out + "/bgfield.wip", 24, bg.Picture()) && Write(out + "/chara.wip", 24, a.Picture()) &&
           Write(out + "/chara.msk", 8, a.Mask()) && Write(out + "/charb.wip", 24, b.Picture()) &&
           Write(out + "/charb.msk", 8, b.Mask()) && Write(out + "/panel.wip", 24, Panel().Picture());
  return ok ? 0 : 1;
}
