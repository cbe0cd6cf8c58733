#include "platform/window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/audio.h"
#include "platform/cp932.h"
#include "platform/input.h"
#include "platform/instance.h"
#include "platform/present.h"

void PlatformFrameFromClient(int clientX, int clientY, int borderLeft, int borderTop, int* frameX, int* frameY) {
  *frameX = clientX - borderLeft;
  *frameY = clientY - borderTop;
}

int PlatformFramePlacement(int frameX, int frameY, int clientX, int clientY, int borderLeft, int borderTop, int* toX,
                           int* toY) {
  int x, y;
  PlatformFrameFromClient(clientX, clientY, borderLeft, borderTop, &x, &y);
  if (x == frameX && y == frameY) return 0;
  *toX = frameX + borderLeft;
  *toY = frameY + borderTop;
  return 1;
}

// A window driver: the few services the window layer needs from a window system.
struct WindowDriver {
  const char* name;
  int (*Init)(const char** error);
  void (*Quit)();
  void (*DesktopMode)(int* w, int* h, int* depth);
  int (*DisplayBounds)(int index, int* x, int* y, int* w, int* h);
  int (*Create)(const char* titleUtf8, int fullScreen, int x, int y);
  void (*Destroy)();
  int (*Exists)();
  void (*Show)();
  int (*SetFullScreen)(int fullScreen, int x, int y);
  int (*Position)(int* x, int* y);
  int (*Minimised)();
  void (*Restore)();
  void (*Raise)();
  int (*Poll)(PlatformEvent* ev);
  void (*ShowCursor)(int show);
  int (*CursorPosition)(int* x, int* y);
  void (*WarpCursor)(int x, int y);
  void (*TextInput)(int on);
  void (*PresentBlack)();
  int real;
};

// ---------------------------------------------------------------------------------------------------------
// The SDL driver. Lifetime of its record: from Init to Quit.

static struct {
  int videoOpen;
  SDL_Window* window;
  SDL_Renderer* renderer;
  int placing, placeX, placeY;  // a new windowed window's outer rectangle goes to (placeX, placeY) when shown
  int borderLeft, borderTop;    // the border sizes of the last place reported by a move
} s_sdl;

static int SdlInit(const char** error) {
  if (s_sdl.videoOpen) return 1;
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGTERM and SIGINT are ours (close requests)
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    static std::string why;
    why = SDL_GetError();
    if (error) *error = why.c_str();
    return 0;
  }
  // With no display SDL falls back to drivers that show nothing; the player would get an invisible game.
  // They serve only when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = getenv("SDL_VIDEODRIVER");
  if (driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy")) && !(asked && !strcmp(asked, driver))) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (error) *error = "neither DISPLAY nor WAYLAND_DISPLAY names a display that can be opened";
    return 0;
  }
  s_sdl.videoOpen = 1;
  return 1;
}

static void SdlDestroy() {
  PlatformPresentClose();  // its texture belongs to the renderer
  if (s_sdl.renderer) SDL_DestroyRenderer(s_sdl.renderer);
  if (s_sdl.window) SDL_DestroyWindow(s_sdl.window);
  s_sdl.renderer = nullptr;
  s_sdl.window = nullptr;
}

static void SdlQuit() {
  SdlDestroy();
  if (s_sdl.videoOpen) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  s_sdl.videoOpen = 0;
}

static int SdlDisplayBounds(int index, int* x, int* y, int* w, int* h) {
  if (index >= SDL_GetNumVideoDisplays()) return 0;
  SDL_Rect r;
  if (SDL_GetDisplayBounds(index, &r) != 0) return 0;
  *x = r.x, *y = r.y, *w = r.w, *h = r.h;
  return 1;
}

static void SdlDesktopMode(int* w, int* h, int* depth) {
  SDL_DisplayMode mode;
  int display = s_sdl.window ? SDL_GetWindowDisplayIndex(s_sdl.window) : 0;
  if (display < 0) display = 0;
  if (SDL_GetDesktopDisplayMode(display, &mode) != 0) {
    *w = FRAME_WIDTH;
    *h = FRAME_HEIGHT;
    *depth = 32;
    return;
  }
  *w = mode.w;
  *h = mode.h;
  int bytes = SDL_BYTESPERPIXEL(mode.format);
  *depth = bytes ? bytes * 8 : 32;
}

