// Movie decoding: one movie file (any container and codecs FFmpeg reads) decoded off the main thread into
// frames of the display's pixel format at the movie's own size, its sound played through the audio mixer.
//
// The clock: while the sound plays, the movie's time is its sound's play position (what the mixer took);
// without sound, and after the sound has ended, the wall clock since the start, pauses excluded. The frame
// on show is the last one whose time has come. The movie ends once its last frame has had its time and its
// sound has played out.
//
// Threads: PlatformMovieOpen, Seek, Start, Update, Frame, DrawFrame, Pause, Resume and Close run on one
// thread (the main thread). Start launches the decoding thread, which demuxes, decodes pictures into a small
// ring of decoded frames and writes the sound into a streaming buffer of the mixer; the main thread takes
// the decoded frame that is due and converts it once into the display's format, straight into where it is
// drawn when it fits there (no copy in between). Close stops and joins the thread before it frees anything.
//
// Lifetime: a PlatformMovie lives from Open to Close. A frame handed out by Update or PlatformMovieFrame
// stays valid until Close, and is not written until the next Update.
#pragma once
#include <cstddef>
#include <cstdint>

struct PlatformMovie;
struct PlatformSurface;

// Results of PlatformMovieOpen beside the movie (null on every failure).
enum {
  PLATFORM_MOVIE_OK = 0,
  PLATFORM_MOVIE_NO_FILE = 1,    // the file cannot be opened
  PLATFORM_MOVIE_NOT_MOVIE = 2,  // no container FFmpeg reads, or its streams cannot be found
  PLATFORM_MOVIE_NO_VIDEO = 3,   // no picture stream, or none that can be decoded
  PLATFORM_MOVIE_FORMAT = 4,     // the pixel format asked for is not one of 16 (5-6-5, 5-5-5), 24 or 32 bits
};

// Results of PlatformMovieUpdate.
enum {
  PLATFORM_MOVIE_SAME = 0,  // no new frame since the last call (also while paused or before the first frame)
  PLATFORM_MOVIE_NEW = 1,   // a new frame is on show
  PLATFORM_MOVIE_END = 2,   // the movie has ended (or was never started)
};

// The movie's picture and sound as found at opening.
struct PlatformMovieInfo {
  int32_t width, height;  // the frame size every frame is delivered at
  int hasSound;           // a sound stream that can be decoded
  int64_t durationMs;     // -1 when the container does not say
};

// Opens the movie at `path` for frames of `depth` bits with the channel masks r, g, b. `*result` (may be
// null) receives PLATFORM_MOVIE_OK or the reason of the failure. Nothing is left open on failure.
PlatformMovie* PlatformMovieOpen(const char* path, uint32_t depth, uint32_t r, uint32_t g, uint32_t b, int* result);

// The same over `size` bytes in memory (which must outlive the movie), read through FFmpeg's custom I/O.
// `openBudgetMs` bounds the time spent finding the streams (0: no bound).
PlatformMovie* PlatformMovieOpenMemory(const uint8_t* data, size_t size, uint32_t depth, uint32_t r, uint32_t g,
                                       uint32_t b, uint32_t openBudgetMs, int* result);

int PlatformMovieGetInfo(const PlatformMovie* movie, PlatformMovieInfo* info);

// Before Start only: the movie will begin at `ms` (its frames and sound before that time are left out; a
// container that cannot seek is decoded from its start). 0 after Start or for a negative time.
int PlatformMovieSeek(PlatformMovie* movie, int64_t ms);

// Launches the decoding thread and waits (at most `waitMs`) for the first frame and the first stretch of
// sound; then the sound plays and the clock runs. 0, with the thread stopped, when no frame could be
// decoded in that time, and for a second Start. Without an open mixer a movie with sound plays silent on the
// wall clock.
int PlatformMovieStart(PlatformMovie* movie, uint32_t waitMs);

// Takes the frame due at the movie's clock. `frame` (may be null) receives PlatformMovieFrame's answer.
int PlatformMovieUpdate(PlatformMovie* movie, PlatformSurface** frame);

// The frame on show as a surface of the movie's size with the depth and masks given at opening (null before
// the first frame). It is converted when first asked for after each new frame.
PlatformSurface* PlatformMovieFrame(PlatformMovie* movie);

// Converts the frame on show straight into `dst` with its top left corner at (x, y), without a surface in
// between. 0 (nothing written) before the first frame, when `dst` has another format than the movie's, is
// locked, or the frame does not fit wholly inside it at (x, y).
int PlatformMovieDrawFrame(PlatformMovie* movie, PlatformSurface* dst, int32_t x, int32_t y);

// Stops and restarts the clock and the sound; the position is kept. Nothing when not started.
void PlatformMoviePause(PlatformMovie* movie);
void PlatformMovieResume(PlatformMovie* movie);

// The movie's clock in ms from its start (0 before Start; with a seek, counted from the movie's start).
int64_t PlatformMovieClockMs(PlatformMovie* movie);

// Stops and joins the thread and frees everything. Null is ignored.
void PlatformMovieClose(PlatformMovie* movie);
