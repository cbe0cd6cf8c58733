/*
 * Owns the table of streaming channels behind the global manager and maps effects, voices and
 * music onto fixed slot ranges. Each play call goes through Ready, which refuses a manager without
 * a working device, then OpenSoundChannel, which empties the slot, builds a channel whose own
 * thread decodes and plays the entry, and drops it again when it failed without starting a thread.
 * Music alternates between slots 20 and 21 through currentMusicIndex so one track can fade while
 * the next starts. Shut-down destroys every slot before the output is closed.
 */
#include "sound/sound.h"

#include <cmath>
#include <new>

#include "app/settings.h"
#include "platform/audio.h"
#include "sound/scriptsound.h"
#include "sound/stream.h"

SoundManager* Sound = nullptr;

int32_t VolumeToAttenuation(int32_t volume) {
  if (volume < 0) volume = 0;
  if (volume > 1000) volume = 1000;
  // log10 of zero is minus infinity, so silence gets its own floor; 1 gives -6000, 500 gives -602
  // (from -602.06), 1000 gives 0.
  if (volume == 0) return -10000;
  return (int32_t)(2000.0 * log10((double)volume / 1000.0));
}

const char* SoundFolder(int voice) {
  // With InstallType 1, voices come from InstallSrc while music and effects come from InstallDir.
  uint32_t limit = voice ? 1 : 0;
  return Settings.InstallType <= limit ? Settings.InstallSrc : Settings.InstallDir;
}

void InitSoundDevice(SoundDevice* device, uint32_t globalFocus) {
  device->error = 0;
  device->globalFocus = globalFocus;
  device->ownsOutput = 0;
  for (int i = 0; i < SOUND_SLOTS; i++) device->slots[i] = nullptr;
  // An output that is already open is used but not owned, so ShutdownSoundDevice leaves it open.
  if (PlatformAudioIsOpen()) return;
  if (!PlatformAudioOpen(PLATFORM_AUDIO_DEVICE)) {
    device->error = -1;
    return;
  }
  device->ownsOutput = 1;
}

void DestroySoundSlot(SoundDevice* device, int slot) {
  if (!device || slot < 0 || slot >= SOUND_SLOTS || !device->slots[slot]) return;
  // The channel's thread is joined before the delete, so the pointer is cleared only once nothing
  // runs on it.
  DestroyStreamChannel(device->slots[slot]);
  delete device->slots[slot];
  device->slots[slot] = nullptr;
}

void ShutdownSoundDevice(SoundDevice* device) {
  for (int i = 0; i < SOUND_SLOTS; i++) DestroySoundSlot(device, i);
  if (device->ownsOutput) PlatformAudioClose();
  device->ownsOutput = 0;
}

SoundManager* CreateSoundManager(uint32_t globalFocus) {
  SoundManager* m = new (std::nothrow) SoundManager;
  if (!m) return nullptr;
  m->error = 0;
  m->currentMusicIndex = 0;
  m->device = new (std::nothrow) SoundDevice;
  if (!m->device) {
    m->error = -1;
    // The manager is still returned, with error -1, so the caller sees a failed start-up rather
    // than no memory; DeleteSoundManager accepts the null device.
    return m;
  }
  InitSoundDevice(m->device, globalFocus);
  m->error = m->device->error;
  return m;
}

void DeleteSoundManager(SoundManager* manager) {
  if (!manager) return;
  if (manager->device) {
    ShutdownSoundDevice(manager->device);
    delete manager->device;
  }
  if (Sound == manager) Sound = nullptr;
  delete manager;
}

// A usable device: allocated and initialised without error.
static SoundDevice* Ready(SoundManager* manager) {
  if (!manager || !manager->device || manager->device->error != 0) return nullptr;
  return manager->device;
}

int OpenSoundChannel(SoundDevice* device, int slot, const char* archive, const char* entry, int32_t volume,
                     int32_t loopCount, int fadeIn, uint32_t fadeLength, const char* folder) {
  if (!device || device->error != 0 || slot < 0 || slot >= SOUND_SLOTS) return 0;
  DestroySoundSlot(device, slot);
  StreamChannel* ch = new (std::nothrow) StreamChannel;
  if (!ch) return 0;
  CreateStreamChannel(ch, folder, entry, device->globalFocus, archive, volume, loopCount, fadeIn, fadeLength);
  device->slots[slot] = ch;
  // A missing entry sets the error before any thread exists and fails here; a started thread
  // reports STARTING, so failures it finds later leave the slot filled and return 1.
  if (ch->state.load(std::memory_order_acquire) == CHANNEL_ERROR && !ch->hasThread) {
    DestroySoundSlot(device, slot);
    return 0;
  }
  return 1;
}

