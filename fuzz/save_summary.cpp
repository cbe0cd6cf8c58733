// Cuts random code page 932 bytes as the save/load screen does for its slot summaries: into a field of a
// size given by the first byte (CopyCutText) and into lines of the summary (SplitSummaryLines). Whatever the
// bytes (lone lead bytes, 0x5C trail bytes, escapes, no terminator), the copy stays inside its field, is
// terminated and is a prefix of the text, and every line lies inside the text and holds at most 44 bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "screens/saveload.h"

namespace {

struct Walk {
  const char* text;
  size_t size;
  size_t covered;  // end of the last line
};

void CheckLine(void* user, const char* start, int length) {
  Walk* w = (Walk*)user;
  if (length < 0 || length > 44 || start < w->text + w->covered || start + length > w->text + w->size)
    __builtin_trap();
  w->covered = (size_t)(start - w->text) + (size_t)length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t capacity = 1 + data[0] % 200;
  // The source as a field of its own without a terminator: the copy must stop at its end.
  std::vector<char> field(data + 1, data + size);
  std::vector<char> out(capacity + 1, 0x7f);
  CopyCutText(out.data(), capacity, field.data(), field.size());
  size_t n = strnlen(out.data(), capacity);
  if (n >= capacity || out[capacity] != 0x7f || (n && memcmp(out.data(), field.data(), n) != 0)) __builtin_trap();
  // The lines of the same bytes, terminated.
  field.push_back(0);
  Walk w{field.data(), strlen(field.data()), 0};
  SplitSummaryLines(field.data(), CheckLine, &w);
  if (w.covered > w.size) __builtin_trap();
  return 0;
}
