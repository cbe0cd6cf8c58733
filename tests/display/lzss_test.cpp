#include "display/lzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "tests/testutil.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Encode(const Bytes& src) {
  FILE* f = tmpfile();
  EXPECT_NE(f, nullptr);
  uint32_t n = LzssEncode(src.data(), f, (uint32_t)src.size());
  Bytes out(n);
  fseek(f, 0, SEEK_SET);
  EXPECT_EQ(fread(out.data(), 1, n, f), n);
  EXPECT_EQ(fgetc(f), EOF) << "count returned differs from the bytes written";
  fclose(f);
  return out;
}

// The format read as plainly as it is described: a 4096-byte ring, one byte at a time. The fast decoder must
// agree with it on every stream.
int ReferenceDecode(const Bytes& src, size_t dstSize, Bytes* out) {
  unsigned char ring[4096] = {};
  size_t w = 1, s = 0;
  out->clear();
  for (;;) {
    if (s >= src.size()) return LZSS_DECODE_NO_END;
    unsigned flags = src[s++];
    for (int bit = 0; bit < 8; bit++, flags >>= 1) {
      if (flags & 1) {
        if (s >= src.size()) return LZSS_DECODE_NO_END;
        if (out->size() >= dstSize) return LZSS_DECODE_OVERFLOW;
        out->push_back(ring[w] = src[s++]);
        w = (w + 1) & 4095;
      } else {
        if (src.size() - s < 2) return LZSS_DECODE_NO_END;
        size_t index = src[s] << 4 | src[s + 1] >> 4;
        size_t length = (src[s + 1] & 15) + 2;
        s += 2;
        if (index == 0) return LZSS_DECODE_OK;
        for (size_t k = 0; k < length; k++) {
          if (out->size() >= dstSize) return LZSS_DECODE_OVERFLOW;
          out->push_back(ring[w] = ring[index]);
          w = (w + 1) & 4095;
          index = (index + 1) & 4095;
        }
      }
    }
  }
}

// Decodes into a buffer of exactly dstSize bytes followed by guard bytes, which must stay untouched.
int Decode(const Bytes& src, size_t dstSize, Bytes* out) {
  Bytes buffer(dstSize + 64, 0xA5);
  size_t produced = 12345;
  int r = LzssDecode(src.data(), src.size(), buffer.data(), dstSize, &produced);
  EXPECT_LE(produced, dstSize);
  for (size_t i = dstSize; i < buffer.size(); i++) EXPECT_EQ(buffer[i], 0xA5) << "guard byte " << i - dstSize;
  out->assign(buffer.begin(), buffer.begin() + (long)produced);
  return r;
}

// Checks what a reader relies on: every pair names a ring position already written and never position 0,
// lengths are 2..17, and the stream ends exactly with its end marker.
void CheckStream(const Bytes& stream) {
  size_t s = 0, produced = 0;
  for (;;) {
    ASSERT_LT(s, stream.size()) << "stream ends without its end marker";
    unsigned flags = stream[s++];
    for (int bit = 0; bit < 8; bit++, flags >>= 1) {
      if (flags & 1) {
        ASSERT_LT(s, stream.size());
        s++;
        produced++;
        continue;
      }
      ASSERT_LE(s + 2, stream.size());
      size_t index = stream[s] << 4 | stream[s + 1] >> 4;
      size_t length = (stream[s + 1] & 15) + 2;
      s += 2;
      if (index == 0) {
        ASSERT_EQ(stream[s - 1], 0) << "end marker written as two zero bytes";
        ASSERT_EQ(s, stream.size()) << "bytes after the end marker";
        return;
      }
      ASSERT_GE(length, 2u);
      ASSERT_LE(length, 17u);
      if (produced < 4095) {
        ASSERT_LE(index, produced) << "pair names a position not yet written";
      }
      produced += length;
    }
  }
}

TEST(LzssTest, ByteExamples) {
  EXPECT_EQ(Encode({}), (Bytes{0x00, 0x00, 0x00}));
  EXPECT_EQ(Encode({0x41, 0x42}), (Bytes{0x03, 0x41, 0x42, 0x00, 0x00}));
  EXPECT_EQ(Encode({1, 2, 3, 4, 5, 6, 7, 8}), (Bytes{0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 0x00, 0x00, 0x00}));

  // A run: one literal, then pairs of 17 naming the position just before the one being encoded.
  Bytes run(1 + 17 * 3, 'A');
  Bytes expected = {0x01, 'A', 0x00, 0x1F, 0x01, 0x2F, 0x02, 0x3F, 0x00, 0x00};
  EXPECT_EQ(Encode(run), expected);

  Bytes out;
  EXPECT_EQ(Decode({0x00, 0x00, 0x00}, 0, &out), LZSS_DECODE_OK);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(Decode(expected, run.size(), &out), LZSS_DECODE_OK);
  EXPECT_EQ(out, run);
}

