#include "display/wip.h"

#include <cstring>
#include <vector>

#include "display/archive.h"
#include "display/lzss.h"
#include "platform/files.h"

static const uint32_t kHeaderSize = 8;
static const uint32_t kRecordSize = 24;

static uint16_t ReadU16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }
static uint32_t ReadU32(const unsigned char* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
static void PutU16(unsigned char* p, uint16_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
}
static void PutU32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (unsigned char)(v >> (8 * i));
}

// An open picture source: an archive entry or a plain file, with its size. Offsets given to ReadAt count
// from the entry's first byte. Lives for one reader call; WipClose closes the stream.
struct WipSource {
  FILE* stream;
  long base;
  uint64_t size;
};

// Opens `name` inside `archive` (non-empty) or as a plain path. 1/0; nothing stays open on failure.
static int WipOpen(const char* archive, const char* name, WipSource* src) {
  if (!name) return 0;
  if (archive && archive[0]) {
    uint32_t size = 0;
    FILE* f = OpenArchiveEntry(PictureArchiveUsesInstallDir(), name, archive, &size);
    if (!f) return 0;
    long base = ftell(f);
    if (base < 0) {
      fclose(f);
      return 0;
    }
    src->stream = f;
    src->base = base;
    src->size = size;
    return 1;
  }
  // A plain path built by the engine (for example "savedata/save01"); a missing file fails before any open.
  if (!name[0]) return 0;
  FILE* f = fopen(name, "rb");
  if (!f) return 0;
  int64_t size = PlatformFileSize(f);
  if (size < 0) {
    fclose(f);
    return 0;
  }
  src->stream = f;
  src->base = 0;
  src->size = (uint64_t)size;
  return 1;
}

static void WipClose(WipSource* src) {
  if (src->stream) fclose(src->stream);
  src->stream = nullptr;
}

// Reads `count` bytes at `offset` of the entry; fails when they do not all lie inside it or the read is short.
static int ReadAt(WipSource* src, uint64_t offset, void* out, size_t count) {
  if (offset > src->size || count > src->size - offset) return 0;
  if (count == 0) return 1;
  if (fseek(src->stream, src->base + (long)offset, SEEK_SET) != 0) return 0;
  return fread(out, 1, count, src->stream) == count;
}

static void DecodeRecord(const unsigned char* p, WipFrameRecord* r) {
  r->width = ReadU32(p);
  r->height = ReadU32(p + 4);
  r->x = (int32_t)ReadU32(p + 8);
  r->y = (int32_t)ReadU32(p + 12);
  r->transparent = ReadU32(p + 16);
  r->packedSize = ReadU32(p + 20);
}

static int ValidDepth(uint32_t depth) { return depth == 8 || depth == 24; }
static int ValidSize(const WipFrameRecord* r) { return r->width <= kWipMaxSide && r->height <= kWipMaxSide; }

// Where one frame lies in its file, found and checked by LocateFrame.
struct WipFrameLocation {
  WipFrameRecord record;
  uint32_t depth;
  uint64_t paletteOffset;  // depth 8 only
  uint64_t packedOffset;
};

// Reads the header and all records, checks the frame number, depth and size, and finds the frame's palette
// and stream by skipping the frames before it; the stream must lie inside the entry.
static int LocateFrame(WipSource* src, uint32_t frame, WipFrameLocation* loc) {
  unsigned char header[kHeaderSize];
  if (!ReadAt(src, 0, header, sizeof header)) return 0;
  uint32_t count = ReadU16(header + 4);
  uint32_t depth = ReadU16(header + 6);
  if (frame < 1 || frame > count || !ValidDepth(depth)) return 0;
  if (kHeaderSize + (uint64_t)count * kRecordSize > src->size) return 0;
  std::vector<unsigned char> table((size_t)count * kRecordSize);
  if (!ReadAt(src, kHeaderSize, table.data(), table.size())) return 0;

  uint64_t paletteBytes = depth == 8 ? kWipPaletteSize : 0;
  uint64_t offset = kHeaderSize + (uint64_t)count * kRecordSize;
  for (uint32_t k = 1; k < frame; k++) {
    offset += paletteBytes + ReadU32(&table[(size_t)(k - 1) * kRecordSize + 20]);
    if (offset > src->size) return 0;
  }
  DecodeRecord(&table[(size_t)(frame - 1) * kRecordSize], &loc->record);
  if (!ValidSize(&loc->record)) return 0;
  loc->depth = depth;
  loc->paletteOffset = offset;
  loc->packedOffset = offset + paletteBytes;
  if (loc->packedOffset + loc->record.packedSize > src->size) return 0;
  return 1;
}

// Reads the frame's packed stream and decodes it into `dst` (`size` bytes). The stream must reach its end
// marker within the frame; one that ends before filling it leaves the rest 0. The bytes the stream gave go
// to `*decoded` when it is not null. A frame of no pixels has nothing to decode.
static int DecodeFrame(WipSource* src, const WipFrameLocation* loc, unsigned char* dst, size_t size,
                       size_t* decoded = nullptr) {
  size_t produced = 0;
  if (size > 0) {
    std::vector<unsigned char> packed(loc->record.packedSize);
    if (!ReadAt(src, loc->packedOffset, packed.data(), packed.size())) return 0;
    if (LzssDecode(packed.data(), packed.size(), dst, size, &produced) != LZSS_DECODE_OK) return 0;
    memset(dst + produced, 0, size - produced);
  }
  if (decoded) *decoded = produced;
  return 1;
}

