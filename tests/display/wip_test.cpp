/*
 * Builds WIP picture files in memory with the tool library, writes them to a temporary folder or
 * into an archive, and reads them back through the display loaders: frame count, per-frame info,
 * planar 24-bit load and palettized 8-bit load. The layout the tests rely on is an 8-byte header
 * ("WIPF", a 16-bit frame count, a 16-bit depth), one 24-byte record per frame with its packed
 * size at offset 20, then, frame by frame, a 1024-byte palette for 8-bit files and the frame's
 * LZSS stream. Guard bytes around each caller buffer, records pre-filled with a marker and an
 * open-descriptor count show that failing loads write nothing and leak nothing. Plain LZSS files,
 * the WIP writer and the PNG conversion tools are tested the same way.
 */
#include "display/wip.h"

#include <gtest/gtest.h>

#include <utility>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <random>

#include "app/settings.h"
#include "display/lzss.h"
#include "platform/files.h"
#include "tests/testutil.h"
#include "tools/lib/arcwrite.h"
#include "tools/lib/wipwrite.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Reads a little-endian 32-bit value; the top byte is cast first so the shift by 24 is done
// unsigned rather than on a promoted int.
uint32_t U32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24; }
// Overwrites four bytes at an existing offset, low byte first; the vector must already be long
// enough.
void PutU32(Bytes* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) (*b)[at + i] = (unsigned char)(v >> (8 * i));
}

// Three bytes per pixel with no palette: values step up every seven bytes, scaled by the seed,
// plus 0 to 3 of noise, so different seeds give different frames.
WipFrameData Frame24(uint32_t w, uint32_t h, unsigned seed) {
  WipFrameData f;
  f.width = w;
  f.height = h;
  f.pixels.resize((size_t)w * h * 3);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < f.pixels.size(); i++) f.pixels[i] = (unsigned char)((i / 7) * seed + (rng() & 3));
  return f;
}

// One index per pixel and a palette of 256 four-byte entries; the fourth byte of each entry is
// 0xEE, which a correct expansion never copies into the planes.
WipFrameData Frame8(uint32_t w, uint32_t h, unsigned seed) {
  WipFrameData f;
  f.width = w;
  f.height = h;
  f.pixels.resize((size_t)w * h);
  for (size_t i = 0; i < f.pixels.size(); i++) f.pixels[i] = (unsigned char)(i * seed / 5);
  f.palette.resize(kWipPaletteSize);
  for (int i = 0; i < 256; i++) {
    f.palette[4 * i] = (unsigned char)(i + seed);
    f.palette[4 * i + 1] = (unsigned char)(i * 3 + seed);
    f.palette[4 * i + 2] = (unsigned char)(255 - i - seed);
    f.palette[4 * i + 3] = 0xEE;
  }
  return f;
}

// A build failure is only an expectation, so the caller still gets whatever bytes were written and
// fails later on the content.
Bytes Build(uint16_t depth, const std::vector<WipFrameData>& frames) {
  Bytes out;
  std::string error;
  EXPECT_TRUE(BuildWipFile(depth, frames, &out, &error)) << error;
  return out;
}

// The planar image an 8-bit frame expands to through its palette.
Bytes Expand(const WipFrameData& f) {
  // Plane c holds channel c of every pixel in order: with n = 18, pixel 4's second channel lands
  // at 18 + 4. Only the first three bytes of a palette entry are used.
  size_t n = f.pixels.size();
  Bytes planes(n * 3);
  for (size_t i = 0; i < n; i++)
    for (int c = 0; c < 3; c++) planes[c * n + i] = f.palette[4 * f.pixels[i] + c];
  return planes;
}

// Each test gets its own temporary folder; Put overwrites a file of the same name, so a table of
// cases can reuse one name.
struct WipFixture : ::testing::Test {
  TempDir dir;
  std::string Path(const char* name) { return dir / name; }
  std::string Put(const char* name, const Bytes& bytes) {
    WriteBytes(Path(name), bytes);
    return Path(name);
  }
};

