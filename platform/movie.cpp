#include "platform/movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/surface.h"

enum {
  kFrameSlots = 4,              // converted frames: the one on show and up to three ahead
  kSoundRate = 44100,           // the mixer's rate: the sound is resampled once, here
  kSoundRingFrames = 44100,     // one second of stereo frames in the streaming buffer
  kSoundGuardFrames = 2048,     // never written just ahead of the play cursor (the mixer's next take)
  kSoundAheadFrames = 33075,    // decoded sound kept ahead of the play position: 0.75 s
  kSoundPrefillFrames = 11025,  // written before the sound starts: 0.25 s
  kVideoPacketLimit = 1024,     // packets of picture queued while the sound runs ahead
  kIoBufferBytes = 32768,
};

enum { SLOT_FREE = 0, SLOT_READY = 1, SLOT_SHOWN = 2 };

// A decoded picture waiting in the ring, kept as the decoder gave it (a reference into the decoder's pool of
// pictures, reused from frame to frame): it is converted into the display's format only once it is due, and
// then straight into where it is drawn.
struct MovieFrameSlot {
  AVFrame* picture;  // allocated at opening; its reference is dropped by the thread when it takes the slot
  int64_t ms;        // the frame's time
  int state;
};

// Where the container's bytes come from: a file or a block of memory.
struct MovieSource {
  FILE* file;
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// One open movie. Lifetime: from PlatformMovieOpen to PlatformMovieClose; its parts are owned by the thread
// or the main thread as marked, and the fields under `lock` are shared.
struct PlatformMovie {
  // Set at opening, read-only afterwards.
  MovieSource source{};
  AVIOContext* io = nullptr;
  AVFormatContext* fc = nullptr;
  int videoIndex = -1, audioIndex = -1;
  AVCodecContext* vdec = nullptr;
  AVCodecContext* adec = nullptr;
  AVPixelFormat dstFormat = AV_PIX_FMT_NONE;
  uint32_t depth = 0, rMask = 0, gMask = 0, bMask = 0;  // the format frames are delivered in
  PlatformMovieInfo info{};
  int64_t frameMs = 40;          // one frame's duration
  std::chrono::steady_clock::time_point openDeadline{};
  int openBounded = 0;
  int64_t startMs = 0;           // the seek target: the clock starts here
  int64_t originMs = 0;          // the picture stream's first time stamp: the movie's time 0
  std::atomic<int> abortIo{0};   // Close: a blocked read gives up

  // The decoding thread's own (the main thread touches them only before Start and after the join).
  SwsContext* sws = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* soundFrame = nullptr;
  std::deque<AVPacket*> videoPackets;  // null: the end (drain the decoder)
  int videoNeedsPacket = 1;
  int demuxEnded = 0;
  std::vector<int16_t> pcm;            // decoded stereo sound not yet in the ring
  size_t pcmRead = 0;                  // samples of pcm already taken
  int64_t soundDrop = 0;               // frames still to leave out (the start lay before the seek target)
  int soundAligned = 0;
  int64_t lastDecodedMs = -1;          // the last picture's time (for a picture without a time stamp)
  int useSound = 0;                    // set by Start before the thread runs
  PlatformAudioBuffer* buffer = nullptr;
  uint32_t ringFrames = 0;

  // Shared, under `lock`.
  std::mutex lock;
  std::condition_variable wake;   // the thread's idle wait, cut short by a freed slot or the stop
  std::condition_variable ready;  // Start waits for the first frame and sound here
  MovieFrameSlot slots[kFrameSlots]{};
  int64_t written = 0;            // frames written into the ring (trailing silence included)
  int64_t played = 0;             // frames the mixer took
  int64_t soundEnd = -1;          // frames of real sound, once all of it is in the ring
  int videoEnded = 0;
  int stop = 0;
  int wakeRequest = 0;

