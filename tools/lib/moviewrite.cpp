/*
 * Generates synthetic MPEG program-stream movies whose frames and samples can be checked by a
 * reader. A Writer owns every libav object and frees it on any return, and each step reports
 * failure through Fail. MakeTestMovie opens the encoders and streams and writes the header. It
 * then alternates FillPicture or FillSound with Encode, always feeding whichever stream is earlier
 * in time, and finally drains both encoders before writing the trailer. The small public helpers
 * recompute what a frame shows, so tests can predict the colours and the binary strip.
 */
#include "tools/lib/moviewrite.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstring>

static const uint32_t kColours[kMovieBlockColours] = {0xdc2828, 0x28c83c, 0x283cdc, 0xe6d228, 0xc832c8, 0x28c8d2};

uint32_t MovieBlockColour(int block) {
  // C++ keeps the sign of %, so negative blocks are shifted up: block -1 gives -1, then 5.
  int i = block % kMovieBlockColours;
  return kColours[i < 0 ? i + kMovieBlockColours : i];
}

// A blockFrames of zero or less counts as 1. With 10, frame 23 is in block 2.
int MovieFrameBlock(const MovieSpec& spec, int frame) { return frame / (spec.blockFrames > 0 ? spec.blockFrames : 1); }

// The value is rounded down to even so that the strip starts on a chroma row boundary in 4:2:0:
// 600 rows give 525, then 524.
int MovieStripTop(int height) { return (height * 7 / 8) & ~1; }
int MovieStripCellWidth(int width) { return width / 8; }

namespace {

// One encoder and the stream its packets go to.
struct Encoder {
  AVCodecContext* ctx = nullptr;
  AVStream* stream = nullptr;
};

struct Writer {
  AVFormatContext* oc = nullptr;
  Encoder video, audio;
  // Kept until the destructor together with the other contexts.
  AVCodecContext* spentVideo = nullptr;  // the encoder of the first size, after a resize
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  std::string* error;
  // The libav free functions accept null and null out their argument, so a partly built Writer is
  // torn down without extra checks.
  ~Writer() {
    avcodec_free_context(&video.ctx);
    avcodec_free_context(&spentVideo);
    avcodec_free_context(&audio.ctx);
    av_frame_free(&frame);
    av_packet_free(&packet);
    if (oc) {
      if (oc->pb) avio_closep(&oc->pb);
      avformat_free_context(oc);
    }
  }
  int Fail(const char* why) {
    *error = why;
    return 0;
  }
};

int OpenVideoEncoder(Writer* w, const MovieSpec& spec, int width, int height, AVCodecContext** out) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  if (!codec) return w->Fail("no MPEG-1 video encoder");
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return w->Fail("out of memory");
  c->width = width;
  c->height = height;
  c->time_base = AVRational{1, spec.fps};
  c->framerate = AVRational{spec.fps, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->gop_size = 12;
  c->max_b_frames = 0;
  c->bit_rate = 4000000;
  c->rc_max_rate = 0;
  c->thread_count = 1;
  *out = c;
  if (avcodec_open2(c, codec, nullptr) < 0) return w->Fail("the MPEG-1 encoder refused the picture size or rate");
  return 1;
}

int OpenAudioEncoder(Writer* w) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
  if (!codec) return w->Fail("no MP2 encoder");
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return w->Fail("out of memory");
  c->sample_fmt = AV_SAMPLE_FMT_S16;
  c->sample_rate = 44100;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  av_channel_layout_copy(&c->ch_layout, &stereo);
  c->bit_rate = 192000;
  c->time_base = AVRational{1, 44100};
  // As with video, the context is owned by the Writer before the open can fail.
  w->audio.ctx = c;
  if (avcodec_open2(c, codec, nullptr) < 0) return w->Fail("the MP2 encoder refused");
  return 1;
}

