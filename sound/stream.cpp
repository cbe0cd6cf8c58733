#include "sound/stream.h"

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/audio.h"
#include "platform/clock.h"
#include "sound/sound.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize")  // the sample conversion; clang vectorises it at -O2 already
#endif

// Reads the next block of the entry into the sync layer, never beyond the entry's end. Returns the bytes read.
static long ReadEntryBlock(StreamChannel* ch) {
  uint64_t left = ch->entry.size > ch->entryRead ? ch->entry.size - ch->entryRead : 0;
  long want = left < (uint64_t)STREAM_READ_BYTES ? (long)left : (long)STREAM_READ_BYTES;
  if (want == 0 || !ch->entry.stream) return 0;
  char* dst = ogg_sync_buffer(&ch->sync, want);
  if (!dst) return 0;
  size_t got = fread(dst, 1, (size_t)want, ch->entry.stream);
  if (ogg_sync_wrote(&ch->sync, (long)got) != 0) return 0;
  ch->entryRead += got;
  return (long)got;
}

void ClearOggDecoder(StreamChannel* ch) {
  if (ch->dspInit) {
    vorbis_block_clear(&ch->block);
    vorbis_dsp_clear(&ch->dsp);
    ch->dspInit = 0;
  }
  if (ch->streamInit) {
    ogg_stream_clear(&ch->stream);
    ch->streamInit = 0;
  }
  if (ch->syncInit) {
    ogg_sync_clear(&ch->sync);
    ch->syncInit = 0;
  }
  if (ch->infoInit) {
    vorbis_comment_clear(&ch->comment);
    vorbis_info_clear(&ch->info);
    ch->infoInit = 0;
  }
  ch->decoderOpen = 0;
}

// Reads the three Vorbis headers from the entry's start. 1 when all three were accepted.
static int ReadHeaders(StreamChannel* ch) {
  ogg_sync_init(&ch->sync);
  ch->syncInit = 1;
  vorbis_info_init(&ch->info);
  vorbis_comment_init(&ch->comment);
  ch->infoInit = 1;
  int headers = 0;
  for (;;) {
    int r = ogg_sync_pageout(&ch->sync, &ch->page);
    if (r == 0) {
      if (ReadEntryBlock(ch) == 0) return 0;  // the entry ended before the headers
      continue;
    }
    if (r < 0) {
      if (headers == 0) return 0;  // the first page must start the entry
      continue;
    }
    if (!ch->streamInit) {
      if (!ogg_page_bos(&ch->page)) return 0;
      if (ogg_stream_init(&ch->stream, ogg_page_serialno(&ch->page)) != 0) return 0;
      ch->streamInit = 1;
    } else if (ogg_page_serialno(&ch->page) != ch->stream.serialno) {
      continue;  // a page of another logical stream
    }
    if (ogg_stream_pagein(&ch->stream, &ch->page) < 0) return 0;
    for (;;) {
      int p = ogg_stream_packetout(&ch->stream, &ch->packet);
      if (p == 0) break;
      if (p < 0) return 0;
      if (vorbis_synthesis_headerin(&ch->info, &ch->comment, &ch->packet) < 0) return 0;
      if (++headers == 3) return 1;
    }
  }
}

