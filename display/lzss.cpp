#include "display/lzss.h"

#include <cstring>

static const uint32_t kRingSize = 4096;
static const uint32_t kRingMask = kRingSize - 1;
static const uint32_t kMaxMatch = 17;
static const uint32_t kMinMatch = 2;

// ---------------------------------------------------------------------------------------------------------
// Decoding.
//
// The decoder keeps no ring of its own: the destination is the history. Output byte i is the byte that went
// to ring position (i + 1) mod 4096, so when o bytes have been written, ring position r holds output byte
// o - d with d = ((o + 1) - r) mod 4096 taken in 1..4096, or the ring's initial zero when o - d is negative.
// d stays the same over one pair's copy, so a pair is a copy from d bytes back in the destination: a plain
// block copy when d is at least the length, a repeating pattern when it is shorter.
// ---------------------------------------------------------------------------------------------------------

// Copies `length` bytes of a pair from `distance` bytes back into dst at `o`, where the caller has checked
// that dst has room. Sources before the start of the destination are the ring's initial zeros.
static inline void CopyPairSlow(unsigned char* dst, size_t o, size_t distance, size_t length) {
  for (size_t k = 0; k < length; k++) {
    size_t at = o + k;
    dst[at] = at >= distance ? dst[at - distance] : 0;
  }
}

int LzssDecode(const unsigned char* src, size_t srcSize, unsigned char* dst, size_t dstSize, size_t* produced) {
  size_t s = 0;  // next packed byte
  size_t o = 0;  // bytes written
  int result = LZSS_DECODE_NO_END;

  for (;;) {
    // Fast path, once 4096 bytes are out (so every ring position names a byte of the destination): a whole
    // group's packed bytes (at most 1 + 16) and 17 more are present, and a whole group's output (at most
    // 8 x 17) fits, so no item inside the group needs a bound check. Every item copies 16 bytes, from the
    // packed bytes for a literal or from the history for a pair, and then advances by its true length: the
    // bytes written beyond it are rewritten by the items that follow, and a pair whose source lies at least
    // its length back reads none of them. The source is chosen by the flag bit with masks rather than a
    // branch, so a mix of literals and pairs does not stall the processor on mispredicted branches. Pairs
    // that overlap their own output or end the stream take the branch; so does the 17th byte of a pair.
    while (o >= kRingSize && srcSize - s >= 34 && dstSize - o >= 8 * kMaxMatch) {
      unsigned flags = src[s++];
      if (flags == 0xFF) {
        memcpy(dst + o, src + s, 8);
        s += 8;
        o += 8;
        continue;
      }
      for (int bit = 0; bit < 8; bit++, flags >>= 1) {
        size_t literal = flags & 1;
        uint32_t word = (uint32_t)src[s] << 8 | src[s + 1];
        size_t length = (word & 15) + kMinMatch;
        size_t distance = ((o - (word >> 4)) & kRingMask) + 1;  // 1..4096
        unsigned char* out = dst + o;
        if ((literal ^ 1) & ((word < 16) | (distance < length))) {
          if (word < 16) {
            result = LZSS_DECODE_OK;
            goto done;
          }
          const unsigned char* from = out - distance;
          if (distance == 1)
            memset(out, from[0], length);
          else
            for (size_t k = 0; k < length; k++) out[k] = from[k];
          s += 2;
          o += length;
          continue;
        }
        uintptr_t pick = 0 - (uintptr_t)literal;
        const unsigned char* from =
            (const unsigned char*)(((uintptr_t)(src + s) & pick) | (((uintptr_t)out - distance) & ~pick));
        // Through a local: a near source may overlap the 16 bytes written (only bytes past the length).
        unsigned char chunk[16];
        memcpy(chunk, from, 16);
        memcpy(out, chunk, 16);
        if (length > 16 && !literal) out[16] = from[16];
        o += (1 & pick) | (length & ~pick);
        s += 2 - literal;
      }
    }

    // Careful path: every item checked against both bounds.
    if (s >= srcSize) goto done;
    unsigned flags = src[s++];
    for (int bit = 0; bit < 8; bit++, flags >>= 1) {
      if (flags & 1) {
        if (s >= srcSize) goto done;
        if (o >= dstSize) {
          result = LZSS_DECODE_OVERFLOW;
          goto done;
        }
        dst[o++] = src[s++];
        continue;
      }
      if (srcSize - s < 2) goto done;
      unsigned b0 = src[s], b1 = src[s + 1];
      s += 2;
      uint32_t index = (b0 << 4) | (b1 >> 4);
      if (index == 0) {
        result = LZSS_DECODE_OK;
        goto done;
      }
      size_t length = (b1 & 15) + kMinMatch;
      size_t distance = ((o + 1) - index) & kRingMask;
      if (distance == 0) distance = kRingSize;
      if (dstSize - o < length) {
        CopyPairSlow(dst, o, distance, dstSize - o);
        o = dstSize;
        result = LZSS_DECODE_OVERFLOW;
        goto done;
      }
      CopyPairSlow(dst, o, distance, length);
      o += length;
    }
  }

done:
  if (produced) *produced = o;
  return result;
}

// ---------------------------------------------------------------------------------------------------------
// Encoding.
// ---------------------------------------------------------------------------------------------------------

// The encoder's work state, cleared at the start of every LzssEncode and used only inside it. Tree links are
// ring positions; 0 means none (so position 0 is never a node). Node kRoot's larger link holds the tree.
static const uint32_t kRoot = kRingSize;
static struct {
  unsigned char ring[kRingSize];
  uint32_t parent[kRingSize + 1];
  uint32_t smaller[kRingSize + 1];
  uint32_t larger[kRingSize + 1];
  uint32_t matchLength;
  uint32_t matchPosition;
} Lz;

