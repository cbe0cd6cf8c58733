// Speed of the save files at 32 bits, with a full stage (a background, three masked characters, the picture
// layer) and the effect manager: a quick save (the thumbnail captured, the file built, written, synced and
// renamed, the folder synced) against writing the same number of bytes with write, fsync and rename, and
// against the same with the folder synced as the save does (like for like); and the load of that
// save, the rebuild of every picture and the scene included, against one full-frame pixman OVER. The last
// lines print the ratios of the times.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/settings.h"
#include "bench/benchutil.h"
#include "bench/pixmanref.h"
#include "display/lzss.h"
#include "display/slots.h"
#include "display/surfutil.h"
#include "platform/files.h"
#include "platform/surface.h"
#include "script/interpreter.h"
#include "script/savegame.h"
#include "script/script.h"
#include "script/systemsave.h"
#include "stage/effects.h"
#include "stage/stage.h"
#include "stage/stageops.h"
#include "stage/transition.h"
#include "tools/lib/arcwrite.h"
#include "tools/lib/headless.h"
#include "tools/lib/wipwrite.h"

namespace {

std::string g_folder;
size_t g_saveBytes;
std::vector<unsigned char> g_bytes;

// A picture of random pixels (a photograph packs about as badly).
WipFrameData Noise(uint32_t w, uint32_t h, std::mt19937& rng, int depth8 = 0) {
  WipFrameData f;
  f.width = w, f.height = h;
  f.pixels.resize((size_t)w * h * (depth8 ? 1 : 3));
  for (auto& c : f.pixels) c = (unsigned char)(rng() & 0xF0);
  if (depth8) f.palette = GreyWipPalette();
  return f;
}

void Setup() {
  std::mt19937 rng(3);
  SetHeadlessDisplayFormat(32, 0xFF0000, 0xFF00, 0xFF, 1);
  g_folder = HeadlessGameFolder();
  std::vector<ArcInputFile> files;
  std::string error;
  auto add = [&](const char* name, int depth, const WipFrameData& f) {
    std::vector<unsigned char> b;
    if (!BuildWipFile((uint16_t)depth, {f}, &b, &error)) abort();
    files.push_back({name, b});
  };
  add("BG.WIP", 24, Noise(800, 600, rng));
  add("CHA.WIP", 24, Noise(300, 500, rng));
  add("CHA.MSK", 8, Noise(300, 500, rng, 1));
  add("PANEL.WIP", 24, Noise(200, 100, rng));
  if (!WriteArchiveFile((g_folder + "/CHIP.ARC").c_str(), files, &error)) abort();
  // START: one instruction to stand on.
  std::vector<unsigned char> code = {0x05, 0x05, 0x05, 0x05};
  EncodeScriptBytes(code.data(), (uint32_t)code.size());
  FILE* f = fopen((g_folder + "/START.scr").c_str(), "wb");
  fwrite(code.data(), 1, code.size(), f);
  fclose(f);
  if (chdir(g_folder.c_str()) != 0) abort();

  ResetStage();
  CreateStageSurfaces();
  CreateSlotSurface(2, 800, 140);
  ResetSystemSaveState();
  ReadSystemSave();
  CreateEffectManager();
  if (!LoadScript("RIO.ARC", "START")) abort();
  char failed[kStageFileNameSize];
  if (StageBgLoad(0, 0, 0, "bg", failed) || StageSpriteLoad(0, 50, 80, 0, "cha", failed) ||
      StageSpriteLoad(1, 250, 80, 0, "cha", failed) || StageSpriteLoad(2, 450, 80, 0, "cha", failed) ||
      StagePictureLoad(300, 20, 0, "panel", failed))
    abort();
  ComposeScene();
  SwapScenes();
  // The frame shows the scene, as the frame step leaves it, so that the thumbnail is a picture of the stage
  // (a black frame packs to almost nothing and would hide the encoder's cost).
  if (!PlatformBltFast(SlotSurface(0), 0, 0, SlotSurface((SlotId)TransitionState.shown), nullptr, 0)) abort();
  if (!QuickSave()) abort();
  FILE* s = fopen((g_folder + "/savedata/save99").c_str(), "rb");
  fseek(s, 0, SEEK_END);
  g_saveBytes = (size_t)ftell(s);
  fclose(s);
  g_bytes.resize(g_saveBytes);
  for (auto& c : g_bytes) c = (unsigned char)rng();
  std::mt19937 prng(7);
  SetupPixmanOver(prng);
}

void Save() {
  if (!QuickSave()) abort();
}
// The same bytes written as plainly as a durable write can be: a new file, write, fsync, rename.
void PlainWrite() {
  std::string tmp = g_folder + "/savedata/plain.tmp", path = g_folder + "/savedata/plain";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, g_bytes.data(), g_bytes.size()) != (ssize_t)g_bytes.size() || fsync(fd) != 0) abort();
  close(fd);
  if (rename(tmp.c_str(), path.c_str()) != 0) abort();
}
// The plain write made as durable as the save's: the folder synced after the rename, without which a power
// loss may bring back the old file. The like-for-like reference: the same bytes, the same system calls.
void PlainWriteFolderSynced() {
  PlainWrite();
  int dir = open((g_folder + "/savedata").c_str(), O_RDONLY | O_DIRECTORY);
  if (dir < 0 || fsync(dir) != 0) abort();
  close(dir);
}
// The quick save's parts: the thumbnail, the file built in memory (the thumbnail's LZSS stream included),
// and the durable write of those bytes (temporary file, fsync, rename, folder fsync).
uint8_t* g_thumbnail;
std::vector<uint8_t> g_file;
void Capture() {
  uint8_t* p = nullptr;
  CaptureSaveThumbnail(0, &p);
  free(p);
}
void Build() {
  if (!BuildSlotSave(&g_file, g_thumbnail, 1)) abort();
}
void BuildNoThumbnail() {
  if (!BuildSlotSave(&g_file, nullptr, 1)) abort();
}
std::vector<unsigned char> g_packed;
void PackThumbnail() {
  g_packed.resize(LzssEncodeBound(kSaveThumbnailBytes));
  if (!LzssEncodeToMemory(g_thumbnail, kSaveThumbnailBytes, g_packed.data(), g_packed.size())) abort();
}
void DurableWrite() {
  if (!PlatformWriteFileAtomic((g_folder + "/savedata").c_str(), "parts", g_file.data(), g_file.size())) abort();
}
void Load() {
  if (!LoadGame(kSaveQuickSlot, 0)) abort();
}