// The left and top border sizes the window manager reports; 0 without one, or before it has decorated the
// window.
static void SdlBorders(int* left, int* top) {
  int t = 0, l = 0, b = 0, r = 0;
  if (!s_sdl.window || SDL_GetWindowBordersSize(s_sdl.window, &t, &l, &b, &r) != 0) t = l = 0;
  *left = l;
  *top = t;
}

// Puts the shown window's outer rectangle at (x, y). SDL creates a window at the place asked for, which a
// window manager takes as the outer rectangle's, but moves its client area; which one a given window manager
// honours is known only once the window stands, so the place is checked and mended then. The border sizes
// come with the window manager's decoration, a moment after the window is mapped: events are pumped (they
// stay queued for SdlPoll) until they are known, for at most 0.2 s, which is what a start without a window
// manager (no borders ever) waits. Without borders the client area is the outer rectangle and stands where
// it was put: nothing is mended (a move made meanwhile is the player's).
static void SdlPlaceFrame(int x, int y) {
  int left, top;
  for (Uint32 start = SDL_GetTicks();;) {
    SDL_PumpEvents();
    SdlBorders(&left, &top);
    if (left || top) break;
    if (SDL_GetTicks() - start >= 200) return;
    SDL_Delay(5);
  }
  int cx, cy, toX, toY;
  SDL_GetWindowPosition(s_sdl.window, &cx, &cy);
  if (PlatformFramePlacement(x, y, cx, cy, left, top, &toX, &toY)) SDL_SetWindowPosition(s_sdl.window, toX, toY);
}