// Replaces `node` by `by` (which may be 0) in its parent's child link.
static void ReplaceInParent(uint32_t node, uint32_t by) {
  uint32_t p = Lz.parent[node];
  if (Lz.smaller[p] == node)
    Lz.smaller[p] = by;
  else
    Lz.larger[p] = by;
  if (by) Lz.parent[by] = p;
}

// Removes ring position `node` from the tree; a position that is not in it is left alone.
static void DeleteNode(uint32_t node) {
  if (Lz.parent[node] == 0) return;
  if (Lz.smaller[node] == 0 || Lz.larger[node] == 0) {
    ReplaceInParent(node, Lz.smaller[node] ? Lz.smaller[node] : Lz.larger[node]);
  } else {
    uint32_t pred = Lz.smaller[node];
    while (Lz.larger[pred]) pred = Lz.larger[pred];
    DeleteNode(pred);  // at most one child: no further recursion
    // The node's links may have changed when the predecessor was its own smaller child.
    Lz.smaller[pred] = Lz.smaller[node];
    Lz.larger[pred] = Lz.larger[node];
    if (Lz.smaller[pred]) Lz.parent[Lz.smaller[pred]] = pred;
    if (Lz.larger[pred]) Lz.parent[Lz.larger[pred]] = pred;
    ReplaceInParent(node, pred);
  }
  Lz.parent[node] = 0;
  Lz.smaller[node] = 0;
  Lz.larger[node] = 0;
}

// Inserts ring position p and leaves the longest match found on the way down (the last of equal length)
// in Lz.matchLength and Lz.matchPosition.
static void InsertNode(uint32_t p) {
  Lz.matchLength = 0;
  if (p == 0) return;
  uint32_t node = Lz.larger[kRoot];
  if (node == 0) {  // cannot happen while the look-ahead holds bytes, but keeps the tree whole if it does
    Lz.larger[kRoot] = p;
    Lz.parent[p] = kRoot;
    Lz.smaller[p] = Lz.larger[p] = 0;
    return;
  }
  for (;;) {
    uint32_t common = 0;
    int diff = 0;
    for (; common < kMaxMatch; common++) {
      diff = (int)Lz.ring[(p + common) & kRingMask] - (int)Lz.ring[(node + common) & kRingMask];
      if (diff != 0) break;
    }
    if (common >= Lz.matchLength) {
      Lz.matchLength = common;
      Lz.matchPosition = node;
    }
    if (common == kMaxMatch) {
      // p takes the node's place.
      Lz.parent[p] = Lz.parent[node];
      Lz.smaller[p] = Lz.smaller[node];
      Lz.larger[p] = Lz.larger[node];
      if (Lz.smaller[p]) Lz.parent[Lz.smaller[p]] = p;
      if (Lz.larger[p]) Lz.parent[Lz.larger[p]] = p;
      uint32_t up = Lz.parent[p];
      if (Lz.smaller[up] == node)
        Lz.smaller[up] = p;
      else
        Lz.larger[up] = p;
      Lz.parent[node] = Lz.smaller[node] = Lz.larger[node] = 0;
      return;
    }
    uint32_t* link = diff > 0 ? &Lz.larger[node] : &Lz.smaller[node];
    if (*link == 0) {
      *link = p;
      Lz.parent[p] = node;
      Lz.smaller[p] = Lz.larger[p] = 0;
      return;
    }
    node = *link;
  }
}

uint32_t LzssEncode(const unsigned char* src, FILE* out, uint32_t srcLength) {
  memset(&Lz, 0, sizeof Lz);
  uint32_t written = 0;
  int failed = 0;
  unsigned char group[1 + 2 * 8];
  uint32_t groupLength = 1;
  unsigned mask = 1;
  group[0] = 0;

  uint32_t current = 1;
  uint32_t next = 0;  // next source byte to enter the ring
  uint32_t lookAhead = 0;
  while (lookAhead < kMaxMatch && next < srcLength) Lz.ring[1 + lookAhead++] = src[next++];
  Lz.larger[kRoot] = 1;
  Lz.parent[1] = kRoot;
  Lz.matchLength = 0;
  Lz.matchPosition = 0;

  while (lookAhead > 0) {
    if (Lz.matchLength > lookAhead) Lz.matchLength = lookAhead;
    uint32_t replace;
    if (Lz.matchLength < kMinMatch) {
      group[0] |= mask;
      group[groupLength++] = Lz.ring[current];
      replace = 1;
    } else {
      uint32_t code = Lz.matchPosition * 16 + (Lz.matchLength - kMinMatch);
      group[groupLength++] = (unsigned char)(code >> 8);
      group[groupLength++] = (unsigned char)code;
      replace = Lz.matchLength;
    }
    mask <<= 1;
    if (mask == 0x100) {
      if (fwrite(group, 1, groupLength, out) != groupLength) failed = 1;
      written += groupLength;
      group[0] = 0;
      groupLength = 1;
      mask = 1;
    }
    for (uint32_t i = 0; i < replace; i++) {
      uint32_t incoming = (current + kMaxMatch) & kRingMask;
      DeleteNode(incoming);
      if (next < srcLength)
        Lz.ring[incoming] = src[next++];
      else
        lookAhead--;
      current = (current + 1) & kRingMask;
      if (lookAhead > 0) InsertNode(current);
    }
  }

  group[groupLength++] = 0;
  group[groupLength++] = 0;
  if (fwrite(group, 1, groupLength, out) != groupLength) failed = 1;
  written += groupLength;
  if (failed || ferror(out)) return 0;
  return written;
}