int OpenOggStream(StreamChannel* ch, int reopen) {
  if (!ch->entry.stream) return 0;
  if (!reopen && !PlatformAudioIsOpen()) return 0;
  if (ch->decoderOpen || ch->syncInit || ch->streamInit || ch->infoInit || ch->dspInit) ClearOggDecoder(ch);
  ch->eosSeen = 0;
  if (!ReadHeaders(ch)) {
    ClearOggDecoder(ch);
    return 0;
  }
  int channels = ch->info.channels, rate = (int)ch->info.rate;
  // The buffer keeps the first open's format: a reopened stream must match it.
  if (channels < 1 || channels > 8 || rate < 1 || rate > 192000 ||
      (reopen && (channels != ch->channels || rate != ch->rate))) {
    ClearOggDecoder(ch);
    return 0;
  }
  if (vorbis_synthesis_init(&ch->dsp, &ch->info) != 0) {
    ClearOggDecoder(ch);
    return 0;
  }
  if (vorbis_block_init(&ch->dsp, &ch->block) != 0) {
    vorbis_dsp_clear(&ch->dsp);
    ClearOggDecoder(ch);
    return 0;
  }
  ch->dspInit = 1;
  ch->decoderOpen = 1;
  ch->samplesPerConversion = STREAM_CONVERSION_SAMPLES / 2 / channels;
  if (reopen) return 1;

  ch->channels = channels;
  ch->rate = rate;
  ch->blockAlign = channels * 2;
  ch->bytesPerSecond = (uint32_t)(ch->blockAlign * rate);
  ch->bufferBytes = 8 * ch->bytesPerSecond;
  // A chunk is at most 80 % of four seconds of 44.1 kHz audio in this channel count, and never more than
  // half of the buffer, so that the writer always finds room for it behind the play cursor; nor more than
  // the staging buffer holds. From three channels on the staging buffer is the limit wherever half the buffer
  // (8 x channels x rate bytes) is larger than it: at three channels above 23,520 Hz, at four above 17,640 Hz.
  uint32_t cap = (uint32_t)(channels * 352800 * 0.8);
  if (cap > ch->bufferBytes / 2) cap = ch->bufferBytes / 2;
  if (cap > STREAM_STAGING_BYTES) cap = STREAM_STAGING_BYTES;
  ch->chunkCap = cap - cap % ch->blockAlign;
  ch->buffer = PlatformAudioCreateBuffer(ch->bufferBytes, rate, channels, (int)ch->globalFocus);
  if (!ch->buffer) {
    ClearOggDecoder(ch);
    return 0;
  }
  uint64_t word = ch->fade.load(std::memory_order_acquire);
  ChannelFade f = UnpackChannelFade(word);
  if (f.direction == 1) {
    PlatformAudioSetVolume(ch->buffer, -10000);
    // The fade-in runs from the stream's first sound; a request posted meanwhile stays as it was posted.
    f.start = PlatformTimeMs();
    ch->fade.compare_exchange_strong(word, PackChannelFade(f), std::memory_order_acq_rel);
  } else {
    PlatformAudioSetVolume(ch->buffer, VolumeToAttenuation(ch->currentVolume));
  }
  ch->firstFill = 1;
  ch->silenced = 0;
  ch->chunkReady = 0;
  ch->chunkBytes = 0;
  ch->total = 0;
  ch->writePosition = 0;
  return 1;
}

// × 32767, bounded, truncated towards zero; written without branches so that the loops vectorise.
static inline int16_t ToSample(float f) {
  float v = f * 32767.f;
  v = v < -32768.f ? -32768.f : v;
  v = v > 32767.f ? 32767.f : v;
  return (int16_t)(int32_t)v;
}

// Moves decoded PCM out of the synthesis state into the staging buffer, up to the chunk cap. Returns 1 when
// the cap stopped it (PCM may be left for the next call).
static int TakePcm(StreamChannel* ch, uint32_t* staged) {
  float** pcm;
  int n;
  int channels = ch->channels;
  while ((n = vorbis_synthesis_pcmout(&ch->dsp, &pcm)) > 0) {
    uint32_t room = (ch->chunkCap - *staged) / ch->blockAlign;
    if (room == 0) return 1;
    int m = n < ch->samplesPerConversion ? n : ch->samplesPerConversion;
    if ((uint32_t)m > room) m = (int)room;
    int16_t* out = ch->conversion;
    if (channels == 2) {
      const float* l = pcm[0];
      const float* r = pcm[1];
      for (int j = 0; j < m; j++) {
        out[2 * j] = ToSample(l[j]);
        out[2 * j + 1] = ToSample(r[j]);
      }
    } else if (channels == 1) {
      const float* c = pcm[0];
      for (int j = 0; j < m; j++) out[j] = ToSample(c[j]);
    } else {
      for (int c = 0; c < channels; c++) {
        const float* in = pcm[c];
        for (int j = 0; j < m; j++) out[j * channels + c] = ToSample(in[j]);
      }
    }
    uint32_t bytes = (uint32_t)(m * ch->blockAlign);
    memcpy(ch->staging + *staged, out, bytes);
    *staged += bytes;
    vorbis_synthesis_read(&ch->dsp, m);
  }
  return 0;
}

