// Message boxes: the formatted text stays within its 256-byte buffer on a character boundary, and a box that
// no display can show goes to standard error without blocking.
#include "app/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/cp932.h"
#include "platform/msgbox.h"

// Shows a box with the display variables cleared and returns what reached standard error.
static std::string ShowHeadless(int windowed, const char* display, const char* caption, const char* format,
                                const char* arg) {
  std::string oldDisplay = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  std::string oldWayland = getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "";
  if (display)
    setenv("DISPLAY", display, 1);
  else
    unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  PlatformSetMessageBoxWindowed(windowed);
  testing::internal::CaptureStderr();
  ShowMessageBox(BOX_ICON_ERROR, caption, format, arg);
  std::string out = testing::internal::GetCapturedStderr();
  PlatformSetMessageBoxWindowed(0);
  if (!oldDisplay.empty()) setenv("DISPLAY", oldDisplay.c_str(), 1);
  if (!oldWayland.empty()) setenv("WAYLAND_DISPLAY", oldWayland.c_str(), 1);
  return out;
}

// The code page 932 text of the box, as written after "[error] caption: ".
static std::string BoxText(const std::string& err, const char* caption) {
  std::string prefix = "[error] " + Cp932ToUtf8(caption) + ": ";
  EXPECT_EQ(err.compare(0, prefix.size(), prefix), 0) << err;
  std::string utf8 = err.substr(prefix.size());
  if (!utf8.empty() && utf8.back() == '\n') utf8.pop_back();
  std::string cp932;
  EXPECT_TRUE(Utf8ToCp932(utf8.c_str(), &cp932)) << "a split character turned into something else";
  return cp932;
}

TEST(MessageBoxTest, LongDoubleByteFileNameIsCutOnACharacterBoundary) {
  const char* caption = GetResourceString(RES_SCRIPT_ERROR);
  // "ファイル[" is 9 bytes: an all double-byte name fills 253 bytes exactly, one more single byte makes the last
  // character straddle the limit.
  for (std::string lead : {"", "x", "xy"}) {
    std::string name = lead;
    for (int i = 0; i < 200; i++) name += "\x82\xa0";  // あ
    std::string err = ShowHeadless(0, nullptr, caption, GetResourceString(RES_CANNOT_OPEN_FILE), name.c_str());
    std::string text = BoxText(err, caption);
    std::string full = std::string("\x83t\x83@\x83" "C\x83\x8b[") + name;
    EXPECT_LE(text.size() + 2, 255u) << lead;  // CR LF made room for
    EXPECT_GE(text.size() + 2, 254u) << lead;  // and nothing more cut than one character
    EXPECT_EQ(full.compare(0, text.size(), text), 0) << lead;
    size_t n = 0;
    while (n < text.size()) n += Cp932CharLength(text.c_str() + n);
    EXPECT_EQ(n, text.size());
    EXPECT_FALSE(Cp932IsLeadByte((unsigned char)text.back()) && (text.size() - lead.size()) % 2 == 0) << lead;
  }
}

TEST(MessageBoxTest, ShortTextsAreShownWhole) {
  const char* caption = kWindowTitle;
  std::string err = ShowHeadless(0, nullptr, caption, "%s", GetResourceString(RES_NO_SUSPEND));
  EXPECT_EQ(BoxText(err, caption), GetResourceString(RES_NO_SUSPEND));
  err = ShowHeadless(0, nullptr, caption, GetResourceString(RES_CANNOT_OPEN_FILE), "START.scr");
  EXPECT_EQ(BoxText(err, caption), std::string("\x83t\x83@\x83" "C\x83\x8b[START.scr]") +
                                       "\x82\xaa\x83I\x81[\x83v\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1");
}

TEST(MessageBoxTest, WindowedBoxWithoutADisplayGoesToStandardErrorOnly) {
  // No display named, and a display named that does not exist: neither may block or lose the text.
  for (const char* display : {(const char*)nullptr, ":1987"}) {
    std::string err = ShowHeadless(1, display, kWindowTitle, "%s", GetResourceString(RES_SETTINGS_MISSING));
    err = err.substr(0, err.find('\n') + 1);  // the video layer may add complaints of its own
    EXPECT_EQ(BoxText(err, kWindowTitle), GetResourceString(RES_SETTINGS_MISSING));
  }
}

TEST(ResourceStringTest, TextsOutsideTheTableAreEmpty) {
  EXPECT_STREQ(GetResourceString(0), "");
  EXPECT_STREQ(GetResourceString(18), "");
  EXPECT_STREQ(GetResourceString(-1), "");
  for (int id = 1; id <= 17; id++) EXPECT_NE(GetResourceString(id)[0], '\0') << id;
}