uint16_t GetWipFrameCount(const char* archive, const char* name) {
  WipSource src;
  if (!WipOpen(archive, name, &src)) return 0;
  unsigned char header[kHeaderSize];
  uint16_t count = 0;
  if (ReadAt(&src, 0, header, sizeof header) && memcmp(header, "WIPF", 4) == 0) {
    count = ReadU16(header + 4);
    if (kHeaderSize + (uint64_t)count * kRecordSize > src.size) count = 0;
  }
  WipClose(&src);
  return count;
}

int ReadWipFrameInfo(const char* archive, const char* name, uint32_t frame, WipFrameRecord* record,
                     uint32_t* depth) {
  WipSource src;
  if (!WipOpen(archive, name, &src)) return 0;
  unsigned char header[kHeaderSize];
  unsigned char raw[kRecordSize];
  int ok = ReadAt(&src, 0, header, sizeof header) && memcmp(header, "WIPF", 4) == 0;
  if (ok) {
    uint32_t count = ReadU16(header + 4);
    ok = frame >= 1 && frame <= count && ValidDepth(ReadU16(header + 6)) &&
         ReadAt(&src, kHeaderSize + (uint64_t)(frame - 1) * kRecordSize, raw, sizeof raw);
  }
  WipClose(&src);
  if (!ok) return 0;
  WipFrameRecord r;
  DecodeRecord(raw, &r);
  if (!ValidSize(&r)) return 0;
  *record = r;
  *depth = ReadU16(header + 6);
  return 1;
}

int LoadWipFramePalettized(const char* archive, const char* name, uint32_t frame, WipFrameRecord* record,
                           unsigned char* indices, size_t capacity) {
  WipSource src;
  if (!WipOpen(archive, name, &src)) return 0;
  WipFrameLocation loc;
  int ok = LocateFrame(&src, frame, &loc) && loc.depth == 8;
  size_t size = ok ? (size_t)loc.record.width * loc.record.height : 0;
  // The palette is skipped unread: the indices are all this loader gives.
  ok = ok && size <= capacity && DecodeFrame(&src, &loc, indices, size);
  WipClose(&src);
  if (ok) *record = loc.record;
  return ok;
}

int LoadWipFrame(const char* archive, const char* name, WipFrameRecord* record, unsigned char* planes,
                 uint32_t frame, size_t capacity) {
  WipSource src;
  if (!WipOpen(archive, name, &src)) return 0;
  WipFrameLocation loc;
  int ok = LocateFrame(&src, frame, &loc);
  size_t pixels = ok ? (size_t)loc.record.width * loc.record.height : 0;
  ok = ok && pixels * 3 <= capacity;
  if (ok && loc.depth == 8) {
    unsigned char palette[kWipPaletteSize];
    ok = ReadAt(&src, loc.paletteOffset, palette, sizeof palette);
    if (ok) {
      std::vector<unsigned char> index(pixels);
      size_t given = 0;
      ok = DecodeFrame(&src, &loc, index.data(), pixels, &given);
      if (ok) {
        unsigned char* blue = planes;
        unsigned char* green = planes + pixels;
        unsigned char* red = planes + 2 * pixels;
        // Pixels past a stream that ended early are black, whatever palette entry 0 holds.
        if (pixels) memset(planes, 0, pixels * 3);  // a frame of no pixels may come with no buffer
        for (size_t i = 0; i < given; i++) {
          const unsigned char* entry = palette + 4 * index[i];
          blue[i] = entry[0];
          green[i] = entry[1];
          red[i] = entry[2];
        }
      }
    }
  } else if (ok) {
    ok = DecodeFrame(&src, &loc, planes, pixels * 3);
  }
  WipClose(&src);
  if (ok) *record = loc.record;
  return ok;
}

int ReadLzssFileSize(const char* archive, const char* name, uint32_t* width, uint32_t* height) {
  WipSource src;
  if (!WipOpen(archive, name, &src)) return 0;
  unsigned char header[8];
  int ok = ReadAt(&src, 0, header, sizeof header);
  WipClose(&src);
  if (!ok) return 0;
  *width = ReadU32(header);
  *height = ReadU32(header + 4);
  return 1;
}

int LoadLzssFile(const char* archive, const char* name, unsigned char* out, size_t capacity, size_t* produced) {
  WipSource src;
  if (!WipOpen(archive, name, &src)) return 0;
  unsigned char header[12];
  int ok = ReadAt(&src, 0, header, sizeof header);
  std::vector<unsigned char> packed;
  if (ok) {
    uint32_t packedSize = ReadU32(header + 8);
    ok = 12 + (uint64_t)packedSize <= src.size;
    if (ok) {
      packed.resize(packedSize);
      ok = ReadAt(&src, 12, packed.data(), packed.size());
    }
  }
  WipClose(&src);
  if (!ok) return 0;
  size_t decoded = 0;
  if (LzssDecode(packed.data(), packed.size(), out, capacity, &decoded) != LZSS_DECODE_OK) return 0;
  memset(out + decoded, 0, capacity - decoded);
  if (produced) *produced = decoded;
  return 1;
}

int WriteWipImage(const WipHeader* header, FILE* out) {
  std::vector<unsigned char> bytes(kHeaderSize + (size_t)header->frameCount * kRecordSize);
  memcpy(bytes.data(), header->magic, 4);
  PutU16(&bytes[4], header->frameCount);
  PutU16(&bytes[6], header->depth);
  for (uint32_t k = 0; k < header->frameCount; k++) {
    const WipFrameRecord* r = &header->frames[k];
    unsigned char* p = &bytes[kHeaderSize + (size_t)k * kRecordSize];
    PutU32(p, r->width);
    PutU32(p + 4, r->height);
    PutU32(p + 8, (uint32_t)r->x);
    PutU32(p + 12, (uint32_t)r->y);
    PutU32(p + 16, r->transparent);
    PutU32(p + 20, r->packedSize);
  }
  if (fseek(out, 0, SEEK_SET) != 0) return 0;
  return fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}
