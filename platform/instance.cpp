#include "platform/instance.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"

// The lock and the listening socket; alive from a successful claim until release or exit.
static struct {
  int lockFd = -1;
  int listenFd = -1;
  std::string socketPath;
} s_instance;

static volatile sig_atomic_t s_closeSignals = 0;

static std::string RuntimeFolder() {
  const char* dir = getenv("XDG_RUNTIME_DIR");
  if (!dir || !*dir) dir = getenv("TMPDIR");
  if (!dir || !*dir) dir = "/tmp";
  return dir;
}

// Asks the program behind `path` to raise its window. 1 when the request was delivered.
static int SendRaiseRequest(const std::string& path) {
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return 0;
  memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  int ok = 0;
  if (connect(fd, (sockaddr*)&addr, sizeof addr) == 0) ok = write(fd, "raise\n", 6) == 6;
  close(fd);
  return ok;
}

int PlatformClaimSingleInstance(const char* name) {
  if (s_instance.lockFd >= 0) return 1;
  std::string base = RuntimeFolder() + "/" + name + "-" + std::to_string(getuid());
  std::string lockPath = base + ".lock";
  std::string socketPath = base + ".sock";
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    if (errno != EWOULDBLOCK) return -1;
    // The first program may still be making its socket: try for up to two seconds.
    for (int i = 0; i < 40; i++) {
      if (SendRaiseRequest(socketPath)) break;
      PlatformSleepMs(50);
    }
    return 0;
  }
  s_instance.lockFd = fd;
  s_instance.socketPath = socketPath;
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof addr.sun_path) return 1;  // alone, but nobody can ask us to raise
  memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  unlink(socketPath.c_str());  // left by a program that ended without cleaning up; we hold the lock
  int sfd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (sfd < 0) return 1;
  if (bind(sfd, (sockaddr*)&addr, sizeof addr) != 0 || listen(sfd, 8) != 0) {
    close(sfd);
    return 1;
  }
  s_instance.listenFd = sfd;
  return 1;
}

int PlatformTakeRaiseRequest() {
  if (s_instance.listenFd < 0) return 0;
  // A poll first: accept4 makes and frees a socket on every call even when nobody waits, and this runs
  // once a frame.
  struct pollfd pfd = {s_instance.listenFd, POLLIN, 0};
  if (poll(&pfd, 1, 0) <= 0) return 0;
  int any = 0;
  for (;;) {
    int c = accept4(s_instance.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (c < 0) break;
    // The request is one short line; whatever it says, a later start wants our window in front. The read
    // only drains it and must not block.
    char buf[16];
    ssize_t n = read(c, buf, sizeof buf);
    (void)n;
    close(c);
    any = 1;
  }
  return any;
}

void PlatformReleaseSingleInstance() {
  if (s_instance.listenFd >= 0) {
    close(s_instance.listenFd);
    s_instance.listenFd = -1;
    unlink(s_instance.socketPath.c_str());
  }
  if (s_instance.lockFd >= 0) {
    close(s_instance.lockFd);  // releases the flock
    s_instance.lockFd = -1;
  }
}

static void OnCloseSignal(int) { s_closeSignals = s_closeSignals + 1; }

// The handler is one-shot: a second signal that arrives before the program took the first (it may sit in a
// modal box, or hang) ends the process the default way. Taking the request arms the handler again.
void PlatformCatchCloseSignals() {
  struct sigaction sa = {};
  sa.sa_handler = OnCloseSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

int PlatformTakeCloseSignal() {
  if (s_closeSignals == 0) return 0;
  s_closeSignals = 0;
  PlatformCatchCloseSignals();
  return 1;
}

int PlatformCloseSignalPending() { return s_closeSignals != 0; }
