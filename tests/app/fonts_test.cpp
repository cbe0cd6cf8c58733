// The list of installed faces the player picks from, and text fonts made on the installed Japanese face.
#include "app/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/cp932.h"
#include "platform/glyphs.h"

// Each test starts and ends with a zeroed Settings, so FontName is empty unless the test sets it.
// TearDown frees whatever list the test built.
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

// AddFontToList makes an added face current when it equals Settings.FontName, here the second one.
// From B, next gives C, next wraps to A, and prev wraps back to C.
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
    // Each move also copies the new current face's name into the settings.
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
  // Added while FontName is "Kept", the face does not match and is not made current, so the test
  // picks it by hand.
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
  // A trailing space or another case is enough to miss. Only a byte-for-byte equal name is made
  // current, and that is the face just appended, the tail.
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
  // Only a leading '@' rejects a name, so "A@B" is kept. A proportional or a bitmap face is
  // dropped as well.
  for (const auto& c : cases) {
    PlatformFontDescription d = {c.name, c.fixed, c.outline};
    EXPECT_EQ(EnumFontCallback(&d, nullptr), 1);  // the enumeration always goes on
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"Mono", "A@B"}));
}

// The installed families (UTF-8 names) that fontconfig lists for `query`, e.g. ":lang=ja" or ":spacing=mono".
static std::set<std::string> Families(const char* query) {
  std::set<std::string> out;
  // The query is parsed into a pattern, and the listing asks for the family only. Each font's
  // first family name (index 0) is taken, and the set keeps each family once.
  FcPattern* pattern = FcNameParse((const FcChar8*)query);
  // The variadic list ends with a pointer-typed null.
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, (char*)nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  FcChar8* family;
  for (int i = 0; set && i < set->nfont; i++)
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) out.insert((const char*)family);
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return out;
}

// A fixed-pitch face installed here that does not cover Japanese (scripts/install-deps installs it).
static const char* const kLatinOnlyFace = "DejaVu Sans Mono";

TEST_F(FontListTest, InstalledFacesAreListedAndAFaceNotInstalledLeavesFontName) {
  strcpy(Settings.FontName, "No Such Face");
  // A FontName that matches no installed face leaves the first face current and does not write any
  // name back.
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
    // Names are kept in code page 932, and each must come back unchanged from a round trip through
    // UTF-8.
    std::string utf8 = Cp932ToUtf8(n.c_str()), back;
    EXPECT_TRUE(Utf8ToCp932(utf8.c_str(), &back) && back == n) << n;
    if (n == "IPAGothic") ipa = true;
  }
  EXPECT_TRUE(ipa) << "fonts-ipafont-gothic is installed by scripts/install-deps";
  // Only faces that carry Japanese: the fixed-pitch faces without it that this machine has are left out.
  std::set<std::string> japanese = Families(":lang=ja");
  for (const std::string& n : names) EXPECT_TRUE(japanese.count(Cp932ToUtf8(n.c_str()))) << n;
  std::set<std::string> latinOnly;
  for (const std::string& f : Families(":spacing=mono"))
    if (!japanese.count(f)) latinOnly.insert(f);
  ASSERT_TRUE(latinOnly.count(kLatinOnlyFace)) << "fonts-dejavu-core is installed by scripts/install-deps";
  // Fixed-pitch families without Japanese that code page 932 can spell must not be listed. Names
  // it cannot convert are skipped, as they could not be compared.
  for (const std::string& f : latinOnly) {
    std::string cp932;
    if (Utf8ToCp932(f.c_str(), &cp932)) {
      EXPECT_EQ(std::count(names.begin(), names.end(), cp932), 0) << f;
    }
  }
  // Building again frees the old list and finds the named face.
  strcpy(Settings.FontName, "IPAGothic");
  // The rebuild gives the same list, and this time the named face becomes current and FontName
  // keeps it.
  BuildFontList();
  EXPECT_EQ(Names(), names);
  ASSERT_NE(FontList.current, nullptr);
  EXPECT_STREQ(FontList.current->name, "IPAGothic");
  EXPECT_STREQ(Settings.FontName, "IPAGothic");
}

// Renders `code` and checks that its bitmap lies inside the font's cell (one pixel of hinting slack).
static void ExpectInsideCell(PlatformFont* font, unsigned long code) {
  // bitmap_top counts the rows above the baseline and rows minus bitmap_top those below. They are
  // checked against ascent and descent.
  ASSERT_EQ(FT_Load_Char(font->face, code, FT_LOAD_RENDER), 0);
  FT_GlyphSlot g = font->face->glyph;
  EXPECT_LE(g->bitmap_top, font->ascent + 1) << code;
  EXPECT_LE((int)g->bitmap.rows - g->bitmap_top, font->descent + 1) << code;
}

