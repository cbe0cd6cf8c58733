// Script files, the position of execution and the call stack between scripts.
//
// A script file "NAME.scr" is the whole byte-code of one scenario chapter, without a header; each byte is
// stored rotated left by two bits. A loose file in the current folder takes precedence over the entry of the
// same name in "RIO.ARC" in InstallDir.
//
// Lifetime: the script buffer exists from the first successful load (game initialisation) to game release;
// each load replaces it only once the new script has been read whole, so a failed load leaves the running
// script in place. The call stack is cleared at game initialisation and by the return to the title, and is
// stored whole in slot saves.
#pragma once
#include <cstdint>

enum { SCRIPT_CALL_DEPTH = 8, SCRIPT_NAME_FIELD = 16 };

struct ScriptPositionRecord {
  char name[SCRIPT_NAME_FIELD];  // current script's name without extension, at most 12 characters
  uint8_t* buffer;               // the decoded byte-code, or null before the first load
  uint32_t size;                 // bytes in buffer
  uint32_t pc;                   // offset of the next instruction inside buffer
};

struct ScriptCallFrame {
  uint32_t scenario;              // the caller's MessageState scenario number
  uint32_t offset;                // return position: offset into the caller's script
  char name[SCRIPT_NAME_FIELD];   // the caller's script name
};

struct ScriptCallStackRecord {
  uint32_t depth;  // 0..8: frames 0..depth-1 in use, the newest last
  ScriptCallFrame frames[SCRIPT_CALL_DEPTH];
};

extern ScriptPositionRecord ScriptPosition;
extern ScriptCallStackRecord ScriptCallStack;
// 1 while the current script is one of the click-skippable scripts ("brand").
extern uint32_t SkippableScriptFlag;

// Rotates every stored byte right by two bits, giving the byte-code (and the reverse for writers).
void DecodeScriptBytes(uint8_t* bytes, uint32_t size);
void EncodeScriptBytes(uint8_t* bytes, uint32_t size);

// Loads "name.scr": the loose file in the current folder, else the entry of `archive` (none or empty: no
// archive) in InstallDir. On success the script replaces the running one, pc = 0, and the special names are
// applied ("brand" is click-skippable; "mainmenu" ends the skip modes). Returns 1, or 0 with the running
// script untouched: missing file or entry, a name that is not a plain name of 1..12 characters, a short read,
// or no memory.
int LoadScript(const char* archive, const char* name);

// As LoadScript, with pc = `offset` (a game load): an offset at or past the script's end is refused like a
// missing script, with the running script untouched.
int LoadScriptAt(const char* archive, const char* name, uint32_t offset);

// What loading the script "mainmenu" (any case) does to the message records: skip, read-skip,
// click-interrupted, message-waiting and window-hidden cleared. Nothing for any other name. A game load
// applies it again once the saved records are in.
void ApplyMainMenuReset(const char* name);

// Pushes the current position (pc must already be behind the CALL) and loads `name` from "RIO.ARC".
// 0 when the stack is full or the load fails; the stack is then unchanged.
int CallScript(const char* name);

// Pops the newest frame and resumes the caller behind its CALL with its scenario number. 0 with an empty
// stack, or when the caller's script cannot be loaded (the frame stays popped).
int ReturnFromScript();

// Ends the running called script at once (the click on a click-skippable script): stops the script's waits
// and, when a caller exists, returns to it. A caller that cannot be loaded is a fatal script error (box and
// close request).
void AbortCalledScript();

// Counts successful loads (a script that halted on a fatal error runs again once another one is loaded).
uint32_t ScriptLoadGeneration();

// Frees the script buffer and clears the position and the call stack (game release and tests).
void ReleaseScript();
