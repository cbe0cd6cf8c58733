// Playing the sample's 800 x 600 movie through the engine (demux and decode on the movie's thread, each
// frame converted into the display's format into slot 0 once it is due, the sound through the mixer)
// against FFmpeg decoding and converting the same file alone (pictures into a buffer of the same format,
// sound resampled to the mixer's format), as CPU time of the whole process in the same run.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchutil.h"
#include "display/slots.h"
#include "platform/audio.h"
#include "platform/surface.h"
#include "sound/movie.h"
#include "tools/lib/headless.h"
#include "tools/lib/moviewrite.h"

namespace {

double ProcessCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// The sample's movie, made once.
const std::string& MoviePath() {
  static std::string path = [] {
    char tmpl[] = "/tmp/brc-bench-movie-XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    std::string p = std::string(tmpl) + "/movie800.mpg";
    MovieSpec spec;
    spec.seconds = 3;
    spec.blockFrames = 12;
    std::string error;
    if (!MakeTestMovie(spec, p.c_str(), &error)) {
      fprintf(stderr, "movie: %s\n", error.c_str());
      abort();
    }
    return p;
  }();
  return path;
}

// FFmpeg alone: every picture decoded and converted to 32-bit BGR0, the sound decoded and resampled.
double OneReference() {
  double t0 = ProcessCpuSeconds();
  AVFormatContext* fc = nullptr;
  if (avformat_open_input(&fc, MoviePath().c_str(), nullptr, nullptr) < 0 || avformat_find_stream_info(fc, nullptr) < 0)
    abort();
  int vi = av_find_best_stream(fc, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  int ai = av_find_best_stream(fc, AVMEDIA_TYPE_AUDIO, -1, vi, nullptr, 0);
  AVCodecContext* dec[2] = {};
  int index[2] = {vi, ai};
  for (int k = 0; k < 2; k++) {
    const AVCodec* c = avcodec_find_decoder(fc->streams[index[k]]->codecpar->codec_id);
    dec[k] = avcodec_alloc_context3(c);
    dec[k]->thread_count = 1;
    avcodec_parameters_to_context(dec[k], fc->streams[index[k]]->codecpar);
    if (avcodec_open2(dec[k], c, nullptr) < 0) abort();
  }
  std::vector<uint8_t> picture(800 * 600 * 4);
  SwsContext* sws = nullptr;
  SwrContext* swr = swr_alloc();
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  AVFrame* out = av_frame_alloc();
  int pictures = 0;
  auto drain = [&](int k) {
    while (avcodec_receive_frame(dec[k], f) == 0) {
      if (k == 0) {
        sws = sws_getCachedContext(sws, f->width, f->height, (AVPixelFormat)f->format, 800, 600, AV_PIX_FMT_BGR0,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
        uint8_t* planes[4] = {picture.data()};
        int pitches[4] = {800 * 4};
        sws_scale(sws, f->data, f->linesize, 0, f->height, planes, pitches);
        pictures++;
      } else {
        av_frame_unref(out);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        out->format = AV_SAMPLE_FMT_S16;
        out->sample_rate = 44100;
        av_channel_layout_copy(&out->ch_layout, &stereo);
        swr_convert_frame(swr, out, f);
      }
      av_frame_unref(f);
    }
  };
  while (av_read_frame(fc, pkt) >= 0) {
    for (int k = 0; k < 2; k++)
      if (pkt->stream_index == index[k]) {
        avcodec_send_packet(dec[k], pkt);
        drain(k);
      }
    av_packet_unref(pkt);
  }
  for (int k = 0; k < 2; k++) {
    avcodec_send_packet(dec[k], nullptr);
    drain(k);
  }
  if (pictures < 70) abort();
  av_frame_free(&f);
  av_frame_free(&out);
  av_packet_free(&pkt);
  swr_free(&swr);
  sws_freeContext(sws);
  for (auto& d : dec) avcodec_free_context(&d);
  avformat_close_input(&fc);
  return ProcessCpuSeconds() - t0;
}

// The engine: the movie opened and started as the MOVIE opcode does, the mixer run 40 ms at a time (as the
// sound device would), and each frame drawn into slot 0 as the frame update does, to the movie's end.
double OneEngine() {
  static const RectLTRB kFrame{0, 0, 800, 600};
  double t0 = ProcessCpuSeconds();
  if (!OpenMovieStream(MoviePath().c_str(), 0) || !StartMoviePlayback()) abort();
  PlatformSurface* dst = SlotSurface(0);
  std::vector<int16_t> mix(1764 * 2);
  int frames = 0;
  for (int step = 0; step < 1000; step++) {
    PlatformAudioMix(mix.data(), 1764);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    uint32_t before = dst->generation;
    int ended = 0;
    while (!(ended = UpdateMovieFrame(dst, &kFrame)) && dst->generation == before &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the decoder is behind: come back soon
    if (ended) break;
    frames += dst->generation != before;
  }
  if (frames < 70) abort();
  return ProcessCpuSeconds() - t0;
}

void BM_FfmpegDecodeConvert(benchmark::State& state) {
  for (auto _ : state) OneReference();
}
BENCHMARK(BM_FfmpegDecodeConvert)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EnginePlayback(benchmark::State& state) {
  for (auto _ : state) OneEngine();
}
BENCHMARK(BM_EnginePlayback)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  MoviePath();  // made once, before anything is timed
  if (!SetHeadlessDisplayFormat(32, 0xff0000, 0xff00, 0xff, 1) || !CreateSlotSurface(0, 800, 600) ||
      !PlatformAudioOpen(PLATFORM_AUDIO_MANUAL))
    abort();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The ratio from pairs run in turn, so that the machine's load weighs on both alike; medians of each.
  std::vector<double> ref, eng;
  for (int i = 0; i < 9; i++) {
    ref.push_back(OneReference());
    eng.push_back(OneEngine());
  }
  std::sort(ref.begin(), ref.end());
  std::sort(eng.begin(), eng.end());
  ReleaseSlotSurfaces();
  PlatformAudioClose();
  printf("3 s movie at 800 x 600, median process CPU time of 9: FFmpeg decode and convert %.1f ms, engine "
         "(decode, convert into slot 0, mix) %.1f ms\n",
         ref[4] * 1e3, eng[4] * 1e3);
  printf("movie ratio: %.3f (goal 1.15)\n", eng[4] / ref[4]);
  return 0;
}
