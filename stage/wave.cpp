#include "stage/wave.h"

#include <cmath>
#include <vector>

#include "display/blitlist.h"
#include "display/surfutil.h"

int DrawWaveDistort(SlotId dst, SlotId src, int direction, int32_t amplitude, int32_t phase) {
  int32_t w, h, sw, sh;
  if (!GetSurfaceSize(dst, &w, &h) || !GetSurfaceSize(src, &sw, &sh) || w <= 0 || h <= 0) return 0;
  int32_t lines = direction == kWaveRows ? h : w, length = direction == kWaveRows ? w : h;
  double k = 6.283185307179586 / (double)lines;
  // One stretch command per line; the list ends with its end record.
  std::vector<RectLTRB> rects((size_t)lines * 2);
  std::vector<StretchCommand> list((size_t)lines + 1);
  for (int32_t i = 0; i < lines; i++) {
    // A shift of the amplitude's size at most: |sin| <= 1, and an amplitude beyond the line wraps.
    int32_t off = (int32_t)(std::sin(((double)phase + i) * k) * (double)amplitude);
    off %= length;
    int32_t from = off > 0 ? off : 0, to = length + off < length ? length + off : length;
    RectLTRB& s = rects[(size_t)i * 2];
    RectLTRB& d = rects[(size_t)i * 2 + 1];
    if (direction == kWaveRows) {
      s = RectLTRB{from, i, to, i + 1};
      d = RectLTRB{0, i, w, i + 1};
    } else {
      s = RectLTRB{i, from, i + 1, to};
      d = RectLTRB{i, 0, i + 1, h};
    }
    list[(size_t)i] = StretchCommand{dst, src, &s, &d, 0};
  }
  list[(size_t)lines].destination = kSlotListEnd;
  RunStretchBltList(list.data());
  return 1;
}
