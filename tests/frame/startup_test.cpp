// Start-up order, its failure paths (the device layer made to fail), the close sequence and the second start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "app/closerequest.h"
#include "app/frame.h"
#include "app/resources.h"
#include "app/settings.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/instance.h"
#include "platform/window.h"
#include "tests/frame/harness.h"
#include "tests/testutil.h"

namespace {

// Each test gets its own temporary directory as XDG_RUNTIME_DIR, set with overwrite before the
// harness is installed, so an inherited value is never used.
class StartupTest : public ::testing::Test {
 protected:
  TempDir runtime;
  FrameHarness h;
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
    Settings = SettingsRecord{};
    InstallHarness(&h);
  }
  void TearDown() override { UninstallHarness(); }
  // Runs AppMain with a close request already waiting, capturing standard error.
  int Run(std::string* err, const char* arg = nullptr) {
    // argv is built from writable arrays because AppMain takes char*. When arg is null, argv[1] is
    // itself the terminator, which matches argc 1.
    char prog[] = "briarchorus";
    char* argv[] = {prog, (char*)arg, nullptr};
    // Failure texts are checked in standard error, so capture must begin before AppMain and be
    // collected right after it.
    testing::internal::CaptureStderr();
    int code = AppMain(arg ? 2 : 1, argv);
    *err = testing::internal::GetCapturedStderr();
    return code;
  }
  // The event waits in the test driver's queue, so the loop's first pump finds it and AppMain
  // shuts down after one pass.
  static void QueueClose() { PlatformTestPushEvent(PlatformEvent{PLATFORM_EVENT_CLOSE, 0, 0, 0, 0, 0}); }
};

// CallsAmong leaves out the per-pass calls, so this checks only start-up and shutdown order:
// devices in, game, input timer, one pass, then game release, settings save and device release.
TEST_F(StartupTest, NormalRunKeepsTheStartAndCloseOrder) {
  QueueClose();
  std::string err;
  EXPECT_EQ(Run(&err), 0);
  EXPECT_EQ(CallsAmong({"LoadSettings", "InitInput", "InitDisplay", "InitSound", "InitGame", "StartInputTimer",
                        "RunScript", "ReleaseGame", "SaveSettings", "ReleaseMovie", "ShutdownInput",
                        "ReleaseDisplay", "ShutdownSound"}),
            (std::vector<std::string>{"LoadSettings", "InitInput", "InitDisplay", "InitSound", "InitGame",
                                      "StartInputTimer", "RunScript", "ReleaseGame", "SaveSettings", "ReleaseMovie",
                                      "ShutdownInput", "ReleaseDisplay", "ShutdownSound"}));
  EXPECT_STREQ(PlatformTestWindow.title, "BRIAR CHORUS");
  EXPECT_EQ(PlatformTestWindow.exists, 0);      // destroyed by the close
  EXPECT_EQ(PlatformTestWindow.cursorShown, 0);  // hidden at start-up (SystemDraw 0)
  EXPECT_EQ(PlatformTestWindow.textInput, 1);    // off while running, on again at the close
  // ImeState reads 2 while running (see the next test) and 1 again once closed.
  EXPECT_EQ(ImeState, 1u);
  EXPECT_EQ(QuitFlag, 1u);
  EXPECT_EQ(err, "");
}

TEST_F(StartupTest, SystemDrawKeepsTheCursorAndInputMethodIsOffWhileRunning) {
  Settings.SystemDraw = 1;
  // Replacing RunScript lets the checks run inside the loop. The close is posted from the engine
  // side instead of as a window event.
  FrameCalls.RunScript = [](int, uint32_t) {
    EXPECT_EQ(PlatformTestWindow.textInput, 0);
    EXPECT_EQ(ImeState, 2u);
    PostCloseMessage();
    return 1;
  };
  std::string err;
  EXPECT_EQ(Run(&err), 0);
  EXPECT_EQ(PlatformTestWindow.cursorShown, 1);
}

