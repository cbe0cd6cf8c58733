#include "platform/msgbox.h"

#include <cstdio>

#include "platform/cp932.h"

static int s_windowed = 0;

void PlatformSetMessageBoxWindowed(int windowed) { s_windowed = windowed; }

void PlatformMessageBox(const char* captionCp932, const char* textCp932, int icon) {
  std::string caption = Cp932ToUtf8(captionCp932);
  std::string text = Cp932ToUtf8(textCp932);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  static const char* kinds[] = {"error", "warning", "info"};
  fprintf(stderr, "[%s] %s: %s\n", kinds[(icon >= 0 && icon <= 2) ? icon : 0], caption.c_str(), text.c_str());
  fflush(stderr);
  (void)s_windowed;  // the windowed box arrives with the window layer
}
