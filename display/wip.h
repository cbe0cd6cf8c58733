// WIP pictures (".wip") and masks (".msk", WIP pictures of 8 bits), and bare LZSS stencil files (".fil").
//
// File layout, little-endian: "WIPF", u16 frame count, u16 depth (8 or 24), one 24-byte WipFrameRecord per
// frame, then for each frame in order: at depth 8 its palette (256 x 4 bytes: blue, green, red, unused),
// then its LZSS stream of packed size bytes. A 24-bit frame decodes to three planes of width x height bytes,
// blue, green, red (the PlanarImage layout), rows from the top; an 8-bit frame to width x height palette
// indices in the same order. Frames are numbered from 1.
//
// Every reader takes an archive name and a name. A non-empty archive name opens the entry `name` in that
// archive (the picture folder: InstallDir or InstallSrc by InstallType); a null or empty one makes `name` a
// path relative to the current folder (the save screens read thumbnails from save files so). Offsets count
// from the start of the entry or file, and nothing is read past its end.
//
// A bad file fails as a missing one does: a frame number outside 1..count, a depth other than 8 or 24, a
// width or height above kWipMaxSide, a record table or packed stream that runs past the entry, a short read,
// a stream that lacks its end marker or decodes to more than the frame's size, or a frame larger than the
// caller's buffer. A stream that ends at its marker before filling the frame is whole: the rest of the frame
// is 0. A frame of no pixels decodes to nothing. Every size is checked before anything is allocated from it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

static const uint32_t kWipMaxSide = 8192;  // largest width or height a reader accepts
static const uint32_t kWipPaletteSize = 1024;

// One frame's record as stored in the file (24 bytes). The readers use width, height and packed size; x,
// y and transparent are handed on to the callers.
struct WipFrameRecord {
  uint32_t width;
  uint32_t height;
  int32_t x;            // placement relative to the picture's origin
  int32_t y;
  uint32_t transparent; // non-zero: drawn with its colour key
  uint32_t packedSize;  // bytes of the frame's LZSS stream, palette not included
};

// The writer's view of a header: magic, frame count, depth, and the caller's array of frameCount records.
struct WipHeader {
  char magic[4];
  uint16_t frameCount;
  uint16_t depth;
  const WipFrameRecord* frames;
};

// The frame count; 0 when the file cannot be opened, is too short for its header and record table, or does
// not start with "WIPF".
uint16_t GetWipFrameCount(const char* archive, const char* name);

// Checks the magic and reads the depth and record `frame` (1-based). Fails for a frame outside 1..count, a
// depth other than 8 or 24, or a width or height above kWipMaxSide, so that the caller may size a buffer
// from the record. 1/0; the outputs are written only on success.
int ReadWipFrameInfo(const char* archive, const char* name, uint32_t frame, WipFrameRecord* record,
                     uint32_t* depth);

// Decodes the palette indices of frame `frame` of an 8-bit file into `indices` (`capacity` bytes, at least
// width x height). Any other depth fails and leaves the buffer untouched, as do all checks made before the
// decoding starts. The record goes to `record` on success. 1/0.
int LoadWipFramePalettized(const char* archive, const char* name, uint32_t frame, WipFrameRecord* record,
                           unsigned char* indices, size_t capacity);

// Decodes frame `frame` into the planar buffer `planes` (`capacity` bytes, at least width x height x 3);
// an 8-bit frame is expanded through its own palette. The record goes to `record` on success. 1/0.
int LoadWipFrame(const char* archive, const char* name, WipFrameRecord* record, unsigned char* planes,
                 uint32_t frame, size_t capacity);

// Decodes a stencil file (u32 width, u32 height, u32 packed size, then the stream) into `out` (`capacity`
// bytes). The stream must end with its marker within the capacity; bytes of the buffer past the decoded
// ones are set to 0, and their number before that goes to `*produced` when it is given. 1/0.
int LoadLzssFile(const char* archive, const char* name, unsigned char* out, size_t capacity,
                 size_t* produced = nullptr);

// Reads the width and height at the start of a stencil file. 1/0; the outputs are written only on success.
int ReadLzssFileSize(const char* archive, const char* name, uint32_t* width, uint32_t* height);

// Writes the magic, frame count, depth and frame records at the start of `out` (32 bytes for one frame),
// leaving the stream after them. Writes no palette or pixels. 1, or 0 when a write failed.
int WriteWipImage(const WipHeader* header, FILE* out);
