// Sanitizer builds (BRC_SANITIZE) only: linked into every program that uses the platform layer (see
// CMakeLists.txt), never into the platform library itself.
//
// The leak check runs at exit and counts a block as reachable while a pointer to it lies in the data of a
// loaded library. A library unloaded before then takes those pointers with it, and what it still held is
// reported as lost, from a module that no longer has a name to suppress. Mesa's GL library unloads the
// driver it chose before the program exits, and a driver may keep blocks for the life of the process
// (the software driver does on some machines), so whether the check passed depended on the machine.
//
// Here dlclose keeps every library loaded: its blocks stay reachable as in a program that never closed it,
// whatever library it is, while a block the engine itself loses is reported as before. The program exports
// this definition (-Wl,--export-dynamic-symbol): the loader finds it before the C library's and the
// sanitizer runtime's, so the libraries' own calls reach it too. The handle's reference is never given
// back: opening the library again only adds one and gets it as it is.
#include "platform/leakcheck.h"

#ifdef BRC_LEAK_CHECKED
// Always 0: the handle stays valid and the library stays mapped to the end.
extern "C" int dlclose(void*) { return 0; }
#endif
