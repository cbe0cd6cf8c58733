// Weather particles, their sheets and the ".fil" stencil.
#include "stage/weather.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/cpu.h"
#include "display/blend.h"
#include "display/loaders.h"
#include "display/surfutil.h"
#include "display/wip.h"
#include "platform/random.h"
#include "script/records.h"
#include "screens/msgwindow.h"
#include "stage/stage.h"
#include "stage/zoom.h"

WeatherEffectRecord WeatherEffectState;
WeatherStencilBlock WeatherStencil;

static const char kSheetArchive[] = "CHIP.ARC";

// A particle sheet: its slot, its 8-bit mask and the work mask a particle is drawn through, both of the
// sheet's size. Lifetime: LoadWeatherSheets to FreeWeatherSheets.
struct WeatherSheet {
  SlotId slot;
  uint8_t* maskRaw;
  uint8_t* mask;
  uint8_t* workRaw;
  uint8_t* work;
  int32_t width, height;
};
enum { kSheetSnow = 0, kSheetRain = 1 };
static WeatherSheet s_sheets[2] = {{kSlotSnowSheet, nullptr, nullptr, nullptr, nullptr, 0, 0},
                                   {kSlotRainSheet, nullptr, nullptr, nullptr, nullptr, 0, 0}};

// What a kind of weather is drawn with, by plane.
struct WeatherKindInfo {
  uint32_t interval[2][kWeatherPlanes];  // spawn interval in ms by param row
  int32_t planeSpeed[kWeatherPlanes];    // px a frame on top of the particle's own speed
  int32_t cellW, cellH;
  int32_t cellX[kWeatherPlanes], cellY[kWeatherPlanes];
  int sway;
  int sheet;
  uint32_t flags;  // BlendSurfaces flags
};
static const WeatherKindInfo kSnowInfo = {{{100, 80, 40}, {60, 30, 20}}, {4, 3, 2}, 14, 14, {14, 28, 42},
                                          {0, 0, 0}, 1, kSheetSnow, kBlendMask | kBlendAdd};
static const WeatherKindInfo kRainInfo = {{{24, 12, 8}, {8, 4, 2}}, {48, 32, 28}, 1, 88, {0, 1, 2},
                                          {0, 0, 0}, 0, kSheetRain, kBlendMask};
static const WeatherKindInfo kBigSnowInfo = {{{160, 120, 100}, {120, 100, 80}}, {8, 6, 4}, 28, 28, {0, 28, 56},
                                             {14, 14, 14}, 1, kSheetSnow, kBlendMask | kBlendAdd};

static const WeatherKindInfo* KindInfo(uint32_t kind) {
  switch (kind) {
    case kWeatherSnow: return &kSnowInfo;
    case kWeatherRain: return &kRainInfo;
    case kWeatherBigSnow:
    case kWeatherBigSnowLeft:
    case kWeatherBigSnowRight: return &kBigSnowInfo;
    default: return nullptr;
  }
}

static int IsBigSnow(uint32_t kind) { return kind >= kWeatherBigSnow && kind <= kWeatherBigSnowRight; }

// ---------------------------------------------------------------------------------------------------------
// Sheets

static void FreeSheet(WeatherSheet* s) {
  free(s->maskRaw);
  free(s->workRaw);
  s->maskRaw = s->mask = s->workRaw = s->work = nullptr;
  s->width = s->height = 0;
}

// One sheet: the picture into its slot, its mask of the same size, and a work mask beside it.
static int LoadSheet(WeatherSheet* s, const char* picture, const char* maskName) {
  WipFrameRecord rec, mrec;
  uint32_t depth;
  if (!LoadWipToSurfaceWithInfo(s->slot, 1, &rec, &depth, kSheetArchive, picture)) return 0;
  if (!ReadWipFrameInfo(kSheetArchive, maskName, 1, &mrec, &depth) || mrec.width != rec.width ||
      mrec.height != rec.height)
    return 0;
  void* raw = nullptr;
  unsigned char* aligned = nullptr;
  if (!LoadMaskImage(kSheetArchive, maskName, 1, &raw, &aligned)) return 0;
  s->maskRaw = (uint8_t*)raw;
  s->mask = aligned;
  void* workRaw = nullptr;
  void* work = nullptr;
  if (!AllocAligned8((size_t)rec.width * rec.height, &workRaw, &work)) {
    FreeSheet(s);
    return 0;
  }
  s->workRaw = (uint8_t*)workRaw;
  s->work = (uint8_t*)work;
  memset(s->work, 0, (size_t)rec.width * rec.height);
  s->width = (int32_t)rec.width;
  s->height = (int32_t)rec.height;
  return 1;
}

