// Writing ".anm" animation files (tools and test fixtures; the engine only reads them).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One part: its loop flag and its frames in order, each {image index, duration ms}. The writer ends the
// sequence with an index of -1 when fewer than 100 frames are given.
struct AnmPartData {
  uint32_t loop = 0;
  std::vector<std::pair<int32_t, uint32_t>> frames;
};

// Builds the 80,409 bytes of an ".anm" file: `name` (1..8 bytes, the frame picture's base name) and up to
// 100 parts (part k of the vector is part k; parts not given have no frames). 0 with `error` for a name or
// a part count that does not fit, or a part of more than 100 frames. Indices and durations are written as
// given, so that tests can make files the engine refuses.
int BuildAnmFile(const std::string& name, const std::vector<AnmPartData>& parts, std::vector<unsigned char>* out,
                 std::string* error);

// Parses a part written as "loop:" or "once:" followed by frames "index/ms" separated by commas, for example
// "loop:0/2000,1/90,0/3000". 1/0 with `error`.
int ParseAnmPartText(const std::string& text, AnmPartData* part, std::string* error);
