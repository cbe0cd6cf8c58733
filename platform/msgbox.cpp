#include "platform/msgbox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/cp932.h"
#include "platform/leakcheck.h"

static int s_windowed = 0;

void PlatformSetMessageBoxWindowed(int windowed) { s_windowed = windowed; }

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

void PlatformMessageBox(const char* captionCp932, const char* textCp932, int icon) {
  std::string caption = Cp932ToUtf8(captionCp932);
  std::string text = Cp932ToUtf8(textCp932);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  static const char* kinds[] = {"error", "warning", "info"};
  fprintf(stderr, "[%s] %s: %s\n", kinds[(icon >= 0 && icon <= 2) ? icon : 0], caption.c_str(), text.c_str());
  fflush(stderr);
  if (s_windowed && DisplayNamed()) ShowWindowedBox(caption.c_str(), text.c_str(), icon);
}
