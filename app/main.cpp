// The program's entry.
#include "app/frame.h"
#include "platform/msgbox.h"

int main(int argc, char** argv) {
  // Message boxes on a display are shown by a second process of this same program, so that a close
  // request can end a box the player has not answered.
  int code;
  if (PlatformMessageBoxChild(argc, argv, &code)) return code;
  PlatformSetMessageBoxProgram("/proc/self/exe");
  return AppMain(argc, argv);
}