TEST(LzssTest, DecoderCases) {
  struct Case {
    const char* what;
    Bytes stream;
    size_t dstSize;
    int result;
    Bytes output;
  };
  const Case cases[] = {
      {"untouched ring position yields zeros", {0x00, 0x10, 0x03, 0x00, 0x00}, 16, LZSS_DECODE_OK, Bytes(5, 0)},
      {"length field 15 copies 17", {0x01, 7, 0x00, 0x1F, 0x00, 0x00}, 32, LZSS_DECODE_OK, Bytes(18, 7)},
      {"length field 0 copies 2", {0x01, 7, 0x00, 0x10, 0x00, 0x00}, 32, LZSS_DECODE_OK, Bytes(3, 7)},
      {"unused flag bits and trailing bytes ignored", {0xFD, 9, 0x00, 0x00, 1, 2, 3}, 32, LZSS_DECODE_OK, {9}},
      {"end marker's low bits ignored", {0x01, 9, 0x00, 0x0F}, 32, LZSS_DECODE_OK, {9}},
      {"no end marker", {0x03, 1, 2}, 32, LZSS_DECODE_NO_END, {1, 2}},
      {"stream cut inside a pair", {0x01, 1, 0x00}, 32, LZSS_DECODE_NO_END, {1}},
      {"empty source", {}, 32, LZSS_DECODE_NO_END, {}},
      {"literal past the destination", {0x07, 1, 2, 3, 0, 0}, 2, LZSS_DECODE_OVERFLOW, {1, 2}},
      {"pair past the destination", {0x01, 5, 0x00, 0x1F, 0, 0}, 4, LZSS_DECODE_OVERFLOW, {5, 5, 5, 5}},
      {"full destination then end marker", {0x03, 1, 2, 0, 0}, 2, LZSS_DECODE_OK, {1, 2}},
      {"zero-size destination", {0x01, 1, 0, 0}, 0, LZSS_DECODE_OVERFLOW, {}},
  };
  for (const Case& c : cases) {
    Bytes out, ref;
    EXPECT_EQ(Decode(c.stream, c.dstSize, &out), c.result) << c.what;
    EXPECT_EQ(out, c.output) << c.what;
    EXPECT_EQ(ReferenceDecode(c.stream, c.dstSize, &ref), c.result) << c.what;
    EXPECT_EQ(ref, c.output) << c.what;
  }
}

Bytes MakeData(int kind, size_t length, std::mt19937& rng) {
  Bytes d(length);
  for (size_t i = 0; i < length; i++) {
    switch (kind) {
      case 0: d[i] = (unsigned char)rng(); break;                  // random
      case 1: d[i] = (rng() & 1) ? 'a' : 'b'; break;               // two symbols
      default: d[i] = (unsigned char)((i / 300) * 37); break;      // runs
    }
  }
  return d;
}

TEST(LzssTest, RoundTrips) {
  std::mt19937 rng(1234);
  const size_t lengths[] = {0, 1, 17, 18, 4095, 4096, 4097, 20000};
  for (int kind = 0; kind < 3; kind++) {
    for (size_t length : lengths) {
      Bytes src = MakeData(kind, length, rng);
      Bytes stream = Encode(src);
      SCOPED_TRACE(testing::Message() << "kind " << kind << " length " << length);
      CheckStream(stream);
      Bytes out;
      EXPECT_EQ(Decode(stream, length, &out), LZSS_DECODE_OK);
      EXPECT_EQ(out, src);
      // One byte short of room: the decoder stops at the destination and says so.
      if (length > 0) {
        EXPECT_EQ(Decode(stream, length - 1, &out), LZSS_DECODE_OVERFLOW);
        EXPECT_EQ(out, Bytes(src.begin(), src.end() - 1));
      }
      // Without its end marker the stream decodes whole and reports the missing marker.
      EXPECT_EQ(Decode(Bytes(stream.begin(), stream.end() - 2), length + 100, &out), LZSS_DECODE_NO_END);
      EXPECT_EQ(out, src);
      EXPECT_EQ(Encode(src), stream) << "encoding twice differs";
    }
  }
}

TEST(LzssTest, CompressesRepetitiveData) {
  std::mt19937 rng(7);
  Bytes runs = MakeData(2, 20000, rng);
  EXPECT_LT(Encode(runs).size(), runs.size() / 6);
  Bytes twoSymbols = MakeData(1, 20000, rng);
  EXPECT_LT(Encode(twoSymbols).size(), twoSymbols.size() / 2);
}

