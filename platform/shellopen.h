// Shell open: hands an address to the desktop's opener ("xdg-open") to show in the default program.
#pragma once

// Starts `xdg-open ADDRESS` as a child process through posix_spawn (no shell: the address is one argument,
// never parsed), found on PATH, and returns at once without waiting for it; the child is reaped by a
// detached thread so that it never lingers as a zombie. 1 when it was started; 0, silently, when xdg-open
// is missing or cannot be started, or the address is empty.
int PlatformOpenAddress(const char* address);
