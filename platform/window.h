// The program's one window and its events.
//
// The window has an 800 x 600 client area ("frame"). Windowed it is a captioned window that cannot be resized;
// full screen it covers the desktop and the frame is scaled with its aspect kept (letterbox). Events of the
// window system are translated into the few messages the window procedure handles. Positions given to and
// taken from the cursor functions are frame coordinates (0..799, 0..599), whatever the scaling.
//
// The window's place on the desktop is always its outer rectangle's left and top: the client area with the
// title bar and borders the window manager draws around it (without a window manager the two are one). A
// place read by PlatformWindowPosition and given back to PlatformCreateWindow opens the window where it was.
//
// The work is done by a driver from a table, as SDL does with its video drivers: "sdl" (the real one) and
// "test" (headless: no display, events injected by tests, failures on request). The driver is chosen by
// PlatformSetWindowDriver, else by the environment variable BRIARCHORUS_WINDOW_DRIVER, else "sdl".
// Main thread only.
#pragma once
#include <cstdint>

constexpr int FRAME_WIDTH = 800, FRAME_HEIGHT = 600;

enum PlatformEventKind {
  PLATFORM_EVENT_ACTIVATE = 1,   // active: 1 gained, 0 lost; minimised: 1 when the window was minimised
  PLATFORM_EVENT_MOVE,           // x, y: the window's new place (outer rectangle); also sent when the window
                                 // manager's borders change, which moves the outer rectangle
  PLATFORM_EVENT_PAINT,          // the window's content must be shown again
  PLATFORM_EVENT_CLOSE,          // the player, the window system or a signal asks the program to close
  PLATFORM_EVENT_TOGGLE_SCREEN,  // the accelerator Alt+Enter
  PLATFORM_EVENT_MOUSE_MOVE,     // x, y: the pointer in frame coordinates
  PLATFORM_EVENT_MOUSE_LEAVE,    // the pointer left the window; x, y: where it is, in frame coordinates
};

struct PlatformEvent {
  int kind;
  int active;
  int minimised;
  int click;  // activation: a mouse button was down (the window was activated by a click)
  int x;
  int y;
};

// Selects the driver by name; 0 when no driver has that name. Takes effect at the next PlatformWindowInit.
int PlatformSetWindowDriver(const char* name);

// Name of the driver in use (or to be used).
const char* PlatformWindowDriverName();

// Opens the window system. 0 when there is none (no display): `error` then says why.
int PlatformWindowInit(const char** error);

// Closes the window system; the window, when one exists, is destroyed first. Safe to call twice.
void PlatformWindowQuit();

// The desktop's size in pixels and depth in bits (BRIARCHORUS_DEPTH 15, 16, 24 or 32 overrides the depth; 15
// gives 16).
void PlatformDesktopMode(int* width, int* height, int* depth);

// The rectangle of display `index` (0 the first) on the desktop that spans all of them; 0 past the last
// display or without the window system.
int PlatformDisplayBounds(int index, int* x, int* y, int* width, int* height);

// Creates the window, hidden, titled `titleCp932` (converted to UTF-8): full screen, or windowed with its
// outer rectangle at (x, y) once shown. 1 on success.
int PlatformCreateWindow(const char* titleCp932, int fullScreen, int x, int y);

// Destroys the window; nothing when none exists.
void PlatformDestroyWindow();

// 1 while the window exists.
int PlatformWindowExists();

// Shows the window and brings it to the front. A new windowed window is put at the place it was created for,
// which may take until the window manager has decorated it (a moment; without one, up to 0.2 s).
void PlatformShowWindow();

// Switches between windowed, with the outer rectangle at (x, y), and full screen. 1 on success.
int PlatformSetFullScreen(int fullScreen, int x, int y);

// The left and top of the window's outer rectangle on the desktop (windowed); 0 without a window.
int PlatformWindowPosition(int* x, int* y);

// 1 while the window is minimised.
int PlatformWindowMinimised();

// Restores a minimised window, and raises the window and gives it the input focus.
void PlatformRestoreWindow();
void PlatformRaiseWindow();

// Takes the next translated event; 0 when none is pending. Close requests by SIGTERM or SIGINT and raise
// requests of a second start (PlatformServeInstance) are served here too.
int PlatformPollEvent(PlatformEvent* ev);

// Shows or hides the system cursor over the window.
void PlatformShowSystemCursor(int show);

// The pointer in frame coordinates (may lie outside the frame); 0 when it cannot be told.
int PlatformCursorPosition(int* x, int* y);

// Moves the pointer to a point of the frame.
void PlatformWarpCursor(int x, int y);

// Text input (the input method) on or off.
void PlatformTextInput(int on);

// Shows a black frame: what the window shows until the display presents pictures.
void PlatformPresentBlack();

// 1 when the driver shows things on a real display (message boxes may then be windows).
int PlatformWindowIsReal();

// The outer rectangle's left and top from the client area's and the left and top border sizes the window
// manager reports.
void PlatformFrameFromClient(int clientX, int clientY, int borderLeft, int borderTop, int* frameX, int* frameY);

// For a window to stand with its outer rectangle at (frameX, frameY), whose client area is at (clientX,
// clientY) inside borders of these sizes: 1 when the client area must move, to (*toX, *toY); 0 when the
// window stands there already.
int PlatformFramePlacement(int frameX, int frameY, int clientX, int clientY, int borderLeft, int borderTop, int* toX,
                           int* toY);

// The driver's handles for the display code of this layer: an SDL_Window* and the SDL_Renderer* whose logical
// size is the frame (so a full-frame texture is scaled and letterboxed); null for the test driver.
void* PlatformNativeWindow();
void* PlatformNativeRenderer();

// The "test" driver's controls and what it observed, for unit tests; PlatformTestWindowReset starts them.
struct PlatformTestWindowState {
  // set by tests
  int failInit;        // PlatformWindowInit fails
  int failCreate;      // PlatformCreateWindow fails
  int failFullScreen;  // PlatformSetFullScreen fails
  int desktopWidth, desktopHeight, desktopDepth;  // 0: 1920 x 1080 x 32
  int cursorX, cursorY;                           // the pointer in frame coordinates
  int secondDisplay[4];                           // x, y, width, height of a second display (width 0: none)
  // observed
  int exists, shown, fullScreen, minimised, x, y;
  int cursorShown;      // 1 visible (the state at start)
  int textInput;        // 1 on (the state at start)
  int raised, restored; // counts
  int presents;         // PlatformPresentBlack calls
  char title[64];       // UTF-8
};
extern PlatformTestWindowState PlatformTestWindow;

// Queues an event for the "test" driver's PlatformPollEvent.
void PlatformTestPushEvent(const PlatformEvent& ev);

// Clears the test driver's state and queue (cursor and text input back on).
void PlatformTestWindowReset();
