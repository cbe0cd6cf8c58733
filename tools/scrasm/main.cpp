// scrasm: assembles the readable text form of a script into a ".scr" file (bytes stored rotated).
//   scrasm SOURCE.txt OUT.scr
// The text form is described in tools/lib/scrasm.h.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/lib/arcwrite.h"
#include "tools/lib/scrasm.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: scrasm SOURCE OUT.scr\n");
    return 2;
  }
  std::vector<unsigned char> source;
  if (!ReadWholeFile(argv[1], &source)) {
    fprintf(stderr, "scrasm: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> stored;
  std::string error;
  if (!AssembleScriptFile(std::string(source.begin(), source.end()), &stored, &error)) {
    fprintf(stderr, "scrasm: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  FILE* f = fopen(argv[2], "wb");
  if (!f || (!stored.empty() && fwrite(stored.data(), 1, stored.size(), f) != stored.size()) || fclose(f) != 0) {
    fprintf(stderr, "scrasm: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
