// The application frame: start-up, the window procedure, the main loop and shut-down.
//
// Everything here runs on the main thread. The flags live for the whole process; `FrameCalls` is the table of
// the services the frame drives (devices, game, script, drawing), filled with the engine's own functions at
// process start and replaced entry by entry by tests.
#pragma once
#include <cstdint>

#include "platform/window.h"

// The frame's flags (process-wide).
extern uint32_t TextureSurfaces;    // 1 when the command line starts with "/n" (either case)
extern uint32_t AppActive;          // frames run while set (initially 1)
extern uint32_t RedrawRequest;      // one frame runs although the window is inactive
extern uint32_t QuitFlag;           // the close sequence has run; the loop only pumps messages
extern uint32_t MouseInClient;      // the game owns the pointer
extern uint32_t FullScreenActive;   // the display runs full screen
extern uint32_t WindowModeAllowed;  // the desktop can hold the windowed frame
extern uint32_t DisplaySwitching;   // a full-screen toggle is in progress
extern uint32_t ImeState;           // 0 not yet switched, 1 input method on, 2 off
extern uint32_t GlyphTextMode;      // 1 anti-aliased glyph text, 0 plain text (initially 1)
extern int32_t CursorX, CursorY;    // the game's cursor position in frame coordinates (may lie outside)

// Pauses: one pause depth. PauseStart is the time the open pause began.
extern uint32_t PauseOpen;
extern uint32_t PauseStart;

// The pass's times: frameStart of the current pass and of the previous pass (last).
struct FrameTimingRecord {
  uint32_t frameStart;
  uint32_t last;
};
extern FrameTimingRecord FrameTiming;

// The services the frame drives. Each device call is safe when its device is missing.
struct FrameServiceTable {
  int (*LoadSettings)(const char* maker, const char* product);  // 1 read, 0 no settings
  int (*SaveSettings)(const char* maker, const char* product);
  int (*InitInputDevice)();           // 1 mouse acquired, -1 input works without the mouse, 0 failed
  int (*StartInputTimer)();           // 1 started
  void (*ShutdownInputDevice)();      // stops the input timer first
  int (*InitDisplayDevice)(int fullScreen, int depth, int restore);  // 1 ready
  void (*ReleaseDisplayDevice)();
  int (*PresentFrame)();              // 1 presented
  void (*RestoreLostSurfaces)();
  int (*InitSoundDevice)();           // 1 ready (or no sound device, which is not an error)
  void (*ShutdownSoundDevice)();      // every channel's thread stopped and waited for
  void (*ReleaseMovie)();
  int (*InitGame)();                  // 1 ready
  void (*ReleaseGame)();
  void (*TakeInputSnapshot)();
  void (*ClearInputBuffers)();
  void (*UpdatePointer)(uint32_t now);
  void (*UpdateTimers)(uint32_t now);
  int (*RunScript)(int mouseInUse, uint32_t now);
  void (*UpdateFrame)(uint32_t dt, int mouseInUse, uint32_t now);
  void (*DrawCursor)();
  void (*AutosaveIfRequested)();
  void (*ShiftAnimationClocks)(uint32_t ms);
  void (*StopSkipMode)();             // the player's skip mode ends when the window loses activation
};
extern FrameServiceTable FrameCalls;

// The engine's own services (what FrameCalls holds at process start).
FrameServiceTable DefaultFrameServices();

// The process entry: start-up, the main loop, shut-down. Returns 0 after a normal run and for a second start
// (which raised the first program's window), 1 for a start-up failure.
int AppMain(int argc, char** argv);

// Start-up pieces, in the order AppMain calls them.
int CheckSystemRequirements();
int RegisterWindowClass();
int CreateMainWindow();
int CreateWindowedWindow();
int CreateFullScreenWindow();
int InitDevices();       // 0 success, 1 display failed, 2 sound failed, 3 input failed
void ShutdownDevices();  // movie, input (timer first), display, sound; safe to repeat

// One pass of the main loop (steps 1 to 6, without the pacing).
void RunFramePass();

// Handles every pending window message; 0 when the quit message was taken (its code into *exitCode).
int PumpMessages(int* exitCode);

// The main loop: passes paced to at least 16 ms until the quit message; returns its code.
int RunMainLoop();

// The window procedure for one translated event.
void WindowProc(const PlatformEvent& ev);

// The close sequence: the game's release, the settings written, the input method back on, the window
// destroyed, QuitFlag set and the quit message posted. Runs once; later calls do nothing.
void CloseMainWindow();

// The quit message: posted by the close sequence, taken by PumpMessages (1 and its code when one was posted).
void PostQuitMessage(int code);
int TakeQuitMessage(int* code);

// Switches between windowed and full screen (nothing when the desktop allows only full screen).
void ToggleFullScreen();

// Pauses (one depth): the paused time is handed to ShiftAnimationClocks once, when the pause ends.
void BeginPause();
void EndPause();

// The system cursor: hidden and shown; the input method: off and on (each only when it changes).
void HideSystemCursor();
void ShowSystemCursor();
void DisableImeForWindow();
void EnableImeForWindow();

// Puts every frame flag back to its process-start value (tests).
void ResetFrameState();
