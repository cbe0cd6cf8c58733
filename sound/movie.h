// Movie playback: one movie at a time, opened from a file, started, copied into a surface once a frame,
// paused and resumed with the window's activation, stopped with its position remembered while the display
// is re-created and reopened there, and released.
//
// The movie's picture and sound are decoded by the platform's movie decoder on its own thread; the main
// thread takes the finished frame in UpdateMovieFrame. The sound plays through the mixer at full volume,
// outside the game's volumes and mutes.
//
// Lifetime: the movie state lives from OpenMovieStream to ReleaseMovie (the end of the movie, the script, a
// load, a return to the title, the player's skip or the shut-down release it); the saved time and name live
// until the next open. MovieMode and MovieWaitMode are game records written by the MOVIE opcode and cleared
// by whatever ends the movie. Main thread only.
#pragma once
#include <cstdint>

#include "display/slots.h"

struct PlatformSurface;

// 0 no movie; 1 or 2 the movie fills the screen (the scene is not composed); 3 the movie plays over the
// running scene at half level through slot 1014. Read by the frame update, the window procedure and the
// drawn cursor (which is not drawn while a movie plays).
extern uint32_t MovieMode;
// The MOVIE opcode's mode byte: non-zero holds the interpreter while the movie runs.
extern uint32_t MovieWaitMode;

enum { kMovieBlendSlot = 1014, kMovieBlendLevel = 128 };

// Opens `path` for the display's pixel format. With `reopen`, the name saved by the last
// open is opened instead and the movie is placed at the time StopMovieSavePosition saved. 1 when open; 0
// with nothing left open (no display, no such file, not a movie, no picture).
int OpenMovieStream(const char* path, int reopen);

// Starts the open movie: its frames are decoded, its sound plays and its clock runs. 0 when nothing is open
// or no frame can be decoded (the caller then releases the movie).
int StartMoviePlayback();

// Draws the frame due at the movie's clock into `dstRect` of `dst`: copied when the rectangle's right and
// bottom are the frame's size, else scaled with the filtered stretch (smoothed when UseFilt is set). A frame
// already drawn there is not drawn again while `dst` was not written since. 1 when the movie has ended or
// none is open (everything is released then), else 0.
int UpdateMovieFrame(PlatformSurface* dst, const RectLTRB* dstRect);

// The window lost or regained activation: the movie's clock and sound stop and go on (the position stays).
void PauseMovie();
void ResumeMovie();

// Remembers the open movie's time and releases it (before the display is released).
void StopMovieSavePosition();

// Releases the open movie: its thread stopped, its frames and sound freed. Safe when nothing is open.
void ReleaseMovie();

// 1 while a movie is open.
int MovieStreamOpen();

// Ends a playing movie at once (the player's skip, a load, a return to the title): slot 1014 released, the
// movie released, MovieMode and MovieWaitMode cleared. The key and pointer dispatch call it when Return,
// Ctrl, pad button 0 or 2, or a click meets a playing movie.
void StopMovie();

// The display is about to be released (a full-screen switch, a display change): a playing movie remembers
// its time and closes. ReopenMovieAfterDisplayChange then continues it from there; when that fails the movie
// is released and MovieMode cleared.
void StopMovieForDisplayChange();
void ReopenMovieAfterDisplayChange();

// Results of ScriptPlayMovie.
enum {
  SCRIPT_MOVIE_PLAYING = 0,      // MovieMode = mode byte + 1: hide the message window and yield
  SCRIPT_MOVIE_OPEN_FAILED = 1,  // show text 15 with the file name
  SCRIPT_MOVIE_START_FAILED = 2, // show text 16 (the movie has been released, or the mode is not 0..2)
};

// MOVIE (61): the movie `name` (code page 932; it may name folders below, with '\\' or '/'; found ignoring
// case) in InstallDir when InstallType is 2, else in InstallSrc, opened and started; `modeByte` (0..2) is
// stored in MovieWaitMode. A mode outside 0..2 fails to start and leaves everything as it was.
int ScriptPlayMovie(int modeByte, const char* name);

// Tests: the scaler used for frames of another size than the destination (StretchBlitFiltered unless set).
typedef int (*MovieStretchFunction)(PlatformSurface* dst, PlatformSurface* src, const RectLTRB* dstRect,
                                    uint8_t* dstMask, const uint8_t* srcMask, int filter, int keyFlag,
                                    const RectLTRB* srcRect);
void SetMovieStretchFunction(MovieStretchFunction f);
