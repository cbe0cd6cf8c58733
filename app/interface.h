// The work buffer that game initialisation takes once for the full-screen text page: its 800 x 600 text
// layer of coverage bytes. (The screens' pictures are their own: screens/popupmenu.h, screens/choice.h,
// screens/mail.h.)
//
// Lifetime: from LoadInterfacePictures (game initialisation) to FreeInterfacePictures (game release). Neither
// a load of a save nor the return to the title touches it.
#pragma once
#include <cstdint>

struct InterfacePicturesRecord {
  void* fullScreenTextLayerRaw;  // 800 x 600 coverage bytes
  uint8_t* fullScreenTextLayer;
};
extern InterfacePicturesRecord InterfacePictures;

// Takes the layer, zero-filled. 0 when memory runs out (nothing kept).
int LoadInterfacePictures();

// Frees every block and clears the record; safe to repeat.
void FreeInterfacePictures();
