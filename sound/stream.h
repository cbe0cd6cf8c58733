// Streaming channels: one Ogg Vorbis stream from an archive entry, decoded with libogg and libvorbis into
// its own looping output buffer of eight seconds by its own thread.
//
// Lifetime: the record is allocated by its owner (the sound device's slot table), started by
// CreateStreamChannel, stopped and emptied by DestroyStreamChannel, then freed by the owner.
//
// Threads: the main thread writes the stop request, the volume request with its requested volume and the
// fade request; it reads the state and the finished flag. These words are atomic, published with release and
// read with acquire. The fade's direction, start and length are one word, so the thread never sees half of a
// new request beside half of the old one. The thread takes a request with an exchange and ends a fade with a
// compare-exchange, so a request posted while the thread works is never lost. Everything else belongs to the
// thread while it runs.
#pragma once
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "display/archive.h"

struct PlatformAudioBuffer;

// ChannelState.
enum {
  CHANNEL_PLAYING = 0,   // the stream is being decoded
  CHANNEL_DRAINING = 1,  // decoded to its end, no loop left; the buffer plays out
  CHANNEL_STOPPED = 2,   // stop request, end of a fade-out or drain finished; the thread ends
  CHANNEL_STARTING = 3,  // the thread has not yet opened the stream
  CHANNEL_ERROR = 4,     // entry not found (no thread), or not an Ogg Vorbis stream
};

enum {
  STREAM_CONVERSION_SAMPLES = 8192,
  STREAM_STAGING_BYTES = 564480,  // the largest chunk: 80 % of four seconds of 44.1 kHz 16-bit stereo, whatever
                                  // the channel count
  STREAM_READ_BYTES = 4096,
};

// A fade request as one value: direction 1 fading in, -1 fading out, 0 none; start and length in ms.
struct ChannelFade {
  int32_t direction;
  uint32_t start;
  uint32_t length;
};

// The longest fade a request holds (about twelve days); longer lengths are cut to it.
constexpr uint32_t kChannelFadeLengthMax = (1u << 30) - 1;

// The fade request packed into the channel's fade word, and back.
uint64_t PackChannelFade(ChannelFade fade);
ChannelFade UnpackChannelFade(uint64_t word);

struct StreamChannel {
  ArchiveEntry entry{};
  std::atomic<uint32_t> state{CHANNEL_STARTING};
  std::atomic<uint32_t> stopRequest{0};
  int32_t loopCount = 0;  // -1 endless, 0 play once, n > 0 n more passes
  std::atomic<uint32_t> finished{0};
  uint32_t globalFocus = 0;
  uint32_t firstFill = 0;
  std::thread thread;
  int hasThread = 0;
  std::mutex handoff;  // held by the creator while it starts the thread, then by the thread until it ends
  std::mutex wakeLock;
  std::condition_variable wake;  // the thread's 16 ms sleep, cut short by the stop request
  int64_t startPosition = 0;     // the entry's first byte in the archive stream
  uint64_t entryRead = 0;        // bytes of the entry read since the last rewind (never beyond its size)
  uint32_t bufferBytes = 0;
  uint32_t writePosition = 0;
  uint32_t endMark = 0;
  int channels = 0;
  int rate = 0;
  int blockAlign = 0;
  uint32_t bytesPerSecond = 0;
  PlatformAudioBuffer* buffer = nullptr;
  std::atomic<uint64_t> fade{0};  // the fade request (PackChannelFade); 0 is no fade
  int32_t currentVolume = 0;      // SoundVolume 0..1000 (thread's after start)
  std::atomic<uint32_t> volumeRequest{0};
  std::atomic<int32_t> requestedVolume{0};
  uint32_t lastPlayCursor = 0;
  uint32_t silenced = 0;    // 1 once the drain has silenced the whole free space
  uint32_t silentEnd = 0;   // the play cursor when the drain last silenced up to it
  int32_t samplesPerConversion = 0;
  uint32_t chunkBytes = 0;
  uint32_t chunkCap = 0;
  uint64_t total = 0;  // PCM bytes handed to the buffer since the channel opened, loops included
  uint32_t chunkReady = 0;
  uint32_t decoderOpen = 0;
  int syncInit = 0, streamInit = 0, infoInit = 0, dspInit = 0;
  int eosSeen = 0;
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  ogg_sync_state sync{};
  ogg_page page{};
  ogg_stream_state stream{};
  ogg_packet packet{};
  vorbis_info info{};
  vorbis_comment comment{};
  std::atomic<uint32_t> passes{0};  // passes of the thread's loop, for tests that wait for one
  int16_t conversion[STREAM_CONVERSION_SAMPLES];
  uint8_t staging[STREAM_STAGING_BYTES];
};

// Opens `entryName` in `archive` inside `folder` and, when found, starts the thread (startThread 0: no thread;
// the caller drives the channel with StreamChannelStartup and StreamChannelPass, as tests and benchmarks do).
// State 4 and no thread when the entry is missing. `volume` is the SoundVolume, `loopCount` -1/0/n.
void CreateStreamChannel(StreamChannel* ch, const char* folder, const char* entryName, uint32_t globalFocus,
                         const char* archive, int32_t volume, int32_t loopCount, int fadeIn, uint32_t fadeLength,
                         int startThread = 1);

// As CreateStreamChannel with the entry already open (a null stream gives state 4); the channel owns it.
void StartStreamChannel(StreamChannel* ch, ArchiveEntry entry, uint32_t globalFocus, int32_t volume,
                        int32_t loopCount, int fadeIn, uint32_t fadeLength, int startThread = 1);

// Stops the thread (waking it at once), waits for it and frees the buffer, decoder and entry. The caller
// frees the record.
void DestroyStreamChannel(StreamChannel* ch);

// Starts a fade-out over `length` ms from the current volume. 0 (nothing changes) for length 0, a channel
// neither playing nor starting, or one already fading out. A running fade-in is replaced.
int StartChannelFadeOut(StreamChannel* ch, uint32_t length);

// The channel's fade request as one consistent value.
ChannelFade LoadChannelFade(const StreamChannel* ch);

// Posts a new volume (0..1000) for the thread to apply.
void RequestChannelVolume(StreamChannel* ch, int32_t volume);

// The thread's steps, public for tests and benchmarks on a channel made without a thread.
// Startup opens the stream (state 0, or 4 on failure); Pass is one turn of the loop without the sleep and
// returns 0 when the loop ends (state 2).
void StreamChannelStartup(StreamChannel* ch);
int StreamChannelPass(StreamChannel* ch);
int OpenOggStream(StreamChannel* ch, int reopen);
int DecodeOggChunk(StreamChannel* ch);
int FillSoundBuffer(StreamChannel* ch);
void ClearOggDecoder(StreamChannel* ch);
