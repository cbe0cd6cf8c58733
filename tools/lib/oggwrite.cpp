/*
 * Makes Ogg Vorbis test audio. MakeToneSamples renders the interleaved float samples.
 * MakeOggVorbis sets up libvorbisenc, writes the three header packets on pages of their own, feeds
 * the samples in chunks and copies each finished Ogg page into the output until the end-of-stream
 * page. ClearOggEndOfStream then edits finished bytes page by page, so tests can get streams that
 * never end.
 */
#include "tools/lib/oggwrite.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>

#include "platform/leakcheck.h"

static double ToneValue(const OggToneSpec& spec, long i) {
  const double twoPi = 6.283185307179586;
  double t = (double)i / spec.rate;
  switch (spec.kind) {
    case OGG_SINE:
      return spec.amplitude * sin(twoPi * spec.frequency * t);
    case OGG_CHORD:
      // A root with a major third (1.25) and a fifth (1.5), divided by 3 so that the sum never
      // exceeds the amplitude.
      return spec.amplitude / 3.0 *
             (sin(twoPi * spec.frequency * t) + sin(twoPi * spec.frequency * 1.25 * t) +
              sin(twoPi * spec.frequency * 1.5 * t));
    default:
      return 0.0;
  }
}

void MakeToneSamples(const OggToneSpec& spec, std::vector<float>* out) {
  // The length is truncated to whole frames: 0.5 s at 44100 gives 22050.
  long frames = (long)(spec.seconds * spec.rate);
  out->assign((size_t)frames * spec.channels, 0.f);
  for (long i = 0; i < frames; i++) {
    float v = (float)ToneValue(spec, i);
    for (int c = 0; c < spec.channels; c++) {
      // With soloChannel -1, channel 1 is at half level and the rest at full. With any other value
      // only that channel sounds, and a value with no matching channel gives silence.
      float s = spec.soloChannel < 0 ? (c == 1 ? v * 0.5f : v) : (c == spec.soloChannel ? v : 0.f);
      (*out)[(size_t)i * spec.channels + c] = s;
    }
  }
}

static void AppendPage(const ogg_page& page, std::vector<unsigned char>* out) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}

int MakeOggVorbis(const OggToneSpec& spec, std::vector<unsigned char>* out, std::string* error) {
  out->clear();
  // The bounds are checked before any libvorbis state exists, so the early return needs no
  // cleanup.
  if (spec.channels < 1 || spec.channels > 8 || spec.rate < 1000 || spec.seconds < 0) {
    if (error) *error = "unsupported format";
    return 0;
  }
  vorbis_info vi;
  vorbis_info_init(&vi);
  // libvorbisenc's six-channel setup at 44.1 and 48 kHz allocates a block that vorbis_info_clear never frees:
  // the library's loss, not the writer's, so the leak check is not told of it.
  BRC_LEAK_IGNORE_BEGIN();
  int refused = vorbis_encode_init_vbr(&vi, spec.channels, spec.rate, spec.quality);
  BRC_LEAK_IGNORE_END();
  if (refused != 0) {
    vorbis_info_clear(&vi);
    if (error) *error = "the encoder refuses this rate and channel count";
    return 0;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "oggmake");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x42524321);
  ogg_packet header, comm, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comm);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  while (ogg_stream_flush(&os, &og) != 0) AppendPage(og, out);

  std::vector<float> samples;
  MakeToneSamples(spec, &samples);
  long frames = (long)(samples.size() / spec.channels);
  long done = 0;
  int eos = 0;
  while (!eos) {
    // Input goes in chunks of at most 1024 frames. vorbis_analysis_buffer is planar, one array per
    // channel, so the interleaved samples are split here.
    long n = frames - done < 1024 ? frames - done : 1024;
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, (int)n);
      for (long i = 0; i < n; i++)
        for (int c = 0; c < spec.channels; c++) buf[c][i] = samples[(size_t)(done + i) * spec.channels + c];
      vorbis_analysis_wrote(&vd, (int)n);
      done += n;
    } else {
      // Writing 0 frames tells the encoder that the input has ended, which makes it mark the last
      // packet end-of-stream.
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        // Paging stops as soon as the end-of-stream page is out, and that also ends the outer
        // loop.
        while (!eos && ogg_stream_pageout(&os, &og) != 0) {
          AppendPage(og, out);
          if (ogg_page_eos(&og)) eos = 1;
        }
      }
    }
    // If the end-of-stream packet has not filled a page by itself, this final flush forces out the
    // remaining pages.
    if (n == 0 && !eos) {
      while (ogg_stream_flush(&os, &og) != 0) {
        AppendPage(og, out);
        if (ogg_page_eos(&og)) eos = 1;
      }
      break;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return 1;
}

// Walks consecutive pages: bytes 0..3 hold "OggS", byte 5 holds the header-type flags (0x04 is end
// of stream), and byte 26 the segment count. The lacing bytes from 27 add up to the body length,
// so lacing 255, 10 give a 29-byte header and a 265-byte body. The walk stops at the first
// position that is not a complete page.
int ClearOggEndOfStream(std::vector<unsigned char>* bytes) {
  int changed = 0;
  size_t pos = 0;
  std::vector<unsigned char>& b = *bytes;
  while (pos + 27 <= b.size() && memcmp(&b[pos], "OggS", 4) == 0) {
    int segments = b[pos + 26];
    if (pos + 27 + segments > b.size()) break;
    size_t body = 0;
    for (int i = 0; i < segments; i++) body += b[pos + 27 + i];
    size_t headerLen = 27 + (size_t)segments;
    if (pos + headerLen + body > b.size()) break;
    if (b[pos + 5] & 4) {
      b[pos + 5] &= (unsigned char)~4;
      ogg_page page;
      page.header = &b[pos];
      page.header_len = (long)headerLen;
      page.body = &b[pos + headerLen];
      page.body_len = (long)body;
      // The flag is part of the checksummed bytes, so the CRC is recomputed over the changed
      // header and the body.
      ogg_page_checksum_set(&page);
      changed++;
    }
    pos += headerLen + body;
  }
  return changed;
}