static int SdlCreate(const char* titleUtf8, int fullScreen, int x, int y) {
  if (s_sdl.window) return 1;
  Uint32 flags = SDL_WINDOW_HIDDEN | (fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  s_sdl.window = SDL_CreateWindow(titleUtf8, fullScreen ? SDL_WINDOWPOS_UNDEFINED : x,
                                  fullScreen ? SDL_WINDOWPOS_UNDEFINED : y, FRAME_WIDTH, FRAME_HEIGHT, flags);
  if (!s_sdl.window) return 0;
  s_sdl.renderer = SDL_CreateRenderer(s_sdl.window, -1, 0);
  if (!s_sdl.renderer) s_sdl.renderer = SDL_CreateRenderer(s_sdl.window, -1, SDL_RENDERER_SOFTWARE);
  if (!s_sdl.renderer) {
    SdlDestroy();
    return 0;
  }
  // The frame keeps 800 x 600 logical pixels, scaled with its aspect kept; pointer events come in frame units.
  SDL_RenderSetLogicalSize(s_sdl.renderer, FRAME_WIDTH, FRAME_HEIGHT);
  s_sdl.placing = !fullScreen;
  s_sdl.placeX = x;
  s_sdl.placeY = y;
  s_sdl.borderLeft = s_sdl.borderTop = 0;
  return 1;
}

static int SdlExists() { return s_sdl.window != nullptr; }

static void SdlShow() {
  if (!s_sdl.window) return;
  SDL_ShowWindow(s_sdl.window);
  SDL_RaiseWindow(s_sdl.window);
  if (s_sdl.placing) SdlPlaceFrame(s_sdl.placeX, s_sdl.placeY);
  s_sdl.placing = 0;
}

static int SdlSetFullScreen(int fullScreen, int x, int y) {
  if (!s_sdl.window) return 0;
  if (SDL_SetWindowFullscreen(s_sdl.window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return 0;
  s_sdl.placing = 0;
  if (!fullScreen) {
    // First with the borders of the moment (none when the window started full screen); mended below once the
    // window manager has decorated the window again.
    int left, top;
    SdlBorders(&left, &top);
    SDL_SetWindowSize(s_sdl.window, FRAME_WIDTH, FRAME_HEIGHT);
    SDL_SetWindowPosition(s_sdl.window, x + left, y + top);
  }
  SDL_ShowWindow(s_sdl.window);
  if (!fullScreen) SdlPlaceFrame(x, y);
  return 1;
}

static int SdlPosition(int* x, int* y) {
  if (!s_sdl.window) return 0;
  int cx, cy, left, top;
  SDL_GetWindowPosition(s_sdl.window, &cx, &cy);
  SdlBorders(&left, &top);
  PlatformFrameFromClient(cx, cy, left, top, x, y);
  return 1;
}

// 1 with a move event when the border sizes changed since the last one (the window manager decorated the
// window, or took or gave back its decoration around full screen): the outer rectangle moved with them.
static int SdlBordersMoved(PlatformEvent* ev) {
  if (!s_sdl.window) return 0;
  int left, top;
  SdlBorders(&left, &top);
  if (left == s_sdl.borderLeft && top == s_sdl.borderTop) return 0;
  s_sdl.borderLeft = left;
  s_sdl.borderTop = top;
  memset(ev, 0, sizeof *ev);
  ev->kind = PLATFORM_EVENT_MOVE;
  SdlPosition(&ev->x, &ev->y);
  return 1;
}

static int SdlMinimised() { return s_sdl.window && (SDL_GetWindowFlags(s_sdl.window) & SDL_WINDOW_MINIMIZED); }

static void SdlRestore() {
  if (s_sdl.window && SdlMinimised()) SDL_RestoreWindow(s_sdl.window);
}

static void SdlRaise() {
  if (s_sdl.window) SDL_RaiseWindow(s_sdl.window);
}

// Window coordinates to frame coordinates, through the letterbox.
static void SdlWindowToFrame(int wx, int wy, int* fx, int* fy) {
  float lx = (float)wx, ly = (float)wy;
  if (s_sdl.renderer) SDL_RenderWindowToLogical(s_sdl.renderer, wx, wy, &lx, &ly);
  *fx = (int)SDL_floorf(lx);
  *fy = (int)SDL_floorf(ly);
}

static int SdlCursorPosition(int* x, int* y);

static int SdlPoll(PlatformEvent* ev) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    memset(ev, 0, sizeof *ev);
    switch (e.type) {
      case SDL_QUIT:
        ev->kind = PLATFORM_EVENT_CLOSE;
        return 1;
      case SDL_KEYDOWN:
        // Alt+Enter is the accelerator; it is not also a key press of the game.
        if ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT) &&
            !e.key.repeat) {
          ev->kind = PLATFORM_EVENT_TOGGLE_SCREEN;
          return 1;
        }
        PlatformInputTakeSdlEvent(&e);
        break;
      case SDL_MOUSEMOTION:
        PlatformInputTakeSdlEvent(&e);
        ev->kind = PLATFORM_EVENT_MOUSE_MOVE;
        ev->x = e.motion.x;  // the renderer's logical size maps motion to frame units
        ev->y = e.motion.y;
        return 1;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            ev->kind = PLATFORM_EVENT_CLOSE;
            return 1;
          case SDL_WINDOWEVENT_EXPOSED:
            PlatformPresentInvalidate();  // the window's content is gone: the next frame is sent whole
            ev->kind = PLATFORM_EVENT_PAINT;
            return 1;
          case SDL_WINDOWEVENT_MOVED:
            ev->kind = PLATFORM_EVENT_MOVE;
            SdlPosition(&ev->x, &ev->y);
            return 1;
          case SDL_WINDOWEVENT_LEAVE:
            ev->kind = PLATFORM_EVENT_MOUSE_LEAVE;
            SdlCursorPosition(&ev->x, &ev->y);  // the window has lost the pointer: read on the desktop
            return 1;
          case SDL_WINDOWEVENT_MINIMIZED:
            ev->kind = PLATFORM_EVENT_ACTIVATE;
            ev->active = 0;
            ev->minimised = 1;
            return 1;
          case SDL_WINDOWEVENT_FOCUS_GAINED: {
            ev->kind = PLATFORM_EVENT_ACTIVATE;
            ev->active = 1;
            int gx, gy;
            ev->click = (SDL_GetGlobalMouseState(&gx, &gy) & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK)) != 0;
            return 1;
          }
          case SDL_WINDOWEVENT_FOCUS_LOST:
            PlatformInputReleaseAll();  // keys and buttons released elsewhere never come back up here
            // Minimising also takes the focus: that is reported once, by the minimise.
            if (SdlMinimised()) break;
            ev->kind = PLATFORM_EVENT_ACTIVATE;
            ev->active = 0;
            return 1;
          default:
            break;
        }
        break;
      default:
        PlatformInputTakeSdlEvent(&e);  // buttons, wheel, keys up, the game controller
        break;
    }
  }
  return SdlBordersMoved(ev);
}

