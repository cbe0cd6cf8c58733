// The sound manager: the output device, a table of 128 channel slots and the operations the game calls.
//
// Slots: 0-9 sound effects (the script uses 0, 1 and 2; the menu and quick-save sounds use 4), 10-19 voices
// (voice channel n is slot 10 + n; the script's voice is channel 3, slot 13), 20 and 21 music, taken in
// turn so that one track can fade out while the next fades in. Volumes are SoundVolume 0 (silent) to 1000.
//
// Lifetime: `Sound` is made by CreateSoundManager at start-up (after the display) and deleted by
// DeleteSoundManager at shut-down, which stops every channel's thread before the output closes. Every
// function here runs on the main thread.
#pragma once
#include <cstdint>

struct StreamChannel;

enum {
  SOUND_SLOTS = 128,
  SOUND_EFFECT_SLOT = 0,
  SOUND_VOICE_SLOT = 10,
  SOUND_MUSIC_SLOT = 20,
  SOUND_SCRIPT_VOICE_CHANNEL = 3,  // slot 13
  SOUND_MENU_EFFECT_CHANNEL = 4,
};

struct SoundDevice {
  int32_t error;         // 0 ready; -1 no audio output could be opened
  uint32_t globalFocus;  // DeactiveSnd: channels keep sounding while the window is inactive
  int ownsOutput;        // 1 when this device opened the platform output (and closes it)
  StreamChannel* slots[SOUND_SLOTS];
};

struct SoundManager {
  int32_t error;                // the device's error; non-zero makes the start-up fail
  uint32_t currentMusicIndex;   // 0 or 1: the playing music is in slot 20 + index
  SoundDevice* device;          // owned; null when it could not be allocated
};

// The game's one sound manager, or null before start-up and after shut-down.
extern SoundManager* Sound;

// Creates a manager and initialises its device (error set on failure; the object is returned either way,
// null only when memory runs out). The output already open (as tests open it) is used as it stands.
SoundManager* CreateSoundManager(uint32_t globalFocus);
// Destroys every channel, closes the output the device opened, frees the manager. Null is ignored.
void DeleteSoundManager(SoundManager* manager);

void InitSoundDevice(SoundDevice* device, uint32_t globalFocus);
void ShutdownSoundDevice(SoundDevice* device);

// Starts `entry` of `archive` in `folder` on `slot`, replacing what the slot held. 1 when the entry was
// found and its thread started; 0 for a slot outside 0..127, no output, or a missing entry (slot left empty).
int OpenSoundChannel(SoundDevice* device, int slot, const char* archive, const char* entry, int32_t volume,
                     int32_t loopCount, int fadeIn, uint32_t fadeLength, const char* folder);
// Destroys and frees the slot's channel; the slot is empty afterwards. Slots outside 0..127 are ignored.
void DestroySoundSlot(SoundDevice* device, int slot);

// Music: the new track goes into the other music slot, looping without end. With the cross-fade flag and a
// length, the current track fades out while the new one fades in; otherwise the current one stops at once.
int PlayBgm(SoundManager* manager, const char* name, int32_t volume, int crossFade, uint32_t fadeLength);
void StopBgm(SoundManager* manager);
void FadeOutBgm(SoundManager* manager, uint32_t fadeLength);
void SetBgmVolume(SoundManager* manager, int32_t volume);

// Effect (voice 0) or voice (voice 1) on channel 0..9; loops without end when `loop` is set.
int PlayEffectOrVoice(SoundManager* manager, int channel, const char* name, int voice, int32_t volume, int loop);
void StopSound(SoundManager* manager, int channel, int voice);

// 1 while the slot's channel is starting, playing, or draining with samples still to be heard.
int IsChannelPlaying(SoundDevice* device, int slot);

// The script's waited-for effects (channels 0, 1, 2): 1 while one still plays; the records of those that
// ended lose their wait and loop flags.
int AnySoundEffectPlaying();
// Destroys the channels of slots 0, 1 and 2.
void StopAllSoundEffects();

// SoundVolume to attenuation in hundredths of a decibel: 2000 × log10(v / 1000) truncated towards zero,
// -10000 for 0; v is bounded to 0..1000 first.
int32_t VolumeToAttenuation(int32_t volume);

// The folder of an archive's sound by Settings.InstallType: voices (voice 1) from InstallSrc for types 0
// and 1, music and effects from InstallSrc for type 0; InstallDir otherwise.
const char* SoundFolder(int voice);
