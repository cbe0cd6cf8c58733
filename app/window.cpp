// The main window: creation in either mode, the full-screen toggle, pauses and the window procedure.
#include <cstdio>
#include <cstring>

#include "app/closerequest.h"
#include "app/frame.h"
#include "app/resources.h"
#include "app/settings.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "sound/movie.h"

static int s_quitPosted;  // the quit message is waiting for PumpMessages
static int s_quitCode;

// Posts the quit message: the next PumpMessages returns 0 with `code`.
void PostQuitMessage(int code) {
  s_quitPosted = 1;
  s_quitCode = code;
}

// Takes the quit message; 1 when one was posted.
int TakeQuitMessage(int* code) {
  if (!s_quitPosted) return 0;
  s_quitPosted = 0;
  if (code) *code = s_quitCode;
  return 1;
}

void HideSystemCursor() { PlatformShowSystemCursor(0); }
void ShowSystemCursor() { PlatformShowSystemCursor(1); }

void DisableImeForWindow() {
  if (ImeState == 2) return;
  PlatformTextInput(0);
  ImeState = 2;
}

void EnableImeForWindow() {
  if (ImeState == 1) return;
  PlatformTextInput(1);
  ImeState = 1;
}

// 1 when the desktop cannot hold the 800 x 600 frame in a window.
static int DesktopTooSmall() {
  int w, h, depth;
  PlatformDesktopMode(&w, &h, &depth);
  return w < FRAME_WIDTH || h < FRAME_HEIGHT;
}

int RegisterWindowClass() {
  const char* why = "unknown";
  if (!PlatformWindowInit(&why)) {
    fprintf(stderr, "briarchorus: no display available: %s\n", why);
    return 0;
  }
  return 1;
}

int CreateFullScreenWindow() {
  if (DesktopTooSmall()) WindowModeAllowed = 0;
  FullScreenActive = 1;
  return PlatformCreateWindow(kWindowTitle, 1, 0, 0);
}

// 1 when a frame-sized window at (x, y) overlaps at least one display.
static int OnSomeDisplay(int x, int y) {
  int dx, dy, dw, dh;
  for (int i = 0; PlatformDisplayBounds(i, &dx, &dy, &dw, &dh); i++) {
    if ((int64_t)x < (int64_t)dx + dw && (int64_t)x + FRAME_WIDTH > dx && (int64_t)y < (int64_t)dy + dh &&
        (int64_t)y + FRAME_HEIGHT > dy)
      return 1;
  }
  return 0;
}

int CreateWindowedWindow() {
  if (DesktopTooSmall()) {
    FullScreenActive = 1;
    WindowModeAllowed = 0;
    return CreateFullScreenWindow();
  }
  int w, h, depth;
  PlatformDesktopMode(&w, &h, &depth);
  int x = Settings.WndPos[0], y = Settings.WndPos[1];
  // A position that puts the window off every display is replaced by one centred on the first; a position
  // that keeps part of the window on any display (also left of or above the first) is used unchanged.
  if (!OnSomeDisplay(x, y)) {
    x = (w - FRAME_WIDTH) / 2;
    y = (h - FRAME_HEIGHT) / 2;
    Settings.WndPos[0] = x;
    Settings.WndPos[1] = y;
  }
  FullScreenActive = 0;
  return PlatformCreateWindow(kWindowTitle, 0, x, y);
}

int CreateMainWindow() {
  int w, h, depth;
  PlatformDesktopMode(&w, &h, &depth);
  if (depth < 16) {
    WindowModeAllowed = 0;
    return CreateFullScreenWindow();
  }
  WindowModeAllowed = 1;
  if (Settings.DisplayMode != 0) return CreateFullScreenWindow();
  return CreateWindowedWindow();
}

void BeginPause() {
  if (PauseOpen) return;
  PauseOpen = 1;
  PauseStart = PlatformTimeMs();
}

void EndPause() {
  if (!PauseOpen) return;
  PauseOpen = 0;
  FrameCalls.ShiftAnimationClocks(PlatformTimeMs() - PauseStart);
}

static int InsideFrame(int x, int y) { return x >= 0 && x < FRAME_WIDTH && y >= 0 && y < FRAME_HEIGHT; }

