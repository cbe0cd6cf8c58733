// Message boxes. Text and caption are code page 932 bytes; they are converted to UTF-8 where they leave.
// Every box is also written to standard error; where no display can show it, standard error alone.
// The program never blocks on a box it cannot show, and a close request (SIGTERM, SIGINT) ends any box.
//
// A box on a display is shown by a process of its own, started from the box program (the game's own
// executable, which shows the box when its entry finds PlatformMessageBoxChild's arguments): the caller
// waits for it, and a close request ends it, so that the program's close sequence runs. Without a box
// program (or when it cannot be started) the box is shown in this process and a close request waits for it.
#pragma once

enum PlatformBoxIcon { BOX_ICON_ERROR = 0, BOX_ICON_WARNING = 1, BOX_ICON_INFO = 2 };

// Shows a box with one OK button and waits for it when a display shows it. It returns at once, showing
// nothing on the display, while a close request waits to be taken; a close request that arrives while
// the box is up ends the box and is left for the main loop.
void PlatformMessageBox(const char* captionCp932, const char* textCp932, int icon);

// 1 shows boxes on a display when one is named in the environment (the program sets it at its start, with
// or without a window); 0, the default, keeps them on standard error only (tests and headless runs).
void PlatformSetMessageBoxWindowed(int windowed);

// The program that shows boxes in a process of their own (null: in this process). Started as
// PROGRAM --briarchorus-message-box PARENT-PID ICON CAPTION TEXT, caption and text in UTF-8.
void PlatformSetMessageBoxProgram(const char* program);

// For the program's entry, first of all: when the arguments ask for a box, shows it and returns 1 with the
// process's exit code in *code (0: the box was shown and answered, 1: it could not be shown); else 0.
// The box ends with the process that asked for it.
int PlatformMessageBoxChild(int argc, char** argv, int* code);

// Box processes started from the box program since the program began (tests: a box that must not be shown
// is seen not to start, even one that would be ended before it could do anything).
extern unsigned PlatformMessageBoxStarts;
