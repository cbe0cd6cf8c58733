// Sanitizer builds: a library closed while the program runs stays loaded to the end, so the leak check still
// finds the blocks it holds in its data instead of reporting them as lost from an unnamed module.
#include "platform/leakcheck.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

TEST(LeakCheckTest, AClosedLibraryKeepsItsBlocksReachable) {
#ifndef BRC_LEAK_CHECKED
  GTEST_SKIP() << "only sanitizer builds keep closed libraries loaded";
#else
  // The library is built beside the test programs.
  std::error_code error;
  std::string path = (std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "libheldblock.so");
  ASSERT_FALSE(error) << error.message();
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  ASSERT_NE(dlsym(lib, "brc_held_block"), nullptr);
  // Closed the way a library (the GL library, say) closes one it opened: through the name every library
  // of the process resolves, not the one this file was linked with.
  auto close = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "dlclose"));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close(lib), 0);
  EXPECT_NE(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);  // still mapped
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);  // the block is still found through the library's data
#endif
}

}  // namespace