void Run(benchmark::State& st, void (*f)()) {
  for (auto _ : st) f();
}

}  // namespace

int main(int argc, char** argv) {
  Setup();
  CaptureSaveThumbnail(0, &g_thumbnail);
  Build();
  printf("save file: %zu bytes\n", g_saveBytes);
  struct Entry {
    const char* name;
    void (*f)();
  } entries[] = {
      {"save/quick_save_full_game", Save},
      {"save/write_fsync_rename_same_bytes", PlainWrite},
      {"save/write_fsync_rename_folder_fsync_same_bytes", PlainWriteFolderSynced},
      {"save/load_full_game", Load},
      {"save/part/thumbnail_capture", Capture},
      {"save/part/build_with_thumbnail", Build},
      {"save/part/build_without_thumbnail", BuildNoThumbnail},
      {"save/part/thumbnail_lzss", PackThumbnail},
      {"save/part/durable_write", DurableWrite},
  };
  for (const Entry& e : entries) benchmark::RegisterBenchmark(e.name, Run, e.f);
  RegisterPixmanOver();
  std::map<std::string, double> fastest = RunBenchmarksKeepingFastest(argc, argv);
  auto ratio = [&](const char* what, const std::string& a, const std::string& b) {
    if (fastest.count(a) && fastest.count(b) && fastest[b] > 0)
      printf("ratio %-52s %s / %s = %.2f\n", what, a.c_str(), b.c_str(), fastest[a] / fastest[b]);
  };
  printf("\n");
  ratio("quick save against write, fsync, rename (goal 1.5 at most):", "save/quick_save_full_game",
        "save/write_fsync_rename_same_bytes");
  ratio("quick save against the same with the folder synced (like for like):", "save/quick_save_full_game",
        "save/write_fsync_rename_folder_fsync_same_bytes");
  ratio("load and rebuild against one full-frame pixman OVER:", "save/load_full_game", "pixman/over_full_frame");
  // Interleaved call by call, so that both sides meet the same load on a shared machine and disk.
  auto [save, plain] = InterleavedMedians(Save, PlainWrite, 41);
  printf("ratio %-68s %.0f us / %.0f us = %.2f\n", "quick save against write, fsync, rename, interleaved:", save,
         plain, save / plain);
  auto [save2, synced] = InterleavedMedians(Save, PlainWriteFolderSynced, 41);
  printf("ratio %-68s %.0f us / %.0f us = %.2f\n", "quick save against the same, folder synced, interleaved:", save2,
         synced, save2 / synced);
  auto [load, over] = InterleavedMedians(Load, PixmanOverFrame, 41);
  printf("ratio %-68s %.0f us / %.0f us = %.2f\n", "load and rebuild against one pixman OVER, interleaved:", load,
         over, load / over);
  return 0;
}
