// Stand-ins for services of other subsystems that are not in the engine yet; the engine's own definitions
// replace these weak ones as they arrive.
#include <cstdint>

#include "app/settings.h"
#include "platform/files.h"

__attribute__((weak)) int RunScript(int, uint32_t) { return 1; }
__attribute__((weak)) int LoadScript(const char*, const char* name) {
  std::string path;
  return name && PlatformFindFile(Settings.InstallDir, "RIO.ARC", &path);
}
