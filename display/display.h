// The display: the primary (what the window shows), the back buffer each frame is composed into, the slot
// surfaces, and the presentation of the back buffer once a frame.
//
// Set up windowed or full screen, and torn down and set up again with the restore flag when the player
// switches the mode, in which case every slot in use is re-created and reloaded from its recorded source
// so that the picture continues. There is one window, so the window arguments name no particular one.
//
// Lifetime: DisplayState is cleared at the start of each initialisation and lives until ReleaseDisplay;
// the slot size and source records are cleared by a first initialisation only. Main thread only.
#pragma once
#include <cstdint>

struct PlatformSurface;

struct DisplayStateRecord {
  uint32_t mmxUsable;       // from the CPU test: the accelerated pixel bodies
  uint32_t sseUsable;       // from the CPU test: the stretch's SSE step
  uint32_t hardwareDevice;  // 1 when a device with hardware blits was chosen (never: memory surfaces)
  uint32_t flipping;        // 1 when the primary flips (never: presentation copies)
  uint32_t windowed;        // 1 in windowed mode
  uint32_t ready;           // 1 once an initialisation succeeded; presenting and restoring need it
  PlatformSurface* primary;     // owned by the presentation layer (freed with the window; not read after)
  PlatformSurface* backBuffer;  // owned here
  uint32_t depth;           // 16, 24 or 32
  uint32_t width, height;   // the back buffer's size: the frame
};
extern DisplayStateRecord DisplayState;

// Windowed: the back buffer at the window's client size, the depth of the desktop (or BRIARCHORUS_DEPTH).
// Without `restore` every slot size and source record is cleared; with it every slot in use is reloaded
// (ReloadAllSurfaces), and a slot that cannot be reloaded is left black without failing the display:
// once the display is up the result is 1 whatever the reload gave. 0 after releasing what was made.
int InitDisplayWindowed(void* window, int restore);

// Full screen at width x height x depth (the display's own format decides the masks; a depth it cannot
// serve fails). `flipWanted` is accepted and refused quietly: presentation always copies. `restore` as
// for the windowed initialisation.
int InitDisplayFullscreen(void* window, uint32_t width, uint32_t height, uint32_t depth, int flipWanted,
                          int restore);

// Releases the back buffer, the primary and every slot surface, in that order; not ready afterwards. The
// slot size and source records stay. Safe to repeat.
void ReleaseDisplay();

// Shows the back buffer (a frame equal to the last one shown is not sent again). 0 when the display is
// not ready or the presentation failed.
int PresentFrame(void* window);

// Fills the back buffer black and presents it, when the display is ready.
void ClearAndPresent(void* window);

// Restores lost surfaces: the primary, the back buffer (then black), and every lost slot (black, then
// reloaded from its recorded file). Memory surfaces are never lost, so this finds nothing to do. A slot
// that cannot be restored or reloaded is left black and the others are still handled. 1 when all
// succeeded, and 1 while the display is not ready.
int RestoreLostSurfaces();

// Re-creates every slot whose size record says in use at its recorded size, reloads those whose source
// record names a file (a composition by its overlay mask, a frame by its number), and asks the owners of
// the others to redraw. A slot that cannot be re-created or reloaded is left black (or empty) and every
// other slot is still reloaded; 0 then, else 1.
int ReloadAllSurfaces();

// Fills DisplayPixelFormat and DisplayDepth from the primary: the 16-bit rule at depth 16, else the
// 24/32-bit rule. 0 without a primary or for masks the rules refuse.
int SelectPixelFormatRoutines();