TEST(TextFontTest, PositiveHeightIsTheCellOfTheJapaneseFace) {
  for (int32_t height : {12, 16, 22, 24, 32, 48}) {
    PlatformFont* font = nullptr;
    // A positive height is the whole cell: for 24, ascent plus descent is 24, with the larger part
    // above the baseline.
    ASSERT_TRUE(CreateTextFont(&font, 0, height, 1, "IPAGothic")) << height;
    EXPECT_STREQ(font->familyUtf8, "IPAGothic");
    EXPECT_EQ(font->height, height);
    EXPECT_EQ(font->ascent + font->descent, height);
    EXPECT_GT(font->ascent, font->descent);
    EXPECT_EQ(font->smooth, 1);
    // A full-width character is as wide as the em, a half-width one half of it (the face is dual-width).
    ASSERT_EQ(FT_Load_Char(font->face, 0x3042, FT_LOAD_DEFAULT), 0);  // あ
    // advance.x is in 26.6 fixed point, so shifting right by 6 gives whole pixels.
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
  // A negative height names the em instead, so the cell may be taller. The smooth flag of 0 is
  // kept as given.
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
  // A width of 6 narrows the glyphs only horizontally: x_ppem falls below the plain font's, while
  // y_ppem and the height stay those of 24.
  EXPECT_LT(narrow->face->size->metrics.x_ppem, plain->face->size->metrics.x_ppem);
  EXPECT_EQ(narrow->face->size->metrics.y_ppem, plain->face->size->metrics.y_ppem);
  PlatformDestroyFont(narrow);
  PlatformDestroyFont(plain);
}

TEST(TextFontTest, FaceNotInstalledFallsBackToIpaGothic) {
  std::string longName = "IPAGothic";
  while (longName.size() < 40) longName += "\x82\xa0";  // cut at 31 bytes, never inside a character
  // Each name, the empty one included, resolves to IPAGothic at the height asked for.
  for (const char* face : {"\x82l\x82r \x83S\x83V\x83" "b\x83N", "No Such Face", "", longName.c_str()}) {
    PlatformFont* font = nullptr;
    ASSERT_TRUE(CreateTextFont(&font, 0, 20, 1, face));
    EXPECT_STREQ(font->familyUtf8, "IPAGothic");
    EXPECT_EQ(font->height, 20);
    PlatformDestroyFont(font);
  }
}

// The game's text is Japanese: a face without Japanese (installed or not) draws it exactly as the fallback face
// does, never as the missing-glyph box.
TEST(TextFontTest, AFaceWithoutJapaneseDrawsTheTextAsTheFallbackFace) {
  const uint32_t line[] = {0x8366, 0x815B, 0x835E, 0x82C8, 0x82B5, 0x8ABF, 'A'};  // データなし漢A
  struct Drawn {
    PlatformGlyphMetrics m;
    std::vector<uint8_t> bits;
  };
  // Draws each character of `line` at width 10 and height 22. It first asks PlatformGetGlyphGray
  // for the size with no buffer, then fills a buffer of exactly that size.
  auto draw = [&](const char* face, std::vector<Drawn>* out) {
    PlatformFont* font = nullptr;
    ASSERT_TRUE(CreateTextFont(&font, 10, 22, 1, face)) << face;
    for (uint32_t code : line) {
      // The check is on the face the font ends up with, so a font made for a face without Japanese
      // must still hold these glyphs.
      EXPECT_NE(FT_Get_Char_Index(font->face, PlatformCp932ToUnicode(code)), 0u) << face << " " << std::hex << code;
      Drawn d;
      int32_t size = PlatformGetGlyphGray(font, code, &d.m, nullptr, 0);
      ASSERT_GT(size, 0) << face << " " << std::hex << code;
      d.bits.resize((size_t)size);
      ASSERT_EQ(PlatformGetGlyphGray(font, code, &d.m, d.bits.data(), (uint32_t)size), size);
      out->push_back(d);
    }
    PlatformDestroyFont(font);
  };
  // These two asserts make sure the Latin-only face is installed and lacks Japanese; otherwise the
  // comparison would prove nothing.
  ASSERT_TRUE(Families(":spacing=mono").count(kLatinOnlyFace))
      << "fonts-dejavu-core is installed by scripts/install-deps";
  ASSERT_FALSE(Families(":lang=ja").count(kLatinOnlyFace));
  std::vector<Drawn> reference;
  draw("IPAGothic", &reference);
  // Bitmaps and metrics must match byte for byte. Drawing IPAGothic a second time checks that the
  // output is repeatable.
  for (const char* face : {kLatinOnlyFace, "No Such Face", "IPAGothic"}) {
    std::vector<Drawn> drawn;
    draw(face, &drawn);
    ASSERT_EQ(drawn.size(), reference.size()) << face;
    for (size_t i = 0; i < drawn.size(); i++) {
      EXPECT_EQ(drawn[i].bits, reference[i].bits) << face << " " << std::hex << line[i];
      EXPECT_EQ(memcmp(&drawn[i].m, &reference[i].m, sizeof drawn[i].m), 0) << face << " " << std::hex << line[i];
    }
  }
}

TEST(TextFontTest, ImpossibleSizesAreRefused) {
  // Seeded with a non-null value, so the check below proves that a refused call writes null.
  PlatformFont* font = reinterpret_cast<PlatformFont*>(1);
  EXPECT_FALSE(CreateTextFont(&font, 0, 100000, 1, "IPAGothic"));
  EXPECT_EQ(font, nullptr);
  EXPECT_FALSE(CreateTextFont(&font, -100000, 20, 1, "IPAGothic"));
  PlatformDestroyFont(nullptr);
}
