/*
 * Sets up display state without a real window. A throwaway 1x1 surface provides the pixel format
 * globals and CPU flags, and a per-process temporary folder serves as the install directory.
 */
#include "tools/lib/headless.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/settings.h"
#include "display/pixelformat.h"
#include "platform/surface.h"

int SetHeadlessDisplayFormat(uint32_t depth, uint32_t r, uint32_t g, uint32_t b, int vector) {
  // The surface is released whether or not the format could be read. The globals change only after
  // success.
  PlatformSurface* primary = PlatformCreateSurface(1, 1, depth, r, g, b);
  PixelFormat f = {};
  int ok = primary && ReadPixelFormat(primary, &f);
  if (primary) PlatformReleaseSurface(primary);
  if (!ok) return 0;
  DisplayPixelFormat = f;
  DisplayDepth = depth;
  DisplayCpuFlags.mmxUsable = vector ? 1u : 0u;
  DisplayCpuFlags.sseUsable = vector ? 1u : 0u;
  // Runs last, once the format and CPU flags are in place.
  InitMmxColorMasks();
  return 1;
}

const char* HeadlessGameFolder() {
  // The static string creates the folder once per process; later calls return the same path and
  // leave Settings alone.
  static std::string folder;
  if (folder.empty()) {
    char tmpl[] = "/tmp/brc-game-XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    folder = tmpl;
    snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", folder.c_str());
    Settings.InstallType = 2;
  }
  return folder.c_str();
}
