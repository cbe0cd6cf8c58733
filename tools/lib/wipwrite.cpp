/*
 * Turns pixel data into the engine's WIP picture and FIL stream formats, and moves pictures
 * between PNG files, WIP frames and the two pixel layouts. BuildWipFile checks the frames, writes
 * header, palettes and LZSS streams to a temporary file and reads the result into memory;
 * WriteWipFile puts that buffer on disk. ReadPng and WritePng use libpng's simplified API,
 * PictureToWipFrame turns a read PNG into a frame for BuildWipFile, and ReadWipFrameAsPicture goes
 * the other way for one frame. 24-bit frames are three planes ordered blue, green, red, PNG
 * pictures are interleaved red, green, blue, and palettes are 256 four-byte entries of blue,
 * green, red, then a fourth byte.
 */
#include "tools/lib/wipwrite.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "display/lzss.h"
#include "display/wip.h"

// Returns 1 with the whole file in `out`, or 0 with `error` set.
int BuildWipFile(uint16_t depth, const std::vector<WipFrameData>& frames, std::vector<unsigned char>* out,
                 std::string* error) {
  if (depth != 8 && depth != 24) {
    *error = "depth must be 8 or 24";
    return 0;
  }
  if (frames.empty() || frames.size() > 0xFFFF) {
    *error = "a picture holds 1 to 65535 frames";
    return 0;
  }
  std::vector<WipFrameRecord> records(frames.size());
  for (size_t i = 0; i < frames.size(); i++) {
    const WipFrameData& f = frames[i];
    // One byte a pixel at depth 8, three planes at depth 24, so a 20 x 20 frame at depth 24 needs
    // 1200 bytes; computed in 64 bits so two large sides cannot wrap.
    uint64_t need = (uint64_t)f.width * f.height * (depth == 24 ? 3 : 1);
    if (f.width > kWipMaxSide || f.height > kWipMaxSide || f.pixels.size() != need) {
      *error = "frame " + std::to_string(i + 1) + ": pixel buffer does not match its size";
      return 0;
    }
    if (depth == 8 && f.palette.size() != kWipPaletteSize) {
      *error = "frame " + std::to_string(i + 1) + ": an 8-bit frame needs a 1024-byte palette";
      return 0;
    }
    // The packed size starts at 0 and is filled in once the frame's stream has been written.
    records[i] = {f.width, f.height, f.x, f.y, f.transparent, 0};
  }

  FILE* tmp = tmpfile();
  if (!tmp) {
    *error = "cannot make a temporary file";
    return 0;
  }
  // The header points at `records` instead of holding a copy, so the second WriteWipImage call
  // below writes the packed sizes gathered in the loop.
  WipHeader header = {{'W', 'I', 'P', 'F'}, (uint16_t)frames.size(), depth, records.data()};
  int ok = WriteWipImage(&header, tmp);
  // Each frame adds its palette (8-bit only), then its LZSS stream; a packed size of 0 is taken as
  // a failed encode and stops the loop.
  for (size_t i = 0; ok && i < frames.size(); i++) {
    if (depth == 8) ok = fwrite(frames[i].palette.data(), 1, kWipPaletteSize, tmp) == kWipPaletteSize;
    if (!ok) break;
    uint32_t packed = LzssEncode(frames[i].pixels.data(), tmp, (uint32_t)frames[i].pixels.size());
    records[i].packedSize = packed;
    ok = packed != 0;
  }
  // Writes the header again now that every packedSize is known, then seeks to the end so ftell
  // gives the length to copy into `out`.
  ok = ok && WriteWipImage(&header, tmp) && fflush(tmp) == 0 && fseek(tmp, 0, SEEK_END) == 0;
  long size = ok ? ftell(tmp) : -1;
  if (size >= 0) {
    out->resize((size_t)size);
    ok = fseek(tmp, 0, SEEK_SET) == 0 && fread(out->data(), 1, out->size(), tmp) == out->size();
  } else {
    ok = 0;
  }
  // A tmpfile is removed when closed, so it is closed on every path past this point.
  fclose(tmp);
  if (!ok) *error = "writing the picture failed";
  return ok;
}

int WriteWipFile(const char* path, uint16_t depth, const std::vector<WipFrameData>& frames, std::string* error) {
  std::vector<unsigned char> bytes;
  // The bytes are built first, so an invalid frame list never opens `path`.
  if (!BuildWipFile(depth, frames, &bytes, error)) return 0;
  FILE* f = fopen(path, "wb");
  if (!f) {
    *error = std::string("cannot create ") + path;
    return 0;
  }
  int ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose is checked as well, since buffered data can still fail to reach the disk when the file
  // is closed.
  ok = (fclose(f) == 0) && ok;
  if (!ok) *error = std::string("cannot write ") + path;
  return ok;
}

