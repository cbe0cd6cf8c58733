/*
 * Routes the frame code's clock and service table to the FrameHarness held in H, so tests can set
 * each service's result and then read back what ran and how time moved. InstallHarness must come
 * before any frame code runs. It stores the harness, resets the frame state, restarts the test
 * window driver, points the time source at H->now, and fills every FrameCalls entry with a lambda
 * that appends its name to H->calls. Sleep and UpdateFrame are the only places the clock moves.
 * UninstallHarness undoes all of this. CountCalls and CallsAmong read H->calls and need a harness
 * installed.
 */
#include "tests/frame/harness.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/window.h"

// The lambdas below capture nothing and reach the harness only through this pointer, which is null
// outside Install/Uninstall.
FrameHarness* H;

static uint32_t Now() { return H->now; }
// A requested sleep both is recorded and moves the clock by exactly that much, so a pass that
// sleeps 11 ms sees 11 ms go by with no real waiting.
static void Sleep(uint32_t ms) {
  H->sleeps.push_back(ms);
  H->now += ms;
}
static void Rec(const char* name) { H->calls.push_back(name); }

void InstallHarness(FrameHarness* h) {
  H = h;
  ResetFrameState();
  // Any window system left open by an earlier test is quit before the test driver is chosen and
  // its state reset.
  PlatformWindowQuit();
  PlatformSetWindowDriver("test");
  PlatformTestWindowReset();
  // From here on, the frame code's time reads and sleeps go to Now and Sleep above.
  PlatformSetTimeSource(Now, Sleep);
  FrameServiceTable& t = FrameCalls;
  // The comma operator records the call first and then returns the harness's knob, so setting
  // settingsResult to 0 makes LoadSettings report failure.
  t.LoadSettings = [](const char*, const char*) { return Rec("LoadSettings"), H->settingsResult; };
  t.SaveSettings = [](const char*, const char*) { return Rec("SaveSettings"), 1; };
  t.InitInputDevice = [] { return Rec("InitInput"), H->inputResult; };
  t.StartInputTimer = [] { return Rec("StartInputTimer"), H->timerResult; };
  t.ShutdownInputDevice = [] { Rec("ShutdownInput"); };
  t.InitDisplayDevice = [](int, int, int) { return Rec("InitDisplay"), H->displayResult; };
  t.ReleaseDisplayDevice = [] { Rec("ReleaseDisplay"); };
  t.PresentFrame = [] { return Rec("PresentFrame"), H->presentResult; };
  t.RestoreLostSurfaces = [] { Rec("RestoreLostSurfaces"); };
  t.InitSoundDevice = [] { return Rec("InitSound"), H->soundResult; };
  t.ShutdownSoundDevice = [] { Rec("ShutdownSound"); };
  t.ReleaseMovie = [] { Rec("ReleaseMovie"); };
  t.InitGame = [] { return Rec("InitGame"), H->gameResult; };
  t.ReleaseGame = [] { Rec("ReleaseGame"); };
  t.TakeInputSnapshot = [] { Rec("TakeInputSnapshot"); };
  t.ClearInputBuffers = [] { Rec("ClearInputBuffers"); };
  t.UpdatePointer = [](uint32_t) { Rec("UpdatePointer"); };
  t.UpdateTimers = [](uint32_t) { Rec("UpdateTimers"); };
  // passes counts RunScript calls from 0, and the close event is pushed when the count before
  // incrementing equals closeAfterPasses. With 2, the third call posts it; with -1 the count never
  // matches.
  t.RunScript = [](int, uint32_t) {
    Rec("RunScript");
    if (H->passes++ == H->closeAfterPasses) PlatformTestPushEvent(PlatformEvent{PLATFORM_EVENT_CLOSE, 0, 0, 0, 0, 0});
    return 1;
  };
  // Each UpdateFrame moves the clock by workMs, standing for the frame's work: with workMs 5 the
  // loop sees 5 ms used and has 11 ms of its 16 left.
  t.UpdateFrame = [](uint32_t dt, int, uint32_t) {
    Rec("UpdateFrame");
    H->dts.push_back(dt);
    H->now += H->workMs;
  };
  t.DrawCursor = [] { Rec("DrawCursor"); };
  t.AutosaveIfRequested = [] { Rec("Autosave"); };
  t.ShiftAnimationClocks = [](uint32_t ms) {
    Rec("ShiftAnimationClocks");
    H->shifts.push_back(ms);
  };
  t.StopSkipMode = [] { Rec("StopSkipMode"); };
}

// After this H is null, so CountCalls and CallsAmong must not be called until the next
// InstallHarness.
void UninstallHarness() {
  PlatformWindowQuit();
  PlatformSetTimeSource(nullptr, nullptr);
  FrameCalls = DefaultFrameServices();
  ResetFrameState();
  H = nullptr;
}

int CountCalls(const std::string& name) { return (int)std::count(H->calls.begin(), H->calls.end(), name); }

// Order is kept and repeats stay, so a name that ran twice appears twice.
std::vector<std::string> CallsAmong(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& c : H->calls)
    if (std::find(names.begin(), names.end(), c) != names.end()) out.push_back(c);
  return out;
}