// Random but well-formed streams (pairs anywhere in the ring, overlapping runs, copies from untouched
// positions) against the plain decoder, at destination sizes that cut them at every kind of item.
TEST(LzssTest, FastDecoderMatchesReference) {
  std::mt19937 rng(99);
  for (int round = 0; round < 300; round++) {
    Bytes stream;
    size_t items = rng() % 3000;
    int near = rng() % 2;  // favour short distances, which take the overlap paths
    size_t produced = 0;
    // Every other round the end marker sits at a random place of the last group, carries a length in its
    // low bits (ignored, yet the marker for all that) and is followed by bytes that must never be read as
    // items: the fast path meets such a marker with plenty of packed bytes still ahead.
    int tail = round % 2;
    int markerBit = tail ? (int)(rng() % 8) : 0;
    size_t groups = (items + 7) / 8 + 1;
    for (size_t g = 0; g < groups; g++) {
      int last = g + 1 == groups;
      unsigned flags = rng() & 0xFF;
      if (round % 5 == 0) flags = 0xFF;
      if (last) flags &= ~(1u << markerBit);
      stream.push_back((unsigned char)flags);
      for (int bit = 0; bit < 8; bit++) {
        if (last && bit == markerBit) {
          stream.push_back(0);
          stream.push_back((unsigned char)(tail ? rng() % 16 : 0));
          break;
        }
        if (flags >> bit & 1) {
          stream.push_back((unsigned char)rng());
          produced++;
        } else {
          size_t index = near ? ((produced + 1 - 1 - rng() % 20) & 4095) : rng() % 4096;
          if (index == 0) index = 1;
          size_t length = rng() % 16;
          stream.push_back((unsigned char)(index >> 4));
          stream.push_back((unsigned char)((index & 15) << 4 | length));
          produced += length + 2;
        }
      }
    }
    if (tail)
      for (size_t n = rng() % 80; n > 0; n--) stream.push_back((unsigned char)rng());
    // produced + 300 leaves the fast path room for whole groups up to the marker.
    const size_t sizes[] = {produced, produced + 50, produced + 300, produced / 2, produced > 0 ? produced - 1 : 0,
                            (size_t)(rng() % (produced + 1))};
    for (size_t dstSize : sizes) {
      for (size_t cut : {stream.size(), stream.size() > 3 ? stream.size() - 3 : 0,
                         (size_t)(rng() % (stream.size() + 1))}) {
        Bytes src(stream.begin(), stream.begin() + (long)cut);
        Bytes out, ref;
        int r = Decode(src, dstSize, &out);
        EXPECT_EQ(r, ReferenceDecode(src, dstSize, &ref)) << "round " << round;
        ASSERT_EQ(out, ref) << "round " << round << " size " << dstSize << " cut " << cut;
      }
    }
  }
}

// The encoder's choice of match is part of what it promises: the same source gives the same stream, byte for
// byte, as the encoder that wrote the existing files and saves. The hashes were taken from that encoder;
// sources from 2 to 256 byte values exercise short and long matches, equal prefixes and the tree's rebuild.
// The memory form gives the same stream, fits the bound, and refuses a smaller destination untouched.
TEST(LzssTest, EncoderStreamsStayTheSame) {
  struct {
    int values;
    uint32_t length;
    size_t packed;
    uint64_t hash;
  } cases[] = {
      {2, 5000, 981, 0xbfee369271fecbdcull},
      {16, 46656, 37198, 0x7354733e16dd430bull},
      {256, 46656, 52164, 0x733673d3f05de751ull},
      {5, 20000, 8760, 0x394b24263331a877ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values);
    std::mt19937 rng(c.length + c.values);
    Bytes src(c.length);
    for (auto& b : src) b = (unsigned char)(rng() % c.values);
    Bytes stream = Encode(src);
    ASSERT_EQ(stream.size(), c.packed);
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char b : stream) h = (h ^ b) * 1099511628211ull;
    EXPECT_EQ(h, c.hash);

    Bytes mem(LzssEncodeBound(c.length) + 1, 0xEE);
    ASSERT_EQ(LzssEncodeToMemory(src.data(), c.length, mem.data(), mem.size() - 1), stream.size());
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), mem.begin()));
    EXPECT_EQ(mem.back(), 0xEE);
    Bytes small(LzssEncodeBound(c.length) - 1, 0xEE);
    EXPECT_EQ(LzssEncodeToMemory(src.data(), c.length, small.data(), small.size()), 0u);
    EXPECT_EQ(small[0], 0xEE);
  }
  // Bytes that never repeat within reach are all literals: the stream's longest form, within the bound.
  Bytes ramp(4000);
  for (size_t i = 0; i < ramp.size(); i++) ramp[i] = (unsigned char)(i * 7 / 3 + i / 256 * 5);
  Bytes stream = Encode(ramp);
  EXPECT_LE(stream.size(), LzssEncodeBound((uint32_t)ramp.size()));
}

TEST(LzssTest, WriteFailureReported) {
  TempDir dir;
  WriteBytes(dir / "ro", {1});
  FILE* f = fopen((dir / "ro").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  Bytes src(1000, 3);
  EXPECT_EQ(LzssEncode(src.data(), f, (uint32_t)src.size()), 0u);
  fclose(f);

  FILE* full = fopen("/dev/full", "wb");
  if (full) {
    setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(LzssEncode(src.data(), full, (uint32_t)src.size()), 0u);
    fclose(full);
  }
}

}  // namespace