// Splits interleaved RGB into three planes of width x height bytes, blue first, then green, then
// red: two pixels (10,20,30) and (40,50,60) give 30,60,20,50,10,40. `rgb` must hold at least 3 x
// width x height bytes.
std::vector<unsigned char> RgbToPlanar(const std::vector<unsigned char>& rgb, uint32_t width, uint32_t height) {
  size_t n = (size_t)width * height;
  std::vector<unsigned char> planes(n * 3);
  for (size_t i = 0; i < n; i++) {
    planes[i] = rgb[3 * i + 2];
    planes[n + i] = rgb[3 * i + 1];
    planes[2 * n + i] = rgb[3 * i];
  }
  return planes;
}

// The inverse of RgbToPlanar, so the two round-trip exactly.
std::vector<unsigned char> PlanarToRgb(const std::vector<unsigned char>& planes, uint32_t width, uint32_t height) {
  size_t n = (size_t)width * height;
  std::vector<unsigned char> rgb(n * 3);
  for (size_t i = 0; i < n; i++) {
    rgb[3 * i] = planes[2 * n + i];
    rgb[3 * i + 1] = planes[n + i];
    rgb[3 * i + 2] = planes[i];
  }
  return rgb;
}

// With keepIndices, a palette PNG keeps its indices and a grey PNG keeps its levels as indices
// over an identity grey palette; every other case reads interleaved RGB.
int ReadPng(const char* path, int keepIndices, PngPicture* out, std::string* error) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    *error = std::string(path) + ": " + image.message;
    return 0;
  }
  // Refused before any pixel buffer is sized, so an oversized header causes no large allocation.
  if (image.width > kWipMaxSide || image.height > kWipMaxSide) {
    png_image_free(&image);
    *error = std::string(path) + ": larger than 8192 pixels on a side";
    return 0;
  }
  out->width = image.width;
  out->height = image.height;
  size_t n = (size_t)image.width * image.height;
  int isPalette = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  int isGrey = (image.format & PNG_FORMAT_FLAG_COLOR) == 0;
  if (keepIndices && isPalette) {
    image.format = PNG_FORMAT_BGRA_COLORMAP;
    out->pixels.resize(n);
    // Room for all 256 entries whatever the PNG's colormap count; unused entries stay zero.
    std::vector<unsigned char> colours(256 * 4, 0);
    if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, colours.data())) {
      *error = std::string(path) + ": " + image.message;
      return 0;
    }
    out->indexed = 1;
    out->palette = colours;
    // Clears the fourth byte of each entry, matching the palettes this file builds for WIP frames.
    for (size_t i = 0; i < 256; i++) out->palette[4 * i + 3] = 0;
    return 1;
  }
  if (keepIndices && isGrey) {
    image.format = PNG_FORMAT_GRAY;
    out->pixels.resize(n);
    if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr)) {
      *error = std::string(path) + ": " + image.message;
      return 0;
    }
    out->indexed = 1;
    out->palette.assign(kWipPaletteSize, 0);
    // Index i maps to grey level i, so the palette shows each pixel as its original level.
    for (int i = 0; i < 256; i++) out->palette[4 * i] = out->palette[4 * i + 1] = out->palette[4 * i + 2] = (unsigned char)i;
    return 1;
  }
  image.format = PNG_FORMAT_RGB;
  out->pixels.resize(n * 3);
  if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr)) {
    *error = std::string(path) + ": " + image.message;
    return 0;
  }
  out->indexed = 0;
  out->palette.clear();
  return 1;
}

int WritePng(const char* path, const PngPicture& picture, std::string* error) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  int ok;
  if (picture.indexed) {
    // Pads the palette to 256 entries and sets every fourth byte to 255, because libpng reads that
    // byte as alpha and the WIP palettes keep 0 there, which would make every colour fully
    // transparent.
    image.format = PNG_FORMAT_BGRA_COLORMAP;
    image.colormap_entries = 256;
    std::vector<unsigned char> colours(picture.palette);
    colours.resize(kWipPaletteSize);
    for (size_t i = 0; i < 256; i++) colours[4 * i + 3] = 255;
    ok = png_image_write_to_file(&image, path, 0, picture.pixels.data(), 0, colours.data());
  } else {
    image.format = PNG_FORMAT_RGB;
    ok = png_image_write_to_file(&image, path, 0, picture.pixels.data(), 0, nullptr);
  }
  if (!ok) *error = std::string(path) + ": " + image.message;
  return ok;
}

