#include "display/lzss.h"

#include <cstddef>
#include <cstdlib>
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

// The encoder's work state, cleared at the start of every encoding and used only inside it. Tree links are
// ring positions; 0 means none (so position 0 is never a node). Node kRoot's larger link holds the tree.
// The ring's first kMaxMatch bytes are repeated after its end, so that the kMaxMatch bytes from any ring
// position lie side by side and compare a word at a time.
static const uint32_t kRoot = kRingSize;
static const uint32_t kSmaller = 0, kLarger = 1;
// A tree node: its two links and the first 4 bytes of its string as one big-endian word, so that one 8-byte
// load gives the step down the tree both what to compare and where to go (comparing the words as numbers
// orders them as the strings). Links are 16 bits (positions run to kRoot = 4096), so that the whole tree
// stays in the first-level cache.
typedef uint16_t LzLink;
static const uint32_t kHeadBytes = 4;
struct LzNode {
  uint32_t head;
  LzLink child[2];  // [kSmaller], [kLarger]
};
static struct {
  unsigned char ring[kRingSize + kMaxMatch];
  alignas(8) LzNode node[kRingSize + 1];
  LzLink parent[kRingSize + 1];
  uint32_t matchLength;
  uint32_t matchPosition;
} Lz;

// Stores `c` at ring position `at` and in its copy past the end.
static inline void PutRing(uint32_t at, unsigned char c) {
  Lz.ring[at] = c;
  if (at < kMaxMatch) Lz.ring[kRingSize + at] = c;
}

// Replaces `node` by `by` (which may be 0) in its parent's child link.
static void ReplaceInParent(uint32_t node, uint32_t by) {
  uint32_t p = Lz.parent[node];
  Lz.node[p].child[Lz.node[p].child[kSmaller] == node ? kSmaller : kLarger] = (LzLink)by;
  if (by) Lz.parent[by] = (LzLink)p;
}

// Removes ring position `node` from the tree; a position that is not in it is left alone.
static void DeleteNode(uint32_t node) {
  if (Lz.parent[node] == 0) return;
  LzLink* links = Lz.node[node].child;
  if (links[kSmaller] == 0 || links[kLarger] == 0) {
    ReplaceInParent(node, links[kSmaller] ? links[kSmaller] : links[kLarger]);
  } else {
    uint32_t pred = links[kSmaller];
    while (Lz.node[pred].child[kLarger]) pred = Lz.node[pred].child[kLarger];
    DeleteNode(pred);  // at most one child: no further recursion
    // The node's links may have changed when the predecessor was its own smaller child.
    Lz.node[pred].child[kSmaller] = links[kSmaller];
    Lz.node[pred].child[kLarger] = links[kLarger];
    if (links[kSmaller]) Lz.parent[links[kSmaller]] = (LzLink)pred;
    if (links[kLarger]) Lz.parent[links[kLarger]] = (LzLink)pred;
    ReplaceInParent(node, pred);
  }
  Lz.parent[node] = 0;
  links[kSmaller] = links[kLarger] = 0;
}

// The number of equal bytes, 0 to `length`, at the starts of a and b. Eight bytes at a time: in memory
// order the first differing byte holds the lowest differing bit of little-endian words and the highest of
// big-endian ones.
static inline uint32_t CommonPrefix(const unsigned char* a, const unsigned char* b, uint32_t length) {
  uint32_t at = 0;
  for (; at + 8 <= length; at += 8) {
    uint64_t x, y;
    memcpy(&x, a + at, 8);
    memcpy(&y, b + at, 8);
    if (x == y) continue;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return at + ((uint32_t)__builtin_ctzll(x ^ y) >> 3);
#else
    return at + ((uint32_t)__builtin_clzll(x ^ y) >> 3);
#endif
  }
  while (at < length && a[at] == b[at]) at++;
  return at;
}

// The first kHeadBytes bytes from ring position p as a big-endian word.
static inline uint32_t RingHead(uint32_t p) {
  uint32_t w;
  memcpy(&w, Lz.ring + p, kHeadBytes);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_bswap32(w);
#else
  return w;
#endif
}

