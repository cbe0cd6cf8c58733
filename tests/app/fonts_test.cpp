// The list of installed faces the player picks from, and text fonts made on the installed Japanese face.
#include "app/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/cp932.h"

class FontListTest : public ::testing::Test {
 protected:
  void SetUp() override { memset(&Settings, 0, sizeof Settings); }
  void TearDown() override {
    FreeFontList();
    memset(&Settings, 0, sizeof Settings);
  }
};

static std::vector<std::string> Names() {
  std::vector<std::string> out;
  for (FontListNode* n = FontList.head; n; n = n->next) out.push_back(n->name);
  return out;
}

TEST_F(FontListTest, SelectionWrapsAroundBothEnds) {
  strcpy(Settings.FontName, "B");
  for (const char* n : {"A", "B", "C"}) ASSERT_TRUE(AddFontToList(n));
  ASSERT_NE(FontList.current, nullptr);
  EXPECT_STREQ(FontList.current->name, "B");
  EXPECT_EQ(FontList.head->prev, nullptr);
  EXPECT_EQ(FontList.tail->next, nullptr);
  EXPECT_EQ(FontList.tail->prev->prev, FontList.head);
  const char* steps[][2] = {{"next", "C"}, {"next", "A"}, {"prev", "C"}, {"prev", "B"}, {"prev", "A"}, {"prev", "C"}};
  for (auto& s : steps) {
    if (strcmp(s[0], "next") == 0)
      SelectNextFont();
    else
      SelectPreviousFont();
    EXPECT_STREQ(FontList.current->name, s[1]);
    EXPECT_STREQ(Settings.FontName, s[1]);
  }
}

TEST_F(FontListTest, EmptyListChangesNothing) {
  strcpy(Settings.FontName, "Kept");
  SelectNextFont();
  SelectPreviousFont();
  EXPECT_STREQ(Settings.FontName, "Kept");
  EXPECT_EQ(FontList.current, nullptr);
  // A single face wraps onto itself.
  AddFontToList("Only");
  FontList.current = FontList.head;
  SelectNextFont();
  EXPECT_STREQ(Settings.FontName, "Only");
  SelectPreviousFont();
  EXPECT_EQ(FontList.current, FontList.head);
}

TEST_F(FontListTest, MatchIsExactAndCaseSensitive) {
  strcpy(Settings.FontName, "IPAGothic");
  AddFontToList("ipagothic");
  AddFontToList("IPAGothic ");
  EXPECT_EQ(FontList.current, nullptr);
  AddFontToList("IPAGothic");
  EXPECT_EQ(FontList.current, FontList.tail);
}

TEST_F(FontListTest, CallbackTakesFixedPitchOutlineFacesWithoutAtSign) {
  struct {
    const char* name;
    int fixed, outline, taken;
  } cases[] = {
      {"Mono", 1, 1, 1}, {"@Mono", 1, 1, 0}, {"Prop", 0, 1, 0}, {"Bitmap", 1, 0, 0}, {"A@B", 1, 1, 1},
  };
  for (const auto& c : cases) {
    PlatformFontDescription d = {c.name, c.fixed, c.outline};
    EXPECT_EQ(EnumFontCallback(&d, nullptr), 1);  // the enumeration always goes on
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"Mono", "A@B"}));
}

TEST_F(FontListTest, InstalledFacesAreListedAndAFaceNotInstalledLeavesFontName) {
  strcpy(Settings.FontName, "No Such Face");
  BuildFontList();
  std::vector<std::string> names = Names();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(FontList.current, FontList.head);  // the first face is current
  EXPECT_STREQ(Settings.FontName, "No Such Face");  // until the player picks one
  bool ipa = false;
  for (const std::string& n : names) {
    EXPECT_NE(n[0], '@');
    EXPECT_NE(n, "IPAPGothic");  // proportional
    EXPECT_NE(n, "DejaVu Sans");
    std::string utf8 = Cp932ToUtf8(n.c_str()), back;
    EXPECT_TRUE(Utf8ToCp932(utf8.c_str(), &back) && back == n) << n;
    if (n == "IPAGothic") ipa = true;
  }
  EXPECT_TRUE(ipa) << "fonts-ipafont-gothic is installed by scripts/install-deps";
  // Building again frees the old list and finds the named face.
  strcpy(Settings.FontName, "IPAGothic");
  BuildFontList();
  EXPECT_EQ(Names(), names);
  ASSERT_NE(FontList.current, nullptr);
  EXPECT_STREQ(FontList.current->name, "IPAGothic");
  EXPECT_STREQ(Settings.FontName, "IPAGothic");
}

