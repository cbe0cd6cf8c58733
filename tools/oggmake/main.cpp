// oggmake: writes an Ogg Vorbis test tone.
//   oggmake OUT.ogg [sine|chord|silence] [--rate N] [--channels 1..8] [--seconds S] [--freq HZ] [--amp A]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/lib/oggwrite.h"

static int Usage() {
  fprintf(stderr,
          "usage: oggmake OUT.ogg [sine|chord|silence] [--rate N] [--channels 1..8] [--seconds S] [--freq HZ] "
          "[--amp A]\n");
  return 2;
}

int main(int argc, char** argv) {
  // Without an output path there is nothing to write, so it prints usage and exits with status 2,
  // the same status as every other argument error.
  if (argc < 2) return Usage();
  OggToneSpec spec;
  for (int i = 2; i < argc; i++) {
    const char* a = argv[i];
    // v is null on the last argument, so an option that needs a value but comes last falls through
    // to Usage instead of reading past argv.
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    // Kind words take no value and may come anywhere after the path, a later one overriding an
    // earlier one; atoi and atof turn unreadable numbers into 0 without an error.
    if (!strcmp(a, "sine")) spec.kind = OGG_SINE;
    else if (!strcmp(a, "chord")) spec.kind = OGG_CHORD;
    else if (!strcmp(a, "silence")) spec.kind = OGG_SILENCE;
    else if (v && !strcmp(a, "--rate")) spec.rate = atoi(argv[++i]);
    else if (v && !strcmp(a, "--channels")) spec.channels = atoi(argv[++i]);
    else if (v && !strcmp(a, "--seconds")) spec.seconds = atof(argv[++i]);
    else if (v && !strcmp(a, "--freq")) spec.frequency = atof(argv[++i]);
    else if (v && !strcmp(a, "--amp")) spec.amplitude = atof(argv[++i]);
    else return Usage();
  }
  std::vector<unsigned char> bytes;
  std::string error;
  if (!MakeOggVorbis(spec, &bytes, &error)) {
    fprintf(stderr, "oggmake: %s\n", error.c_str());
    return 1;
  }
  // The whole stream is built in memory before the file is opened, so a build error leaves no file
  // behind; a short write or a failing close also counts as failure.
  FILE* f = fopen(argv[1], "wb");
  if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
    fprintf(stderr, "oggmake: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