int DecodeOggChunk(StreamChannel* ch) {
  if (ch->chunkReady) return 2;
  if (!ch->decoderOpen) return -1;
  uint32_t staged = 0;
  int result = 1;
  for (;;) {
    // Decoded samples first: what the cap held back last time comes out before anything new.
    if (TakePcm(ch, &staged)) break;
    int p = ogg_stream_packetout(&ch->stream, &ch->packet);
    if (p > 0) {
      if (vorbis_synthesis(&ch->block, &ch->packet) == 0) vorbis_synthesis_blockin(&ch->dsp, &ch->block);
      continue;
    }
    if (p < 0) continue;  // a gap in the packet sequence: go on with the next packet
    if (ch->eosSeen) {
      result = 0;
      break;
    }
    int r = ogg_sync_pageout(&ch->sync, &ch->page);
    if (r > 0) {
      if (ogg_page_serialno(&ch->page) != ch->stream.serialno) continue;
      if (ogg_stream_pagein(&ch->stream, &ch->page) == 0 && ogg_page_eos(&ch->page)) ch->eosSeen = 1;
      continue;
    }
    if (r < 0) continue;  // bytes skipped to the next page
    // One block of compressed data a call; the end of the entry ends the stream.
    if (ReadEntryBlock(ch) == 0) result = 0;
    break;
  }
  ch->total += staged;
  ch->chunkBytes = staged;
  ch->chunkReady = 1;
  return result;
}

// Writes `bytes` of `src` (or silence when src is null) at `at`. 1 when the lock succeeded.
static int WriteRing(StreamChannel* ch, uint32_t at, const uint8_t* src, uint32_t bytes) {
  if (bytes == 0) return 1;
  void *p1, *p2;
  uint32_t n1, n2;
  if (!PlatformAudioLock(ch->buffer, at, bytes, &p1, &n1, &p2, &n2)) return 0;
  if (src) {
    memcpy(p1, src, n1);
    if (p2) memcpy(p2, src + n1, n2);
  } else {
    memset(p1, 0, n1);
    if (p2) memset(p2, 0, n2);
  }
  PlatformAudioUnlock(ch->buffer);
  return 1;
}

int FillSoundBuffer(StreamChannel* ch) {
  if (!ch->buffer) return 0;
  uint32_t bytes = ch->bufferBytes;
  uint32_t cursor = PlatformAudioGetPlayCursor(ch->buffer);
  uint32_t w = ch->writePosition;
  uint32_t freeSpace = cursor >= w ? cursor - w : bytes - w + cursor;
  uint32_t state = ch->state.load(std::memory_order_relaxed);
  if (ch->chunkReady && (ch->firstFill || freeSpace > ch->chunkBytes)) {
    if (ch->firstFill && ch->chunkBytes == 0 && state == CHANNEL_PLAYING) {
      // Nothing decoded yet: start playing with the first real data, not ahead of it.
      ch->chunkReady = 0;
      return 1;
    }
    if (WriteRing(ch, w, ch->staging, ch->chunkBytes)) {
      if (ch->firstFill) {
        PlatformAudioPlay(ch->buffer, 1);
        ch->firstFill = 0;
      }
      ch->writePosition = (w + ch->chunkBytes) % bytes;
    }
    ch->chunkReady = 0;
    if (state == CHANNEL_DRAINING) {
      ch->endMark = ch->writePosition == 0 ? bytes - 1 : ch->writePosition - 1;
      ch->lastPlayCursor = 0;
    }
    return 1;
  }
  if (state != CHANNEL_DRAINING || ch->chunkReady || freeSpace <= ch->chunkBytes) return 1;
  // The free space becomes silence. Of it, only what the cursor played since the last pass can hold
  // anything but silence: the rest was silenced before and nothing has written there since.
  if (!ch->silenced) {
    WriteRing(ch, w, nullptr, freeSpace);
    ch->silenced = 1;
  } else {
    uint32_t from = ch->silentEnd;
    WriteRing(ch, from, nullptr, cursor >= from ? cursor - from : bytes - from + cursor);
  }
  ch->silentEnd = cursor;
  ch->chunkBytes = (uint32_t)(ch->channels * 44100 / 16);
  ch->chunkBytes -= ch->chunkBytes % ch->blockAlign;
  if (!ch->finished.load(std::memory_order_relaxed)) {
    if (ch->total < bytes) {
      // The whole stream sits in the buffer from position 0.
      cursor = PlatformAudioGetPlayCursor(ch->buffer);
      if (cursor > ch->total || cursor < ch->lastPlayCursor) ch->finished.store(1, std::memory_order_release);
      ch->lastPlayCursor = cursor;
    } else {
      uint64_t e = ch->endMark, wc = (uint64_t)w + ch->chunkBytes;
      int done = w < e ? e < wc : (wc >= bytes && e < wc - bytes);
      if (done) ch->finished.store(1, std::memory_order_release);
    }
  }
  ch->writePosition = (w + ch->chunkBytes) % bytes;
  ch->chunkReady = 0;
  return 1;
}