// Renders `code` and checks that its bitmap lies inside the font's cell (one pixel of hinting slack).
static void ExpectInsideCell(PlatformFont* font, unsigned long code) {
  ASSERT_EQ(FT_Load_Char(font->face, code, FT_LOAD_RENDER), 0);
  FT_GlyphSlot g = font->face->glyph;
  EXPECT_LE(g->bitmap_top, font->ascent + 1) << code;
  EXPECT_LE((int)g->bitmap.rows - g->bitmap_top, font->descent + 1) << code;
}

TEST(TextFontTest, PositiveHeightIsTheCellOfTheJapaneseFace) {
  for (int32_t height : {12, 16, 22, 24, 32, 48}) {
    PlatformFont* font = nullptr;
    ASSERT_TRUE(CreateTextFont(&font, 0, height, 1, "IPAGothic")) << height;
    EXPECT_STREQ(font->familyUtf8, "IPAGothic");
    EXPECT_EQ(font->height, height);
    EXPECT_EQ(font->ascent + font->descent, height);
    EXPECT_GT(font->ascent, font->descent);
    EXPECT_EQ(font->smooth, 1);
    // A full-width character is as wide as the em, a half-width one half of it (the face is dual-width).
    ASSERT_EQ(FT_Load_Char(font->face, 0x3042, FT_LOAD_DEFAULT), 0);  // あ
    int full = (int)(font->face->glyph->advance.x >> 6);
    EXPECT_NEAR(full, font->emHeight, 1) << height;
    ASSERT_EQ(FT_Load_Char(font->face, 'A', FT_LOAD_DEFAULT), 0);
    EXPECT_NEAR((int)(font->face->glyph->advance.x >> 6) * 2, full, 1) << height;
    for (unsigned long code : {0x3042ul, 0x6f22ul, 0x3010ul, (unsigned long)'g', (unsigned long)'W', (unsigned long)'|'})
      ExpectInsideCell(font, code);
    PlatformDestroyFont(font);
  }
}

TEST(TextFontTest, NegativeHeightIsTheEmAndWidthTheAverageCharacterWidth) {
  PlatformFont* font = nullptr;
  ASSERT_TRUE(CreateTextFont(&font, 0, -24, 0, "IPAGothic"));
  EXPECT_EQ(font->emHeight, 24);
  EXPECT_GE(font->height, 24);
  EXPECT_EQ(font->smooth, 0);
  PlatformDestroyFont(font);

  PlatformFont* narrow = nullptr;
  PlatformFont* plain = nullptr;
  ASSERT_TRUE(CreateTextFont(&narrow, 6, 24, 1, "IPAGothic"));
  ASSERT_TRUE(CreateTextFont(&plain, 0, 24, 1, "IPAGothic"));
  EXPECT_EQ(narrow->averageWidth, 6);
  EXPECT_EQ(narrow->height, 24);
  EXPECT_LT(narrow->face->size->metrics.x_ppem, plain->face->size->metrics.x_ppem);
  EXPECT_EQ(narrow->face->size->metrics.y_ppem, plain->face->size->metrics.y_ppem);
  PlatformDestroyFont(narrow);
  PlatformDestroyFont(plain);
}

TEST(TextFontTest, FaceNotInstalledFallsBackToIpaGothic) {
  std::string longName = "IPAGothic";
  while (longName.size() < 40) longName += "\x82\xa0";  // cut at 31 bytes, never inside a character
  for (const char* face : {"\x82l\x82r \x83S\x83V\x83" "b\x83N", "No Such Face", "", longName.c_str()}) {
    PlatformFont* font = nullptr;
    ASSERT_TRUE(CreateTextFont(&font, 0, 20, 1, face));
    EXPECT_STREQ(font->familyUtf8, "IPAGothic");
    EXPECT_EQ(font->height, 20);
    PlatformDestroyFont(font);
  }
}

TEST(TextFontTest, ImpossibleSizesAreRefused) {
  PlatformFont* font = reinterpret_cast<PlatformFont*>(1);
  EXPECT_FALSE(CreateTextFont(&font, 0, 100000, 1, "IPAGothic"));
  EXPECT_EQ(font, nullptr);
  EXPECT_FALSE(CreateTextFont(&font, -100000, 20, 1, "IPAGothic"));
  PlatformDestroyFont(nullptr);
}
