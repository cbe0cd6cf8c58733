// The shell open: xdg-open started without a shell and without waiting, and a missing xdg-open.
#include "platform/shellopen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/testutil.h"

namespace {

// Saves PATH when built and restores it when destroyed, so a test can point PATH at its temp
// directory without affecting later tests; an unset PATH comes back empty.
struct PathGuard {
  std::string old;
  PathGuard() {
    const char* p = getenv("PATH");
    old = p ? p : "";
  }
  ~PathGuard() { setenv("PATH", old.c_str(), 1); }
};

TEST(ShellOpenTest, HandsTheAddressAsOneArgumentAndDoesNotWait) {
  TempDir dir;
  PathGuard guard;
  std::string out = dir / "args.txt";
  // A stand-in opener that records its arguments, then lingers: the caller must not wait for it.
  std::string script = "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + out + ".tmp\"\nmv \"" + out + ".tmp\" \"" +
                       out + "\"\nsleep 3\n";
  std::string opener = dir / "xdg-open";
  WriteBytes(opener, std::vector<unsigned char>(script.begin(), script.end()));
  ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
  // The temp directory comes first, so its xdg-open is found before any system one; /usr/bin and
  // /bin still supply sh, printf, mv and sleep.
  setenv("PATH", (dir.path + ":/usr/bin:/bin").c_str(), 1);
  // A shell would split or run the spaces, ampersand, $() and backticks; the expected record
  // "1|address|" shows one untouched argument.
  const char* address = "https://example.org/a b?x=1&y=$(touch /tmp/never);`id`";
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(PlatformOpenAddress(address), 1);
  // The script sleeps 3 s, so a return within 2 s shows the call did not wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  std::vector<unsigned char> got;
  // Polls for up to about 3 s; the script writes .tmp and then renames it, so the file only ever
  // appears whole.
  for (int i = 0; i < 3000 && access(out.c_str(), F_OK) != 0; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  got = ReadBytes(out);
  EXPECT_EQ(std::string(got.begin(), got.end()), std::string("1|") + address + "|");
}

TEST(ShellOpenTest, MissingOpenerFailsSilently) {
  TempDir dir;
  PathGuard guard;
  setenv("PATH", dir.path.c_str(), 1);
  // PATH holds only the empty temp directory, so no xdg-open is found.
  EXPECT_EQ(PlatformOpenAddress("https://example.org/"), 0);
  EXPECT_EQ(PlatformOpenAddress(""), 0);
  EXPECT_EQ(PlatformOpenAddress(nullptr), 0);
}

}  // namespace