// Sends `f` (null: drain) to the encoder and writes every packet it gives.
int Encode(Writer* w, AVCodecContext* c, AVStream* s, AVFrame* f) {
  if (avcodec_send_frame(c, f) < 0) return w->Fail("encoding failed");
  for (;;) {
    int r = avcodec_receive_packet(c, w->packet);
    // EAGAIN means the encoder needs more input, and EOF means a drain has finished; both end this
    // call successfully.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 1;
    if (r < 0) return w->Fail("encoding failed");
    // Timestamps are produced in the codec's time base and converted to the stream's, which the
    // muxer may have changed when the header was written.
    av_packet_rescale_ts(w->packet, c->time_base, s->time_base);
    w->packet->stream_index = s->index;
    if (av_interleaved_write_frame(w->oc, w->packet) < 0) return w->Fail("writing failed");
  }
}

uint8_t Clamp8(double v) { return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : lround(v)); }

// Fills frame `n` of the picture: its colour block and the strip of its number.
int FillPicture(Writer* w, const MovieSpec& spec, AVCodecContext* c, int n) {
  AVFrame* f = w->frame;
  // One AVFrame is reused for both streams. Unreffing it drops the last buffer, and
  // av_frame_get_buffer then gives a fresh one, so data the encoder may still hold is not
  // overwritten.
  av_frame_unref(f);
  f->format = c->pix_fmt;
  f->width = c->width;
  f->height = c->height;
  if (av_frame_get_buffer(f, 0) < 0) return w->Fail("out of memory");
  uint32_t rgb = MovieBlockColour(MovieFrameBlock(spec, n));
  double r = rgb >> 16 & 255, g = rgb >> 8 & 255, b = rgb & 255;
  // Converts the block colour to limited-range YCbCr, the same range in which the strip uses luma
  // 235 for white and 16 for black.
  uint8_t y = Clamp8(16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256);
  uint8_t cb = Clamp8(128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256);
  uint8_t cr = Clamp8(128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256);
  int strip = MovieStripTop(c->height), cell = MovieStripCellWidth(c->width);
  for (int row = 0; row < c->height; row++) {
    uint8_t* line = f->data[0] + (size_t)row * f->linesize[0];
    for (int x = 0; x < c->width; x++) {
      // Bit k covers cells x / cell == k, lowest bit on the left. For n = 5 (binary 101), cells 0
      // and 2 are white. Columns beyond 8 cells, or every column when the width is under 8, give
      // bit 8 and stay black.
      int bit = cell > 0 ? x / cell : 8;
      line[x] = row < strip ? y : (bit < 8 && (n >> bit & 1)) ? 235 : 16;
    }
  }
  for (int row = 0; row < (c->height + 1) / 2; row++) {
    uint8_t* u = f->data[1] + (size_t)row * f->linesize[1];
    uint8_t* v = f->data[2] + (size_t)row * f->linesize[2];
    // Chroma row r covers luma rows 2r and 2r+1, so an even strip top keeps the neutral strip
    // chroma (128) from mixing with the block's colour. Odd sizes round up: (h+1)/2 rows and
    // (w+1)/2 bytes.
    int inStrip = row * 2 >= strip;
    memset(u, inStrip ? 128 : cb, (size_t)(c->width + 1) / 2);
    memset(v, inStrip ? 128 : cr, (size_t)(c->width + 1) / 2);
  }
  // The pts counts frames in the 1/fps codec time base.
  f->pts = n;
  return 1;
}

int FillSound(Writer* w, const MovieSpec& spec, int64_t first) {
  AVCodecContext* c = w->audio.ctx;
  AVFrame* f = w->frame;
  av_frame_unref(f);
  f->format = c->sample_fmt;
  // Every frame carries the encoder's full frame_size, so the sound is rounded up to a whole frame
  // past `samples`.
  f->nb_samples = c->frame_size;
  f->sample_rate = c->sample_rate;
  if (av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(f, 0) < 0)
    return w->Fail("out of memory");
  int16_t* s = (int16_t*)f->data[0];
  for (int i = 0; i < c->frame_size; i++) {
    double t = (double)(first + i) / c->sample_rate;
    int16_t v = (int16_t)lround(32767.0 * spec.amplitude * sin(2 * M_PI * spec.toneHz * t));
    // Packed S16 stereo with the same value on both channels; pts counts samples in 1/44100.
    s[2 * i] = v;
    s[2 * i + 1] = v;
  }
  f->pts = first;
  return 1;
}

}  // namespace

