// Sanitizer builds: allocations that system libraries lose once per process and never give back, which the
// leak checker is told to ignore. Fontconfig loses a few hundred bytes while parsing its configuration; the
// session bus library keeps a read buffer after SDL's video part has come and gone. Included by the platform
// files that use those libraries; the definition is weak, so any number of them (or a stronger one) may link.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define BRC_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRC_LEAK_CHECKED 1
#endif
#endif

#ifdef BRC_LEAK_CHECKED
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif

// Around calls into a system library that keeps allocations the leak checker cannot trace to it (its own
// frames lack frame pointers): what they allocate is not reported.
#ifdef BRC_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#define BRC_LEAK_IGNORE_BEGIN() __lsan_disable()
#define BRC_LEAK_IGNORE_END() __lsan_enable()
#else
#define BRC_LEAK_IGNORE_BEGIN() ((void)0)
#define BRC_LEAK_IGNORE_END() ((void)0)
#endif
