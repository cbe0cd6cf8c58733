// Lays out random code page 932 bytes as a message (and its speaker name) in the message window, in both
// text styles, or on the full-screen page (at any page line, then rebuilt from the backlog), on the glyph
// and the plain path: whatever the bytes (lone lead bytes, 0x5C trail bytes, escapes, long lines, long
// names), no glyph, coverage or colour access leaves its buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "app/cpu.h"
#include "app/frame.h"
#include "app/interface.h"
#include "app/settings.h"
#include "display/pixelformat.h"
#include "display/slots.h"
#include "script/records.h"
#include "screens/msgtext.h"
#include "screens/backlog.h"
#include "screens/msgwindow.h"
#include "screens/novelpage.h"
#include "screens/txtcolor.h"
#include "tools/lib/headless.h"

namespace {

// The window's surfaces and text layer, made once for the process.
void SetUpOnce() {
  static int done = 0;
  if (done) return;
  done = 1;
  SetHeadlessDisplayFormat(32, 0xFF0000, 0xFF00, 0xFF, 1);
  CreateSlotSurface(0, 800, 600);
  for (SlotId s : {1, 2, 3}) CreateSlotSurface(s, 800, 140);
  void* aligned = nullptr;
  AllocAligned8(800 * 140, &MsgWindowSkin.textLayerRaw, &aligned);
  MsgWindowSkin.textLayer = (uint8_t*)aligned;
  for (SlotId s : {4, 5}) CreateSlotSurface(s, 800, 600);
  AllocAligned8(800 * 600, &InterfacePictures.fullScreenTextLayerRaw, &aligned);
  InterfacePictures.fullScreenTextLayer = (uint8_t*)aligned;
  snprintf(Settings.FontName, sizeof Settings.FontName, "IPAGothic");
  Settings.MsgSpeed = 3;
  const char def[] = "3 \x82\xa0\n5 \\n\n200 ab\n";  // a colour index outside the table too
  ParseTxtColorDef(def, sizeof def - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  if (size < 2) return 0;
  uint8_t flags = data[0], split = data[1];
  data += 2, size -= 2;
  size_t nameLength = size ? split % (size + 1) : 0;
  memset(&MessageState, 0, sizeof MessageState);
  MessageState.style = flags & 1;
  MessageState.nameShown = (flags & 2) != 0;
  MessageState.nameColour = size ? (int8_t)data[0] : 0;
  MessageState.textColour = (int8_t)(flags & 0xE0);
  // The page: bit 4 turns it on, the split byte's low bits give the page line the message starts on.
  ResetFullScreenText();
  FullScreenTextState.mode = (flags & 0x10) != 0;
  FullScreenTextState.pageMessageCount = split >> 6;
  FullScreenTextState.pageLine = 2 * FullScreenTextState.pageMessageCount + (split & 15);
  MessageState.messageWaiting = MessageState.pending = 1;
  Settings.FontShadow = (flags & 4) != 0;
  GlyphTextMode = (flags & 8) ? 0 : 1;
  // Strings end at their first NUL as the opcodes' operands do.
  size_t n = nameLength < sizeof MessageState.name - 1 ? nameLength : sizeof MessageState.name - 1;
  memcpy(MessageState.name, data, n);
  size_t rest = size - nameLength;
  memcpy(MessageState.text, data + nameLength, rest < sizeof MessageState.text - 1 ? rest : sizeof MessageState.text - 1);
  ApplyTxtColors(MessageState.textColour);
  if (FullScreenTextState.mode) {
    BacklogRecordMessage(0);
    for (int i = 0; i < 3 && !MessageState.fullyShown; i++) DrawFullScreenText(6);
    int32_t line = FullScreenTextState.pageLine;
    RedrawMessageWindow();
    DrawFullScreenText(1);
    if (FullScreenTextState.pageLine != line) __builtin_trap();
  } else {
    for (int i = 0; i < 3 && !MessageState.fullyShown; i++) DrawMessageText(6, 0);
    RedrawMessageWindow();
    DrawMessageText(1, 0);
  }
  if (MessageState.line > 3) __builtin_trap();
  return 0;
}
