#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/cp932.h"
#include "platform/leakcheck.h"

// The face used when the asked family is not installed.
static const char* const kFallbackFamily = "IPAGothic";

// Sizes beyond this many pixels are refused rather than handed to FreeType.
static const int32_t kMaxFontPixels = 4096;

// The FreeType library: made at the first font, kept for the life of the process. Fonts are made on the main
// thread only.
static FT_Library s_library;

// 1 when a font of fontconfig's covers Japanese: the game's text is code page 932 throughout, so a font is
// asked for with the Japanese character set, and a face without it has no glyph for most of the text.
static int CoversJapanese(FcPattern* pattern) {
  FcLangSet* langs;
  return FcPatternGetLangSet(pattern, FC_LANG, 0, &langs) == FcResultMatch &&
         FcLangSetHasLang(langs, (const FcChar8*)"ja") != FcLangDifferentLang;
}

// 1 when the font fontconfig matched carries `family` (ignoring case) among its family names.
static int PatternHasFamily(FcPattern* pattern, const char* family) {
  FcChar8* name;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; i++)
    if (FcStrCmpIgnoreCase(name, (const FcChar8*)family) == 0) return 1;
  return 0;
}

// Finds the file of `family`, asked for with the Japanese language. With `exact`, only a font that carries that
// family name and covers Japanese is accepted; otherwise fontconfig's best match is taken. Returns 1 with the
// file, face index and first family name.
static int FindFaceUncached(const char* family, int exact, std::string* file, int* index, std::string* found) {
  if (!FcInit()) return 0;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return 0;
  FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
  FcPatternAddString(pattern, FC_LANG, (const FcChar8*)"ja");
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return 0;
  int ok = 0;
  FcChar8* path;
  FcChar8* name;
  int accepted = !exact || (PatternHasFamily(match, family) && CoversJapanese(match));
  if (accepted && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
    *file = (const char*)path;
    *found = FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch ? (const char*)name : family;
    ok = 1;
  }
  FcPatternDestroy(match);
  return ok;
}

// FindFaceUncached with its answers kept: fonts are made for every text call, and the installed fonts do
// not change while the program runs. Lifetime: the process; main thread only.
static int FindFace(const char* family, int exact, std::string* file, int* index, std::string* found) {
  struct Answer {
    int ok, index;
    std::string file, found;
  };
  static std::map<std::pair<std::string, int>, Answer> answers;
  auto key = std::make_pair(std::string(family), exact);
  auto it = answers.find(key);
  if (it == answers.end()) {
    Answer a{0, 0, "", ""};
    a.ok = FindFaceUncached(family, exact, &a.file, &a.index, &a.found);
    it = answers.emplace(key, a).first;
  }
  if (!it->second.ok) return 0;
  *file = it->second.file;
  *index = it->second.index;
  *found = it->second.found;
  return 1;
}

// Opens a scalable face of `family` (exactly, when asked); 1 with the face and its family name.
static int OpenFace(const char* family, int exact, FT_Face* face, std::string* found) {
  std::string file;
  int index = 0;
  if (!FindFace(family, exact, &file, &index, found)) return 0;
  if (FT_New_Face(s_library, file.c_str(), index, face) != 0) return 0;
  if (!FT_IS_SCALABLE(*face)) {
    FT_Done_Face(*face);
    return 0;
  }
  return 1;
}