// With one record, the header and record end at 8 + 24 = 32, where the stream starts; the record's
// packed size sits at 8 + 20 = 28.
TEST_F(WipFixture, OneFrame24BitDataAtOffset32) {
  WipFrameData f = Frame24(37, 21, 3);
  f.x = -5;
  f.y = 9;
  f.transparent = 1;
  Bytes file = Build(24, {f});
  std::string path = Put("one.wip", file);

  // The pixels are encoded into a scratch file only to learn the packed size the builder must have
  // produced.
  FILE* tmp = tmpfile();
  uint32_t packed = LzssEncode(f.pixels.data(), tmp, (uint32_t)f.pixels.size());
  fclose(tmp);
  ASSERT_EQ(file.size(), 32u + packed);
  EXPECT_EQ(memcmp(file.data(), "WIPF\x01\x00\x18\x00", 8), 0);
  EXPECT_EQ(U32(file, 28), packed);
  Bytes stream(file.begin() + 32, file.end());
  Bytes decoded(f.pixels.size());
  // Decoding the stored bytes directly shows the frame is plain LZSS of the pixels in their own
  // order, with no reordering by the builder.
  ASSERT_EQ(LzssDecode(stream.data(), stream.size(), decoded.data(), decoded.size(), nullptr), LZSS_DECODE_OK);
  EXPECT_EQ(decoded, f.pixels);

  EXPECT_EQ(GetWipFrameCount(nullptr, path.c_str()), 1);
  WipFrameRecord r;
  uint32_t depth = 0;
  // An empty archive name is accepted here just as nullptr is elsewhere, both meaning a plain
  // path.
  ASSERT_TRUE(ReadWipFrameInfo("", path.c_str(), 1, &r, &depth));
  EXPECT_EQ(depth, 24u);
  EXPECT_EQ(r.width, 37u);
  EXPECT_EQ(r.height, 21u);
  EXPECT_EQ(r.x, -5);
  EXPECT_EQ(r.y, 9);
  EXPECT_EQ(r.transparent, 1u);
  EXPECT_EQ(r.packedSize, packed);

  // Sixteen guard bytes of 0x77 follow the room the loader is told about, to catch a write past
  // the frame.
  Bytes planes(f.pixels.size() + 16, 0x77);
  WipFrameRecord loaded;
  ASSERT_TRUE(LoadWipFrame(nullptr, path.c_str(), &loaded, planes.data(), 1, f.pixels.size()));
  EXPECT_EQ(Bytes(planes.begin(), planes.begin() + (long)f.pixels.size()), f.pixels);
  for (size_t i = f.pixels.size(); i < planes.size(); i++) EXPECT_EQ(planes[i], 0x77);
  // The loader fills its record exactly as ReadWipFrameInfo does; memcmp compares every byte,
  // padding included.
  EXPECT_EQ(memcmp(&loaded, &r, sizeof r), 0);
}

