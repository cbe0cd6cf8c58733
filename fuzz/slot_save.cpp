// Fuzzes the save file reader's checking stage (ParseSlotSave), which decides whether a load may touch the
// game. A whole save is 472,206 bytes, so the input is mostly read as edits of a valid save: byte 0 picks
// the form. 0: the rest is the file itself. 1: the rest is a list of edits (u24 offset, modulo the file's
// size, and a byte) applied to a save of a cleared game. 2: the same edits on the save with a thumbnail,
// then the file cut to the length given by the first two edit bytes (x 8).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "script/savegame.h"

static std::vector<uint8_t> Baseline(int thumbnail) {
  std::vector<uint8_t> b;
  std::vector<uint8_t> picture(kSaveThumbnailBytes);
  for (size_t i = 0; i < picture.size(); i++) picture[i] = (uint8_t)(i / 144);
  ScriptPosition.name[0] = 'S';  // a save names its script
  if (!BuildSlotSave(&b, thumbnail ? picture.data() : nullptr, 1)) abort();
  return b;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> plain = Baseline(0), withThumbnail = Baseline(1);
  static SlotSaveImage* image = new SlotSaveImage();
  if (size == 0) return 0;
  std::vector<uint8_t> file;
  if (data[0] == 0) {
    file.assign(data + 1, data + size);
  } else {
    file = data[0] == 1 ? plain : withThumbnail;
    for (size_t i = 1; i + 4 <= size; i += 4) {
      size_t at = ((size_t)data[i] | (size_t)data[i + 1] << 8 | (size_t)data[i + 2] << 16) % file.size();
      file[at] = data[i + 3];
    }
    if (data[0] == 2 && size >= 3) {
      size_t keep = ((size_t)data[1] | (size_t)data[2] << 8) * 8;
      if (keep < file.size()) file.resize(keep);
    }
  }
  if (ParseSlotSave(file.data(), file.size(), image) == 1) {
    // What a load would commit is terminated and within its tables.
    if (!memchr(image->scriptName, 0, sizeof image->scriptName)) __builtin_trap();
    if (image->callStack.depth > 8 || image->choices.count > 4) __builtin_trap();
    if (image->chapter[kSaveChapterSize] != 0) __builtin_trap();
  }
  return 0;
}
