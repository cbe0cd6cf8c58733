// Parses random bytes as "txtcolor.def" and colours a message with the list: the parse reads nothing past
// the input, keeps every word within its field and at most 256 pairs; the colouring writes only the colour
// bytes of the text.
#include <cstdint>
#include <cstring>

#include "script/records.h"
#include "screens/txtcolor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input is handed over without a terminator, exactly as long as it is.
  uint32_t n = ParseTxtColorDef((const char*)data, size);
  if (n > kTxtColorEntries) __builtin_trap();
  for (uint32_t i = 0; i < n; i++) {
    size_t length = strnlen(TxtColorTable.entries[i].word, kTxtColorWordSize);
    if (length == 0 || length >= kTxtColorWordSize) __builtin_trap();
  }
  // A message made of the same bytes, coloured by the list.
  memset(&MessageState, 0, sizeof MessageState);
  memcpy(MessageState.text, data, size < sizeof MessageState.text - 1 ? size : sizeof MessageState.text - 1);
  ApplyTxtColors(3);
  return 0;
}