// Each failing step: what the player sees and which services ran.
TEST_F(StartupTest, FailuresShowTheirTextAndUndoWhatStands) {
  // knob points at the harness result to zero for the case, or is null when the failure comes from
  // the test driver instead. text is the resource id expected in standard error.
  struct Case {
    const char* what;
    int FrameHarness::*knob;
    int testDriverFail;  // 1 init, 2 create
    int text;            // 0: no box
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"settings missing", &FrameHarness::settingsResult, 0, RES_SETTINGS_MISSING, {"LoadSettings"}},
      {"no display", nullptr, 1, 0, {"LoadSettings"}},
      {"window not created", nullptr, 2, 0, {"LoadSettings"}},
      {"input", &FrameHarness::inputResult, 0, RES_INPUT_FAILED,
       {"LoadSettings", "InitInput", "ReleaseMovie", "ShutdownInput", "ReleaseDisplay", "ShutdownSound"}},
      {"display", &FrameHarness::displayResult, 0, RES_DISPLAY_FAILED,
       {"LoadSettings", "InitInput", "InitDisplay", "ReleaseMovie", "ShutdownInput", "ReleaseDisplay",
        "ShutdownSound"}},
      {"sound", &FrameHarness::soundResult, 0, RES_SOUND_FAILED,
       {"LoadSettings", "InitInput", "InitDisplay", "InitSound", "ReleaseMovie", "ShutdownInput", "ReleaseDisplay",
        "ShutdownSound"}},
      {"game", &FrameHarness::gameResult, 0, RES_APP_INIT_FAILED,
       {"LoadSettings", "InitInput", "InitDisplay", "InitSound", "InitGame", "ReleaseMovie", "ShutdownInput",
        "ReleaseDisplay", "ShutdownSound"}},
      {"input timer", &FrameHarness::timerResult, 0, RES_INPUT_FAILED,
       {"LoadSettings", "InitInput", "InitDisplay", "InitSound", "InitGame", "StartInputTimer", "ReleaseGame",
        "ReleaseMovie", "ShutdownInput", "ReleaseDisplay", "ShutdownSound"}},
  };
  // Each case starts from a fresh harness. Uninstalling first quits the previous case's window
  // system and clock, and h is rebuilt in place because H points at it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UninstallHarness();
    h = FrameHarness{};
    InstallHarness(&h);
    // For the input case, for example, this sets h.inputResult to 0, so InitInput reports failure.
    if (c.knob) h.*c.knob = 0;
    PlatformTestWindow.failInit = c.testDriverFail == 1;
    PlatformTestWindow.failCreate = c.testDriverFail == 2;
    std::string err;
    // Every failure exits with 1. Once InitInput has run, the same four release calls follow
    // whichever later step failed, while ReleaseGame appears only when InitGame had succeeded.
    EXPECT_EQ(Run(&err), 1);
    EXPECT_EQ(h.calls, c.calls);
    EXPECT_EQ(PlatformTestWindow.exists, 0);
    // A failed start never saves the settings.
    EXPECT_EQ(CountCalls("SaveSettings"), 0);
    if (c.text) {
      // Resource texts are CP932, so they are converted to UTF-8 before being looked for in the
      // captured output.
      EXPECT_NE(err.find(Cp932ToUtf8(GetResourceString(c.text))), std::string::npos) << err;
      EXPECT_NE(err.find("BRIAR CHORUS"), std::string::npos) << err;
    }
    if (c.testDriverFail == 1) {
      EXPECT_NE(err.find("no display"), std::string::npos) << err;
    }
    // Only failures after the settings load, where a window existed, are expected to leave text
    // input switched on again.
    if (c.knob && c.knob != &FrameHarness::settingsResult) {
      EXPECT_EQ(PlatformTestWindow.textInput, 1);
    }
  }
}

TEST_F(StartupTest, SettingsMissingEndsBeforeAnyWindowSystemIsOpened) {
  h.settingsResult = 0;
  // Set only as a tripwire: if the window system were opened, its failure text would show in the
  // output.
  PlatformTestWindow.failInit = 1;  // would print "no display" if the window system were opened
  std::string err;
  EXPECT_EQ(Run(&err), 1);
  EXPECT_EQ(err.find("no display"), std::string::npos);
  EXPECT_NE(err.find(Cp932ToUtf8(GetResourceString(RES_SETTINGS_MISSING))), std::string::npos);
}