  // The main thread's own.
  std::thread thread;
  int threadRunning = 0;
  int started = 0;
  int paused = 0;
  int onWallClock = 0;            // the clock is the wall clock (no sound, or the sound has ended)
  int64_t wallBaseMs = 0;         // the clock when the wall clock took over
  uint32_t wallStart = 0;         // PlatformTimeMs then, moved on by every pause
  uint32_t pausedAt = 0;
  int shown = -1;                 // the slot on show
  int64_t shownMs = -1;
  uint64_t shownSerial = 0;       // counts the frames put on show
  SwsContext* showSws = nullptr;  // converts the picture on show into the display's format
  PlatformSurface* shownSurface = nullptr;  // the frame on show as a surface, made when first asked for
  uint64_t surfaceSerial = 0;     // the frame shownSurface holds (0: none yet)
};

// ---------------------------------------------------------------------------------------------------------
// Input

static int ReadSource(void* opaque, uint8_t* buf, int size) {
  PlatformMovie* m = (PlatformMovie*)opaque;
  MovieSource* s = &m->source;
  if (s->file) {
    size_t got = fread(buf, 1, (size_t)size, s->file);
    return got ? (int)got : AVERROR_EOF;
  }
  size_t left = s->size - s->pos;
  size_t n = left < (size_t)size ? left : (size_t)size;
  if (n == 0) return AVERROR_EOF;
  memcpy(buf, s->data + s->pos, n);
  s->pos += n;
  return (int)n;
}

static int64_t SeekSource(void* opaque, int64_t offset, int whence) {
  PlatformMovie* m = (PlatformMovie*)opaque;
  MovieSource* s = &m->source;
  whence &= ~AVSEEK_FORCE;
  if (s->file) {
    if (whence == AVSEEK_SIZE) {
      off_t here = ftello(s->file);
      if (fseeko(s->file, 0, SEEK_END) != 0) return -1;
      off_t size = ftello(s->file);
      fseeko(s->file, here, SEEK_SET);
      return size;
    }
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    if (fseeko(s->file, (off_t)offset, whence) != 0) return -1;
    return ftello(s->file);
  }
  int64_t base;
  switch (whence) {
    case AVSEEK_SIZE: return (int64_t)s->size;
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = (int64_t)s->pos; break;
    case SEEK_END: base = (int64_t)s->size; break;
    default: return -1;
  }
  if (offset > (int64_t)s->size - base || base + offset < 0) return -1;
  s->pos = (size_t)(base + offset);
  return (int64_t)s->pos;
}

// The movie is one file: a container that asks for another one (a playlist, a reference) gets nothing.
static int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

static int InterruptIo(void* opaque) {
  PlatformMovie* m = (PlatformMovie*)opaque;
  if (m->abortIo.load(std::memory_order_relaxed)) return 1;
  return m->openBounded && std::chrono::steady_clock::now() > m->openDeadline;
}

// The FFmpeg pixel format of a display format; NONE for masks the conversion does not serve.
static AVPixelFormat PixelFormatFor(uint32_t depth, uint32_t r, uint32_t g, uint32_t b) {
  if (depth == 32 && g == 0xff00) {
    if (r == 0xff0000 && b == 0xff) return AV_PIX_FMT_BGR0;
    if (r == 0xff && b == 0xff0000) return AV_PIX_FMT_RGB0;
  }
  if (depth == 24 && g == 0xff00) {
    if (r == 0xff0000 && b == 0xff) return AV_PIX_FMT_BGR24;
    if (r == 0xff && b == 0xff0000) return AV_PIX_FMT_RGB24;
  }
  if (depth == 16) {
    if (r == 0xf800 && g == 0x7e0 && b == 0x1f) return AV_PIX_FMT_RGB565LE;
    if (r == 0x1f && g == 0x7e0 && b == 0xf800) return AV_PIX_FMT_BGR565LE;
    if (r == 0x7c00 && g == 0x3e0 && b == 0x1f) return AV_PIX_FMT_RGB555LE;
    if (r == 0x1f && g == 0x3e0 && b == 0x7c00) return AV_PIX_FMT_BGR555LE;
  }
  return AV_PIX_FMT_NONE;
}

static AVCodecContext* OpenDecoder(AVStream* st) {
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return nullptr;
  c->thread_count = 1;
  if (avcodec_parameters_to_context(c, st->codecpar) < 0 || avcodec_open2(c, codec, nullptr) < 0) {
    avcodec_free_context(&c);
    return nullptr;
  }
  return c;
}

// Frees everything but the record; the thread has been joined.
static void FreeMovieParts(PlatformMovie* m) {
  for (AVPacket* p : m->videoPackets) av_packet_free(&p);
  m->videoPackets.clear();
  for (auto& s : m->slots) av_frame_free(&s.picture);
  PlatformReleaseSurface(m->shownSurface);
  m->shownSurface = nullptr;
  sws_freeContext(m->showSws);
  m->showSws = nullptr;
  PlatformAudioDestroyBuffer(m->buffer);
  m->buffer = nullptr;
  sws_freeContext(m->sws);
  m->sws = nullptr;
  swr_free(&m->swr);
  av_packet_free(&m->packet);
  av_frame_free(&m->frame);
  av_frame_free(&m->soundFrame);
  avcodec_free_context(&m->vdec);
  avcodec_free_context(&m->adec);
  avformat_close_input(&m->fc);
  if (m->io) {
    av_freep(&m->io->buffer);
    avio_context_free(&m->io);
  }
  if (m->source.file) fclose(m->source.file);
  m->source.file = nullptr;
}

static PlatformMovie* FailOpen(PlatformMovie* m, int why, int* result) {
  if (result) *result = why;
  if (m) {
    FreeMovieParts(m);
    delete m;
  }
  return nullptr;
}

// Opens the container over m->source and finds and opens its streams.
static PlatformMovie* OpenMovie(PlatformMovie* m, uint32_t depth, uint32_t r, uint32_t g, uint32_t b,
                                uint32_t budgetMs, int* result) {
  av_log_set_level(AV_LOG_ERROR);
  m->dstFormat = PixelFormatFor(depth, r, g, b);
  m->depth = depth;
  m->rMask = r;
  m->gMask = g;
  m->bMask = b;
  if (m->dstFormat == AV_PIX_FMT_NONE) return FailOpen(m, PLATFORM_MOVIE_FORMAT, result);
  if (budgetMs) {
    m->openBounded = 1;
    m->openDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
  }
  uint8_t* ioBuffer = (uint8_t*)av_malloc(kIoBufferBytes);
  if (!ioBuffer) return FailOpen(m, PLATFORM_MOVIE_NOT_MOVIE, result);
  m->io = avio_alloc_context(ioBuffer, kIoBufferBytes, 0, m, ReadSource, nullptr, SeekSource);
  if (!m->io) {
    av_free(ioBuffer);
    return FailOpen(m, PLATFORM_MOVIE_NOT_MOVIE, result);
  }
  AVFormatContext* fc = avformat_alloc_context();
  if (!fc) return FailOpen(m, PLATFORM_MOVIE_NOT_MOVIE, result);
  fc->pb = m->io;
  fc->flags |= AVFMT_FLAG_CUSTOM_IO;
  fc->io_open = RefuseNestedOpen;
  fc->interrupt_callback.callback = InterruptIo;
  fc->interrupt_callback.opaque = m;
  if (avformat_open_input(&fc, "", nullptr, nullptr) < 0) return FailOpen(m, PLATFORM_MOVIE_NOT_MOVIE, result);
  m->fc = fc;
  if (avformat_find_stream_info(fc, nullptr) < 0) return FailOpen(m, PLATFORM_MOVIE_NOT_MOVIE, result);
  m->videoIndex = av_find_best_stream(fc, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (m->videoIndex < 0) return FailOpen(m, PLATFORM_MOVIE_NO_VIDEO, result);
  AVStream* vs = fc->streams[m->videoIndex];
  m->vdec = OpenDecoder(vs);
  // Frames are held at the movie's size in a few surfaces: a size beyond any display is refused.
  int64_t w = vs->codecpar->width, h = vs->codecpar->height;
  if (!m->vdec || w <= 0 || h <= 0 || w > 4096 || h > 4096 || w * h > 4096 * 2304)
    return FailOpen(m, PLATFORM_MOVIE_NO_VIDEO, result);
  if (vs->start_time != AV_NOPTS_VALUE)
    m->originMs = av_rescale_q(vs->start_time, vs->time_base, AVRational{1, 1000});
  else if (fc->start_time != AV_NOPTS_VALUE)
    m->originMs = fc->start_time / 1000;
  m->info.width = vs->codecpar->width;
  m->info.height = vs->codecpar->height;
  AVRational rate = av_guess_frame_rate(fc, vs, nullptr);
  if (rate.num > 0 && rate.den > 0) {
    int64_t ms = av_rescale(1000, rate.den, rate.num);
    if (ms >= 1 && ms <= 1000) m->frameMs = ms;
  }
  m->audioIndex = av_find_best_stream(fc, AVMEDIA_TYPE_AUDIO, -1, m->videoIndex, nullptr, 0);
  if (m->audioIndex >= 0) {
    m->adec = OpenDecoder(fc->streams[m->audioIndex]);
    if (!m->adec) m->audioIndex = -1;
  }
  m->info.hasSound = m->audioIndex >= 0;
  m->info.durationMs = fc->duration > 0 ? fc->duration / 1000 : -1;
  m->packet = av_packet_alloc();
  m->frame = av_frame_alloc();
  m->soundFrame = av_frame_alloc();
  if (!m->packet || !m->frame || !m->soundFrame) return FailOpen(m, PLATFORM_MOVIE_NOT_MOVIE, result);
  for (auto& s : m->slots) {
    s.picture = av_frame_alloc();
    if (!s.picture) return FailOpen(m, PLATFORM_MOVIE_NOT_MOVIE, result);
  }
  m->openBounded = 0;
  if (result) *result = PLATFORM_MOVIE_OK;
  return m;
}

PlatformMovie* PlatformMovieOpen(const char* path, uint32_t depth, uint32_t r, uint32_t g, uint32_t b, int* result) {
  FILE* f = path ? fopen(path, "rb") : nullptr;
  if (!f) return FailOpen(nullptr, PLATFORM_MOVIE_NO_FILE, result);
  PlatformMovie* m = new PlatformMovie;
  m->source.file = f;
  return OpenMovie(m, depth, r, g, b, 0, result);
}

PlatformMovie* PlatformMovieOpenMemory(const uint8_t* data, size_t size, uint32_t depth, uint32_t r, uint32_t g,
                                       uint32_t b, uint32_t openBudgetMs, int* result) {
  if (!data && size) return FailOpen(nullptr, PLATFORM_MOVIE_NO_FILE, result);
  PlatformMovie* m = new PlatformMovie;
  m->source.data = data;
  m->source.size = size;
  return OpenMovie(m, depth, r, g, b, openBudgetMs, result);
}

int PlatformMovieGetInfo(const PlatformMovie* movie, PlatformMovieInfo* info) {
  if (!movie || !info) return 0;
  *info = movie->info;
  return 1;
}

int PlatformMovieSeek(PlatformMovie* m, int64_t ms) {
  if (!m || m->started || m->threadRunning || ms < 0) return 0;
  // Frames and sound before the target are decoded and left out, so a container that cannot seek still
  // starts at the right place, only later.
  m->startMs = ms;
  // Containers that seek by byte position land only near the time asked for: aim a GOP or two early, so
  // that decoding starts from a key frame before the target.
  int64_t early = ms > 1500 ? ms - 1500 : 0;
  int64_t target = (early + m->originMs) * 1000;
  if (early > 0) avformat_seek_file(m->fc, -1, INT64_MIN, target, target, 0);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// The decoding thread

// A stream time stamp as ms of the movie, counted from its first picture (the sound is lined up with that).
static int64_t StreamMs(const PlatformMovie* m, int index, int64_t ts) {
  AVStream* st = m->fc->streams[index];
  return av_rescale_q(ts, st->time_base, AVRational{1, 1000}) - m->originMs;
}

// Under lock: adds what the mixer took since the last look to `played`.
static void AccountPlayedLocked(PlatformMovie* m) {
  if (!m->buffer) return;
  m->played = (int64_t)PlatformAudioGetFramesTaken(m->buffer);
}

static size_t PcmFrames(const PlatformMovie* m) { return (m->pcm.size() - m->pcmRead) / 2; }

static void DropPcm(PlatformMovie* m, size_t frames) {
  size_t n = frames < PcmFrames(m) ? frames : PcmFrames(m);
  m->pcmRead += 2 * n;
  if (m->pcmRead == m->pcm.size()) {
    m->pcm.clear();
    m->pcmRead = 0;
  } else if (m->pcmRead > m->pcm.size() / 2 && m->pcmRead > 65536) {
    m->pcm.erase(m->pcm.begin(), m->pcm.begin() + (ptrdiff_t)m->pcmRead);
    m->pcmRead = 0;
  }
}

// Appends decoded frames of sound, resampled to 44.1 kHz stereo 16-bit. The first one after the start lines
// the sound up with the clock: silence for a late start, frames left out before the seek target.
static void TakeSoundFrame(PlatformMovie* m, AVFrame* in) {
  if (!m->soundAligned && in && in->pts != AV_NOPTS_VALUE) {
    int64_t lead = StreamMs(m, m->audioIndex, in->pts) - m->startMs;
    if (lead > 0 && lead < 10000) m->pcm.insert(m->pcm.end(), (size_t)(lead * kSoundRate / 1000) * 2, 0);
    if (lead < 0) m->soundDrop = -lead * kSoundRate / 1000;
    m->soundAligned = 1;
  }
  AVFrame* out = m->soundFrame;
  av_frame_unref(out);
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  out->format = AV_SAMPLE_FMT_S16;
  out->sample_rate = kSoundRate;
  av_channel_layout_copy(&out->ch_layout, &stereo);
  int r = swr_convert_frame(m->swr, out, in);
  if (r == AVERROR_INPUT_CHANGED || r == AVERROR_OUTPUT_CHANGED) {
    // The stream's format changed midway: set the resampler up afresh for the new one.
    swr_close(m->swr);
    if (swr_config_frame(m->swr, out, in) < 0) return;
    r = swr_convert_frame(m->swr, out, in);
  }
  if (r < 0 || out->nb_samples <= 0) return;
  const int16_t* s = (const int16_t*)out->data[0];
  size_t n = (size_t)out->nb_samples;
  if (m->soundDrop > 0) {
    size_t d = (size_t)m->soundDrop < n ? (size_t)m->soundDrop : n;
    m->soundDrop -= (int64_t)d;
    s += 2 * d;
    n -= d;
  }
  m->pcm.insert(m->pcm.end(), s, s + 2 * n);
}

// Hands a packet of sound (null: the end) to its decoder and takes what comes out.
static void DecodeSound(PlatformMovie* m, AVPacket* p) {
  if (avcodec_send_packet(m->adec, p) < 0 && p) return;  // a damaged packet is left out
  while (avcodec_receive_frame(m->adec, m->frame) == 0) {
    TakeSoundFrame(m, m->frame);
    av_frame_unref(m->frame);
  }
  if (!p) TakeSoundFrame(m, nullptr);  // what the resampler still holds
}

// Writes decoded sound (then silence, after the end) ahead of the play cursor. 1 when sound was written.
static int FeedSound(PlatformMovie* m) {
  int64_t space;
  int ended;
  {
    std::lock_guard<std::mutex> g(m->lock);
    AccountPlayedLocked(m);
    if (m->played > m->written) {
      // The mixer ran past what was written (the decoder fell behind): that much sound is left out, so
      // that sound and picture stay together.
      DropPcm(m, (size_t)(m->played - m->written));
      m->written = m->played;
    }
    space = (int64_t)m->ringFrames - (m->written - m->played) - kSoundGuardFrames;
    ended = m->demuxEnded && PcmFrames(m) == 0;
    if (ended && m->soundEnd < 0) m->soundEnd = m->written;
  }
  if (space <= 0) return 0;
  size_t n = ended ? (size_t)space : ((size_t)space < PcmFrames(m) ? (size_t)space : PcmFrames(m));
  if (n == 0) return 0;
  void *p1, *p2;
  uint32_t b1, b2;
  uint32_t offset = (uint32_t)(m->written % m->ringFrames) * 4;
  if (!PlatformAudioLock(m->buffer, offset, (uint32_t)n * 4, &p1, &b1, &p2, &b2)) return 0;
  if (ended) {
    memset(p1, 0, b1);
    if (p2) memset(p2, 0, b2);
  } else {
    const int16_t* src = m->pcm.data() + m->pcmRead;
    memcpy(p1, src, b1);
    if (p2) memcpy(p2, (const uint8_t*)src + b1, b2);
    DropPcm(m, n);
  }
  PlatformAudioUnlock(m->buffer);
  std::lock_guard<std::mutex> g(m->lock);
  m->written += (int64_t)n;
  return !ended;
}

static int FreeSlot(PlatformMovie* m) {
  std::lock_guard<std::mutex> g(m->lock);
  for (int i = 0; i < kFrameSlots; i++)
    if (m->slots[i].state == SLOT_FREE) return i;
  return -1;
}

// One step of the picture: a decoded frame put into a free slot, or a packet handed to the decoder.
// 1 when something was done.
static int StepVideo(PlatformMovie* m) {
  {
    std::lock_guard<std::mutex> g(m->lock);
    if (m->videoEnded) return 0;
  }
  int slot = FreeSlot(m);
  if (slot < 0) return 0;
  int r = avcodec_receive_frame(m->vdec, m->frame);
  if (r == 0) {
    int64_t ts = m->frame->best_effort_timestamp;
    int64_t ms = ts == AV_NOPTS_VALUE ? -1 : StreamMs(m, m->videoIndex, ts);
    if (ms < 0) ms = m->lastDecodedMs + m->frameMs;  // no time stamp: one frame after the last
    m->lastDecodedMs = ms;
    // Frames before the seek target are left out, and so is a picture without a size.
    int keep = ms + m->frameMs > m->startMs && m->frame->width > 0 && m->frame->height > 0;
    if (keep) {
      av_frame_unref(m->slots[slot].picture);  // the picture last held here: the main thread let it go
      av_frame_move_ref(m->slots[slot].picture, m->frame);
      std::lock_guard<std::mutex> g(m->lock);
      m->slots[slot].ms = ms;
      m->slots[slot].state = SLOT_READY;
      m->ready.notify_all();
    }
    av_frame_unref(m->frame);
    return 1;
  }
  if (r == AVERROR(EAGAIN)) {
    if (m->videoPackets.empty()) {
      m->videoNeedsPacket = 1;
      return 0;
    }
    AVPacket* p = m->videoPackets.front();
    m->videoPackets.pop_front();
    avcodec_send_packet(m->vdec, p);  // a damaged packet is left out
    av_packet_free(&p);
    return 1;
  }
  // The end, or a decoder that cannot go on.
  std::lock_guard<std::mutex> g(m->lock);
  m->videoEnded = 1;
  m->ready.notify_all();
  return 1;
}

// Reads one packet of the container when the picture or the sound wants one. 1 when something was done.
static int Demux(PlatformMovie* m) {
  if (m->demuxEnded || m->videoPackets.size() >= kVideoPacketLimit) return 0;
  int soundWants = 0;
  if (m->useSound) {
    std::lock_guard<std::mutex> g(m->lock);
    soundWants = (int64_t)PcmFrames(m) + (m->written - m->played) < kSoundAheadFrames;
  }
  if (!m->videoNeedsPacket && !soundWants) return 0;
  int r = av_read_frame(m->fc, m->packet);
  if (r < 0) {
    // The end of the file, a truncated file or a read error: what was read plays out.
    m->videoPackets.push_back(nullptr);
    m->videoNeedsPacket = 0;
    if (m->useSound) DecodeSound(m, nullptr);
    std::lock_guard<std::mutex> g(m->lock);
    m->demuxEnded = 1;
    return 1;
  }
  if (m->packet->stream_index == m->videoIndex) {
    AVPacket* copy = av_packet_alloc();
    if (copy) {
      av_packet_move_ref(copy, m->packet);
      m->videoPackets.push_back(copy);
      m->videoNeedsPacket = 0;
    }
  } else if (m->useSound && m->packet->stream_index == m->audioIndex) {
    DecodeSound(m, m->packet);
  }
  av_packet_unref(m->packet);
  return 1;
}

static void DecodeLoop(PlatformMovie* m) {
  for (;;) {
    {
      std::lock_guard<std::mutex> g(m->lock);
      if (m->stop) return;
    }
    int worked = 0;
    if (m->useSound) worked |= FeedSound(m);
    worked |= StepVideo(m);
    worked |= Demux(m);
    std::unique_lock<std::mutex> g(m->lock);
    m->ready.notify_all();
    if (!worked) {
      m->wake.wait_for(g, std::chrono::milliseconds(5), [m] { return m->stop || m->wakeRequest; });
      m->wakeRequest = 0;
    }
  }
}

static void StopThread(PlatformMovie* m) {
  if (!m->threadRunning) return;
  m->abortIo.store(1);
  {
    std::lock_guard<std::mutex> g(m->lock);
    m->stop = 1;
    m->wake.notify_all();
  }
  m->thread.join();
  m->threadRunning = 0;
}

// ---------------------------------------------------------------------------------------------------------
// The main thread's side

int PlatformMovieStart(PlatformMovie* m, uint32_t waitMs) {
  if (!m || m->started || m->threadRunning) return 0;
  if (m->audioIndex >= 0 && PlatformAudioIsOpen()) {
    m->swr = swr_alloc();
    m->buffer = m->swr ? PlatformAudioCreateBuffer(kSoundRingFrames * 4, kSoundRate, 2, 1) : nullptr;
    if (m->buffer) {
      m->ringFrames = PlatformAudioBufferBytes(m->buffer) / 4;
      m->useSound = 1;
    }
  }
  m->thread = std::thread(DecodeLoop, m);
  m->threadRunning = 1;
  int haveFrame = 0;
  {
    std::unique_lock<std::mutex> g(m->lock);
    auto isReady = [m, &haveFrame] {
      haveFrame = 0;
      for (auto& s : m->slots) haveFrame |= s.state == SLOT_READY;
      int soundReady = !m->useSound || m->written >= kSoundPrefillFrames || m->soundEnd >= 0;
      return (haveFrame || m->videoEnded) && soundReady;
    };
    m->ready.wait_for(g, std::chrono::milliseconds(waitMs), isReady);
    isReady();
  }
  if (!haveFrame) {
    StopThread(m);
    return 0;
  }
  m->started = 1;
  m->wallStart = PlatformTimeMs();
  m->wallBaseMs = m->startMs;
  m->onWallClock = !m->useSound;
  if (m->useSound) PlatformAudioPlay(m->buffer, 1);
  return 1;
}

// Under lock: the movie's clock.
static int64_t ClockLocked(PlatformMovie* m) {
  if (!m->started) return m->startMs;
  if (m->onWallClock) {
    uint32_t now = m->paused ? m->pausedAt : PlatformTimeMs();
    return m->wallBaseMs + (int64_t)(uint32_t)(now - m->wallStart);
  }
  return m->startMs + m->played * 1000 / kSoundRate;
}

int64_t PlatformMovieClockMs(PlatformMovie* m) {
  if (!m) return 0;
  std::lock_guard<std::mutex> g(m->lock);
  AccountPlayedLocked(m);
  return ClockLocked(m);
}

// Under lock: moves the frame on show to the one due at the clock.
static int UpdateLocked(PlatformMovie* m) {
  if (m->paused) return PLATFORM_MOVIE_SAME;
  AccountPlayedLocked(m);
  if (!m->onWallClock && m->soundEnd >= 0 && m->played >= m->soundEnd) {
    // The sound has played out: the wall clock goes on from where it ended.
    m->wallBaseMs = ClockLocked(m);
    m->wallStart = PlatformTimeMs();
    m->onWallClock = 1;
    PlatformAudioStop(m->buffer);
  }
  int64_t clock = ClockLocked(m);
  int best = -1;
  for (int i = 0; i < kFrameSlots; i++)
    if (m->slots[i].state == SLOT_READY && m->slots[i].ms <= clock && (best < 0 || m->slots[i].ms > m->slots[best].ms))
      best = i;
  if (best >= 0) {
    // The frames due before the chosen one are passed over; the one shown before goes back to the thread.
    for (int i = 0; i < kFrameSlots; i++)
      if (i != best && (m->slots[i].state == SLOT_SHOWN ||
                        (m->slots[i].state == SLOT_READY && m->slots[i].ms <= m->slots[best].ms)))
        m->slots[i].state = SLOT_FREE;
    m->slots[best].state = SLOT_SHOWN;
    m->shown = best;
    m->shownMs = m->slots[best].ms;
    m->shownSerial++;
    m->wakeRequest = 1;
    m->wake.notify_all();
    return PLATFORM_MOVIE_NEW;
  }
  int waiting = 0;
  for (auto& s : m->slots) waiting |= s.state == SLOT_READY;
  int pictureDone = m->videoEnded && !waiting && (m->shown < 0 || clock >= m->shownMs + m->frameMs);
  int soundDone = !m->useSound || m->onWallClock;
  return pictureDone && soundDone ? PLATFORM_MOVIE_END : PLATFORM_MOVIE_SAME;
}

int PlatformMovieUpdate(PlatformMovie* m, PlatformSurface** frame) {
  if (frame) *frame = nullptr;
  if (!m || !m->started) return PLATFORM_MOVIE_END;
  int r;
  {
    std::lock_guard<std::mutex> g(m->lock);
    r = UpdateLocked(m);
  }
  if (frame) *frame = PlatformMovieFrame(m);
  return r;
}

// Converts the picture on show into `pixels` (rows `pitch` bytes apart) at the movie's size; a picture of
// another size, as when the stream's size changes midway, is scaled to it. The slot on show is the main
// thread's until the next Update frees it, so no lock is needed. 1 when converted.
static int ConvertShown(PlatformMovie* m, uint8_t* pixels, int pitch) {
  if (m->shown < 0) return 0;
  const AVFrame* f = m->slots[m->shown].picture;
  m->showSws = sws_getCachedContext(m->showSws, f->width, f->height, (AVPixelFormat)f->format, m->info.width,
                                    m->info.height, m->dstFormat, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!m->showSws) return 0;
  uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
  int pitches[4] = {pitch, 0, 0, 0};
  return sws_scale(m->showSws, f->data, f->linesize, 0, f->height, planes, pitches) == m->info.height;
}

PlatformSurface* PlatformMovieFrame(PlatformMovie* m) {
  if (!m || !m->started || m->shown < 0) return nullptr;
  if (m->surfaceSerial == m->shownSerial) return m->shownSurface;
  if (!m->shownSurface)
    m->shownSurface = PlatformCreateSurface(m->info.width, m->info.height, m->depth, m->rMask, m->gMask, m->bMask);
  if (!m->shownSurface) return nullptr;
  m->shownSurface->generation++;
  m->surfaceSerial = ConvertShown(m, m->shownSurface->pixels, m->shownSurface->pitch) ? m->shownSerial : 0;
  return m->surfaceSerial ? m->shownSurface : nullptr;
}

int PlatformMovieDrawFrame(PlatformMovie* m, PlatformSurface* dst, int32_t x, int32_t y) {
  if (!m || !m->started || m->shown < 0 || !dst || dst->locked) return 0;
  if (dst->depth != m->depth || dst->rMask != m->rMask || dst->gMask != m->gMask || dst->bMask != m->bMask)
    return 0;
  if (x < 0 || y < 0 || x > dst->width - m->info.width || y > dst->height - m->info.height) return 0;
  dst->generation++;
  uint8_t* at = dst->pixels + (size_t)y * dst->pitch + (size_t)x * (m->depth / 8);
  return ConvertShown(m, at, dst->pitch);
}

void PlatformMoviePause(PlatformMovie* m) {
  if (!m || !m->started || m->paused) return;
  std::lock_guard<std::mutex> g(m->lock);
  m->paused = 1;
  m->pausedAt = PlatformTimeMs();
  if (!m->onWallClock) {
    PlatformAudioStop(m->buffer);
    AccountPlayedLocked(m);
  }
}

void PlatformMovieResume(PlatformMovie* m) {
  if (!m || !m->started || !m->paused) return;
  std::lock_guard<std::mutex> g(m->lock);
  m->paused = 0;
  m->wallStart += PlatformTimeMs() - m->pausedAt;
  if (!m->onWallClock) PlatformAudioPlay(m->buffer, 1);
}

void PlatformMovieClose(PlatformMovie* m) {
  if (!m) return;
  StopThread(m);
  if (m->buffer) PlatformAudioStop(m->buffer);
  FreeMovieParts(m);
  delete m;
}
