/*
 * Launches xdg-open on an address as a child process with its standard input read from /dev/null.
 * It returns without waiting, and a background thread reaps the child.
 */
#include "platform/shellopen.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <cerrno>
#include <thread>

extern char** environ;

int PlatformOpenAddress(const char* address) {
  if (!address || !address[0]) return 0;
  char program[] = "xdg-open";
  char* argv[] = {program, const_cast<char*>(address), nullptr};
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  // The opener talks to the desktop, not to our terminal: its input is empty.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return 0;
  // The detached waiter owns the pid. Retrying on EINTR keeps a signal from ending the wait before
  // the child is reaped.
  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 1;
}
