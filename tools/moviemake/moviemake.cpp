// moviemake: writes a test movie (MPEG-1 video, MP2 sound, MPEG program stream) of solid colour blocks in
// turn with a numbered strip along the bottom, and a sine tone.
//   moviemake OUT.mpg [--size WxH] [--seconds S] [--fps N] [--block FRAMES] [--tone HZ] [--no-sound]
//                     [--no-video] [--resize-at FRAME WxH]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/lib/moviewrite.h"

static int Usage() {
  fprintf(stderr,
          "usage: moviemake OUT.mpg [--size WxH] [--seconds S] [--fps N] [--block FRAMES] [--tone HZ] "
          "[--no-sound] [--no-video] [--resize-at FRAME WxH]\n");
  return 2;
}

static int ParseSize(const char* s, int* w, int* h) { return sscanf(s, "%dx%d", w, h) == 2 && *w > 0 && *h > 0; }

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  MovieSpec spec;
  for (int i = 2; i < argc; i++) {
    const char* a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (v && !strcmp(a, "--size")) {
      if (!ParseSize(argv[++i], &spec.width, &spec.height)) return Usage();
    } else if (v && !strcmp(a, "--seconds")) spec.seconds = atof(argv[++i]);
    else if (v && !strcmp(a, "--fps")) spec.fps = atoi(argv[++i]);
    else if (v && !strcmp(a, "--block")) spec.blockFrames = atoi(argv[++i]);
    else if (v && !strcmp(a, "--tone")) spec.toneHz = atof(argv[++i]);
    else if (!strcmp(a, "--no-sound")) spec.sound = 0;
    else if (!strcmp(a, "--no-video")) spec.video = 0;
    else if (v && i + 2 < argc && !strcmp(a, "--resize-at")) {
      spec.resizeAtFrame = atoi(argv[++i]);
      if (!ParseSize(argv[++i], &spec.resizeWidth, &spec.resizeHeight)) return Usage();
    } else return Usage();
  }
  std::string error;
  if (!MakeTestMovie(spec, argv[1], &error)) {
    fprintf(stderr, "moviemake: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