void StreamChannelStartup(StreamChannel* ch) {
  ch->state.store(OpenOggStream(ch, 0) ? CHANNEL_PLAYING : CHANNEL_ERROR, std::memory_order_release);
}

uint64_t PackChannelFade(ChannelFade fade) {
  uint64_t direction = fade.direction > 0 ? 1 : fade.direction < 0 ? 2 : 0;
  if (!direction) return 0;
  uint64_t length = fade.length < kChannelFadeLengthMax ? fade.length : kChannelFadeLengthMax;
  return direction << 62 | length << 32 | fade.start;
}

ChannelFade UnpackChannelFade(uint64_t word) {
  uint32_t direction = (uint32_t)(word >> 62);
  return ChannelFade{direction == 1 ? 1 : direction == 2 ? -1 : 0, (uint32_t)word,
                     (uint32_t)(word >> 32) & kChannelFadeLengthMax};
}

ChannelFade LoadChannelFade(const StreamChannel* ch) {
  return UnpackChannelFade(ch->fade.load(std::memory_order_acquire));
}

// Applies a posted volume and the running fade.
static void StepVolume(StreamChannel* ch) {
  if (ch->volumeRequest.exchange(0, std::memory_order_acq_rel)) {
    int32_t v = ch->requestedVolume.load(std::memory_order_relaxed);
    if (v < 0) v = 0;
    if (v > 1000) v = 1000;
    if (LoadChannelFade(ch).direction == 0 && ch->buffer) PlatformAudioSetVolume(ch->buffer, VolumeToAttenuation(v));
    ch->currentVolume = v;  // a running fade now works towards or from this level
  }
  // One read of the whole request: a fade posted from now on is seen whole by the next pass.
  uint64_t word = ch->fade.load(std::memory_order_acquire);
  ChannelFade f = UnpackChannelFade(word);
  int32_t dir = f.direction;
  if (dir == 0) return;
  uint32_t length = f.length;
  uint32_t t = PlatformTimeMs() - f.start;
  if (t > length) t = length;
  int32_t v;
  if (length == 0) {
    v = dir > 0 ? ch->currentVolume : 0;
  } else {
    double step = (double)ch->currentVolume / (double)length * (double)t;
    v = dir > 0 ? (int32_t)step : ch->currentVolume - (int32_t)step;
  }
  if (v < 0) v = 0;
  if (v > 1000) v = 1000;
  if (ch->buffer) PlatformAudioSetVolume(ch->buffer, VolumeToAttenuation(v));
  if (t >= length) {
    // A fade-out posted while a fade-in ended keeps its direction: only the fade this pass ran is ended.
    if (ch->fade.compare_exchange_strong(word, 0, std::memory_order_acq_rel) && dir < 0 &&
        ch->state.load(std::memory_order_relaxed) != CHANNEL_ERROR)
      ch->state.store(CHANNEL_STOPPED, std::memory_order_release);
  }
}

int StreamChannelPass(StreamChannel* ch) {
  uint32_t state = ch->state.load(std::memory_order_relaxed);
  if (ch->stopRequest.load(std::memory_order_acquire) ||
      (state == CHANNEL_DRAINING && ch->finished.load(std::memory_order_relaxed))) {
    ch->state.store(CHANNEL_STOPPED, std::memory_order_release);
    return 0;
  }
  if (state == CHANNEL_STOPPED) return 0;
  if (state == CHANNEL_PLAYING) {
    if (DecodeOggChunk(ch) == 0) {
      int rewound = 0;
      if (ch->loopCount != 0 && fseeko(ch->entry.stream, (off_t)ch->startPosition, SEEK_SET) == 0) {
        ch->entryRead = 0;
        rewound = OpenOggStream(ch, 1);
      }
      if (rewound) {
        if (ch->loopCount > 0) ch->loopCount--;
      } else {
        // No loop left, or the stream could not be opened again: play out what is buffered.
        ClearOggDecoder(ch);
        ch->state.store(CHANNEL_DRAINING, std::memory_order_release);
      }
    }
  }
  FillSoundBuffer(ch);
  StepVolume(ch);
  ch->passes.fetch_add(1, std::memory_order_release);
  return 1;
}