void ToggleFullScreen() {
  if (!WindowModeAllowed || QuitFlag || !PlatformWindowExists()) return;
  PlatformRestoreWindow();
  DisplaySwitching = 1;
  // A running movie remembers its time and closes before the display goes, and continues after it.
  StopMovieForDisplayChange();
  FrameCalls.ReleaseDisplayDevice();
  int toFull = !FullScreenActive;
  int ok = PlatformSetFullScreen(toFull, Settings.WndPos[0], Settings.WndPos[1]);
  if (ok) FullScreenActive = toFull;
  int w, h, depth;
  PlatformDesktopMode(&w, &h, &depth);
  if (depth < 16) depth = 16;
  if (!ok || !FrameCalls.InitDisplayDevice(FullScreenActive, depth, 1)) PostCloseMessage();
  else ReopenMovieAfterDisplayChange();
  Settings.DisplayMode = FullScreenActive;
  // No display-change message follows a switch here, so the switch ends with the toggle.
  DisplaySwitching = 0;
  CursorX = FRAME_WIDTH / 2;
  CursorY = FRAME_HEIGHT / 2;
  PlatformWarpCursor(CursorX, CursorY);
}

void CloseMainWindow() {
  if (QuitFlag) return;
  FrameCalls.ReleaseGame();
  FrameCalls.SaveSettings("Nolt", "BRIARCHORUS");
  EnableImeForWindow();
  PlatformDestroyWindow();
  PostQuitMessage(0);  // the destroy message's work
  QuitFlag = 1;
}

// Activation gained or lost.
static void OnActivate(const PlatformEvent& ev) {
  AppActive = ev.active ? 1 : 0;
  if (MovieMode != 0) {
    if (AppActive)
      ResumeMovie();
    else
      PauseMovie();
  }
  if (ev.minimised) {
    MouseInClient = 0;
    return;
  }
  int x = 0, y = 0;
  PlatformCursorPosition(&x, &y);
  int inside = InsideFrame(x, y);
  // A click on the window's frame activates without the cursor steps: the pointer stays where the player
  // clicked and keeps the system cursor. The pause ends all the same; left open, the next pause would also
  // count the time played in between.
  int frameClick = ev.active && ev.click && !inside;
  if (AppActive) {
    if (!frameClick) {
      MouseInClient = 1;
      if (!inside) {
        CursorX = FRAME_WIDTH / 2;
        CursorY = FRAME_HEIGHT / 2;
        PlatformWarpCursor(CursorX, CursorY);
      }
      if (!Settings.SystemDraw) HideSystemCursor();
    }
    EndPause();
    FrameCalls.RestoreLostSurfaces();
  } else {
    MouseInClient = 0;
    ShowSystemCursor();
    BeginPause();
    FrameCalls.StopSkipMode();
  }
}

void WindowProc(const PlatformEvent& ev) {
  if (QuitFlag) return;  // the window is gone: nothing more is acted on
  switch (ev.kind) {
    case PLATFORM_EVENT_ACTIVATE:
      OnActivate(ev);
      break;
    case PLATFORM_EVENT_PAINT:
      if (!FullScreenActive && !FrameCalls.PresentFrame()) {
        FrameCalls.RestoreLostSurfaces();
        RedrawRequest = 1;
      }
      break;
    case PLATFORM_EVENT_MOVE:
      if (!FullScreenActive && !DisplaySwitching && !PlatformWindowMinimised()) {
        int x, y;
        if (PlatformWindowPosition(&x, &y)) {
          Settings.WndPos[0] = x;
          Settings.WndPos[1] = y;
        }
      }
      break;
    case PLATFORM_EVENT_CLOSE:
      // Carried out between passes by PumpMessages, once however many requests arrive.
      PostCloseMessage();
      break;
    case PLATFORM_EVENT_TOGGLE_SCREEN:
      ToggleFullScreen();
      break;
    case PLATFORM_EVENT_MOUSE_MOVE:
      if (AppActive && !MouseInClient && InsideFrame(ev.x, ev.y)) {
        MouseInClient = AppActive;
        if (!Settings.SystemDraw) HideSystemCursor();
      }
      break;
    case PLATFORM_EVENT_MOUSE_LEAVE:
      // Windowed, the pointer left the frame: it is the system's again, and the next DrawCursor takes the
      // drawn one off the frame. The system pointer is already where the player put it: it is shown there,
      // not moved (a warp to a position read late would pull it back into the window).
      if (!FullScreenActive && MouseInClient) {
        CursorX = ev.x;
        CursorY = ev.y;
        MouseInClient = 0;
        ShowSystemCursor();
      }
      break;
    default:
      break;
  }
}