int MakeTestMovie(const MovieSpec& spec, const char* path, std::string* error) {
  av_log_set_level(AV_LOG_ERROR);  // the encoders' notes on buffer sizes and clipped coefficients
  Writer w;
  w.error = error;
  if ((!spec.video && !spec.sound) || spec.fps <= 0 || spec.seconds <= 0) return w.Fail("nothing to write");
  // Both pointer results are checked, since the allocation can return success without a context.
  if (avformat_alloc_output_context2(&w.oc, nullptr, "mpeg", path) < 0 || !w.oc) return w.Fail("no MPEG muxer");
  w.frame = av_frame_alloc();
  w.packet = av_packet_alloc();
  if (!w.frame || !w.packet) return w.Fail("out of memory");
  if (spec.video) {
    if (!OpenVideoEncoder(&w, spec, spec.width, spec.height, &w.video.ctx)) return 0;
    w.video.stream = avformat_new_stream(w.oc, nullptr);
    if (!w.video.stream || avcodec_parameters_from_context(w.video.stream->codecpar, w.video.ctx) < 0)
      return w.Fail("no video stream");
    // The stream is given the codec's time base as a starting value; Encode rescales to whatever
    // the muxer settles on.
    w.video.stream->time_base = w.video.ctx->time_base;
  }
  if (spec.sound) {
    if (!OpenAudioEncoder(&w)) return 0;
    w.audio.stream = avformat_new_stream(w.oc, nullptr);
    if (!w.audio.stream || avcodec_parameters_from_context(w.audio.stream->codecpar, w.audio.ctx) < 0)
      return w.Fail("no sound stream");
    w.audio.stream->time_base = w.audio.ctx->time_base;
  }
  if (avio_open(&w.oc->pb, path, AVIO_FLAG_WRITE) < 0) return w.Fail("cannot write the file");
  if (avformat_write_header(w.oc, nullptr) < 0) return w.Fail("the muxer refused the streams");

  // Example: 2 s at 25 fps gives 50 frames and 88200 samples.
  int frames = spec.video ? (int)lround(spec.seconds * spec.fps) : 0;
  int64_t samples = spec.sound ? (int64_t)llround(spec.seconds * 44100) : 0;
  int n = 0;
  int64_t sample = 0;
  while (n < frames || sample < samples) {
    // The stream that is behind goes next, so that the muxer gets them interleaved.
    int videoNext = n < frames && (sample >= samples || av_compare_ts(n, AVRational{1, spec.fps}, sample,
                                                                      AVRational{1, 44100}) <= 0);
    if (videoNext) {
      // Only an exact match of n triggers the resize, so the default -1 never does. The old
      // encoder is drained first so that its sequence ends before the new size starts on the same
      // stream. Its context moves to spentVideo, and the frame numbering, and so the pts, carry
      // on.
      if (n == spec.resizeAtFrame && spec.resizeWidth > 0 && spec.resizeHeight > 0) {
        // A new sequence of another size on the same stream.
        if (!Encode(&w, w.video.ctx, w.video.stream, nullptr)) return 0;
        w.spentVideo = w.video.ctx;
        w.video.ctx = nullptr;
        if (!OpenVideoEncoder(&w, spec, spec.resizeWidth, spec.resizeHeight, &w.video.ctx)) return 0;
      }
      if (!FillPicture(&w, spec, w.video.ctx, n) || !Encode(&w, w.video.ctx, w.video.stream, w.frame)) return 0;
      n++;
    } else {
      if (!FillSound(&w, spec, sample) || !Encode(&w, w.audio.ctx, w.audio.stream, w.frame)) return 0;
      sample += w.audio.ctx->frame_size;
    }
  }
  // A null frame drains each encoder of its buffered packets before the trailer is written.
  if (spec.video && !Encode(&w, w.video.ctx, w.video.stream, nullptr)) return 0;
  if (spec.sound && !Encode(&w, w.audio.ctx, w.audio.stream, nullptr)) return 0;
  if (av_write_trailer(w.oc) < 0) return w.Fail("writing failed");
  return 1;
}
