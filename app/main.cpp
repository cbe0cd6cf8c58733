// The program's entry. Start-up, the main loop and shut-down arrive with the application frame.
#include <cstdio>

int main() {
  fprintf(stderr, "briarchorus: the application frame is not built yet\n");
  return 1;
}
