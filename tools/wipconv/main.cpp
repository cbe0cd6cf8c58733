// wipconv: PNG pictures to WIP pictures and masks, and WIP frames back to PNG.
//
//   wipconv towip [-8] OUT.wip [frame options] IN.png [[frame options] IN.png ...]
//       One frame per PNG, in order. Depth 24 unless -8 is given: then each frame is 8 bits with its own
//       palette (a palette PNG keeps its palette, a grey PNG becomes a mask whose indices are the grey
//       levels, an RGB PNG of at most 256 colours gets a palette in order of first appearance).
//       Frame options apply to the next PNG only: -x N, -y N (placement), -t (transparent).
//   wipconv topng [-i] IN.wip OUT.png [FRAME]
//       Writes frame FRAME (default 1) as an RGB PNG; -i writes an 8-bit frame's indices as a grey PNG.
//       FRAME "all" writes every frame to OUT with "-N" before its extension (pic-1.png, pic-2.png, ...).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/wip.h"
#include "tools/lib/wipwrite.h"

static int Usage() {
  fprintf(stderr,
          "usage: wipconv towip [-8] OUT.wip [-x N] [-y N] [-t] IN.png [[-x N] [-y N] [-t] IN.png ...]\n"
          "       wipconv topng [-i] IN.wip OUT.png [FRAME|all]\n");
  return 2;
}

static int ParseInt(const char* s, long* out) {
  char* end = nullptr;
  long v = strtol(s, &end, 10);
  if (!*s || *end) return 0;
  *out = v;
  return 1;
}

static int ToWip(int argc, char** argv) {
  int i = 0;
  uint16_t depth = 24;
  if (i < argc && strcmp(argv[i], "-8") == 0) {
    depth = 8;
    i++;
  }
  if (i >= argc) return Usage();
  const char* output = argv[i++];
  std::vector<WipFrameData> frames;
  long x = 0, y = 0;
  int transparent = 0;
  std::string error;
  for (; i < argc; i++) {
    if ((strcmp(argv[i], "-x") == 0 || strcmp(argv[i], "-y") == 0) && i + 1 < argc) {
      long v;
      if (!ParseInt(argv[i + 1], &v)) return Usage();
      (argv[i][1] == 'x' ? x : y) = v;
      i++;
      continue;
    }
    if (strcmp(argv[i], "-t") == 0) {
      transparent = 1;
      continue;
    }
    PngPicture picture;
    WipFrameData frame;
    if (!ReadPng(argv[i], depth == 8, &picture, &error) || !PictureToWipFrame(picture, depth, &frame, &error)) {
      fprintf(stderr, "wipconv: %s: %s\n", argv[i], error.c_str());
      return 1;
    }
    frame.x = (int32_t)x;
    frame.y = (int32_t)y;
    frame.transparent = (uint32_t)transparent;
    frames.push_back(std::move(frame));
    x = y = 0;
    transparent = 0;
  }
  if (frames.empty()) return Usage();
  if (!WriteWipFile(output, depth, frames, &error)) {
    fprintf(stderr, "wipconv: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

static std::string NumberedPath(const std::string& path, uint32_t n) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "-" + std::to_string(n);
  return path.substr(0, dot) + "-" + std::to_string(n) + path.substr(dot);
}

static int ToPng(int argc, char** argv) {
  int i = 0;
  int asIndices = 0;
  if (i < argc && strcmp(argv[i], "-i") == 0) {
    asIndices = 1;
    i++;
  }
  if (argc - i < 2 || argc - i > 3) return Usage();
  const char* input = argv[i];
  std::string output = argv[i + 1];
  uint32_t first = 1, last = 1;
  int all = 0;
  if (argc - i == 3) {
    long n;
    if (strcmp(argv[i + 2], "all") == 0) {
      all = 1;
      first = 1;
      last = GetWipFrameCount(nullptr, input);
      if (last == 0) {
        fprintf(stderr, "wipconv: %s: not a WIP picture\n", input);
        return 1;
      }
    } else if (ParseInt(argv[i + 2], &n) && n >= 1 && n <= 0xFFFF) {
      first = last = (uint32_t)n;
    } else {
      return Usage();
    }
  }
  std::string error;
  for (uint32_t frame = first; frame <= last; frame++) {
    PngPicture picture;
    std::string path = all ? NumberedPath(output, frame) : output;
    if (!ReadWipFrameAsPicture(input, frame, asIndices, &picture, &error) ||
        !WritePng(path.c_str(), picture, &error)) {
      fprintf(stderr, "wipconv: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (strcmp(argv[1], "towip") == 0) return ToWip(argc - 2, argv + 2);
  if (strcmp(argv[1], "topng") == 0) return ToPng(argc - 2, argv + 2);
  return Usage();
}
