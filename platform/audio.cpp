#include "platform/audio.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize")  // the mixing loops; clang vectorises them at -O2 already
#endif

enum { OUTPUT_RATE = 44100 };

struct PlatformAudioBuffer {
  uint8_t* data;
  uint32_t bytes;          // whole frames
  uint32_t frames;
  int rate;
  int channels;
  int blockAlign;
  int globalFocus;
  uint64_t step;           // source frames per output frame, 32.32 fixed point
  uint32_t frac;           // mixer only: position between the cursor's frame and the next
  std::atomic<uint32_t> cursor;     // bytes; written by the mixer only
  std::atomic<uint64_t> taken;      // frames the cursor has moved over since creation; the mixer only
  uint32_t lockFrame;      // the locked region in frames (under audio.lock): the mixer never reads it
  uint32_t lockFrames;     // 0 when not locked
  std::atomic<int> playing;
  std::atomic<int> looping;
  std::atomic<int32_t> attenuation;
  std::atomic<int32_t> gainQ16;     // 65536 = unity
  PlatformAudioBuffer* next;
  int32_t downmix[2][8];  // 3 channels and more: each channel's weight on the left and the right, 65536 = unity
};

// The output. Lifetime: from PlatformAudioOpen to PlatformAudioClose. `lock` guards the buffer list and is
// held by the mixer for a whole mix, so a buffer removed under it is never read again.
static struct {
  std::mutex lock;
  std::atomic<int> open;
  int mode;
  SDL_AudioDeviceID device;
  PlatformAudioBuffer* buffers;
  std::atomic<int> active{1};
  int32_t* accum;
  int accumFrames;
  int32_t downmix[9][2][8];  // by channel count 3..8: LearnDownmix's weights, set while the output opens
  int downmixKnown[9];       // 1 where SDL gave the weights
} audio;

// Where each channel of a stream of 3 to 8 channels, in Vorbis's order, stands in the SDL layout that holds
// it: the layout's channel count, then each stream channel's place in it. Places no stream channel takes stay
// silent (the LFE of 5.1 for three and five channels). `side` tells each stream channel's side: L or R, or C
// for the centres and the LFE, which are heard as SDL mixes them.
static const struct {
  int layout;
  int8_t place[8];
  const char* side;
} kVorbisInSdl[9] = {
    {0, {}, ""},
    {0, {}, ""},
    {0, {}, ""},
    {6, {0, 2, 1}, "LCR"},                      // L C R into FL FR FC LFE BL BR
    {4, {0, 1, 2, 3}, "LRLR"},                  // FL FR RL RR as FL FR BL BR
    {6, {0, 2, 1, 4, 5}, "LCRLR"},              // FL C FR RL RR into FL FR FC LFE BL BR
    {6, {0, 2, 1, 4, 5, 3}, "LCRLRC"},          // FL C FR RL RR LFE into FL FR FC LFE BL BR
    {7, {0, 2, 1, 5, 6, 4, 3}, "LCRLRCC"},      // FL C FR SL SR RC LFE into FL FR FC LFE BC SL SR
    {8, {0, 2, 1, 6, 7, 4, 5, 3}, "LCRLRLRC"},  // FL C FR SL SR RL RR LFE into FL FR FC LFE BL BR SL SR
};

// Asks SDL's channel conversion how it mixes each channel of an n-channel stream (3..8, Vorbis's order) down
// to stereo: one frame per stream channel, that channel alone at full level in its place, converted to two
// channels. The conversion is linear, so the two samples of each frame are that channel's weights. SDL also
// sends part of a rear or surround channel to the other side; a channel that stands on one side is kept to
// that side (its own side's weight stays SDL's). Returns 0 when SDL cannot convert the layout.
static int LearnDownmix(int n, int32_t weights[2][8]) {
  int m = kVorbisInSdl[n].layout;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, (Uint8)m, OUTPUT_RATE, AUDIO_F32SYS, 2, OUTPUT_RATE) != 1) return 0;
  cvt.len = n * m * (int)sizeof(float);
  std::vector<float> frames((size_t)cvt.len * (size_t)cvt.len_mult / sizeof(float), 0.f);
  for (int c = 0; c < n; c++) frames[(size_t)c * m + kVorbisInSdl[n].place[c]] = 1.f;
  cvt.buf = (Uint8*)frames.data();
  if (SDL_ConvertAudio(&cvt) != 0 || cvt.len_cvt != n * 2 * (int)sizeof(float)) return 0;
  for (int c = 0; c < n; c++) {
    char stands = kVorbisInSdl[n].side[c];
    for (int side = 0; side < 2; side++) {
      int across = (stands == 'L' && side == 1) || (stands == 'R' && side == 0);
      weights[side][c] = across ? 0 : (int32_t)lround(frames[(size_t)c * 2 + side] * 65536.0);
    }
  }
  return 1;
}

