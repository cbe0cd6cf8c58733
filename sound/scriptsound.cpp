/*
 * Turns the script's music, effect and voice opcodes into calls on the global sound manager and
 * keeps the saved records in step with what the script asked for. Each name first passes through
 * ScriptSoundFileName, which adds ".ogg" when the name has no dot and refuses names too long for
 * the record's field. Records are written even when a sound is muted or skipped, and the wait
 * flags set here are what AnySoundEffectPlaying later tests and clears.
 */
#include "sound/scriptsound.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/settings.h"
#include "sound/sound.h"

ScriptBgm ScriptBgmState;
ScriptSoundEffect ScriptSoundEffects[3];

int ScriptSoundFileName(const char* name, char* out, int size) {
  if (size <= 0) return 0;
  memset(out, 0, (size_t)size);
  const char* extension = strchr(name, '.') ? "" : ".ogg";
  size_t base = strlen(name), extra = strlen(extension);
  // With a 16-byte effect field, an 11-character name without a dot takes 15 bytes plus the zero
  // and fits; a 12-character one needs 16 and is refused.
  if (base + extra >= (size_t)size) return 0;  // cut short it would name another file
  memcpy(out, name, base);
  memcpy(out + base, extension, extra);
  return 1;
}

int ScriptPlayBgm(uint8_t crossFade, uint16_t fadeMs, const char* name) {
  char file[sizeof ScriptBgmState.name];
  if (!ScriptSoundFileName(name, file, sizeof file)) {
    // As for a missing file: the music stops and the record keeps no name.
    ScriptStopBgm(crossFade, fadeMs);
    memset(ScriptBgmState.name, 0, sizeof ScriptBgmState.name);
    return SCRIPT_SOUND_FAILED;
  }
  // The match ignores case, so repeating a BGM_PLAY for the track on show neither restarts nor
  // cross-fades it.
  if (ScriptBgmState.playing && strcasecmp(ScriptBgmState.name, file) == 0) return 0;  // keeps playing
  memcpy(ScriptBgmState.name, file, sizeof file);
  // Muted music stores the name and reports success without touching the device.
  if (Settings.Mute[2]) {
    ScriptBgmState.playing = 1;
    return 0;
  }
  if (PlayBgm(Sound, file, (int32_t)Settings.Volume[2], crossFade != 0, fadeMs)) {
    ScriptBgmState.playing = 1;
    return 0;
  }
  ScriptBgmState.playing = 0;
  return SCRIPT_SOUND_FAILED;
}

void ScriptStopBgm(uint8_t fade, uint16_t fadeMs) {
  if (fade && fadeMs)
    FadeOutBgm(Sound, fadeMs);
  else
    StopBgm(Sound);
  ScriptBgmState.playing = 0;
}

int ScriptPlaySoundEffect(int channel, uint8_t loop, uint8_t wait, const char* name, int skipping) {
  if (channel < 0 || channel > 2) return 0;
  ScriptSoundEffect* r = &ScriptSoundEffects[channel];
  // The record is cleared and the channel stopped before the name is checked, so a refused name
  // still ends that channel's old effect and leaves its record inactive.
  memset(r, 0, sizeof *r);
  StopSound(Sound, channel, 0);
  char file[sizeof r->name];
  if (!ScriptSoundFileName(name, file, sizeof file)) return SCRIPT_SOUND_FAILED;
  r->active = 1;
  memcpy(r->name, file, sizeof file);
  r->loop = loop != 0;
  // Muted or skipping, the record stays active with its name and loop flag, but wait stays 0 from
  // the memset, so nothing is waited for.
  if (Settings.Mute[1] || skipping) return 0;
  // An effect that cannot be played is not waited for.
  if (!PlayEffectOrVoice(Sound, channel, file, 0, (int32_t)Settings.Volume[1], loop != 0))
    return SCRIPT_SOUND_FAILED;
  r->wait = wait != 0;
  return r->wait ? SCRIPT_SOUND_YIELD : 0;
}

void ScriptStopSoundEffect(int channel) {
  if (channel < 0 || channel > 2) return;
  StopSound(Sound, channel, 0);
  ScriptSoundEffects[channel].active = 0;
  ScriptSoundEffects[channel].loop = 0;
  ScriptSoundEffects[channel].wait = 0;
}

int ScriptPlayVoice(const char* name, int skipping) {
  if (skipping) return SCRIPT_VOICE_SKIPPED;
  ScriptStopVoice();
  if (Settings.Mute[0]) return SCRIPT_VOICE_MUTED;
  // At most 12 bytes fit before the terminator: an 8-character name gains ".ogg" and fits, a
  // 9-character one is refused.
  char file[SCRIPT_VOICE_FILE_FIELD];
  if (!ScriptSoundFileName(name, file, sizeof file)) return SCRIPT_VOICE_FAILED;
  if (PlayEffectOrVoice(Sound, SOUND_SCRIPT_VOICE_CHANNEL, file, 1, (int32_t)Settings.Volume[0], 0))
    return SCRIPT_VOICE_PLAYING;
  return SCRIPT_VOICE_FAILED;
}

void ScriptStopVoice() {
  if (Sound) DestroySoundSlot(Sound->device, SOUND_VOICE_SLOT + SOUND_SCRIPT_VOICE_CHANNEL);
}

int ScriptSoundEffectWaiting() { return AnySoundEffectPlaying(); }

void ScriptStopWaitedSoundEffects() {
  if (!AnySoundEffectPlaying()) return;
  // Only flagged channels are stopped; AnySoundEffectPlaying has just cleared the flags of effects
  // that already ended.
  for (int i = 0; i < 3; i++) {
    if (!ScriptSoundEffects[i].wait) continue;
    StopSound(Sound, i, 0);
    ScriptSoundEffects[i].wait = 0;
  }
}

int ScriptVoicePlaying() {
  return Sound ? IsChannelPlaying(Sound->device, SOUND_VOICE_SLOT + SOUND_SCRIPT_VOICE_CHANNEL) : 0;
}
