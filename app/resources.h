// Resource texts and message boxes.
//
// The program's 17 texts (code page 932) live for the whole process. Every box the player sees is formatted
// and shown by ShowMessageBox.
#pragma once

enum ResourceStringId {
  RES_FONT_FACE = 1,
  RES_NEED_DIRECTX = 5,
  RES_DISPLAY_FAILED = 7,
  RES_SOUND_FAILED = 8,
  RES_INPUT_FAILED = 9,
  RES_APP_INIT_FAILED = 10,
  RES_SETTINGS_MISSING = 11,
  RES_NO_SUSPEND = 12,
  RES_OUT_OF_MEMORY = 14,
  RES_CANNOT_OPEN_FILE = 15,  // "%s" takes the file name
  RES_MOVIE_FAILED = 16,
  RES_SCRIPT_ERROR = 17,      // caption of every script error box
};

// The text of `id` (1..17), terminated; an empty string for any other id.
const char* GetResourceString(int id);

// Formats `format` (printf-style, code page 932) into a text of at most 255 bytes, CR LF included, cut on a
// character boundary, and shows it in a box with `caption`. The box's answer is not used.
void ShowMessageBox(int icon, const char* caption, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The caption of start-up boxes: the window title.
extern const char* const kWindowTitle;
