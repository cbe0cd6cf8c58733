// Message boxes on a display, shown by a box program that stands in for the game's own box process: the box
// gets the caption, text and icon; an answered box lets the caller go on; a close request ends a box nobody
// answers and stays for the main loop; while one waits, no box is started at all.
#include "platform/msgbox.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/instance.h"
#include "tests/testutil.h"

namespace {

struct MessageBoxTest : ::testing::Test {
  TempDir dir;
  std::string oldDisplay;
  void SetUp() override {
    const char* d = getenv("DISPLAY");
    oldDisplay = d ? d : "";
    setenv("DISPLAY", ":4242", 1);  // a display is named; the stand-in never opens it
    PlatformSetMessageBoxWindowed(1);
    PlatformCatchCloseSignals();
  }
  void TearDown() override {
    PlatformTakeCloseSignal();
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    PlatformSetMessageBoxProgram(nullptr);
    PlatformSetMessageBoxWindowed(0);
    if (oldDisplay.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", oldDisplay.c_str(), 1);
  }
  // A stand-in box program: it writes its process id and arguments, then runs `then` (a shell command).
  void UseBoxProgram(const char* then) {
    std::string path = dir / "box.sh";
    std::ofstream(path) << "#!/bin/sh\necho $$ >'" << dir / "pid" << "'\nprintf '%s\\n' \"$@\" >'"
                        << dir / "args.tmp" << "'\nmv '" << dir / "args.tmp" << "' '" << dir / "args" << "'\n"
                        << then << "\n";
    chmod(path.c_str(), 0755);
    PlatformSetMessageBoxProgram(path.c_str());
  }
  std::string Args() {
    std::ifstream in(dir / "args");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const char* name) {
    struct stat st;
    return stat((dir / name).c_str(), &st) == 0;
  }
};

// "スクリプト実行エラー" and "ファイル[a.mpg]がオープンできません" in code page 932.
const char kCaption[] = "\x83X\x83N\x83\x8a\x83v\x83g\x8e\xc0\x8ds\x83G\x83\x89\x81[";
const char kText[] = "\x83t\x83@\x83" "C\x83\x8b[a.mpg]\x82\xaa\x83I\x81[\x83v\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\r\n";

TEST_F(MessageBoxTest, AnAnsweredBoxGetsItsTextAndLetsTheCallerGoOn) {
  UseBoxProgram("exit 0");
  unsigned starts = PlatformMessageBoxStarts;
  PlatformMessageBox(kCaption, kText, BOX_ICON_INFO);
  EXPECT_EQ(PlatformMessageBoxStarts, starts + 1);
  EXPECT_EQ(Args(), "--briarchorus-message-box\n" + std::to_string(getpid()) +
                        "\n2\nスクリプト実行エラー\nファイル[a.mpg]がオープンできません\n");
  EXPECT_FALSE(PlatformCloseSignalPending());
}

TEST_F(MessageBoxTest, ACloseRequestEndsABoxNobodyAnswers) {
  UseBoxProgram("exec sleep 600");
  std::thread signaller([this] {
    while (!Exists("args")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(getpid(), SIGTERM);
  });
  PlatformMessageBox(kCaption, kText, BOX_ICON_ERROR);  // returns only when the box has ended
  signaller.join();
  long box = 0;
  std::ifstream(dir / "pid") >> box;
  ASSERT_GT(box, 0);
  EXPECT_EQ(kill((pid_t)box, 0), -1);  // ended and reaped
  EXPECT_EQ(errno, ESRCH);
  EXPECT_TRUE(PlatformTakeCloseSignal());  // the request is the main loop's to carry out
}

TEST_F(MessageBoxTest, NoBoxIsStartedWhileACloseRequestWaits) {
  UseBoxProgram("exec sleep 600");
  kill(getpid(), SIGTERM);
  ASSERT_TRUE(PlatformCloseSignalPending());
  // Counted at the spawn: a box started here would be ended at once, often before it could leave a mark.
  unsigned starts = PlatformMessageBoxStarts;
  PlatformMessageBox(kCaption, kText, BOX_ICON_ERROR);
  EXPECT_EQ(PlatformMessageBoxStarts, starts);
  EXPECT_FALSE(Exists("pid"));
  EXPECT_TRUE(PlatformCloseSignalPending());
}

}  // namespace