int PlatformCreateFont(PlatformFont** out, int32_t width, int32_t height, int smooth, const char* faceCp932) {
  if (!out) return 0;
  *out = nullptr;
  if (height < -kMaxFontPixels || height > kMaxFontPixels || width < -kMaxFontPixels || width > kMaxFontPixels)
    return 0;
  if (!s_library && FT_Init_FreeType(&s_library) != 0) return 0;
  char name[32];
  Cp932CopyBounded(name, sizeof name, faceCp932 ? faceCp932 : "");
  std::string utf8 = Cp932ToUtf8(name);
  FT_Face face = nullptr;
  std::string found;
  if (!(utf8.size() && OpenFace(utf8.c_str(), 1, &face, &found)) && !OpenFace(kFallbackFamily, 1, &face, &found) &&
      !OpenFace(kFallbackFamily, 0, &face, &found))
    return 0;

  // The cell: the face's Windows ascent and descent when it has them, else its ascender and descender.
  double upem = face->units_per_EM ? face->units_per_EM : 1000;
  double winAscent = face->ascender, winDescent = -face->descender, avgWidth = 0;
  TT_OS2* os2 = (TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    winAscent = os2->usWinAscent;
    winDescent = os2->usWinDescent;
  }
  if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0) avgWidth = os2->xAvgCharWidth;
  if (avgWidth <= 0) avgWidth = upem / 2;
  if (winAscent + winDescent <= 0) {
    winAscent = upem * 0.88;
    winDescent = upem * 0.12;
  }
  double cell = winAscent + winDescent;

  // Pixels per font unit, vertically: a positive height fills the cell, a negative one the em; zero takes a
  // 12-pixel em. A zero width keeps the vertical scale; otherwise the average width becomes |width| pixels.
  double yPerUnit = height > 0 ? height / cell : height < 0 ? -height / upem : 12.0 / upem;
  double xPerUnit = width != 0 ? std::abs(width) / avgWidth : yPerUnit;
  FT_Size_RequestRec request;
  memset(&request, 0, sizeof request);
  request.type = FT_SIZE_REQUEST_TYPE_SCALES;
  request.width = (FT_Long)std::lround(xPerUnit * 64.0 * 65536.0);
  request.height = (FT_Long)std::lround(yPerUnit * 64.0 * 65536.0);
  if (request.width <= 0 || request.height <= 0 || FT_Request_Size(face, &request) != 0) {
    FT_Done_Face(face);
    return 0;
  }
  PlatformFont* font = new PlatformFont();
  font->face = face;
  if (height > 0) {
    font->ascent = (int32_t)std::lround(winAscent * yPerUnit);
    font->descent = height - font->ascent;
  } else {
    font->ascent = (int32_t)std::lround(winAscent * yPerUnit);
    font->descent = (int32_t)std::lround(winDescent * yPerUnit);
  }
  font->height = font->ascent + font->descent;
  font->averageWidth = (int32_t)std::lround(avgWidth * xPerUnit);
  font->emHeight = (int32_t)std::lround(upem * yPerUnit);
  font->smooth = smooth ? 1 : 0;
  snprintf(font->familyUtf8, sizeof font->familyUtf8, "%s", found.c_str());
  *out = font;
  return 1;
}

void PlatformDestroyFont(PlatformFont* font) {
  if (!font) return;
  if (font->face) FT_Done_Face(font->face);
  delete font;
}

int PlatformEnumFonts(int (*callback)(const PlatformFontDescription* font, void* user), void* user) {
  if (!callback || !FcInit()) return 0;
  // Listed with the Japanese language: fontconfig passes only the fonts that cover it.
  FcPattern* pattern = FcPatternCreate();
  if (pattern) FcPatternAddString(pattern, FC_LANG, (const FcChar8*)"ja");
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SPACING, FC_FONTFORMAT, FC_OUTLINE, (char*)nullptr);
  FcFontSet* set = (pattern && objects) ? FcFontList(nullptr, pattern, objects) : nullptr;
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  if (!set) return 0;

  // One entry per family (its first name), ordered by the code page 932 bytes of the name. A family counts
  // as a fixed-pitch outline family when one of its fonts that cover Japanese is both.
  struct Family {
    int fixedOutline, fixedPitch, outline;
  };
  std::map<std::string, Family> families;
  for (int i = 0; i < set->nfont; i++) {
    FcPattern* p = set->fonts[i];
    FcChar8* family;
    if (FcPatternGetString(p, FC_FAMILY, 0, &family) != FcResultMatch) continue;
    std::string cp932;
    if (!Utf8ToCp932((const char*)family, &cp932) || cp932.empty()) continue;
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
    FcChar8* format = nullptr;
    FcPatternGetString(p, FC_FONTFORMAT, 0, &format);
    FcBool outlineFlag = FcFalse;
    FcPatternGetBool(p, FC_OUTLINE, 0, &outlineFlag);
    int fixed = spacing == FC_MONO || spacing == FC_DUAL;
    int outline = outlineFlag && format &&
                  (strcmp((const char*)format, "TrueType") == 0 || strcmp((const char*)format, "CFF") == 0);
    Family& f = families[cp932];
    f.fixedOutline |= fixed && outline;
    f.fixedPitch |= fixed;
    f.outline |= outline;
  }
  FcFontSetDestroy(set);

  int calls = 0;
  for (const auto& [name, f] : families) {
    PlatformFontDescription d;
    d.nameCp932 = name.c_str();
    d.fixedPitch = f.fixedOutline ? 1 : f.fixedPitch;
    d.outline = f.fixedOutline ? 1 : f.outline;
    calls++;
    if (!callback(&d, user)) break;
  }
  return calls;
}