// Inserts ring position p and leaves the longest match found on the way down (the last of equal length)
// in Lz.matchLength and Lz.matchPosition.
static void InsertNode(uint32_t p) {
  Lz.matchLength = 0;
  if (p == 0) return;
  // p is in no tree (it left when its byte last came in), and its bytes stay as they are while it is in it.
  const uint32_t head = Lz.node[p].head = RingHead(p);
  uint32_t node = Lz.node[kRoot].child[kLarger];
  if (node == 0) {  // cannot happen while the look-ahead holds bytes, but keeps the tree whole if it does
    Lz.node[kRoot].child[kLarger] = (LzLink)p;
    Lz.parent[p] = (LzLink)kRoot;
    Lz.node[p].child[kSmaller] = Lz.node[p].child[kLarger] = 0;
    return;
  }
  // The best match so far stays in registers on the way down. A node is read as one word, and both its
  // children's words are loaded while it is compared, the side then picked by a mask: the step waits on one
  // load rather than on a load, a comparison and another load.
  static_assert(sizeof(LzNode) == 8 && offsetof(LzNode, child) == 4, "a node is its head and links in one word");
  uint32_t best = 0, bestAt = 0;
  uint64_t word;
  memcpy(&word, &Lz.node[node], 8);
  for (;;) {
    uint32_t below[2] = {(uint32_t)(word >> 32) & 0xFFFF, (uint32_t)(word >> 48)};
    uint64_t belowWord[2];
    memcpy(&belowWord[0], &Lz.node[below[0]], 8);  // node 0 is never in the tree: a harmless read
    memcpy(&belowWord[1], &Lz.node[below[1]], 8);
    uint32_t nodeHead = (uint32_t)word;
    uint32_t common, larger;
    if (head != nodeHead) {
      common = (uint32_t)__builtin_clz(head ^ nodeHead) >> 3;
      larger = head > nodeHead;
    } else {
      const unsigned char* key = Lz.ring + p + kHeadBytes;
      const unsigned char* at = Lz.ring + node + kHeadBytes;
      common = kHeadBytes + CommonPrefix(key, at, kMaxMatch - kHeadBytes);
      larger = common < kMaxMatch && key[common - kHeadBytes] > at[common - kHeadBytes];
    }
    uint32_t take = 0 - (uint32_t)(common >= best);  // by masks: the outcome is as likely one way as the other
    best = (common & take) | (best & ~take);
    bestAt = (node & take) | (bestAt & ~take);
    if (common == kMaxMatch) {
      // p takes the node's place.
      const LzNode& n = Lz.node[node];
      uint32_t up = Lz.parent[node];
      Lz.parent[p] = (LzLink)up;
      Lz.node[p].child[kSmaller] = n.child[kSmaller];
      Lz.node[p].child[kLarger] = n.child[kLarger];
      if (n.child[kSmaller]) Lz.parent[n.child[kSmaller]] = (LzLink)p;
      if (n.child[kLarger]) Lz.parent[n.child[kLarger]] = (LzLink)p;
      Lz.node[up].child[Lz.node[up].child[kSmaller] == node ? kSmaller : kLarger] = (LzLink)p;
      Lz.parent[node] = Lz.node[node].child[kSmaller] = Lz.node[node].child[kLarger] = 0;
      break;
    }
    uint64_t pick = 0 - (uint64_t)larger;
    uint32_t next = (below[1] & (uint32_t)pick) | (below[0] & ~(uint32_t)pick);
    if (next == 0) {
      Lz.node[node].child[larger] = (LzLink)p;
      Lz.parent[p] = (LzLink)node;
      Lz.node[p].child[kSmaller] = Lz.node[p].child[kLarger] = 0;
      break;
    }
    node = next;
    word = (belowWord[1] & pick) | (belowWord[0] & ~pick);
  }
  Lz.matchLength = best;
  Lz.matchPosition = bestAt;
}

size_t LzssEncodeBound(uint32_t srcLength) {
  // A flag byte for every eight literals, and a last group holding the end marker.
  return (size_t)srcLength + srcLength / 8 + 1 + 2 + 1;
}

uint32_t LzssEncodeToMemory(const unsigned char* src, uint32_t srcLength, unsigned char* dst, size_t dstSize) {
  if (dstSize < LzssEncodeBound(srcLength)) return 0;
  memset(&Lz, 0, sizeof Lz);
  size_t written = 0;
  size_t flagAt = written++;  // the flag byte of the group being filled
  unsigned mask = 1;
  dst[flagAt] = 0;

  uint32_t current = 1;
  uint32_t next = 0;  // next source byte to enter the ring
  uint32_t lookAhead = 0;
  while (lookAhead < kMaxMatch && next < srcLength) PutRing(1 + lookAhead++, src[next++]);
  Lz.node[kRoot].child[kLarger] = 1;
  Lz.parent[1] = (LzLink)kRoot;
  Lz.node[1].head = RingHead(1);
  Lz.matchLength = 0;
  Lz.matchPosition = 0;

  while (lookAhead > 0) {
    if (Lz.matchLength > lookAhead) Lz.matchLength = lookAhead;
    uint32_t replace;
    if (Lz.matchLength < kMinMatch) {
      dst[flagAt] |= mask;
      dst[written++] = Lz.ring[current];
      replace = 1;
    } else {
      uint32_t code = Lz.matchPosition * 16 + (Lz.matchLength - kMinMatch);
      dst[written++] = (unsigned char)(code >> 8);
      dst[written++] = (unsigned char)code;
      replace = Lz.matchLength;
    }
    mask <<= 1;
    if (mask == 0x100) {
      flagAt = written++;
      dst[flagAt] = 0;
      mask = 1;
    }
    for (uint32_t i = 0; i < replace; i++) {
      uint32_t incoming = (current + kMaxMatch) & kRingMask;
      DeleteNode(incoming);
      if (next < srcLength)
        PutRing(incoming, src[next++]);
      else
        lookAhead--;
      current = (current + 1) & kRingMask;
      if (lookAhead > 0) InsertNode(current);
    }
  }

  dst[written++] = 0;
  dst[written++] = 0;
  return (uint32_t)written;
}

uint32_t LzssEncode(const unsigned char* src, FILE* out, uint32_t srcLength) {
  size_t bound = LzssEncodeBound(srcLength);
  unsigned char* packed = (unsigned char*)malloc(bound);
  if (!packed) return 0;
  uint32_t n = LzssEncodeToMemory(src, srcLength, packed, bound);
  int ok = n != 0 && fwrite(packed, 1, n, out) == n && !ferror(out);
  free(packed);
  return ok ? n : 0;
}