TEST_F(WipFixture, ThreeFrame8BitEachWithItsPalette) {
  std::vector<WipFrameData> frames = {Frame8(10, 7, 1), Frame8(33, 4, 2), Frame8(5, 50, 3)};
  Bytes file = Build(8, frames);
  std::string path = Put("three.msk", file);
  EXPECT_EQ(GetWipFrameCount(nullptr, path.c_str()), 3);

  // Frame 3's palette follows the records, frame 1's palette and stream, frame 2's palette and stream.
  size_t at = 8 + 3 * 24 + 1024 + U32(file, 8 + 20) + 1024 + U32(file, 8 + 24 + 20);
  EXPECT_EQ(Bytes(file.begin() + (long)at, file.begin() + (long)at + 1024), frames[2].palette);
  // Frame 3's stream ends the file exactly, so no bytes follow the last stream.
  EXPECT_EQ(at + 1024 + U32(file, 8 + 48 + 20), file.size());

  for (uint32_t n = 1; n <= 3; n++) {
    const WipFrameData& f = frames[n - 1];
    WipFrameRecord r;
    uint32_t depth = 0;
    ASSERT_TRUE(ReadWipFrameInfo(nullptr, path.c_str(), n, &r, &depth));
    EXPECT_EQ(depth, 8u);
    EXPECT_EQ(r.width, f.width);
    EXPECT_EQ(r.height, f.height);

    Bytes indices(f.pixels.size());
    // The palettized loader gives one index per pixel, so width times height bytes are enough.
    ASSERT_TRUE(LoadWipFramePalettized(nullptr, path.c_str(), n, &r, indices.data(), indices.size()));
    EXPECT_EQ(indices, f.pixels) << "frame " << n;

    Bytes planes(f.pixels.size() * 3);
    // For an 8-bit file the planar loader needs three times that room, one plane per channel.
    ASSERT_TRUE(LoadWipFrame(nullptr, path.c_str(), &r, planes.data(), n, planes.size()));
    EXPECT_EQ(planes, Expand(f)) << "frame " << n;
  }
}

// Every pixel but the fifth uses index 5, whose entry sits at bytes 20 to 22 and reads 1, 2, 3;
// pixel 4 uses index 0, which keeps the 0x99 filler.
TEST_F(WipFixture, PaletteMapsIndexToPlanes) {
  WipFrameData f;
  f.width = 6;
  f.height = 3;
  f.pixels.assign(18, 5);
  f.pixels[4] = 0;
  f.palette.assign(kWipPaletteSize, 0x99);
  f.palette[20] = 1;
  f.palette[21] = 2;
  f.palette[22] = 3;
  std::string path = Put("pal.msk", Build(8, {f}));
  Bytes planes(54);
  WipFrameRecord r;
  ASSERT_TRUE(LoadWipFrame(nullptr, path.c_str(), &r, planes.data(), 1, planes.size()));
  for (size_t i = 0; i < 18; i++) {
    unsigned char want[3] = {1, 2, 3};
    if (i == 4) want[0] = want[1] = want[2] = 0x99;
    for (int c = 0; c < 3; c++) EXPECT_EQ(planes[c * 18 + i], want[c]) << "pixel " << i << " plane " << c;
  }
}

// The record is pre-filled with 0x11 so any write to it on failure shows, just as the 0x5A buffer
// does.
TEST_F(WipFixture, PalettizedLoaderRefuses24BitAndLeavesBuffer) {
  std::string path = Put("rgb.wip", Build(24, {Frame24(8, 8, 1)}));
  Bytes buffer(8 * 8 * 3, 0x5A);
  WipFrameRecord r;
  memset(&r, 0x11, sizeof r);
  EXPECT_FALSE(LoadWipFramePalettized(nullptr, path.c_str(), 1, &r, buffer.data(), buffer.size()));
  EXPECT_EQ(buffer, Bytes(buffer.size(), 0x5A));
  EXPECT_EQ(r.width, 0x11111111u) << "record written on failure";
}

