#include "sound/movie.h"

#include <string>

#include "app/settings.h"
#include "display/pixelformat.h"
#include "display/stretch.h"
#include "platform/files.h"
#include "platform/movie.h"
#include "platform/surface.h"

uint32_t MovieMode;
uint32_t MovieWaitMode;

// The movie state. Lifetime: `movie` from OpenMovieStream to ReleaseMovie; `savedMs` and `savedName` from
// the open (and StopMovieSavePosition) to the next open; the last drawing's destination is forgotten with
// the movie.
static struct {
  PlatformMovie* movie;
  int64_t savedMs;
  std::string savedName;
  const PlatformSurface* lastDst;  // where the frame on show was last drawn, and that surface's write count
  uint32_t lastDstGeneration;
} s_movie;

static MovieStretchFunction s_stretch = StretchBlitFiltered;

void SetMovieStretchFunction(MovieStretchFunction f) { s_stretch = f ? f : StretchBlitFiltered; }

int MovieStreamOpen() { return s_movie.movie != nullptr; }

void ReleaseMovie() {
  if (!s_movie.movie) return;
  PlatformMovieClose(s_movie.movie);  // stops and joins the decoding thread first
  s_movie.movie = nullptr;
  s_movie.lastDst = nullptr;
}

int OpenMovieStream(const char* path, int reopen) {
  ReleaseMovie();
  std::string name = reopen ? s_movie.savedName : std::string(path ? path : "");
  // Frames come in the display's format (at depth 16 its masks are kept doubled: the low half is the mask).
  if (name.empty() || DisplayDepth == 0) return 0;
  uint32_t wide = DisplayDepth == 16 ? 0xffff : 0xffffffff;
  PlatformMovie* m = PlatformMovieOpen(name.c_str(), DisplayDepth, DisplayPixelFormat.RMask & wide,
                                       DisplayPixelFormat.GMask & wide, DisplayPixelFormat.BMask & wide, nullptr);
  if (!m) return 0;
  if (reopen && s_movie.savedMs > 0) PlatformMovieSeek(m, s_movie.savedMs);
  s_movie.movie = m;
  s_movie.savedName = name;
  if (!reopen) s_movie.savedMs = 0;
  return 1;
}

int StartMoviePlayback() {
  // The wait bounds a movie whose first frame never comes; a readable movie gives it within milliseconds.
  return s_movie.movie && PlatformMovieStart(s_movie.movie, 5000);
}

int UpdateMovieFrame(PlatformSurface* dst, const RectLTRB* dstRect) {
  if (!s_movie.movie) return 1;
  int r = PlatformMovieUpdate(s_movie.movie, nullptr);
  if (r == PLATFORM_MOVIE_END) {
    ReleaseMovie();
    return 1;
  }
  if (!dst || !dstRect) return 0;
  // The frame is drawn again only when it changed or something else wrote the destination since.
  if (r == PLATFORM_MOVIE_SAME && dst == s_movie.lastDst && dst->generation == s_movie.lastDstGeneration) return 0;
  PlatformMovieInfo info;
  PlatformMovieGetInfo(s_movie.movie, &info);
  RectLTRB sample{0, 0, info.width, info.height};
  int drawn;
  if (dstRect->right == sample.right && dstRect->bottom == sample.bottom) {
    // At the window's size the frame is converted straight into the destination; the copy through the
    // frame's own surface serves only where it does not fit there whole.
    drawn = PlatformMovieDrawFrame(s_movie.movie, dst, dstRect->left, dstRect->top);
    if (!drawn) {
      PlatformSurface* frame = PlatformMovieFrame(s_movie.movie);
      if (!frame) return 0;
      PlatformRect src{sample.left, sample.top, sample.right, sample.bottom};
      drawn = PlatformBltFast(dst, dstRect->left, dstRect->top, frame, &src, 0);
    }
  } else {
    PlatformSurface* frame = PlatformMovieFrame(s_movie.movie);
    if (!frame) return 0;
    drawn = s_stretch(dst, frame, dstRect, nullptr, nullptr, Settings.UseFilt != 0, 0, &sample);
  }
  s_movie.lastDst = drawn ? dst : nullptr;
  s_movie.lastDstGeneration = dst->generation;
  return 0;
}

void PauseMovie() { PlatformMoviePause(s_movie.movie); }
void ResumeMovie() { PlatformMovieResume(s_movie.movie); }

void StopMovieSavePosition() {
  if (s_movie.movie) s_movie.savedMs = PlatformMovieClockMs(s_movie.movie);
  ReleaseMovie();
}

void StopMovie() {
  ReleaseSlot(kMovieBlendSlot);
  ReleaseMovie();
  MovieMode = 0;
  MovieWaitMode = 0;
}

void StopMovieForDisplayChange() {
  if (s_movie.movie) StopMovieSavePosition();
}

void ReopenMovieAfterDisplayChange() {
  if (MovieMode == 0) return;
  if (!OpenMovieStream(nullptr, 1) || !StartMoviePlayback()) {
    ReleaseMovie();
    MovieMode = 0;
    MovieWaitMode = 0;
  }
}

int ScriptPlayMovie(int modeByte, const char* name) {
  // A mode the opcode does not know cannot be played; the movie on show, if any, plays on.
  if (modeByte < 0 || modeByte > 2) return SCRIPT_MOVIE_START_FAILED;
  // The name may hold folders, but a name from the script never reaches outside the game's folder.
  const char* folder = Settings.InstallType == 2 ? Settings.InstallDir : Settings.InstallSrc;
  std::string path;
  if (s_movie.movie || MovieMode) StopMovie();  // a movie already playing gives way
  MovieWaitMode = (uint32_t)(uint8_t)modeByte;
  if (!name || !PlatformFindFileBelow(folder, name, &path) || !OpenMovieStream(path.c_str(), 0))
    return SCRIPT_MOVIE_OPEN_FAILED;
  if (!StartMoviePlayback()) {
    ReleaseMovie();
    return SCRIPT_MOVIE_START_FAILED;
  }
  MovieMode = (uint32_t)(uint8_t)modeByte + 1;
  return SCRIPT_MOVIE_PLAYING;
}