// Sets only the size, pixels and palette of `frame`. Depth 24 accepts any picture; depth 8 copies
// an indexed picture or builds a palette from an RGB one.
int PictureToWipFrame(const PngPicture& picture, uint16_t depth, WipFrameData* frame, std::string* error) {
  frame->width = picture.width;
  frame->height = picture.height;
  size_t n = (size_t)picture.width * picture.height;
  if (depth == 24) {
    std::vector<unsigned char> rgb;
    if (picture.indexed) {
      rgb.resize(n * 3);
      for (size_t i = 0; i < n; i++) {
        // Palette entries run blue, green, red, so e[2] is red.
        const unsigned char* e = &picture.palette[4 * picture.pixels[i]];
        rgb[3 * i] = e[2];
        rgb[3 * i + 1] = e[1];
        rgb[3 * i + 2] = e[0];
      }
    }
    frame->pixels = RgbToPlanar(picture.indexed ? rgb : picture.pixels, picture.width, picture.height);
    frame->palette.clear();
    return 1;
  }
  if (depth != 8) {
    *error = "depth must be 8 or 24";
    return 0;
  }
  if (picture.indexed) {
    frame->pixels = picture.pixels;
    frame->palette = picture.palette;
    frame->palette.resize(kWipPaletteSize);
    return 1;
  }
  // Colours get indices in order of first appearance: a picture starting with red (255,0,0), then
  // black, gives red index 0 with palette bytes 0,0,255,0 and black index 1. A 257th distinct
  // colour fails.
  std::map<uint32_t, unsigned char> seen;
  frame->palette.assign(kWipPaletteSize, 0);
  frame->pixels.resize(n);
  for (size_t i = 0; i < n; i++) {
    const unsigned char* p = &picture.pixels[3 * i];
    uint32_t key = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    auto it = seen.find(key);
    if (it == seen.end()) {
      if (seen.size() == 256) {
        *error = "more than 256 colours: cannot make an 8-bit frame";
        return 0;
      }
      unsigned char index = (unsigned char)seen.size();
      it = seen.emplace(key, index).first;
      frame->palette[4 * index] = p[2];
      frame->palette[4 * index + 1] = p[1];
      frame->palette[4 * index + 2] = p[0];
    }
    frame->pixels[i] = it->second;
  }
  return 1;
}

// With asIndices, returns an 8-bit frame's raw indices over an identity grey palette instead of
// the file's palette, so each index shows as that grey level; otherwise decodes the planes and
// interleaves them as RGB.
int ReadWipFrameAsPicture(const char* path, uint32_t frame, int asIndices, PngPicture* out, std::string* error) {
  WipFrameRecord record;
  uint32_t depth = 0;
  if (!ReadWipFrameInfo(nullptr, path, frame, &record, &depth)) {
    *error = std::string(path) + ": no frame " + std::to_string(frame) + " or not a WIP picture";
    return 0;
  }
  size_t n = (size_t)record.width * record.height;
  out->width = record.width;
  out->height = record.height;
  if (asIndices) {
    if (depth != 8) {
      *error = std::string(path) + ": indices asked of a 24-bit picture";
      return 0;
    }
    out->pixels.resize(n);
    if (!LoadWipFramePalettized(nullptr, path, frame, &record, out->pixels.data(), n)) {
      *error = std::string(path) + ": frame " + std::to_string(frame) + " cannot be decoded";
      return 0;
    }
    out->indexed = 1;
    out->palette.assign(kWipPaletteSize, 0);
    for (int i = 0; i < 256; i++) out->palette[4 * i] = out->palette[4 * i + 1] = out->palette[4 * i + 2] = (unsigned char)i;
    return 1;
  }
  std::vector<unsigned char> planes(n * 3);
  if (!LoadWipFrame(nullptr, path, &record, planes.data(), frame, planes.size())) {
    *error = std::string(path) + ": frame " + std::to_string(frame) + " cannot be decoded";
    return 0;
  }
  out->indexed = 0;
  out->pixels = PlanarToRgb(planes, record.width, record.height);
  out->palette.clear();
  return 1;
}

// 1024 bytes, where entry i is (i, i, i, 0), the same identity grey used when pixels are kept as
// indices.
std::vector<unsigned char> GreyWipPalette() {
  std::vector<unsigned char> p(1024, 0);
  for (int i = 0; i < 256; i++) p[i * 4] = p[i * 4 + 1] = p[i * 4 + 2] = (unsigned char)i;
  return p;
}

// A FIL file is a 12-byte header of width, height and packed length, each a little-endian 32-bit
// value, followed by the LZSS stream of `bits`. For example, width 640 gives the header bytes 80
// 02 00 00.
int BuildFilFile(uint32_t width, uint32_t height, const std::vector<unsigned char>& bits,
                 std::vector<unsigned char>* out, std::string* error) {
  FILE* tmp = tmpfile();
  if (!tmp) {
    *error = "cannot make a temporary file";
    return 0;
  }
  // LzssEncode writes to a FILE, so the stream goes through a temporary file and is read back from
  // its start.
  uint32_t packed = LzssEncode(bits.data(), tmp, (uint32_t)bits.size());
  std::vector<unsigned char> stream(packed);
  // A packed length of 0 counts as failure, as in BuildWipFile.
  int ok = packed != 0 && fseek(tmp, 0, SEEK_SET) == 0 && fread(stream.data(), 1, packed, tmp) == packed;
  fclose(tmp);
  if (!ok) {
    *error = "cannot write the stream";
    return 0;
  }
  out->assign(12, 0);
  const uint32_t header[3] = {width, height, packed};
  for (int i = 0; i < 3; i++)
    for (int b = 0; b < 4; b++) (*out)[i * 4 + b] = (unsigned char)(header[i] >> (8 * b));
  out->insert(out->end(), stream.begin(), stream.end());
  return 1;
}
