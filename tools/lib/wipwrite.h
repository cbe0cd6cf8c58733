// Making WIP pictures and masks from frames in memory, and converting between PNG and WIP (tools and test
// fixtures; the engine itself writes only the save thumbnail).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One frame to write. At depth 24 `pixels` holds width x height x 3 planar bytes (blue plane, green plane,
// red plane); at depth 8 it holds width x height palette indices and `palette` 1024 bytes (256 x blue,
// green, red, unused).
struct WipFrameData {
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t transparent = 0;
  std::vector<unsigned char> pixels;
  std::vector<unsigned char> palette;
};

// The palette of a mask frame: entry i is the grey level i (1024 bytes).
std::vector<unsigned char> GreyWipPalette();

// Builds a whole WIP file (header, records, palettes, LZSS streams) with the engine's writer and encoder.
// 0 with `error` set for a depth other than 8 or 24, no frames or too many, or a frame whose buffers do not
// match its size.
int BuildWipFile(uint16_t depth, const std::vector<WipFrameData>& frames, std::vector<unsigned char>* out,
                 std::string* error);

// A ".fil" stencil: u32 width and height as given, u32 packed size, then `bits` (rows of (width + 7) / 8
// bytes, the most significant bit leftmost; any length, so that tests can make wrong ones) as one LZSS
// stream. 0 with `error` when the stream cannot be made.
int BuildFilFile(uint32_t width, uint32_t height, const std::vector<unsigned char>& bits,
                 std::vector<unsigned char>* out, std::string* error);

// BuildWipFile, then writes the bytes to `path`.
int WriteWipFile(const char* path, uint16_t depth, const std::vector<WipFrameData>& frames, std::string* error);

// Packed RGB (3 bytes a pixel, rows from the top) to the planar blue, green, red layout, and back.
std::vector<unsigned char> RgbToPlanar(const std::vector<unsigned char>& rgb, uint32_t width, uint32_t height);
std::vector<unsigned char> PlanarToRgb(const std::vector<unsigned char>& planes, uint32_t width, uint32_t height);

// A picture read from or written to PNG: packed RGB, or palette indices with a 1024-byte WIP palette.
struct PngPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  int indexed = 0;                     // 1: `pixels` are indices into `palette`; 0: `pixels` are RGB
  std::vector<unsigned char> pixels;
  std::vector<unsigned char> palette;  // 256 x (blue, green, red, unused) when indexed
};

// Reads a PNG. A palette PNG, or a grey PNG when `keepIndices` is set, comes back indexed (grey levels become
// indices with a grey palette); every other PNG, and palette PNGs when `keepIndices` is 0, comes back as RGB
// (alpha dropped). 1/0 with `error`.
int ReadPng(const char* path, int keepIndices, PngPicture* out, std::string* error);

// Writes a PNG: an indexed picture as a palette PNG, an RGB one as 8-bit RGB. 1/0 with `error`.
int WritePng(const char* path, const PngPicture& picture, std::string* error);

// Turns a picture into a frame of the given depth. Depth 24 takes any picture; depth 8 takes an indexed one,
// or an RGB one of at most 256 colours (palette in order of first appearance). 1/0 with `error`.
int PictureToWipFrame(const PngPicture& picture, uint16_t depth, WipFrameData* frame, std::string* error);

// Reads frame `frame` of the WIP file `path` with the engine's readers. `asIndices` (8-bit files only) gives
// the palette indices as a grey palette picture; otherwise the frame comes back as RGB. 1/0 with `error`.
int ReadWipFrameAsPicture(const char* path, uint32_t frame, int asIndices, PngPicture* out, std::string* error);