static int32_t GainFromAttenuation(int32_t hundredthsDb) {
  if (hundredthsDb <= -10000) return 0;
  if (hundredthsDb >= 0) return 65536;
  return (int32_t)lround(65536.0 * pow(10.0, hundredthsDb / 2000.0));
}

static inline int16_t SampleAt(const PlatformAudioBuffer* b, uint32_t frame, int ch) {
  int16_t s;
  memcpy(&s, b->data + (size_t)frame * b->blockAlign + (size_t)ch * 2, 2);
  return s;
}

// One side (0 left, 1 right) of a frame as the output hears it: mono on both sides, stereo as it stands, more
// channels through their down-mix weights.
static inline int32_t SideAt(const PlatformAudioBuffer* b, uint32_t frame, int side) {
  if (b->channels <= 2) return SampleAt(b, frame, b->channels == 2 ? side : 0);
  int64_t s = 0;
  for (int c = 0; c < b->channels; c++) s += (int64_t)SampleAt(b, frame, c) * b->downmix[side][c];
  return (int32_t)(s >> 16);
}

// Adds `frames` output frames of one buffer into acc (stereo int32) and advances its cursor.
static void MixBuffer(PlatformAudioBuffer* b, int32_t* acc, int frames, int audible) {
  uint32_t frame = b->cursor.load(std::memory_order_relaxed) / b->blockAlign;
  int looping = b->looping.load(std::memory_order_relaxed);
  int32_t gain = audible ? b->gainQ16.load(std::memory_order_relaxed) : 0;
  if (b->lockFrames) {
    // The writer is behind: the frames this mix would read (and the one after, for interpolation) are
    // locked. They are not touched; the buffer is silent for this mix and its cursor moves on.
    uint64_t need = (((uint64_t)frames * b->step + b->frac) >> 32) + 2;
    uint32_t n = b->frames;
    uint32_t ahead = (b->lockFrame + n - frame) % n;   // from the cursor to the lock's start
    uint32_t behind = (frame + n - b->lockFrame) % n;  // from the lock's start to the cursor
    if (need >= n || ahead < need || behind < b->lockFrames) gain = -1;
  }
  if (gain < 0) {
    uint64_t pos = (uint64_t)frames * b->step + b->frac;
    b->frac = (uint32_t)pos;
    uint64_t moved = frame + (pos >> 32);
    b->taken.fetch_add(pos >> 32, std::memory_order_relaxed);
    if (moved >= b->frames && !looping) {
      b->frac = 0;
      b->playing.store(0, std::memory_order_relaxed);
      moved = 0;
    }
    b->cursor.store((uint32_t)(moved % b->frames) * b->blockAlign, std::memory_order_release);
    return;
  }
  int i = 0;
  if (b->step == (1ull << 32) && b->channels == 2) {
    // Same format as the output: take frames as they stand.
    while (i < frames) {
      uint32_t run = b->frames - frame;
      if ((uint32_t)(frames - i) < run) run = (uint32_t)(frames - i);
      const int16_t* src = (const int16_t*)(b->data + (size_t)frame * 4);
      int32_t* dst = acc + 2 * i;
      uint32_t samples = 2 * run;
      if (gain == 65536) {
        for (uint32_t k = 0; k < samples; k++) dst[k] += src[k];
      } else if (gain != 0) {
        // |sample × gain| < 2^31 for gains up to unity.
        for (uint32_t k = 0; k < samples; k++) dst[k] += (src[k] * gain) >> 16;
      }
      i += (int)run;
      frame += run;
      b->taken.fetch_add(run, std::memory_order_relaxed);
      if (frame >= b->frames) {
        frame = 0;
        if (!looping) {
          b->playing.store(0, std::memory_order_relaxed);
          break;
        }
      }
    }
  } else {
    // Other rates, mono and more channels: linear interpolation between the cursor's frame and the next.
    uint64_t advanced = 0;
    for (; i < frames; i++) {
      uint32_t nextFrame = frame + 1 < b->frames ? frame + 1 : (looping ? 0 : frame);
      for (int ch = 0; ch < 2; ch++) {
        int32_t a = SideAt(b, frame, ch), z = SideAt(b, nextFrame, ch);
        int32_t s = a + (int32_t)(((int64_t)(z - a) * b->frac) >> 32);
        acc[2 * i + ch] += (int32_t)(((int64_t)s * gain) >> 16);
      }
      uint64_t pos = (uint64_t)b->frac + b->step;
      b->frac = (uint32_t)pos;
      frame += (uint32_t)(pos >> 32);
      advanced += pos >> 32;
      if (frame >= b->frames) {
        frame %= b->frames;
        if (!looping) {
          frame = 0;
          b->frac = 0;
          b->playing.store(0, std::memory_order_relaxed);
          break;
        }
      }
    }
    b->taken.fetch_add(advanced, std::memory_order_relaxed);
  }
  b->cursor.store(frame * b->blockAlign, std::memory_order_release);
}

