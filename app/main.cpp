// The program's entry.
#include "app/frame.h"

int main(int argc, char** argv) { return AppMain(argc, argv); }
