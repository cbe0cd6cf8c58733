// Sanitizer builds: a library closed while the program runs stays loaded to the end, so the leak check still
// finds the blocks it holds in its data instead of reporting them as lost from an unnamed module.
#include "platform/leakcheck.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(LeakCheckTest, AClosedLibraryKeepsItsBlocksReachable) {
#ifndef BRC_LEAK_CHECKED
  GTEST_SKIP() << "only sanitizer builds keep closed libraries loaded";
#else
  const char* build = getenv("BRC_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  std::string path = std::string(build) + "/tests/libheldblock.so";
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