// Mixes every playing buffer into `out`; the caller holds audio.lock.
static void MixLocked(int16_t* out, int frames) {
  if (audio.accumFrames < frames) {
    free(audio.accum);
    audio.accum = (int32_t*)malloc(sizeof(int32_t) * 2 * (size_t)frames);
    audio.accumFrames = audio.accum ? frames : 0;
    if (!audio.accum) {
      memset(out, 0, sizeof(int16_t) * 2 * (size_t)frames);
      return;
    }
  }
  int32_t* acc = audio.accum;
  memset(acc, 0, sizeof(int32_t) * 2 * (size_t)frames);
  int active = audio.active.load(std::memory_order_relaxed);
  for (PlatformAudioBuffer* b = audio.buffers; b; b = b->next) {
    if (!b->playing.load(std::memory_order_acquire)) continue;
    MixBuffer(b, acc, frames, active || b->globalFocus);
  }
  for (int i = 0; i < 2 * frames; i++) {
    int32_t s = acc[i];
    out[i] = (int16_t)(s > 32767 ? 32767 : s < -32768 ? -32768 : s);
  }
}

static void SDLCALL DeviceCallback(void*, Uint8* stream, int len) {
  std::lock_guard<std::mutex> g(audio.lock);
  MixLocked((int16_t*)stream, len / 4);
}

int PlatformAudioOpen(int mode) {
  if (audio.open.load()) return 0;
  audio.mode = mode;
  audio.buffers = nullptr;
  for (int n = 3; n <= 8; n++) audio.downmixKnown[n] = LearnDownmix(n, audio.downmix[n]);
  if (mode == PLATFORM_AUDIO_DEVICE) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec want, have;
    memset(&want, 0, sizeof want);
    want.freq = OUTPUT_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = DeviceCallback;
    // No changes allowed: SDL converts to whatever the device takes.
    audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio.device == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return 0;
    }
    audio.open.store(1);
    SDL_PauseAudioDevice(audio.device, 0);
    return 1;
  }
  audio.device = 0;
  audio.open.store(1);
  return 1;
}