// Any argument starting with "/n" or "/N" turns TextureSurfaces on, whatever follows ("/nothing").
// "x/n", "n" and the empty string leave it off.
TEST_F(StartupTest, CommandLineSwitchN) {
  const struct {
    const char* arg;
    uint32_t textures;
  } cases[] = {{"/n", 1}, {"/N", 1}, {"/nothing", 1}, {"x/n", 0}, {"n", 0}, {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    // TextureSurfaces must be cleared between cases, or the 1 set by "/nothing" would carry into
    // "x/n".
    ResetFrameState();
    QueueClose();
    std::string err;
    Run(&err, c.arg);
    EXPECT_EQ(TextureSurfaces, c.textures);
  }
}

// Four close requests arrive in all: two queued events, one posted message and one from RunScript
// on pass 0. Shutdown still runs once, and only one pass runs.
TEST_F(StartupTest, CloseRequestedManyTimesRunsTheSequenceOnce) {
  QueueClose();
  QueueClose();
  PostCloseMessage();
  h.closeAfterPasses = 0;
  std::string err;
  EXPECT_EQ(Run(&err), 0);
  EXPECT_EQ(CountCalls("ReleaseGame"), 1);
  EXPECT_EQ(CountCalls("SaveSettings"), 1);
  EXPECT_EQ(CountCalls("ShutdownSound"), 1);
  EXPECT_EQ(CountCalls("RunScript"), 1);  // no frame after the close
}

// The signal arrives during the third pass (passes 0, 1, 2). passes ending at 3 shows no fourth
// RunScript ran after it was taken as a close.
TEST_F(StartupTest, SigtermIsACloseRequest) {
  FrameCalls.RunScript = [](int, uint32_t) {
    if (H->passes++ == 2) raise(SIGTERM);
    return 1;
  };
  std::string err;
  EXPECT_EQ(Run(&err), 0);
  EXPECT_EQ(h.passes, 3);
  EXPECT_EQ(CountCalls("ReleaseGame"), 1);
  EXPECT_EQ(CountCalls("SaveSettings"), 1);
}

// Both requests arrive before the loop starts, yet one pass still runs before the single shutdown.
TEST_F(StartupTest, CloseDuringStartUpClosesAfterTheFirstPass) {
  FrameCalls.InitGame = [] {
    H->calls.push_back("InitGame");
    raise(SIGTERM);
    PostCloseMessage();  // and the engine asks too
    return 1;
  };
  std::string err;
  EXPECT_EQ(Run(&err), 0);
  EXPECT_EQ(CountCalls("RunScript"), 1);
  EXPECT_EQ(CountCalls("ReleaseGame"), 1);
  EXPECT_EQ(CountCalls("SaveSettings"), 1);
}

// A signal that was taken arms the handler again; a second one before the first was taken ends the process.
TEST_F(StartupTest, SecondUntakenSignalEndsTheProcess) {
  // The default action of an untaken second signal ends the process, so it runs in a child. Exit
  // codes 2, 3 and 4 tell which expectation failed instead.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PlatformCatchCloseSignals();
    raise(SIGTERM);
    if (!PlatformTakeCloseSignal()) _exit(2);
    raise(SIGINT);  // caught again
    // One take after a caught SIGINT returns true and the next returns false: a taken signal is
    // consumed.
    if (!PlatformTakeCloseSignal() || PlatformTakeCloseSignal()) _exit(3);
    raise(SIGTERM);
    raise(SIGTERM);  // not taken in between: the default action
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code is printed only as a clue when the child ended normally instead of by a signal.
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// A first program (a child process) holds the lock; the second start asks it to raise and ends with 0
// without reading the settings.
TEST_F(StartupTest, SecondStartRaisesTheFirstAndEnds) {
  // The parent blocks on the pipe until the child holds the claim, so AppMain cannot claim first.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (PlatformClaimSingleInstance("briarchorus") != 1) _exit(2);
    if (write(ready[1], "r", 1) != 1) _exit(3);
    // The child polls every 10 ms, 500 times (about 5 s), exiting 7 when asked to raise and 4 if
    // never asked.
    for (int i = 0; i < 500; i++) {
      if (PlatformTakeRaiseRequest()) _exit(7);
      usleep(10000);
    }
    _exit(4);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  PlatformSetTimeSource(nullptr, nullptr);  // the retry waits for real
  std::string err;
  EXPECT_EQ(Run(&err), 0);
  EXPECT_TRUE(h.calls.empty());  // not even the settings
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);  // the first program was asked to raise
  close(ready[0]);
  close(ready[1]);
}

// The child's own claim must return 0, since the parent holds it. That claim is what leaves the
// raise request the parent's window then acts on.
TEST_F(StartupTest, RaiseRequestRestoresAndRaisesTheWindow) {
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t child = fork();  // before the claim, so that the child holds nothing of it
  ASSERT_GE(child, 0);
  if (child == 0) {
    char c;
    if (read(go[0], &c, 1) != 1) _exit(2);
    _exit(PlatformClaimSingleInstance("briarchorus") == 0 ? 0 : 1);
  }
  ASSERT_EQ(PlatformClaimSingleInstance("briarchorus"), 1);
  ASSERT_EQ(write(go[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(go[0]);
  close(go[1]);
  const char* why;
  ASSERT_TRUE(PlatformWindowInit(&why));
  ASSERT_TRUE(PlatformCreateWindow("BRIAR CHORUS", 0, 0, 0));
  // Marked minimised so that restored below shows the raise request brought the window back.
  PlatformTestWindow.minimised = 1;
  PlatformEvent ev;
  // Events are drained until none are left; the raise request is served while polling.
  while (PlatformPollEvent(&ev)) {
  }
  EXPECT_EQ(PlatformTestWindow.restored, 1);
  EXPECT_EQ(PlatformTestWindow.raised, 1);
  // Released so that later tests can claim the instance again.
  PlatformReleaseSingleInstance();
}

}  // namespace
