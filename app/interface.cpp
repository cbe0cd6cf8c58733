/*
 * Takes the zero-filled 800 x 600 text layer at game start and frees it at release, keeping in
 * InterfacePictures both the raw block and its 8-byte-aligned start.
 */
#include "app/interface.h"

#include <cstdlib>
#include <cstring>

#include "app/cpu.h"

InterfacePicturesRecord InterfacePictures;

// A zero-filled work buffer of `size` bytes on an 8-byte boundary. 1/0.
static int AllocLayer(size_t size, void** raw, uint8_t** bytes) {
  void* aligned = nullptr;
  if (!AllocAligned8(size, raw, &aligned)) return 0;
  memset(aligned, 0, size);
  *bytes = (uint8_t*)aligned;
  return 1;
}

int LoadInterfacePictures() {
  InterfacePicturesRecord& r = InterfacePictures;
  // Cleared first, so after a failed allocation FreeInterfacePictures sees null pointers.
  memset(&r, 0, sizeof r);
  int ok = AllocLayer(800 * 600, &r.fullScreenTextLayerRaw, &r.fullScreenTextLayer);
  if (!ok) FreeInterfacePictures();
  return ok;
}

void FreeInterfacePictures() {
  InterfacePicturesRecord& r = InterfacePictures;
  // The raw block is what gets freed, not the aligned pointer into it.
  free(r.fullScreenTextLayerRaw);
  memset(&r, 0, sizeof r);
}