int LoadWeatherSheets() {
  FreeWeatherSheets();
  if (LoadSheet(&s_sheets[kSheetSnow], "snow.wip", "snow.msk") &&
      LoadSheet(&s_sheets[kSheetRain], "rain.wip", "rain.msk"))
    return 1;
  FreeWeatherSheets();
  return 0;
}

void FreeWeatherSheets() {
  for (auto& s : s_sheets) FreeSheet(&s);
}

// ---------------------------------------------------------------------------------------------------------
// State and the stencil

void FreeFilMask() {
  free(WeatherStencil.raw);
  memset(&WeatherStencil, 0, sizeof WeatherStencil);
  WeatherEffectState.stencilWidth = WeatherEffectState.stencilHeight = WeatherEffectState.stencilPitch = 0;
  memset(WeatherEffectState.stencilName, 0, sizeof WeatherEffectState.stencilName);
}

void ResetWeather() {
  FreeFilMask();
  memset(&WeatherEffectState, 0, sizeof WeatherEffectState);
}

void SetWeather(int32_t kind, int32_t param) {
  WeatherEffectRecord& w = WeatherEffectState;
  if (w.on && (uint32_t)kind != w.kind && !(IsBigSnow(w.kind) && IsBigSnow((uint32_t)kind)))
    memset(w.particles, 0, sizeof w.particles);
  w.on = kind != 0;
  w.kind = (uint32_t)kind;
  w.param = (uint32_t)param;
}

