// A library that holds a heap block in its data from the moment it is loaded, as a GL driver does: the
// leak check finds the block only while the library stays loaded (sanitizer builds' leak check test).
#include <cstdlib>

extern "C" {
void* brc_held_block = nullptr;  // exported: the block is referenced from the library's data, not optimised away
}

// Allocated with realloc from a library's own code, like the driver's block.
__attribute__((constructor)) static void HoldBlock() {
  void* first = malloc(64);
  void* grown = first ? realloc(first, 128) : nullptr;
  brc_held_block = grown ? grown : first;
}
