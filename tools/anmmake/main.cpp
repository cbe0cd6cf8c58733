// anmmake: writes an ".anm" animation file.
//   anmmake OUT.anm PICTURE PART...
// PICTURE is the base name (1..8 bytes) of the frame picture PICTURE.wip; each PART is "loop:" or "once:"
// followed by frames "index/ms" separated by commas (index 0 is the layer picture, i >= 1 frame i + 1), and
// becomes part 0, 1, ... in order. Example, a blink every three seconds:
//   anmmake eyes.anm chara "loop:0/3000,1/80,2/80,1/80"
#include <cstdio>
#include <string>
#include <vector>

#include "tools/lib/anmwrite.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: anmmake OUT.anm PICTURE [loop:|once:INDEX/MS,...]...\n");
    return 2;
  }
  std::vector<AnmPartData> parts;
  std::string error;
  for (int i = 3; i < argc; i++) {
    AnmPartData part;
    if (!ParseAnmPartText(argv[i], &part, &error)) {
      fprintf(stderr, "anmmake: part %d: %s\n", i - 3, error.c_str());
      return 1;
    }
    parts.push_back(part);
  }
  std::vector<unsigned char> bytes;
  if (!BuildAnmFile(argv[2], parts, &bytes, &error)) {
    fprintf(stderr, "anmmake: %s\n", error.c_str());
    return 1;
  }
  FILE* f = fopen(argv[1], "wb");
  if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
    fprintf(stderr, "anmmake: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
