// The script's sound: the records the music and sound opcodes keep, and one function per opcode.
//
// Lifetime: ScriptBgmState and ScriptSoundEffects are game records, zero at game start, cleared by a return to
// the title, and stored whole (as raw images) by a slot save; the interpreter and the save code own when.
// The functions run on the main thread, with the global `Sound` manager (none: they play nothing).
#pragma once
#include <cstdint>

// Music as the script last asked for it (saved, 264 bytes).
struct ScriptBgm {
  uint32_t playing;  // 1 also while music is muted, so that unmuting can start it
  char name[260];    // file name with extension
};

// One script sound-effect channel (0, 1 or 2; saved, 28 bytes each).
struct ScriptSoundEffect {
  uint32_t active;
  uint32_t loop;
  uint32_t wait;
  char name[16];
};

static_assert(sizeof(ScriptBgm) == 264, "saved record");
static_assert(sizeof(ScriptSoundEffect) == 28, "saved record");

extern ScriptBgm ScriptBgmState;
extern ScriptSoundEffect ScriptSoundEffects[3];

// Results of the opcode functions, as bits.
enum {
  SCRIPT_SOUND_FAILED = 1,  // the entry was not found: show text 15 with the file name, and go on
  SCRIPT_SOUND_YIELD = 2,   // (effects) started with its wait flag: hide the message window and yield
};

// Results of ScriptPlayVoice.
enum {
  SCRIPT_VOICE_SKIPPED = 0,  // skip or read-skip: nothing was done
  SCRIPT_VOICE_PLAYING = 1,  // started: LipSyncLink voice started = 1, then start the lip-sync part
  SCRIPT_VOICE_FAILED = 2,   // not found: show text 15 with the file name, then start the lip-sync part
  SCRIPT_VOICE_MUTED = 3,    // voices muted: the old voice was stopped; no lip-sync part
};

// A voice file name with its extension keeps within the backlog's 13-byte field.
enum { SCRIPT_VOICE_FILE_FIELD = 13 };

// `name` with ".ogg" appended when it holds no '.', into out (size bytes, zero-filled after the name). 1 when
// it fits; 0 when it would not (out empty): the caller treats the sound as missing, never plays a cut name.
int ScriptSoundFileName(const char* name, char* out, int size);

// BGM_PLAY (21): operands u8 cross-fade, u16 fade ms, name. 0 or SCRIPT_SOUND_FAILED.
int ScriptPlayBgm(uint8_t crossFade, uint16_t fadeMs, const char* name);
// BGM_STOP (22): operands u8 fade, u16 fade ms.
void ScriptStopBgm(uint8_t fade, uint16_t fadeMs);
// SE_PLAY (25): operands i8 channel (0..2, others refused), u8 loop, u8 wait, name; `skipping` is skip or
// read-skip. 0 (go on), SCRIPT_SOUND_YIELD (started with its wait flag) or SCRIPT_SOUND_FAILED (go on after
// the box); an effect that does not play (muted, skipping, missing, no device) never waits.
int ScriptPlaySoundEffect(int channel, uint8_t loop, uint8_t wait, const char* name, int skipping);
// SE_STOP (26): operand i8 channel.
void ScriptStopSoundEffect(int channel);
// VOICE_PLAY (23): the name operand; `skipping` is skip or read-skip. One of SCRIPT_VOICE_*.
int ScriptPlayVoice(const char* name, int skipping);
// VOICE_STOP (24), and every "stop the voice" of the input handlers: stops and frees slot 13.
void ScriptStopVoice();
// The interpreter's wait test for effects started with their wait flag (AnySoundEffectPlaying).
int ScriptSoundEffectWaiting();
// A confirming click while waited-for effects play: the channels of the effects with their wait flag are
// destroyed and the flags cleared (the other effects play on).
void ScriptStopWaitedSoundEffects();
// The lip-sync end test: 1 while the script's voice (slot 13) plays; 0 also without a device.
int ScriptVoicePlaying();
