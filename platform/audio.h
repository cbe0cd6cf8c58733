// Sound output: one mixer on a 44.1 kHz, 16-bit stereo output, fed by streaming buffers.
//
// A streaming buffer is a ring of bytes in its own PCM format (any rate, 1 to 8 channels, 16-bit signed),
// played looping by the mixer. Mono sounds on both sides; 3 to 8 channels stand in Vorbis's order (L C R;
// FL FR RL RR; FL C FR RL RR; FL C FR RL RR LFE; FL C FR SL SR RC LFE; FL C FR SL SR RL RR LFE) and are mixed
// down to the two sides with the weights of SDL's own conversion, a channel of one side kept to that side.
// Its writer locks a region ahead of the play cursor (one or two parts when the region wraps), fills it and
// unlocks it. The play cursor is the next byte the mixer will take; it advances only after the mixer has
// taken the bytes, so the region between the writer's position and the cursor is free to write. Volume is an
// attenuation in hundredths of a decibel, 0 full, -10000 silent.
//
// Threads: the mixer runs on the output device's thread (or on the caller of PlatformAudioMix in manual
// mode). A buffer is created, locked, unlocked, played, stopped and destroyed by one thread at a time (its
// channel's owner); the mixer only reads it. The output opens once and closes after every buffer is gone.
#pragma once
#include <cstdint>

struct PlatformAudioBuffer;

enum {
  PLATFORM_AUDIO_DEVICE = 0,  // the default SDL audio device (SDL_AUDIODRIVER picks the driver)
  PLATFORM_AUDIO_MANUAL = 1,  // no device: the mixer runs only when PlatformAudioMix is called
};

// Opens the output in the given mode. Returns 1, or 0 when there is no audio device (nothing stays open).
int PlatformAudioOpen(int mode);

// Closes the output; buffers still alive are destroyed first.
void PlatformAudioClose();

// 1 while the output is open.
int PlatformAudioIsOpen();

// Manual mode only: runs the mixer for `frames` stereo frames into `out` (2 × frames samples), advancing
// every playing buffer's cursor. Returns 1, or 0 (out untouched) when the output is not in manual mode.
int PlatformAudioMix(int16_t* out, int frames);

// The window's activation: while inactive, buffers made without global focus keep playing but are silent.
void PlatformAudioSetFocus(int active);

// Creates a stopped buffer of `bytes` (rounded down to whole frames) holding silence, at full volume.
// Returns null when the output is closed or the format is not 1 to 8 channels at 1..192000 Hz.
PlatformAudioBuffer* PlatformAudioCreateBuffer(uint32_t bytes, int rate, int channels, int globalFocus);

// Stops and frees the buffer; the mixer no longer reads it when this returns. Null is ignored.
void PlatformAudioDestroyBuffer(PlatformAudioBuffer* buffer);

// Locks `bytes` at byte `offset` (both taken modulo whole frames of the ring, at most the ring's size):
// part 1 runs from the offset towards the ring's end, part 2 (null, 0 when not needed) from the ring's start.
// Returns 1, or 0 when the arguments do not fit. Every successful lock is followed by one unlock. Until then
// the mixer does not read the locked bytes: should the cursor reach them (the writer fell a whole ring
// behind), the buffer is silent for that mix and its cursor moves on.
int PlatformAudioLock(PlatformAudioBuffer* buffer, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                      void** part2, uint32_t* bytes2);

// Hands what was written since the lock to the mixer.
void PlatformAudioUnlock(PlatformAudioBuffer* buffer);

// The play cursor in bytes.
uint32_t PlatformAudioGetPlayCursor(PlatformAudioBuffer* buffer);

// Frames the play cursor has moved over since the buffer was made (wraps of the ring included): how much of
// the buffer has been played, however far apart the calls.
uint64_t PlatformAudioGetFramesTaken(PlatformAudioBuffer* buffer);

// Size of the ring in bytes.
uint32_t PlatformAudioBufferBytes(PlatformAudioBuffer* buffer);

// Starts playing from the cursor: looping wraps at the ring's end, otherwise the buffer stops there.
void PlatformAudioPlay(PlatformAudioBuffer* buffer, int looping);

// Stops playing; the cursor stays.
void PlatformAudioStop(PlatformAudioBuffer* buffer);

// 1 while the buffer plays.
int PlatformAudioIsPlaying(PlatformAudioBuffer* buffer);

// Sets the attenuation in hundredths of a decibel (clamped to -10000..0).
void PlatformAudioSetVolume(PlatformAudioBuffer* buffer, int32_t hundredthsDb);

// The attenuation last set.
int32_t PlatformAudioGetVolume(PlatformAudioBuffer* buffer);