static void StreamThreadProc(StreamChannel* ch) {
  std::lock_guard<std::mutex> hold(ch->handoff);
  StreamChannelStartup(ch);
  while (StreamChannelPass(ch)) {
    std::unique_lock<std::mutex> lk(ch->wakeLock);
    ch->wake.wait_for(lk, std::chrono::milliseconds(16),
                      [ch] { return ch->stopRequest.load(std::memory_order_acquire) != 0; });
  }
  PlatformAudioStop(ch->buffer);
  PlatformAudioDestroyBuffer(ch->buffer);
  ch->buffer = nullptr;
}

void CreateStreamChannel(StreamChannel* ch, const char* folder, const char* entryName, uint32_t globalFocus,
                         const char* archive, int32_t volume, int32_t loopCount, int fadeIn, uint32_t fadeLength,
                         int startThread) {
  ArchiveEntry entry;
  OpenStreamArchiveEntry(&entry, entryName, archive, folder);
  StartStreamChannel(ch, entry, globalFocus, volume, loopCount, fadeIn, fadeLength, startThread);
}

void StartStreamChannel(StreamChannel* ch, ArchiveEntry entry, uint32_t globalFocus, int32_t volume,
                        int32_t loopCount, int fadeIn, uint32_t fadeLength, int startThread) {
  ch->entry = entry;
  ch->state.store(CHANNEL_STARTING, std::memory_order_relaxed);
  ch->stopRequest.store(0, std::memory_order_relaxed);
  ch->finished.store(0, std::memory_order_relaxed);
  ch->volumeRequest.store(0, std::memory_order_relaxed);
  ch->firstFill = 0;
  ch->hasThread = 0;
  ch->startPosition = 0;
  ch->entryRead = 0;
  ch->writePosition = 0;
  ch->buffer = nullptr;
  ch->decoderOpen = 0;
  if (!ch->entry.stream) {
    ch->state.store(CHANNEL_ERROR, std::memory_order_release);
    return;
  }
  ch->startPosition = (int64_t)ftello(ch->entry.stream);
  ch->loopCount = loopCount;
  if (volume < 0) volume = 0;
  if (volume > 1000) volume = 1000;
  ch->currentVolume = volume;
  ch->globalFocus = globalFocus;
  ch->fade.store(PackChannelFade(ChannelFade{fadeIn ? 1 : 0, 0, fadeLength}), std::memory_order_relaxed);
  if (!startThread) return;
  std::lock_guard<std::mutex> hold(ch->handoff);
  ch->thread = std::thread(StreamThreadProc, ch);
  ch->hasThread = 1;
}

void DestroyStreamChannel(StreamChannel* ch) {
  if (ch->hasThread) {
    ch->stopRequest.store(1, std::memory_order_release);
    {
      std::lock_guard<std::mutex> lk(ch->wakeLock);
    }
    ch->wake.notify_all();
    ch->thread.join();
    ch->hasThread = 0;
  }
  ClearOggDecoder(ch);
  if (ch->buffer) {
    PlatformAudioStop(ch->buffer);
    PlatformAudioDestroyBuffer(ch->buffer);
    ch->buffer = nullptr;
  }
  CloseStreamArchiveEntry(&ch->entry);
}

int StartChannelFadeOut(StreamChannel* ch, uint32_t length) {
  if (length == 0) return 0;
  uint32_t state = ch->state.load(std::memory_order_acquire);
  if (state != CHANNEL_PLAYING && state != CHANNEL_STARTING) return 0;
  if (LoadChannelFade(ch).direction == -1) return 0;
  ch->fade.store(PackChannelFade(ChannelFade{-1, PlatformTimeMs(), length}), std::memory_order_release);
  return 1;
}

void RequestChannelVolume(StreamChannel* ch, int32_t volume) {
  ch->requestedVolume.store(volume, std::memory_order_relaxed);
  ch->volumeRequest.store(1, std::memory_order_release);
}
