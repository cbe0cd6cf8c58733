#include "platform/msgbox.h"

#include <SDL.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/cp932.h"
#include "platform/instance.h"
#include "platform/leakcheck.h"

extern char** environ;

static int s_windowed = 0;
static std::string s_program;  // the box program; empty: boxes in this process

static const char kChildFlag[] = "--briarchorus-message-box";

unsigned PlatformMessageBoxStarts = 0;

void PlatformSetMessageBoxWindowed(int windowed) { s_windowed = windowed; }

void PlatformSetMessageBoxProgram(const char* program) { s_program = program ? program : ""; }

// 1 when a display server is named in the environment; without one SDL could only fail or block.
static int DisplayNamed() {
  const char* x = getenv("DISPLAY");
  const char* w = getenv("WAYLAND_DISPLAY");
  return (x && x[0]) || (w && w[0]);
}

// Shows the box through SDL when its video part is running or can be started; 0 when it cannot be shown.
static int ShowWindowedBox(const char* caption, const char* text, int icon) {
  Uint32 flags = icon == BOX_ICON_WARNING ? SDL_MESSAGEBOX_WARNING
                 : icon == BOX_ICON_INFO  ? SDL_MESSAGEBOX_INFORMATION
                                          : SDL_MESSAGEBOX_ERROR;
  int started = 0;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
    started = 1;
  }
  int shown = SDL_ShowSimpleMessageBox(flags, caption, text, nullptr) == 0;
  if (started) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // also lets go of the session bus SDL opened
  }
  return shown;
}

// Shows the box through the box program and waits until it is answered or a close request arrives (the
// box process is then ended). 0 when the program could not be started.
static int ShowBoxInChild(const char* caption, const char* text, int icon) {
  std::string parent = std::to_string(getpid()), kind = std::to_string(icon);
  char* argv[] = {const_cast<char*>(s_program.c_str()), const_cast<char*>(kChildFlag),
                  const_cast<char*>(parent.c_str()),    const_cast<char*>(kind.c_str()),
                  const_cast<char*>(caption),           const_cast<char*>(text),
                  nullptr};
  // The box process leads a group of its own: the window system library may show the box from a child of
  // it, and ending the group ends that one too.
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return 0;
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid;
  int rc = posix_spawn(&pid, s_program.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return 0;
  PlatformMessageBoxStarts++;
  for (;;) {
    int status;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return 1;
    if (PlatformCloseSignalPending()) {
      kill(-pid, SIGKILL);  // the box holds nothing: its window goes with its connection
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return 1;
    }
    struct timespec step = {0, 10 * 1000 * 1000};
    nanosleep(&step, nullptr);  // a signal cuts the sleep short
  }
}

void PlatformMessageBox(const char* captionCp932, const char* textCp932, int icon) {
  std::string caption = Cp932ToUtf8(captionCp932);
  std::string text = Cp932ToUtf8(textCp932);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  static const char* kinds[] = {"error", "warning", "info"};
  if (icon < 0 || icon > 2) icon = BOX_ICON_ERROR;
  fprintf(stderr, "[%s] %s: %s\n", kinds[icon], caption.c_str(), text.c_str());
  fflush(stderr);
  // The program is closing: no box holds the close up.
  if (!s_windowed || !DisplayNamed() || PlatformCloseSignalPending()) return;
  if (!s_program.empty() && ShowBoxInChild(caption.c_str(), text.c_str(), icon)) return;
  ShowWindowedBox(caption.c_str(), text.c_str(), icon);
}

// SIGTERM in the box process: the whole group goes (the box may be shown by a child of this process).
static void EndBoxGroup(int) { kill(0, SIGKILL); }

int PlatformMessageBoxChild(int argc, char** argv, int* code) {
  if (argc != 6 || strcmp(argv[1], kChildFlag) != 0) return 0;
  struct sigaction sa = {};
  sa.sa_handler = EndBoxGroup;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGTERM stays ours
  // The box goes with the program that asked for it, also when that one is killed.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != (pid_t)atol(argv[2])) {
    *code = 1;
    return 1;
  }
  *code = ShowWindowedBox(argv[4], argv[5], atoi(argv[3])) ? 0 : 1;
  return 1;
}
