// The interface pictures and work buffers that game initialisation takes once for the full-screen text page
// and the mail screens, all from "CHIP.ARC": the full-screen text layer (800 x 600); every frame k of
// "mailbase.wip" in slot 816 + k with its record, the panel's mask "mailbase.msk" and hit map "mailip.msk".
// (The right-click menu's and the choice window's pictures are their own: screens/popupmenu.h,
// screens/choice.h.)
//
// Lifetime: from LoadInterfacePictures (game initialisation) to FreeInterfacePictures (game release); the
// surfaces go with the display. Neither a load of a save nor the return to the title touches them.
#pragma once
#include <cstdint>

#include "display/wip.h"

enum {
  kInterfaceFrameLimit = 101,  // frames a mail panel picture may hold: the table's size
  kSlotMailFirst = 817,   // frame 1 of "mailbase.wip"
};

// An 8-bit mask or hit map in a heap block: `bytes` is `raw` aligned up to 8; width x height bytes.
struct HeapMask {
  void* raw;
  uint8_t* bytes;
  int32_t width, height;
};

struct InterfacePicturesRecord {
  void* fullScreenTextLayerRaw;  // 800 x 600 coverage bytes
  uint8_t* fullScreenTextLayer;
  uint32_t mailFrameCount;
  WipFrameRecord mailFrames[kInterfaceFrameLimit];  // entry k: frame k + 1 of "mailbase.wip"
  HeapMask mailMask;    // "mailbase.msk"
  HeapMask mailHitMap;  // "mailip.msk"
};
extern InterfacePicturesRecord InterfacePictures;

// Loads them all in the order above. 0 when a picture or mask is missing or unreadable, a frame count is 0
// or above 101, or memory runs out: then everything taken here is freed again (surfaces made stay).
int LoadInterfacePictures();

// Frees every block and clears the record; safe to repeat.
void FreeInterfacePictures();