int PlayBgm(SoundManager* manager, const char* name, int32_t volume, int crossFade, uint32_t fadeLength) {
  SoundDevice* device = Ready(manager);
  if (!device) return 0;
  const char* folder = SoundFolder(0);
  // With index 0 the current track is in slot 20 and the new one goes to 21, index becoming 1; the
  // next call reverses this.
  int current = SOUND_MUSIC_SLOT + (int)manager->currentMusicIndex;
  // A cross-fade of no length is no cross-fade: the old track stops now rather than playing on beside
  // the new one.
  int fading = crossFade && fadeLength > 0;
  if (fading) {
    // The target slot is emptied by OpenSoundChannel, so a track still fading there from the
    // cross-fade before is cut off.
    if (device->slots[current]) StartChannelFadeOut(device->slots[current], fadeLength);
  } else {
    DestroySoundSlot(device, current);
    fadeLength = 0;
  }
  manager->currentMusicIndex ^= 1;
  return OpenSoundChannel(device, SOUND_MUSIC_SLOT + (int)manager->currentMusicIndex, "bgm.arc", name, volume, -1,
                          fading, fadeLength, folder);
}

void StopBgm(SoundManager* manager) {
  SoundDevice* device = Ready(manager);
  if (device) DestroySoundSlot(device, SOUND_MUSIC_SLOT + (int)manager->currentMusicIndex);
}

void FadeOutBgm(SoundManager* manager, uint32_t fadeLength) {
  SoundDevice* device = Ready(manager);
  if (!device) return;
  StreamChannel* ch = device->slots[SOUND_MUSIC_SLOT + manager->currentMusicIndex];
  if (ch) StartChannelFadeOut(ch, fadeLength);
}

void SetBgmVolume(SoundManager* manager, int32_t volume) {
  SoundDevice* device = Ready(manager);
  if (!device) return;
  // Both slots take the level, so a track fading out also works from the new volume.
  for (int slot = SOUND_MUSIC_SLOT; slot <= SOUND_MUSIC_SLOT + 1; slot++)
    if (device->slots[slot]) RequestChannelVolume(device->slots[slot], volume);
}

int PlayEffectOrVoice(SoundManager* manager, int channel, const char* name, int voice, int32_t volume, int loop) {
  SoundDevice* device = Ready(manager);
  if (!device || channel < 0 || channel >= 10) return 0;
  int slot = channel + (voice ? SOUND_VOICE_SLOT : SOUND_EFFECT_SLOT);
  DestroySoundSlot(device, slot);
  // Voice channel 3 lands in slot 13; loopCount -1 loops without end, 0 plays once.
  return OpenSoundChannel(device, slot, voice ? "voice.arc" : "se.arc", name, volume, loop ? -1 : 0, 0, 0,
                          SoundFolder(voice));
}

void StopSound(SoundManager* manager, int channel, int voice) {
  SoundDevice* device = Ready(manager);
  if (!device || channel < 0 || channel >= 10) return;
  DestroySoundSlot(device, channel + (voice ? SOUND_VOICE_SLOT : SOUND_EFFECT_SLOT));
}

int IsChannelPlaying(SoundDevice* device, int slot) {
  if (!device || slot < 0 || slot >= SOUND_SLOTS || !device->slots[slot]) return 0;
  StreamChannel* ch = device->slots[slot];
  switch (ch->state.load(std::memory_order_acquire)) {
    case CHANNEL_STARTING:
    case CHANNEL_PLAYING:
      return 1;
    case CHANNEL_DRAINING:
      // Draining counts as playing until the thread marks the buffered samples as heard.
      return ch->finished.load(std::memory_order_acquire) ? 0 : 1;
    default:
      return 0;
  }
}

int AnySoundEffectPlaying() {
  SoundDevice* device = Ready(Sound);
  int any = 0;
  for (int i = 0; i < 3; i++) {
    ScriptSoundEffect* r = &ScriptSoundEffects[i];
    if (!r->wait) continue;
    if (device && IsChannelPlaying(device, SOUND_EFFECT_SLOT + i)) {
      any = 1;
    } else {
      // Ended or device-less effects lose their flags, so the record no longer holds them as
      // waited for.
      r->loop = 0;
      r->wait = 0;
    }
  }
  return any;
}

void StopAllSoundEffects() {
  SoundDevice* device = Ready(Sound);
  if (!device) return;
  // Only the script's three channels are cleared; the menu effect on channel 4 plays on.
  for (int i = 0; i < 3; i++) DestroySoundSlot(device, SOUND_EFFECT_SLOT + i);
}
