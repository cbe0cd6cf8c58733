// Fuzzes the LZSS decoder: the first two bytes give the destination size, the rest is the stream. The
// decoder must stay inside both buffers and agree with a plain byte-at-a-time decoder of the format.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/lzss.h"

static int PlainDecode(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstSize, size_t* produced) {
  unsigned char ring[4096] = {};
  size_t w = 1, s = 0, o = 0;
  int result = LZSS_DECODE_NO_END;
  for (;;) {
    if (s >= srcSize) break;
    unsigned flags = src[s++];
    for (int bit = 0; bit < 8; bit++, flags >>= 1) {
      if (flags & 1) {
        if (s >= srcSize) goto done;
        if (o >= dstSize) { result = LZSS_DECODE_OVERFLOW; goto done; }
        dst[o++] = ring[w] = src[s++];
        w = (w + 1) & 4095;
        continue;
      }
      if (srcSize - s < 2) goto done;
      size_t index = src[s] << 4 | src[s + 1] >> 4, length = (src[s + 1] & 15) + 2;
      s += 2;
      if (index == 0) { result = LZSS_DECODE_OK; goto done; }
      for (size_t k = 0; k < length; k++) {
        if (o >= dstSize) { result = LZSS_DECODE_OVERFLOW; goto done; }
        dst[o++] = ring[w] = ring[index];
        w = (w + 1) & 4095;
        index = (index + 1) & 4095;
      }
    }
  }
done:
  *produced = o;
  return result;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t dstSize = data[0] | data[1] << 8;
  std::vector<uint8_t> src(data + 2, data + size);  // exact size, so a read past it is caught
  std::vector<uint8_t> dst(dstSize), ref(dstSize);
  size_t produced = 0, refProduced = 0;
  int r = LzssDecode(src.data(), src.size(), dst.data(), dstSize, &produced);
  int want = PlainDecode(src.data(), src.size(), ref.data(), dstSize, &refProduced);
  if (r != want || produced != refProduced) abort();
  if (produced && memcmp(dst.data(), ref.data(), produced) != 0) abort();
  return 0;
}
