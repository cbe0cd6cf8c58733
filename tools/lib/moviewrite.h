// Writing test movies (tools and test fixtures only) with libavcodec's own encoders: MPEG-1 video and MP2
// sound in an MPEG program stream.
//
// The picture of frame i is one solid colour block over the frame, the colour of block (i / block frames)
// taken in turn from MovieBlockColour, with a strip along the bottom that spells i in binary (8 cells, the
// lowest bit on the left; white for 1, black for 0), so that a reader can tell every frame. The sound is a
// sine tone.
#pragma once
#include <cstdint>
#include <string>

struct MovieSpec {
  int width = 800;
  int height = 600;
  int fps = 25;               // one of MPEG-1's rates: 24, 25, 30, 50, 60
  double seconds = 2.0;
  int blockFrames = 10;       // frames per colour block
  int video = 1;              // 0: sound only
  int sound = 1;              // 0: picture only
  double toneHz = 440.0;
  double amplitude = 0.4;
  int resizeAtFrame = -1;     // from this frame on, the picture is resizeWidth x resizeHeight (a new sequence)
  int resizeWidth = 0;
  int resizeHeight = 0;
};

enum { kMovieBlockColours = 6 };

// The colour (0x00RRGGBB) of colour block `block` (taken modulo kMovieBlockColours).
uint32_t MovieBlockColour(int block);

// The colour block frame `frame` of a movie of `spec` shows.
int MovieFrameBlock(const MovieSpec& spec, int frame);

// The strip: its first row (even) for a picture of `height` rows, and the width of one of its 8 cells.
int MovieStripTop(int height);
int MovieStripCellWidth(int width);

// Writes the movie to `path`. Returns 0 with `error` set when an encoder or the muxer refuses.
int MakeTestMovie(const MovieSpec& spec, const char* path, std::string* error);