static void SdlShowCursor(int show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

static int SdlCursorPosition(int* x, int* y) {
  if (!s_sdl.window) return 0;
  int wx, wy;
  SDL_GetMouseState(&wx, &wy);
  if (SDL_GetMouseFocus() != s_sdl.window) {
    // The pointer is elsewhere on the desktop: compute from global coordinates.
    int gx, gy, px, py;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(s_sdl.window, &px, &py);
    wx = gx - px;
    wy = gy - py;
  }
  SdlWindowToFrame(wx, wy, x, y);
  return 1;
}

static void SdlWarpCursor(int x, int y) {
  if (!s_sdl.window) return;
  int ww, wh;
  SDL_GetWindowSize(s_sdl.window, &ww, &wh);
  // Frame to window coordinates: the inverse of the letterbox mapping.
  float scale = SDL_min((float)ww / FRAME_WIDTH, (float)wh / FRAME_HEIGHT);
  float ox = (ww - FRAME_WIDTH * scale) / 2, oy = (wh - FRAME_HEIGHT * scale) / 2;
  // However far outside the frame the point lies, the window coordinates stay in range.
  x = SDL_clamp(x, -32768, 32767);
  y = SDL_clamp(y, -32768, 32767);
  PlatformInputNoteWarp(x, y);  // the motion the warp causes is not the player's
  SDL_WarpMouseInWindow(s_sdl.window, (int)(ox + x * scale), (int)(oy + y * scale));
}

static void SdlTextInput(int on) {
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

static void SdlPresentBlack() {
  if (!s_sdl.renderer) return;
  SDL_SetRenderDrawColor(s_sdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s_sdl.renderer);
  SDL_RenderPresent(s_sdl.renderer);
}

// ---------------------------------------------------------------------------------------------------------
// The test driver: no display; everything it is told is recorded in PlatformTestWindow.

PlatformTestWindowState PlatformTestWindow = {};
static std::deque<PlatformEvent> s_testEvents;
static int s_testOpen;

void PlatformTestWindowReset() {
  PlatformTestWindow = PlatformTestWindowState{};
  PlatformTestWindow.cursorShown = 1;
  PlatformTestWindow.textInput = 1;
  s_testEvents.clear();
}

void PlatformTestPushEvent(const PlatformEvent& ev) { s_testEvents.push_back(ev); }

static int TestInit(const char** error) {
  if (PlatformTestWindow.failInit) {
    if (error) *error = "the test driver was told to fail";
    return 0;
  }
  s_testOpen = 1;
  return 1;
}
static void TestDestroy() {
  PlatformTestWindow.exists = 0;
  PlatformTestWindow.shown = 0;
}
static void TestQuit() {
  TestDestroy();
  s_testOpen = 0;
}
static void TestDesktopMode(int* w, int* h, int* depth) {
  *w = PlatformTestWindow.desktopWidth ? PlatformTestWindow.desktopWidth : 1920;
  *h = PlatformTestWindow.desktopHeight ? PlatformTestWindow.desktopHeight : 1080;
  *depth = PlatformTestWindow.desktopDepth ? PlatformTestWindow.desktopDepth : 32;
}
static int TestDisplayBounds(int index, int* x, int* y, int* w, int* h) {
  if (index == 0) {
    int depth;
    *x = *y = 0;
    TestDesktopMode(w, h, &depth);
    return 1;
  }
  const int* r = PlatformTestWindow.secondDisplay;
  if (index > 1 || r[2] <= 0 || r[3] <= 0) return 0;
  *x = r[0], *y = r[1], *w = r[2], *h = r[3];
  return 1;
}
static int TestCreate(const char* titleUtf8, int fullScreen, int x, int y) {
  if (!s_testOpen || PlatformTestWindow.failCreate) return 0;
  PlatformTestWindow.exists = 1;
  PlatformTestWindow.fullScreen = fullScreen;
  PlatformTestWindow.x = x;
  PlatformTestWindow.y = y;
  snprintf(PlatformTestWindow.title, sizeof PlatformTestWindow.title, "%s", titleUtf8);
  return 1;
}
static int TestExists() { return PlatformTestWindow.exists; }
static void TestShow() { PlatformTestWindow.shown = PlatformTestWindow.exists; }
static int TestSetFullScreen(int fullScreen, int x, int y) {
  if (!PlatformTestWindow.exists || PlatformTestWindow.failFullScreen) return 0;
  PlatformTestWindow.fullScreen = fullScreen;
  if (!fullScreen) {
    PlatformTestWindow.x = x;
    PlatformTestWindow.y = y;
  }
  return 1;
}
static int TestPosition(int* x, int* y) {
  if (!PlatformTestWindow.exists) return 0;
  *x = PlatformTestWindow.x;
  *y = PlatformTestWindow.y;
  return 1;
}
static int TestMinimised() { return PlatformTestWindow.minimised; }
static void TestRestore() {
  if (PlatformTestWindow.minimised) PlatformTestWindow.restored++;
  PlatformTestWindow.minimised = 0;
}
static void TestRaise() { PlatformTestWindow.raised++; }
static int TestPoll(PlatformEvent* ev) {
  if (s_testEvents.empty()) return 0;
  *ev = s_testEvents.front();
  s_testEvents.pop_front();
  return 1;
}
static void TestShowCursor(int show) { PlatformTestWindow.cursorShown = show; }
static int TestCursorPosition(int* x, int* y) {
  *x = PlatformTestWindow.cursorX;
  *y = PlatformTestWindow.cursorY;
  return 1;
}
static void TestWarpCursor(int x, int y) {
  PlatformTestWindow.cursorX = x;
  PlatformTestWindow.cursorY = y;
}
static void TestTextInput(int on) { PlatformTestWindow.textInput = on; }
static void TestPresentBlack() { PlatformTestWindow.presents++; }

// ---------------------------------------------------------------------------------------------------------

static const WindowDriver kDrivers[] = {
    {"sdl", SdlInit, SdlQuit, SdlDesktopMode, SdlDisplayBounds, SdlCreate, SdlDestroy, SdlExists, SdlShow, SdlSetFullScreen,
     SdlPosition, SdlMinimised, SdlRestore, SdlRaise, SdlPoll, SdlShowCursor, SdlCursorPosition, SdlWarpCursor,
     SdlTextInput, SdlPresentBlack, 1},
    {"test", TestInit, TestQuit, TestDesktopMode, TestDisplayBounds, TestCreate, TestDestroy, TestExists, TestShow, TestSetFullScreen,
     TestPosition, TestMinimised, TestRestore, TestRaise, TestPoll, TestShowCursor, TestCursorPosition,
     TestWarpCursor, TestTextInput, TestPresentBlack, 0},
};

static const WindowDriver* s_chosen;  // set by PlatformSetWindowDriver
static const WindowDriver* s_active;  // the driver opened by PlatformWindowInit

static const WindowDriver* FindDriver(const char* name) {
  for (const WindowDriver& d : kDrivers)
    if (name && strcmp(d.name, name) == 0) return &d;
  return nullptr;
}

static const WindowDriver* Driver() {
  if (s_active) return s_active;
  if (s_chosen) return s_chosen;
  const WindowDriver* d = FindDriver(getenv("BRIARCHORUS_WINDOW_DRIVER"));
  return d ? d : &kDrivers[0];
}

int PlatformSetWindowDriver(const char* name) {
  const WindowDriver* d = FindDriver(name);
  if (!d) return 0;
  s_chosen = d;
  return 1;
}

const char* PlatformWindowDriverName() { return Driver()->name; }

int PlatformWindowInit(const char** error) {
  if (s_active) return 1;
  const WindowDriver* d = Driver();
  if (!d->Init(error)) return 0;
  s_active = d;
  return 1;
}

void PlatformWindowQuit() {
  if (!s_active) return;
  s_active->Quit();
  s_active = nullptr;
}

int PlatformDisplayBounds(int index, int* x, int* y, int* width, int* height) {
  if (!s_active || index < 0) return 0;
  return s_active->DisplayBounds(index, x, y, width, height);
}

void PlatformDesktopMode(int* width, int* height, int* depth) {
  if (!s_active)
    *width = 1920, *height = 1080, *depth = 32;
  else
    s_active->DesktopMode(width, height, depth);
  // BRIARCHORUS_DEPTH stands in for the desktop's depth, so that every depth can run (15: 16 as 5-5-5).
  const char* env = getenv("BRIARCHORUS_DEPTH");
  int asked = env ? atoi(env) : 0;
  if (asked == 15 || asked == 16) *depth = 16;
  if (asked == 24 || asked == 32) *depth = asked;
}

int PlatformCreateWindow(const char* titleCp932, int fullScreen, int x, int y) {
  if (!s_active) return 0;
  return s_active->Create(Cp932ToUtf8(titleCp932).c_str(), fullScreen, x, y);
}

void PlatformDestroyWindow() {
  if (s_active) s_active->Destroy();
}

int PlatformWindowExists() { return s_active && s_active->Exists(); }

void PlatformShowWindow() {
  if (s_active) s_active->Show();
}

int PlatformSetFullScreen(int fullScreen, int x, int y) { return s_active && s_active->SetFullScreen(fullScreen, x, y); }

int PlatformWindowPosition(int* x, int* y) { return s_active && s_active->Position(x, y); }

int PlatformWindowMinimised() { return s_active && s_active->Minimised(); }

void PlatformRestoreWindow() {
  if (s_active) s_active->Restore();
}

void PlatformRaiseWindow() {
  if (s_active) s_active->Raise();
}

int PlatformPollEvent(PlatformEvent* ev) {
  if (PlatformTakeCloseSignal()) {
    memset(ev, 0, sizeof *ev);
    ev->kind = PLATFORM_EVENT_CLOSE;
    return 1;
  }
  if (PlatformTakeRaiseRequest() && PlatformWindowExists()) {
    s_active->Restore();
    s_active->Raise();
  }
  if (!s_active || !s_active->Poll(ev)) return 0;
  // Sound made without global focus is silent while the window is inactive, as the window system would do.
  if (ev->kind == PLATFORM_EVENT_ACTIVATE) PlatformAudioSetFocus(ev->active);
  return 1;
}

void PlatformShowSystemCursor(int show) {
  if (s_active) s_active->ShowCursor(show);
}

int PlatformCursorPosition(int* x, int* y) { return s_active && s_active->CursorPosition(x, y); }

void PlatformWarpCursor(int x, int y) {
  if (s_active) s_active->WarpCursor(x, y);
}

void PlatformTextInput(int on) {
  if (s_active) s_active->TextInput(on);
}

void PlatformPresentBlack() {
  if (s_active) s_active->PresentBlack();
}

int PlatformWindowIsReal() { return Driver()->real; }

void* PlatformNativeWindow() { return s_active == &kDrivers[0] ? (void*)s_sdl.window : nullptr; }

void* PlatformNativeRenderer() { return s_active == &kDrivers[0] ? (void*)s_sdl.renderer : nullptr; }
