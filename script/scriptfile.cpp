#include "script/script.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/settings.h"
#include "display/archive.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "script/interpreter.h"
#include "script/opcodes.h"
#include "script/records.h"
#include "sound/sound.h"
#include "stage/animation.h"
#include "stage/effects.h"
#include "stage/stage.h"
#include "stage/transition.h"

ScriptPositionRecord ScriptPosition;
ScriptCallStackRecord ScriptCallStack;
uint32_t SkippableScriptFlag;
static uint32_t s_loadGeneration;

uint32_t ScriptLoadGeneration() { return s_loadGeneration; }

// The scripts a click or confirm cuts short (the logo sequence).
static const char* const kClickSkippableScripts[] = {"brand"};

// Scripts are small; anything past this is not a script and is refused before allocating.
static const int64_t kScriptSizeLimit = 64 * 1024 * 1024;

void DecodeScriptBytes(uint8_t* bytes, uint32_t size) {
  for (uint32_t i = 0; i < size; i++) bytes[i] = (uint8_t)((bytes[i] >> 2) | (bytes[i] << 6));
}

void EncodeScriptBytes(uint8_t* bytes, uint32_t size) {
  for (uint32_t i = 0; i < size; i++) bytes[i] = (uint8_t)((bytes[i] << 2) | (bytes[i] >> 6));
}

// Reads `size` bytes from `f` into a new block (at least one byte long); closes `f`. Null on failure.
static uint8_t* ReadScriptStream(FILE* f, int64_t size) {
  uint8_t* block = nullptr;
  if (size >= 0 && size <= kScriptSizeLimit) block = (uint8_t*)malloc(size > 0 ? (size_t)size : 1);
  if (block && size > 0 && fread(block, 1, (size_t)size, f) != (size_t)size) {
    free(block);
    block = nullptr;
  }
  fclose(f);
  return block;
}

int LoadScript(const char* archive, const char* wanted) { return LoadScriptAt(archive, wanted, 0); }

int LoadScriptAt(const char* archive, const char* wanted, uint32_t offset) {
  // The name may point into the running script, which is freed below: keep a copy.
  if (!wanted || strlen(wanted) > SCRIPT_NAME_LIMIT || !PlatformIsPlainName(wanted)) return 0;
  char name[SCRIPT_NAME_FIELD] = {};
  memcpy(name, wanted, strlen(wanted));
  std::string fileName = std::string(name) + ".scr";
  if (!PlatformIsPlainName(fileName.c_str())) return 0;

  int64_t size = -1;
  FILE* f = PlatformOpenFile("", fileName.c_str(), "rb");
  if (f) {
    size = PlatformFileSize(f);
  } else {
    if (!archive || !archive[0]) return 0;
    uint32_t entrySize = 0;
    f = OpenArchiveEntry(1, fileName.c_str(), archive, &entrySize);
    if (!f) return 0;
    size = entrySize;
  }
  // A position must stand on a byte of the script (offset 0 of an empty script is its end, as for a load).
  if (offset > 0 && (int64_t)offset >= size) {
    fclose(f);
    return 0;
  }
  uint8_t* block = ReadScriptStream(f, size);
  if (!block) return 0;
  DecodeScriptBytes(block, (uint32_t)size);

  // The new script is whole: only now does it replace the running one.
  free(ScriptPosition.buffer);
  ScriptPosition.buffer = block;
  ScriptPosition.size = (uint32_t)size;
  ScriptPosition.pc = offset;
  s_loadGeneration++;
  memcpy(ScriptPosition.name, name, sizeof name);

  SkippableScriptFlag = 0;
  for (const char* skippable : kClickSkippableScripts)
    if (strcasecmp(name, skippable) == 0) SkippableScriptFlag = 1;
  ApplyMainMenuReset(name);
  return 1;
}

void ApplyMainMenuReset(const char* name) {
  if (strcasecmp(name, "mainmenu") != 0) return;
  MessageState.skip = 0;
  MessageState.readSkip = 0;
  MessageState.clickInterrupted = 0;
  MessageState.messageWaiting = 0;
  MessageState.windowHidden = 0;
}

int CallScript(const char* name) {
  if (ScriptCallStack.depth >= SCRIPT_CALL_DEPTH) return 0;
  ScriptCallFrame frame;
  memset(&frame, 0, sizeof frame);
  frame.offset = ScriptPosition.pc;
  frame.scenario = MessageState.scenario;
  memcpy(frame.name, ScriptPosition.name, sizeof frame.name);
  frame.name[SCRIPT_NAME_FIELD - 1] = 0;
  if (!LoadScript("RIO.ARC", name)) return 0;
  ScriptCallStack.frames[ScriptCallStack.depth] = frame;
  ScriptCallStack.depth++;
  return 1;
}

int ReturnFromScript() {
  if (ScriptCallStack.depth == 0 || ScriptCallStack.depth > SCRIPT_CALL_DEPTH) return 0;
  ScriptCallStack.depth--;
  const ScriptCallFrame& frame = ScriptCallStack.frames[ScriptCallStack.depth];
  char name[SCRIPT_NAME_FIELD];
  memcpy(name, frame.name, sizeof name);
  name[SCRIPT_NAME_FIELD - 1] = 0;
  if (!LoadScript("RIO.ARC", name)) return 0;
  // A return point past the caller's end is caught by the next fetch as a script that runs off its end.
  ScriptPosition.pc = frame.offset;
  MessageState.scenario = frame.scenario;
  return 1;
}

void AbortCalledScript() {
  // The stage: a running transition ends where it stands (its last frame kept as the scene on show), the
  // layers' scroll stops.
  CutTransitionShort(PlatformTimeMs());
  ScriptTimer.wait = 0;
  StageScroll.on = 0;
  // The sound: the script's effect channels 0..2 and its voice channel go.
  if (Sound && Sound->device) {
    const int slots[] = {SOUND_EFFECT_SLOT, SOUND_EFFECT_SLOT + 1, SOUND_EFFECT_SLOT + 2,
                         SOUND_VOICE_SLOT + SOUND_SCRIPT_VOICE_CHANNEL};
    for (int slot : slots) DestroySoundSlot(Sound->device, slot);
  }
  if (Effects) FreeAllEffects(Effects);  // the aborted script's effect animations go with it
  ClearAnimationWaits();  // no animation part holds the caller
  if (ScriptCallStack.depth > 0 && !ReturnFromScript()) {
    const ScriptCallFrame& frame = ScriptCallStack.frames[ScriptCallStack.depth];
    char name[SCRIPT_NAME_FIELD];
    memcpy(name, frame.name, sizeof name);
    name[SCRIPT_NAME_FIELD - 1] = 0;
    ReportScriptFileError(name);
  }
}

void ReleaseScript() {
  free(ScriptPosition.buffer);
  memset(&ScriptPosition, 0, sizeof ScriptPosition);
  memset(&ScriptCallStack, 0, sizeof ScriptCallStack);
  SkippableScriptFlag = 0;
}