void PlatformAudioClose() {
  if (!audio.open.load()) return;
  if (audio.device) {
    SDL_CloseAudioDevice(audio.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio.device = 0;
  }
  while (audio.buffers) PlatformAudioDestroyBuffer(audio.buffers);
  free(audio.accum);
  audio.accum = nullptr;
  audio.accumFrames = 0;
  audio.open.store(0);
}

int PlatformAudioIsOpen() { return audio.open.load(); }

int PlatformAudioMix(int16_t* out, int frames) {
  if (!audio.open.load() || audio.mode != PLATFORM_AUDIO_MANUAL || frames < 0) return 0;
  std::lock_guard<std::mutex> g(audio.lock);
  MixLocked(out, frames);
  return 1;
}

void PlatformAudioSetFocus(int active) { audio.active.store(active ? 1 : 0); }

PlatformAudioBuffer* PlatformAudioCreateBuffer(uint32_t bytes, int rate, int channels, int globalFocus) {
  if (!audio.open.load() || channels < 1 || channels > 8 || rate < 1 || rate > 192000) return nullptr;
  if (channels > 2 && !audio.downmixKnown[channels]) return nullptr;
  int blockAlign = channels * 2;
  uint32_t frames = bytes / blockAlign;
  if (frames == 0) return nullptr;
  PlatformAudioBuffer* b = new (std::nothrow) PlatformAudioBuffer;
  if (!b) return nullptr;
  b->data = (uint8_t*)calloc(frames, blockAlign);
  if (!b->data) {
    delete b;
    return nullptr;
  }
  b->frames = frames;
  b->bytes = frames * blockAlign;
  b->rate = rate;
  b->channels = channels;
  b->blockAlign = blockAlign;
  b->globalFocus = globalFocus ? 1 : 0;
  if (channels > 2) memcpy(b->downmix, audio.downmix[channels], sizeof b->downmix);
  b->step = ((uint64_t)rate << 32) / OUTPUT_RATE;
  b->frac = 0;
  b->cursor.store(0);
  b->taken.store(0);
  b->lockFrame = 0;
  b->lockFrames = 0;
  b->playing.store(0);
  b->looping.store(0);
  b->attenuation.store(0);
  b->gainQ16.store(65536);
  std::lock_guard<std::mutex> g(audio.lock);
  b->next = audio.buffers;
  audio.buffers = b;
  return b;
}

void PlatformAudioDestroyBuffer(PlatformAudioBuffer* buffer) {
  if (!buffer) return;
  {
    std::lock_guard<std::mutex> g(audio.lock);
    for (PlatformAudioBuffer** p = &audio.buffers; *p; p = &(*p)->next) {
      if (*p == buffer) {
        *p = buffer->next;
        break;
      }
    }
  }
  free(buffer->data);
  delete buffer;
}

int PlatformAudioLock(PlatformAudioBuffer* buffer, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                      void** part2, uint32_t* bytes2) {
  if (!buffer || offset >= buffer->bytes || bytes > buffer->bytes) return 0;
  offset -= offset % buffer->blockAlign;
  uint32_t first = buffer->bytes - offset;
  if (first > bytes) first = bytes;
  {
    std::lock_guard<std::mutex> g(audio.lock);
    buffer->lockFrame = offset / buffer->blockAlign;
    buffer->lockFrames = (bytes + buffer->blockAlign - 1) / buffer->blockAlign;
  }
  *part1 = buffer->data + offset;
  *bytes1 = first;
  if (bytes > first) {
    *part2 = buffer->data;
    *bytes2 = bytes - first;
  } else {
    *part2 = nullptr;
    *bytes2 = 0;
  }
  return 1;
}

void PlatformAudioUnlock(PlatformAudioBuffer* buffer) {
  if (!buffer) return;
  std::lock_guard<std::mutex> g(audio.lock);
  buffer->lockFrames = 0;
}

uint32_t PlatformAudioGetPlayCursor(PlatformAudioBuffer* buffer) {
  return buffer ? buffer->cursor.load(std::memory_order_acquire) : 0;
}

uint64_t PlatformAudioGetFramesTaken(PlatformAudioBuffer* buffer) {
  return buffer ? buffer->taken.load(std::memory_order_acquire) : 0;
}

uint32_t PlatformAudioBufferBytes(PlatformAudioBuffer* buffer) { return buffer ? buffer->bytes : 0; }

void PlatformAudioPlay(PlatformAudioBuffer* buffer, int looping) {
  if (!buffer) return;
  buffer->looping.store(looping ? 1 : 0, std::memory_order_relaxed);
  buffer->playing.store(1, std::memory_order_release);
}

void PlatformAudioStop(PlatformAudioBuffer* buffer) {
  if (buffer) buffer->playing.store(0, std::memory_order_release);
}

int PlatformAudioIsPlaying(PlatformAudioBuffer* buffer) {
  return buffer ? buffer->playing.load(std::memory_order_acquire) : 0;
}

void PlatformAudioSetVolume(PlatformAudioBuffer* buffer, int32_t hundredthsDb) {
  if (!buffer) return;
  if (hundredthsDb < -10000) hundredthsDb = -10000;
  if (hundredthsDb > 0) hundredthsDb = 0;
  buffer->attenuation.store(hundredthsDb, std::memory_order_relaxed);
  buffer->gainQ16.store(GainFromAttenuation(hundredthsDb), std::memory_order_relaxed);
}

int32_t PlatformAudioGetVolume(PlatformAudioBuffer* buffer) {
  return buffer ? buffer->attenuation.load(std::memory_order_relaxed) : -10000;
}