// A save file: a one-frame 144 x 108 thumbnail written as the save writer does (header with packed size 0,
// the encoder behind it, header again), then the save's own records; read back as a plain relative path.
TEST_F(WipFixture, SaveFileReadsAsPicture) {
  ASSERT_TRUE(PlatformMakeDir((dir / "savedata").c_str()));
  WipFrameData thumb = Frame24(144, 108, 5);
  FILE* f = fopen((dir / "savedata/save01").c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  // The record starts with packed size 0 and is written again once the encoder has reported how
  // many bytes it wrote.
  WipFrameRecord record = {144, 108, 0, 0, 0, 0};
  WipHeader header = {{'W', 'I', 'P', 'F'}, 1, 24, &record};
  ASSERT_TRUE(WriteWipImage(&header, f));
  uint32_t packed = LzssEncode(thumb.pixels.data(), f, (uint32_t)thumb.pixels.size());
  ASSERT_GT(packed, 0u);
  record.packedSize += packed;
  ASSERT_TRUE(WriteWipImage(&header, f));
  // Seeking to the end puts the save's trailing bytes after the stream, whatever position the
  // second header write leaves.
  ASSERT_EQ(fseek(f, 0, SEEK_END), 0);
  Bytes rest(5000, 0xC3);
  fwrite(rest.data(), 1, rest.size(), f);
  fclose(f);

  // Results are kept in locals and checked only after returning to the old folder, so nothing
  // between the two chdir calls can end the test in the temporary folder.
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  uint16_t count = GetWipFrameCount(nullptr, "savedata/save01");
  WipFrameRecord r;
  uint32_t depth = 0;
  int info = ReadWipFrameInfo(nullptr, "savedata/save01", 1, &r, &depth);
  Bytes planes(144 * 108 * 3);
  int loaded = LoadWipFrame("", "savedata/save01", &r, planes.data(), 1, planes.size());
  // A missing file must fail the load rather than reuse anything from the earlier call.
  int missing = LoadWipFrame(nullptr, "savedata/save02", &r, planes.data(), 1, planes.size());
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(info);
  EXPECT_EQ(depth, 24u);
  EXPECT_EQ(r.width, 144u);
  EXPECT_EQ(r.height, 108u);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(planes, thumb.pixels);
  EXPECT_FALSE(missing);
}

// Settings is zeroed and the install folder set to the temporary folder so that the archive name
// is looked up there.
TEST_F(WipFixture, ReadsFromArchiveEntryOnly) {
  memset(&Settings, 0, sizeof Settings);
  Settings.InstallType = 2;
  snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", dir.path.c_str());
  std::vector<WipFrameData> frames = {Frame24(20, 10, 1), Frame24(9, 9, 2)};
  Bytes file = Build(24, frames);
  // The same picture cut short by one byte, placed right before an entry holding the missing byte: a
  // reader that ran past its entry would find it.
  Bytes cut(file.begin(), file.end() - 1);
  std::vector<ArcInputFile> entries = {{"GOOD.wip", file}, {"CUT.wip", cut}, {"CUTA.wip", {file.back()}}};
  std::string error;
  ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), entries, &error)) << error;

  // The entry name matches regardless of case: "good.WIP" finds "GOOD.wip" with its two frames.
  EXPECT_EQ(GetWipFrameCount("CHIP.ARC", "good.WIP"), 2);
  EXPECT_EQ(GetWipFrameCount("CHIP.ARC", "absent.wip"), 0);
  Bytes planes(9 * 9 * 3);
  WipFrameRecord r;
  ASSERT_TRUE(LoadWipFrame("CHIP.ARC", "GOOD.wip", &r, planes.data(), 2, planes.size()));
  EXPECT_EQ(planes, frames[1].pixels);
  // The cut entry fails even though the next entry holds its last byte, so reads stay inside the
  // entry.
  EXPECT_FALSE(LoadWipFrame("CHIP.ARC", "CUT.wip", &r, planes.data(), 2, planes.size()));
  // A plain path is not looked for inside the archive's folder, and an archive name is not a path.
  EXPECT_EQ(GetWipFrameCount(nullptr, "GOOD.wip"), 0);
  EXPECT_EQ(GetWipFrameCount("CHIP.ARC", "../CHIP.ARC"), 0);
}

