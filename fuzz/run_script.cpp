// Fuzzes the interpreter: any bytes as the byte-code of a script (the input is the plain byte-code; the harness
// stores it rotated as the entry "FUZZ.scr" of "RIO.ARC" in a temporary InstallDir and loads it), run for at
// most 16 frames. The current folder is left alone (libFuzzer reads its corpus through relative paths). A script loop that never
// yields is not cut short by the engine, so the harness bounds each frame with the instruction limit that
// exists for tests and fuzzing only.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/closerequest.h"
#include "app/settings.h"
#include "script/interpreter.h"
#include "script/records.h"
#include "script/script.h"
#include "script/variables.h"
#include "screens/choice.h"
#include "screens/msgtext.h"
#include "tools/lib/arcwrite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/brc-fuzz-script-XXXXXX";
    dir = mkdtemp(tmpl);
    snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", dir.c_str());
  }
  std::vector<unsigned char> stored(data, data + size);
  EncodeScriptBytes(stored.data(), (uint32_t)stored.size());
  std::string error;
  if (!WriteArchiveFile((dir + "/RIO.ARC").c_str(), {{"FUZZ.scr", stored}}, &error)) abort();

  ReleaseScript();
  ClearScriptState();
  TakeCloseMessage();
  SetScriptInstructionLimit(4096);
  if (!LoadScript("RIO.ARC", "FUZZ")) abort();
  for (uint32_t frame = 0; frame < 16; frame++) {
    UpdateScriptTimer(frame * 1000u);
    if (!RunScript(0, frame * 16u)) break;
    // The position never leaves the script (it may rest on its end after a yield; the next call refuses).
    if (ScriptPosition.pc > ScriptPosition.size) abort();
    // The player: a message shown whole is released, and an option of an open choice is taken.
    MessageState.fullyShown = 1;
    ReleaseWaitingMessage();
    if (ChoiceBlock.active && ChoiceBlock.count) TakeChoice((int32_t)(frame % ChoiceBlock.count));
  }
  ReleaseScript();
  return 0;
}
