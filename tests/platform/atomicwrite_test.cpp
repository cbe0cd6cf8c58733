// Whole-file writes through a temporary file: what the caller is told when a sync fails before the rename
// (nothing written, the old file kept) and after it (the new file is in place and reported written).
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../testutil.h"

// This program's fsync: the real one, unless a test asks it to fail for regular files or for folders.
static int g_failFileSync, g_failFolderSync;

extern "C" int fsync(int fd) {
  struct stat st;
  if (fstat(fd, &st) == 0 && ((g_failFileSync && S_ISREG(st.st_mode)) || (g_failFolderSync && S_ISDIR(st.st_mode)))) {
    errno = EIO;
    return -1;
  }
  return (int)syscall(SYS_fsync, fd);
}

TEST(WriteFileAtomic, ASyncFailureBeforeTheRenameKeepsTheOldFileOneAfterItIsAWrite) {
  const std::vector<unsigned char> old = {'o', 'l', 'd'}, fresh = {'n', 'e', 'w', '!'};
  const struct {
    const char* what;
    int failFile, failFolder;
    int result;
    bool freshInPlace;
  } cases[] = {
      {"every sync succeeds", 0, 0, 1, true},
      {"the file's sync fails", 1, 0, 0, false},
      {"the folder's sync fails after the rename", 0, 1, 1, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir / "save01", old);
    g_failFileSync = c.failFile;
    g_failFolderSync = c.failFolder;
    testing::internal::CaptureStderr();
    int result = PlatformWriteFileAtomic(dir.path.c_str(), "save01", fresh.data(), fresh.size());
    std::string err = testing::internal::GetCapturedStderr();
    g_failFileSync = g_failFolderSync = 0;
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(ReadBytes(dir / "save01"), c.freshInPlace ? fresh : old) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir / "save01.tmp")) << c.what;
    // A write that took place but may not survive a power loss is told on standard error.
    EXPECT_EQ(err.find("could not be synced") != std::string::npos, c.failFolder != 0) << c.what << ": " << err;
  }
}
