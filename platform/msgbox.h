// Message boxes. Text and caption are code page 932 bytes; they are converted to UTF-8 where they leave.
// Every box is also written to standard error; where no display can show it, standard error alone.
// The program never blocks on a box it cannot show.
#pragma once

enum PlatformBoxIcon { BOX_ICON_ERROR = 0, BOX_ICON_WARNING = 1, BOX_ICON_INFO = 2 };

// Shows a box with one OK button and waits for it when a display shows it.
void PlatformMessageBox(const char* captionCp932, const char* textCp932, int icon);

// 1 shows boxes on a display when one is named in the environment (the program sets it at its start, with
// or without a window); 0, the default, keeps them on standard error only (tests and headless runs).
void PlatformSetMessageBoxWindowed(int windowed);