// Every malformed file fails as a missing one does: nothing read outside the file, nothing written past
// the caller's buffer, no descriptor left open.
TEST_F(WipFixture, MalformedFiles) {
  std::vector<WipFrameData> frames = {Frame24(16, 8, 1), Frame24(12, 10, 2)};
  const Bytes good = Build(24, frames);
  // Offsets into frame 2's record: width at +0, height at +4, packed size at +20.
  const size_t rec2 = 8 + 24;  // frame 2's record
  struct Case {
    const char* what;
    std::function<void(Bytes*)> mutate;
    uint32_t frame;
    int countOk;  // GetWipFrameCount non-zero
    int infoOk;   // ReadWipFrameInfo succeeds
  };
  // The two flags are set per case, so the count and info calls need not agree: a count of 200
  // makes the count fail while frame 2's own record still reads. Width 0x55555556 times height 3
  // is 0x100000002, which wraps to 2 in 32 bits, and times 3 gives 6.
  const Case cases[] = {
      {"intact file", [](Bytes*) {}, 2, 1, 1},
      {"frame 0", [](Bytes*) {}, 0, 1, 0},
      {"frame past the count", [](Bytes*) {}, 3, 1, 0},
      {"bad magic", [](Bytes* b) { (*b)[0] = 'X'; }, 2, 0, 0},
      {"header cut", [](Bytes* b) { b->resize(6); }, 1, 0, 0},
      {"empty file", [](Bytes* b) { b->clear(); }, 1, 0, 0},
      {"record table cut", [](Bytes* b) { b->resize(8 + 24 + 10); }, 2, 0, 0},
      {"count past the table", [](Bytes* b) { (*b)[4] = 200; }, 2, 0, 1},
      {"depth 16", [](Bytes* b) { (*b)[6] = 16; }, 2, 1, 0},
      {"depth 32", [](Bytes* b) { (*b)[6] = 32; }, 2, 1, 0},
      {"width 8193", [&](Bytes* b) { PutU32(b, rec2, 8193); }, 2, 1, 0},
      {"height huge", [&](Bytes* b) { PutU32(b, rec2 + 4, 0x80000000u); }, 2, 1, 0},
      {"width x height x 3 wraps", [&](Bytes* b) { PutU32(b, rec2, 0x55555556u); PutU32(b, rec2 + 4, 3); }, 2, 1, 0},
      {"packed size past the file", [&](Bytes* b) { PutU32(b, rec2 + 20, U32(*b, rec2 + 20) + 1); }, 2, 1, 1},
      {"packed size 0xFFFFFFFF", [&](Bytes* b) { PutU32(b, rec2 + 20, 0xFFFFFFFFu); }, 2, 1, 1},
      {"earlier frame's packed size huge", [&](Bytes* b) { PutU32(b, 8 + 20, 0xFFFFFFF0u); }, 2, 1, 1},
      {"file cut inside the stream", [](Bytes* b) { b->resize(b->size() - 10); }, 2, 1, 1},
      {"stream without its end marker", [&](Bytes* b) { b->resize(b->size() - 2); PutU32(b, rec2 + 20, U32(*b, rec2 + 20) - 2); }, 2, 1, 1},
      {"frame smaller than its stream", [&](Bytes* b) { PutU32(b, rec2 + 4, 9); }, 2, 1, 1},
      {"frame larger than its stream (loads)", [&](Bytes* b) { PutU32(b, rec2 + 4, 11); }, 2, 1, 1},
      {"frame far larger than its stream could be", [&](Bytes* b) { PutU32(b, rec2, 8192); PutU32(b, rec2 + 4, 8192); }, 2, 1, 1},
  };
  // Counting open descriptors before and after all cases catches a file left open by any failing
  // path.
  int fds = OpenDescriptorCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = good;
    c.mutate(&bytes);
    std::string path = Put("bad.wip", bytes);
    EXPECT_EQ(GetWipFrameCount(nullptr, path.c_str()) != 0, c.countOk != 0);
    WipFrameRecord r;
    uint32_t depth = 0;
    int info = ReadWipFrameInfo(nullptr, path.c_str(), c.frame, &r, &depth);
    EXPECT_EQ(info, c.infoOk);
    // The frame loaders read past the magic without testing it, as the format's readers always have.
    // A stream that ends at its marker before filling its frame loads, the rest of the frame 0.
    int shortStream = strcmp(c.what, "frame larger than its stream (loads)") == 0;
    int intact = strcmp(c.what, "intact file") == 0 || strcmp(c.what, "bad magic") == 0 || shortStream;
    // The loader is given the room the record asks for (when it is sane), with guard bytes behind it.
    size_t room = info && (uint64_t)r.width * r.height * 3 < (1u << 26) ? (size_t)r.width * r.height * 3 : 16 * 8 * 3;
    Bytes planes(room + 32, 0x3C);
    int loaded = LoadWipFrame(nullptr, path.c_str(), &r, planes.data(), c.frame, room);
    EXPECT_EQ(loaded, intact);
    for (size_t i = room; i < planes.size(); i++) ASSERT_EQ(planes[i], 0x3C) << "wrote past the buffer";
    if (shortStream) {
      ASSERT_EQ(room, 12u * 11 * 3);
      // Height 11 asks for 12 x 11 x 3 = 396 bytes while the stream holds 12 x 10 x 3 = 360, so
      // bytes 360 to 395 must come back zero.
      for (size_t i = 12 * 10 * 3; i < room; i++) ASSERT_EQ(planes[i], 0) << "byte " << i << " past the stream";
      EXPECT_EQ(planes[0], frames[1].pixels[0]);
    }
    // Every case here is a 24-bit file, which the palettized loader always refuses.
    EXPECT_FALSE(LoadWipFramePalettized(nullptr, path.c_str(), c.frame, &r, planes.data(), room));
  }
  EXPECT_EQ(OpenDescriptorCount(), fds);

  // A buffer smaller than the frame is refused before anything is written.
  std::string path = Put("good.wip", good);
  // One byte short of frame 2's 12 x 10 x 3 = 360, with eight guard bytes behind.
  Bytes small(12 * 10 * 3 - 1 + 8, 0x3C);
  WipFrameRecord r;
  EXPECT_FALSE(LoadWipFrame(nullptr, path.c_str(), &r, small.data(), 2, small.size() - 8));
  EXPECT_EQ(small, Bytes(small.size(), 0x3C));
  EXPECT_EQ(GetWipFrameCount(nullptr, Path("missing.wip").c_str()), 0);
  EXPECT_FALSE(LoadWipFrame(nullptr, Path("missing.wip").c_str(), &r, small.data(), 1, small.size()));
}

