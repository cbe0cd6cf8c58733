// LZSS streams: the packed form of every picture frame and stencil.
//
// A stream is a run of groups: a flag byte whose bits, from bit 0 up, say for each of up to eight items
// whether it is a literal byte (1) or a pair (0). A pair b0 b1 names the ring position b0 * 16 + (b1 >> 4)
// of a 4096-byte ring and copies (b1 & 15) + 2 bytes from there, one byte at a time, so a source that
// overlaps the bytes being written repeats them. The ring starts as zeros and the first byte produced goes
// to ring position 1. A pair naming ring position 0 ends the stream; everything after it is ignored.
// The stream carries no length: its container stores the packed size and the size it decodes to.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Results of LzssDecode.
enum {
  LZSS_DECODE_OK = 1,          // the end marker was reached; every byte before it fitted the destination
  LZSS_DECODE_NO_END = 0,      // the packed bytes ran out before the end marker
  LZSS_DECODE_OVERFLOW = -1,   // the stream holds more bytes than the destination: it was filled and decoding
                               // stopped there
};

// Decodes one stream of `srcSize` packed bytes into `dst`, which holds `dstSize` bytes. Decoding never reads
// past `srcSize` nor writes past `dstSize`; it stops at the end marker, at the end of the packed bytes or when
// the destination is full and another byte would follow, whichever comes first. The number of bytes written
// goes to `*produced` when it is not null. Returns one of the LZSS_DECODE_ values; only LZSS_DECODE_OK means
// the stream was whole and fitted. Keeps no state between calls.
int LzssDecode(const unsigned char* src, size_t srcSize, unsigned char* dst, size_t dstSize, size_t* produced);

// Encodes `srcLength` bytes of `src` as one stream, end marker included, and writes it to `out` at its
// current position. Returns the number of bytes written, which is at least 3 (an empty source gives the
// three bytes 00 00 00); returns 0 when a write failed, and the stream's bytes must then not be used.
// The encoder's ring and search tree are static records reused by every call: not re-entrant, one
// encoding at a time (the save writer on the main thread).
uint32_t LzssEncode(const unsigned char* src, FILE* out, uint32_t srcLength);

// The most bytes LzssEncodeToMemory can produce from `srcLength` source bytes.
size_t LzssEncodeBound(uint32_t srcLength);

// LzssEncode into memory: the same stream, written to `dst`, which holds `dstSize` bytes. Returns the number
// of bytes written, or 0 when `dstSize` is below LzssEncodeBound(srcLength) (nothing is then written).
// Shares LzssEncode's static work state: one encoding at a time.
uint32_t LzssEncodeToMemory(const unsigned char* src, uint32_t srcLength, unsigned char* dst, size_t dstSize);
