// Writing Ogg Vorbis files (tools and test fixtures only) with libvorbisenc: a sine tone, a chord or silence.
#pragma once
#include <string>
#include <vector>

enum OggToneKind { OGG_SINE = 0, OGG_CHORD = 1, OGG_SILENCE = 2 };

struct OggToneSpec {
  OggToneKind kind = OGG_SINE;
  int rate = 44100;       // samples per second
  int channels = 2;       // 1 to 8, in Vorbis's order
  int soloChannel = -1;   // -1: every channel sounds (the second at half level); else this channel alone
  double seconds = 1.0;
  double frequency = 440.0;  // the tone, or the chord's root (root, major third, fifth)
  double amplitude = 0.5;    // 0..1
  float quality = 0.3f;      // vorbisenc VBR quality -0.1..1
};

// Encodes the tone. Returns 0 with `error` set when the encoder refuses the format.
int MakeOggVorbis(const OggToneSpec& spec, std::vector<unsigned char>* out, std::string* error);

// The samples MakeOggVorbis encodes, interleaved floats (for tests that compare levels).
void MakeToneSamples(const OggToneSpec& spec, std::vector<float>* out);

// Clears the end-of-stream flag of every page (checksums recomputed): a stream that never says it ended.
// Returns the number of pages changed.
int ClearOggEndOfStream(std::vector<unsigned char>* bytes);