// The same for 8-bit files, whose palettes stand between the frames: the loaders refuse before touching
// the caller's buffer whatever is wrong with the frame's place in the file.
TEST_F(WipFixture, Malformed8BitFiles) {
  std::vector<WipFrameData> frames = {Frame8(9, 9, 1), Frame8(7, 5, 2)};
  const Bytes good = Build(8, frames);
  // Frame 1's packed size places frame 2's palette at 8 + 48 + 1024 + packed1.
  const size_t packed1 = U32(good, 8 + 20);
  struct Case {
    const char* what;
    std::function<void(Bytes*)> mutate;
    uint32_t frame;
  };
  const Case cases[] = {
      {"frame 0", [](Bytes*) {}, 0},
      {"frame past the count", [](Bytes*) {}, 3},
      {"file cut inside frame 2's palette", [&](Bytes* b) { b->resize(8 + 48 + 1024 + packed1 + 500); }, 2},
      {"file cut inside frame 1's palette", [](Bytes* b) { b->resize(8 + 48 + 100); }, 1},
      {"frame 1's packed size skips frame 2 past the end", [&](Bytes* b) { PutU32(b, 8 + 20, (uint32_t)packed1 + 1024); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = good;
    c.mutate(&bytes);
    std::string path = Put("bad.msk", bytes);
    // 9 x 9 x 3 is enough room for either frame in either loader, so any refusal comes from the
    // file, not the buffer.
    Bytes buffer(9 * 9 * 3, 0x3C);
    WipFrameRecord r;
    EXPECT_FALSE(LoadWipFramePalettized(nullptr, path.c_str(), c.frame, &r, buffer.data(), buffer.size()));
    EXPECT_FALSE(LoadWipFrame(nullptr, path.c_str(), &r, buffer.data(), c.frame, buffer.size()));
    EXPECT_EQ(buffer, Bytes(buffer.size(), 0x3C));
  }
  // The intact file still loads both frames.
  std::string path = Put("good.msk", good);
  Bytes indices(9 * 9);
  WipFrameRecord r;
  EXPECT_TRUE(LoadWipFramePalettized(nullptr, path.c_str(), 2, &r, indices.data(), indices.size()));
  // Frame 2 is 7 x 5, so only the first 35 of the 81 indices are compared.
  EXPECT_EQ(Bytes(indices.begin(), indices.begin() + 35), frames[1].pixels);
}

TEST_F(WipFixture, EmptyFramesDecodeToNothingEvenWithoutABuffer) {
  WipFrameData e8;
  e8.palette.assign(1024, 7);
  WipFrameData e24;
  // Frames default to zero width and height; the 8-bit one still needs its 1024-byte palette.
  for (const auto& [depth, frame] : {std::pair<uint16_t, WipFrameData>{8, e8}, {24, e24}}) {
    SCOPED_TRACE(depth);
    std::string path = Put("empty.wip", Build(depth, {frame}));
    WipFrameRecord r;
    r.width = 5;
    // A zero-sized frame loads with no buffer at all, and the record's width is overwritten from 5
    // to 0.
    EXPECT_EQ(LoadWipFrame(nullptr, path.c_str(), &r, nullptr, 1, 0), 1);
    EXPECT_EQ(r.width, 0u);
    // The palettized loader accepts an empty frame only from an 8-bit file.
    EXPECT_EQ(LoadWipFramePalettized(nullptr, path.c_str(), 1, &r, nullptr, 0), depth == 8 ? 1 : 0);
  }
}

TEST_F(WipFixture, LzssFile) {
  Bytes data(300);
  for (size_t i = 0; i < data.size(); i++) data[i] = (unsigned char)(i / 10);
  FILE* tmp = tmpfile();
  uint32_t packed = LzssEncode(data.data(), tmp, (uint32_t)data.size());
  Bytes stream(packed);
  fseek(tmp, 0, SEEK_SET);
  ASSERT_EQ(fread(stream.data(), 1, packed, tmp), packed);
  fclose(tmp);
  // Forty 0xEE bytes follow the stream; the stream length comes from the third header word, not
  // from the file size.
  Bytes file(12 + packed + 40, 0xEE);  // bytes after the stream are not part of it
  PutU32(&file, 0, 20);
  PutU32(&file, 4, 15);
  PutU32(&file, 8, packed);
  std::copy(stream.begin(), stream.end(), file.begin() + 12);
  std::string path = Put("st.fil", file);

  Bytes out(320, 0x44);
  ASSERT_TRUE(LoadLzssFile(nullptr, path.c_str(), out.data(), out.size()));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 300), data);
  // Buffer bytes past the 300 decoded ones are set to zero.
  EXPECT_EQ(Bytes(out.begin() + 300, out.end()), Bytes(20, 0)) << "the rest of the buffer is cleared";

  // A buffer one byte short of 300 is refused, and the eight guard bytes after it stay 0x44.
  Bytes tight(299 + 8, 0x44);
  EXPECT_FALSE(LoadLzssFile(nullptr, path.c_str(), tight.data(), 299));
  for (size_t i = 299; i < tight.size(); i++) EXPECT_EQ(tight[i], 0x44);

  Bytes bad = file;
  // The file holds packed + 40 bytes after the header, so packed + 41 reaches one byte past its
  // end.
  PutU32(&bad, 8, packed + 41);
  EXPECT_FALSE(LoadLzssFile(nullptr, Put("bad.fil", bad).c_str(), out.data(), out.size()));
  bad = file;
  PutU32(&bad, 8, packed - 2);  // the end marker falls outside the stream
  EXPECT_FALSE(LoadLzssFile(nullptr, Put("bad.fil", bad).c_str(), out.data(), out.size()));
  // Three bytes cannot hold the 12-byte header.
  EXPECT_FALSE(LoadLzssFile(nullptr, Put("bad.fil", {1, 2, 3}).c_str(), out.data(), out.size()));
  EXPECT_FALSE(LoadLzssFile(nullptr, Path("none.fil").c_str(), out.data(), out.size()));
}

