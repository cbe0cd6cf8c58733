// Speed of the message window's worst frame at 32 bits: a whole three-line page of double-byte text with a
// speaker name revealed at once on the glyph path (fonts made per call, glyphs from the cache after the
// first frame), the window base rebuilt, the name plate, every piece blended, the window copied onto the
// frame with its buttons and the click-wait icon; against one full-frame pixman OVER composite in the same
// run. The last lines print the ratio of the times (the fastest repetition of each, and the median of an
// interleaved run).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/settings.h"
#include "bench/benchutil.h"
#include "bench/pixmanref.h"
#include "display/slots.h"
#include "platform/surface.h"
#include "script/records.h"
#include "screens/msgtext.h"
#include "screens/msgwindow.h"
#include "screens/txtcolor.h"
#include "tools/lib/arcwrite.h"
#include "tools/lib/headless.h"
#include "tools/lib/uiart.h"

namespace {

const int32_t W = 800, H = 600;
std::string folder;

int SetupWindow() {
  char tmpl[] = "/tmp/brc-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 0;
  folder = tmpl;
  std::vector<ArcInputFile> art;
  std::string error;
  if (!BuildInterfaceArt(&art, &error) || !WriteArchiveFile((folder + "/CHIP.ARC").c_str(), art, &error)) return 0;
  snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", folder.c_str());
  Settings.InstallType = 2;
  snprintf(Settings.FontName, sizeof Settings.FontName, "IPAGothic");
  Settings.MsgSpeed = 3;
  Settings.MsgPos[1] = 460;
  SetHeadlessDisplayFormat(32, 0xFF0000, 0xFF00, 0xFF, 1);
  for (SlotId s : {0, 7, 8}) CreateSlotSurface(s, W, H);
  for (SlotId s : {1, 2, 3}) CreateSlotSurface(s, 800, 140);
  if (!InitMsgWindow()) return 0;
  std::mt19937 rng(5);
  PlatformSurface* frame = SlotSurface(0);
  for (int32_t i = 0; i < frame->pitch * frame->height; i++) frame->pixels[i] = (unsigned char)rng();
  const char def[] = "4 \x83\x41\x83\x8b\x83\x5f\x81\x5b\n";  // the speaker's name coloured in the text
  ParseTxtColorDef(def, sizeof def - 1);

  SetupPixmanOver(rng);
  return 1;
}

// Three full lines of 22 double-byte characters (44 bytes each).
std::string Page() {
  const char* kana[] = {"\x82\xa0", "\x82\xa2", "\x82\xa4", "\x8a\xbf", "\x8e\x9a", "\x95\x5c", "\x83\x41\x83\x8b\x83\x5f\x81\x5b"};
  std::string s;
  for (int i = 0; s.size() < 132; i++) {
    std::string k = kana[i % 7];
    if (s.size() + k.size() > 132) k = kana[0];
    s += k;
  }
  return s;
}

void WorstFrame() {
  static const std::string page = Page();
  memset(&MessageState, 0, sizeof MessageState);
  strcpy(MessageState.name, "\x83\x41\x83\x8b\x83\x5f\x81\x5b");
  strcpy(MessageState.text, page.c_str());
  MessageState.nameShown = 1;
  MessageState.messageWaiting = MessageState.pending = 1;
  MessageState.textRedraw = 1;  // the window base rebuilt too
  ApplyTxtColors(0);
  DrawMessageText(1, 0);
  DrawFaceIcon();
  DrawClickWaitIcon();
}

void BM_WorstFrame(benchmark::State& st) {
  for (auto _ : st) WorstFrame();
}

}  // namespace

int main(int argc, char** argv) {
  if (!SetupWindow()) {
    fprintf(stderr, "bench_msgwindow: the window could not be set up\n");
    return 1;
  }
  WorstFrame();
  if (!MessageState.fullyShown || MessageState.line != 2 || MessageState.column != 44) {
    fprintf(stderr, "bench_msgwindow: the page was not laid out whole (line %u)\n", MessageState.line);
    return 1;
  }
  benchmark::RegisterBenchmark("msgwindow/worst_frame", BM_WorstFrame);
  RegisterPixmanOver();
  std::map<std::string, double> fastest = RunBenchmarksKeepingFastest(argc, argv);
  auto [ours, theirs] = InterleavedMedians(WorstFrame, PixmanOverFrame);
  printf("\n");
  printf("ratio message window worst frame (three lines at once) against pixman OVER, fastest: %.2f (target <= 2)\n",
         fastest["msgwindow/worst_frame"] / fastest["pixman/over_full_frame"]);
  printf("ratio message window worst frame against pixman OVER, interleaved medians: %.0f us / %.0f us = %.2f "
         "(target <= 2)\n",
         ours, theirs, ours / theirs);
  ReleaseMsgWindow();
  ReleaseSlotSurfaces();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