int LoadFilMask(const char* archive, const char* name) {
  FreeFilMask();
  // The name goes into a 9-byte field and must name an archive entry: a longer one is refused as missing.
  size_t len = name ? strlen(name) : 0;
  if (len == 0 || (len >= 9 && archive && archive[0])) return 0;
  char file[272];
  if (len + 5 > sizeof file) return 0;
  memcpy(file, name, len);
  memcpy(file + len, ".fil", 5);
  uint32_t width, height;
  if (!ReadLzssFileSize(archive, file, &width, &height)) return 0;
  if (width == 0 || height == 0 || width > kWipMaxSide || height > kWipMaxSide) return 0;
  uint32_t pitch = (width + 7) / 8;
  size_t size = (size_t)pitch * height;  // at most 1024 x 8192: no overflow
  void* raw = nullptr;
  void* bits = nullptr;
  if (!AllocAligned8(size, &raw, &bits)) return 0;
  size_t produced = 0;
  if (!LoadLzssFile(archive, file, (unsigned char*)bits, size, &produced) || produced != size) {
    free(raw);  // cut short, or more than the stencil holds
    return 0;
  }
  WeatherStencil = WeatherStencilBlock{(uint8_t*)raw, (uint8_t*)bits, (int32_t)width, (int32_t)height,
                                       (int32_t)pitch};
  WeatherEffectState.stencilWidth = width;
  WeatherEffectState.stencilHeight = height;
  WeatherEffectState.stencilPitch = pitch;
  memset(WeatherEffectState.stencilName, 0, sizeof WeatherEffectState.stencilName);
  memcpy(WeatherEffectState.stencilName, name, len < 8 ? len : 8);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Drawing

int32_t WeatherSway(int plane, uint32_t k) {
  struct Tables {
    int32_t v[kWeatherPlanes][kWeatherSwayLength];
    Tables() {
      static const int kAmplitude[kWeatherPlanes] = {8, 6, 4};
      const long double kPi = 3.141592653589793238462643383279503L;
      for (int p = 0; p < kWeatherPlanes; p++)
        for (int i = 0; i < kWeatherSwayLength; i++) {
          // The integer part of the exact value; where the exact value is whole (sin of 0, 1/2 or 1), a
          // rounding error of the sine must not take it down by one.
          long double s = kAmplitude[p] * sinl(2 * kPi * i / (long double)kWeatherSwayLength);
          long double r = nearbyintl(s);
          v[p][i] = (int32_t)(fabsl(s - r) < 1e-9L ? r : truncl(s));
        }
    }
  };
  static const Tables tables;
  if (plane < 0 || plane >= kWeatherPlanes) return 0;
  return tables.v[plane][k % kWeatherSwayLength];
}

static int Intersect(int32_t al, int32_t at, int32_t ar, int32_t ab, int32_t bl, int32_t bt, int32_t br,
                     int32_t bb, int32_t* l, int32_t* t, int32_t* r, int32_t* b) {
  *l = al > bl ? al : bl;
  *t = at > bt ? at : bt;
  *r = ar < br ? ar : br;
  *b = ab < bb ? ab : bb;
  return *l < *r && *t < *b;
}

// The mask a sprite layer hides particles with, over its rectangle on the screen (rows of `*pitch` bytes):
// a zoomed layer's scaled mask over its zoom destination, else its own mask over its destination. Null for
// an invisible layer or one without a usable mask.
static const uint8_t* SpriteHidingMask(int layer, RectLTRB* r, int32_t* pitch) {
  const StageLayerRecord& l = StageLayer[layer];
  const StageLayerMask* m = l.zoomOn ? ZoomedLayerMask(layer) : &StageLayerMasks[layer];
  const RectLTRB& d = l.zoomOn ? l.zoomDst : l.dst;
  const int32_t kFar = 1 << 24;  // records read back from a file may hold anything
  if (!l.visible || !m || !m->bytes || d.left <= -kFar || d.left >= kFar || d.top <= -kFar || d.top >= kFar)
    return nullptr;
  // The mask covers the picture from its top-left corner: only the part of the rectangle it covers counts.
  int64_t w = (int64_t)d.right - d.left, h = (int64_t)d.bottom - d.top;
  if (w > m->width) w = m->width;
  if (h > m->height) h = m->height;
  if (w <= 0 || h <= 0) return nullptr;
  *r = RectLTRB{d.left, d.top, (int32_t)(d.left + w), (int32_t)(d.top + h)};
  *pitch = m->width;
  return m->bytes;
}

int BuildParticleMask(const ParticleMaskJob* j) {
  int32_t w = j->w, h = j->h, cx = j->cx, cy = j->cy, px = j->px, py = j->py;
  if (!j->work || !j->sheetMask || w <= 0 || h <= 0 || cx < 0 || cy < 0 || cx > j->sheetWidth - w ||
      cy > j->sheetHeight - h)
    return 0;
  int32_t sw = j->sheetWidth;
  // The whole cell starts clear, so that a part clipped away below never shows an older particle.
  for (int32_t r = 0; r < h; r++) memset(j->work + (size_t)(cy + r) * sw + cx, 0, (size_t)w);
  // 1. Clip to the stencil area.
  if (py < 0) h += py, cy -= py, py = 0;
  if (px < 0) w += px, cx -= px, px = 0;
  if (py > j->stencilHeight - h) h = j->stencilHeight - py;
  if (px > j->stencilWidth - w) w = j->stencilWidth - px;
  if (w <= 0 || h <= 0) return 0;
  // 2. The sheet mask, hidden where the stencil's bit is set.
  for (int32_t r = 0; r < h; r++) {
    uint8_t* out = j->work + (size_t)(cy + r) * sw + cx;
    const uint8_t* in = j->sheetMask + (size_t)(cy + r) * sw + cx;
    if (!j->stencil) {
      memcpy(out, in, (size_t)w);
      continue;
    }
    const uint8_t* bits = j->stencil + (size_t)(py + r) * j->stencilPitch;
    for (int32_t c = 0; c < w; c++) {
      int32_t x = px + c;
      out[c] = (bits[x >> 3] & (0x80 >> (x & 7))) ? 0 : in[c];
    }
  }
  // The particle on the screen.
  const RectLTRB& bg = StageLayer[0].src;
  int32_t sl = px - bg.left, st = py - bg.top, sr = sl + w, sb = st + h;
  // 3. Sprites in front of it: every plane with a stencil, planes 1 and 2 without.
  if (j->stencil || j->plane != 0) {
    for (int layer = 1; layer <= 3; layer++) {
      RectLTRB R;
      int32_t pitch;
      const uint8_t* m = SpriteHidingMask(layer, &R, &pitch);
      int32_t l, t, r, b;
      if (!m || !Intersect(sl, st, sr, sb, R.left, R.top, R.right, R.bottom, &l, &t, &r, &b)) continue;
      for (int32_t y = t; y < b; y++) {
        uint8_t* out = j->work + (size_t)(cy + y - st) * sw + cx + (l - sl);
        const uint8_t* mm = m + (size_t)(y - R.top) * pitch + (l - R.left);
        for (int32_t x = 0; x < r - l; x++)
          if (mm[x]) out[x] = (uint8_t)((out[x] * (255u - mm[x])) >> 8);
      }
    }
  }
  // 4. The picture layer in front of every plane.
  if (PictureLayer.visible) {
    const RectLTRB& d = PictureLayer.dst;
    int32_t l, t, r, b;
    if (Intersect(sl, st, sr, sb, d.left, d.top, d.right, d.bottom, &l, &t, &r, &b))
      for (int32_t y = t; y < b; y++) memset(j->work + (size_t)(cy + y - st) * sw + cx + (l - sl), 0, (size_t)(r - l));
  }
  return 1;
}

// A new particle at the top, from the game's random numbers in the order the kinds draw them.
static void Spawn(WeatherParticle* q, uint32_t kind) {
  q->active = 1;
  if (kind == kWeatherRain) {
    q->x = GameRandom() % 800;
    q->y = -88 - GameRandom() % 44;
    q->speed = (uint32_t)(GameRandom() % 5);
    return;  // the phase keeps its old value: rain does not sway
  }
  if (kind == kWeatherSnow || kind == kWeatherBigSnow)
    q->x = GameRandom() % 800;
  else if (kind == kWeatherBigSnowLeft)
    q->x = GameRandom() % 900;
  else
    q->x = GameRandom() % 900 - 100;
  q->y = kind == kWeatherSnow ? -7 : -14;
  q->phase = (uint32_t)(GameRandom() % 240);
  q->speed = (uint32_t)(GameRandom() % 5);
}

// Positions far outside every picture (a record read back from a file) are not drawn.
static int PositionSane(int64_t v) { return v > -(1 << 20) && v < (1 << 20); }

void UpdateWeatherEffect(uint32_t ticks, uint32_t now) {
  WeatherEffectRecord& w = WeatherEffectState;
  if (GameScreenOpen() || !w.on) return;
  const WeatherKindInfo* k = KindInfo(w.kind);
  if (k) {
    uint32_t row = w.param != 0 ? 1 : 0;  // only two rows exist
    // Spawn: at most one particle a plane a frame.
    for (int p = 0; p < kWeatherPlanes; p++) {
      if (now - w.lastSpawn[p] <= k->interval[row][p]) continue;
      for (auto& q : w.particles[p])
        if (!q.active) {
          Spawn(&q, w.kind);
          break;
        }
      w.lastSpawn[p] = now;
    }
    const WeatherSheet& sheet = s_sheets[k->sheet];
    // The work mask is read with the sheet surface's layout: a surface of another size draws nothing.
    int32_t slotW, slotH;
    int sheetUsable = sheet.work && GetSurfaceSize(sheet.slot, &slotW, &slotH) && slotW == sheet.width &&
                      slotH == sheet.height;
    int32_t stencilW = WeatherStencil.width, stencilH = WeatherStencil.height;
    if (!WeatherStencil.bits && !GetSurfaceSize(kSlotBgPicture, &stencilW, &stencilH)) stencilW = stencilH = 0;
    const RectLTRB& bg = StageLayer[0].src;
    // Move and draw.
    for (int p = 0; p < kWeatherPlanes; p++)
      for (auto& q : w.particles[p]) {
        if (!q.active) continue;
        // (A position at the end of the range, from a file, stays there.)
        if (w.kind == kWeatherBigSnowLeft && q.x >= INT32_MIN + 2) q.x -= 2;
        if (w.kind == kWeatherBigSnowRight && q.x <= INT32_MAX - 2) q.x += 2;
        int64_t y = (int64_t)q.y + (int64_t)q.speed * ticks + k->planeSpeed[p];
        if (y >= 600) {
          q.active = 0;
          if (IsBigSnow(w.kind)) continue;
        }
        q.y = ClampCoordinate(y);
        int32_t sway = 0;
        if (k->sway) {
          int64_t i = ((int64_t)q.phase + q.y) % kWeatherSwayLength;
          sway = WeatherSway(p, (uint32_t)(i < 0 ? i + kWeatherSwayLength : i));
        }
        int64_t sx = (int64_t)q.x + sway, sy = q.y;
        int64_t px = sx + bg.left, py = sy + bg.top;
        if (!sheetUsable || !PositionSane(sx) || !PositionSane(sy) || !PositionSane(px) || !PositionSane(py))
          continue;
        ParticleMaskJob job{k->cellW, k->cellH, k->cellX[p], k->cellY[p], (int32_t)px, (int32_t)py,
                            WeatherStencil.bits, stencilW, stencilH, WeatherStencil.pitch, sheet.work,
                            sheet.mask, sheet.width, sheet.height, p};
        if (!BuildParticleMask(&job)) continue;
        BlendSurfaces(0, 0, sheet.slot, (int32_t)sx, (int32_t)sy, (int32_t)sx, (int32_t)sy, k->cellX[p],
                      k->cellY[p], k->cellW, k->cellH, 0, sheet.work, k->flags);
      }
  }
  // What is drawn over the stage is asked to draw itself again over the weather.
  RedrawOverStage();
}