TEST_F(WipFixture, WriterReportsFailure) {
  WriteBytes(Path("ro"), {1});
  // The file is opened for reading only, so every write fails and the writer must report it.
  FILE* f = fopen(Path("ro").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  WipFrameRecord record = {1, 1, 0, 0, 0, 0};
  WipHeader header = {{'W', 'I', 'P', 'F'}, 1, 24, &record};
  EXPECT_FALSE(WriteWipImage(&header, f));
  fclose(f);
}

TEST_F(WipFixture, PngConversionRoundTrip) {
  // 24-bit: RGB picture to a frame and back through a file.
  PngPicture rgb;
  rgb.width = 17;
  rgb.height = 5;
  rgb.pixels.resize(17 * 5 * 3);
  for (size_t i = 0; i < rgb.pixels.size(); i++) rgb.pixels[i] = (unsigned char)(i * 7);
  std::string error;
  ASSERT_TRUE(WritePng(Path("a.png").c_str(), rgb, &error)) << error;
  PngPicture read;
  ASSERT_TRUE(ReadPng(Path("a.png").c_str(), 0, &read, &error)) << error;
  EXPECT_EQ(read.pixels, rgb.pixels);
  WipFrameData frame;
  ASSERT_TRUE(PictureToWipFrame(read, 24, &frame, &error)) << error;
  ASSERT_TRUE(WriteWipFile(Path("a.wip").c_str(), 24, {frame, frame}, &error)) << error;
  PngPicture back;
  // The fourth argument 0 gives the colours; for the 8-bit file, 1 gives the raw indices, which
  // then equal the frame's pixels.
  ASSERT_TRUE(ReadWipFrameAsPicture(Path("a.wip").c_str(), 2, 0, &back, &error)) << error;
  EXPECT_EQ(back.pixels, rgb.pixels);

  // 8-bit: a few colours get a palette; indices come back as written.
  PngPicture few = rgb;
  // All three channels of each pixel are equal and take one of four values, 0, 60, 120 or 180, so
  // a palette can hold them.
  for (size_t i = 0; i < few.pixels.size(); i++) few.pixels[i] = (unsigned char)((i / 3) % 4 * 60);
  ASSERT_TRUE(PictureToWipFrame(few, 8, &frame, &error)) << error;
  ASSERT_TRUE(WriteWipFile(Path("b.msk").c_str(), 8, {frame}, &error)) << error;
  ASSERT_TRUE(ReadWipFrameAsPicture(Path("b.msk").c_str(), 1, 0, &back, &error)) << error;
  EXPECT_EQ(back.pixels, few.pixels);
  ASSERT_TRUE(ReadWipFrameAsPicture(Path("b.msk").c_str(), 1, 1, &back, &error)) << error;
  EXPECT_EQ(back.pixels, frame.pixels);
  PngPicture many;
  many.width = 300;
  many.height = 1;
  // Three hundred distinct colours cannot fit a 256-entry palette, so an 8-bit frame is refused.
  for (int i = 0; i < 300; i++) many.pixels.insert(many.pixels.end(), {(unsigned char)i, (unsigned char)(i >> 8), 0});
  EXPECT_FALSE(PictureToWipFrame(many, 8, &frame, &error)) << "more than 256 colours";
}

}  // namespace
