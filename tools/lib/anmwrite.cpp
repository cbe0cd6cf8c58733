/*
 * Serialises animation parts into the fixed-size ".anm" layout: a zero-padded picture name, then
 * one 804-byte block for each of kAnimationPartCount part slots. Each block holds a 32-bit loop
 * flag and kAnimationEntryCount {index, ms} entries, all little-endian. BuildAnmFile fills every
 * slot, so parts and frames that are not given get index -1 and 0 ms. ParseAnmPartText turns the
 * text of one part into the AnmPartData that BuildAnmFile takes.
 */
#include "tools/lib/anmwrite.h"

#include <cstdlib>
#include <cstring>

#include "stage/animation.h"

static void PutLe32(unsigned char* p, uint32_t v) {
  p[0] = (unsigned char)v, p[1] = (unsigned char)(v >> 8), p[2] = (unsigned char)(v >> 16), p[3] = (unsigned char)(v >> 24);
}

int BuildAnmFile(const std::string& name, const std::vector<AnmPartData>& parts, std::vector<unsigned char>* out,
                 std::string* error) {
  // The name must be shorter than kAnmNameSize, so at least one zero byte follows it in the
  // zero-filled output. An embedded NUL is refused because the name would end there.
  if (name.empty() || name.size() >= (size_t)kAnmNameSize || name.find('\0') != std::string::npos) {
    *error = "the picture name must have 1 to 8 bytes";
    return 0;
  }
  if (parts.size() > (size_t)kAnimationPartCount) {
    *error = "more than 100 parts";
    return 0;
  }
  out->assign(kAnmFileSize, 0);
  memcpy(out->data(), name.data(), name.size());
  for (int p = 0; p < kAnimationPartCount; p++) {
    // The stride of 804 has to equal 4 + 8 * kAnimationEntryCount (the loop flag, then the entries
    // written below), or the part blocks would overlap.
    unsigned char* at = out->data() + kAnmNameSize + (size_t)p * 804;
    const AnmPartData* part = (size_t)p < parts.size() ? &parts[p] : nullptr;
    // The frame count is checked here as well as in ParseAnmPartText, because callers may fill
    // AnmPartData directly.
    if (part && part->frames.size() > (size_t)kAnimationEntryCount) {
      *error = "a part of more than 100 frames";
      return 0;
    }
    PutLe32(at, part ? part->loop : 0);
    for (int k = 0; k < kAnimationEntryCount; k++) {
      // Entries past the given frames get index -1 and 0 ms. Given values are written without a
      // range check, so index -5 is stored as 0xFFFFFFFB.
      int32_t index = -1;
      uint32_t ms = 0;
      if (part && (size_t)k < part->frames.size()) index = part->frames[k].first, ms = part->frames[k].second;
      PutLe32(at + 4 + 8 * k, (uint32_t)index);
      PutLe32(at + 8 + 8 * k, ms);
    }
  }
  return 1;
}

int ParseAnmPartText(const std::string& text, AnmPartData* part, std::string* error) {
  *part = AnmPartData();
  size_t colon = text.find(':');
  std::string mode = text.substr(0, colon);
  // With no colon, substr takes the whole text, so the mode check fails as well. "loop:" with
  // nothing after it is accepted as a part with no frames.
  if (colon == std::string::npos || (mode != "loop" && mode != "once")) {
    *error = "a part starts with loop: or once:";
    return 0;
  }
  part->loop = mode == "loop";
  std::string rest = text.substr(colon + 1);
  size_t pos = 0;
  while (pos < rest.size()) {
    size_t comma = rest.find(',', pos);
    std::string item = rest.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    size_t slash = item.find('/');
    char* end1 = nullptr;
    char* end2 = nullptr;
    // The index has to end exactly at the slash, and the ms has to run to the end of the item. So
    // "1x/80", "1/80x" and the empty item left by a trailing comma in "loop:0/10," are all
    // refused.
    long index = slash == std::string::npos ? 0 : strtol(item.c_str(), &end1, 10);
    unsigned long ms = slash == std::string::npos ? 0 : strtoul(item.c_str() + slash + 1, &end2, 10);
    if (slash == std::string::npos || end1 != item.c_str() + slash || !end2 || *end2 || index < -1 || index > 99 ||
        ms > 0x7FFFFFFFul) {
      *error = "a frame is index/ms with index -1..99: " + item;
      return 0;
    }
    part->frames.push_back({(int32_t)index, (uint32_t)ms});
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  if (part->frames.size() > (size_t)kAnimationEntryCount) {
    *error = "a part of more than 100 frames";
    return 0;
  }
  return 1;
}
