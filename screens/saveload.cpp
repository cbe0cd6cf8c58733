// The save/load screen: opening and closing, the slots' thumbnails, dates and summaries, drawing, pages,
// keyboard navigation, the items' actions and the screen's input.
#include "screens/saveload.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/cpu.h"
#include "app/frame.h"
#include "app/framedraw.h"
#include "app/settings.h"
#include "display/archive.h"
#include "display/blend.h"
#include "display/blitlist.h"
#include "display/loaders.h"
#include "display/surfutil.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "screens/dispatch.h"
#include "screens/msgtext.h"
#include "screens/screenhooks.h"
#include "screens/yesno.h"
#include "script/savegame.h"
#include "script/savehooks.h"
#include "stage/stage.h"
#include "stage/transition.h"

SaveLoadScreenRecord SaveLoadScreen;

static const char kChip[] = "CHIP.ARC";
enum {
  kTextLayerSize = 800 * 600,
  kLabelW = 53,
  kLabelH = 124,
  kSlotFrameW = 311,
  kTabSize = 32,
  kAutoTabW = 48,
  kTabLeft = 328,
  kTabPitch = 40,
  kTabTop = 388,
  kTabCurrentY = 744,
  kTabHoveredY = 776,
  kCaptionW = 416,
  kCaptionH = 15,
  kCaptionX = 268,
  kCaptionY = 561,
  kThumbW = 144,
  kThumbH = 108,
  kTextColour = 12,
  kSummaryLineBytes = 44,
  kSummaryLineHeight = 14,
};
// Rectangle A (dates and times) and B (the hovered slot's summary), where text reaches the screen.
static const RectLTRB kDateArea{240, 116, 768, 380};
static const RectLTRB kSummaryArea{268, 456, 684, 532};

// Code page 932: "選択肢：" (choices:), "データなし" (no data), the name brackets.
static const char kChoicesLabel[] = "\x91\x49\x91\xf0\x8e\x88\x81\x46";
static const char kNoDataText[] = "\x83\x66\x81\x5b\x83\x5e\x82\xc8\x82\xb5";
static const char kNameOpen[] = "\x81\x79";
static const char kNameClose[] = "\x81\x7a";

static std::string SaveFolder() { return PlatformJoinPath(Settings.InstallDir, "savedata"); }

// Slot i's place on the screen: left column for 0, 1; upper row for 0, 2.
static int32_t SlotLeft(int i) { return i < 2 ? 0 : 1; }
static int32_t SlotRowY(int i, int32_t upper, int32_t lower) { return i % 2 == 0 ? upper : lower; }

// ---------------------------------------------------------------------------------------------------------
// Files of the slots

int SaveLoadSlotFile(int32_t page, int32_t item, const int32_t automaticOrder[4], int* number, int* automatic) {
  if (item < 1 || item > kSaveLoadSlotsPerPage || page < 0 || page > kSaveLoadAutoPage) return 0;
  if (page == kSaveLoadAutoPage) {
    int32_t n = automaticOrder[item - 1];
    if (n < 1 || n > kSaveAutomaticCount) return 0;
    *number = n, *automatic = 1;
    return 1;
  }
  *number = page == 9 && item == 4 ? kSaveQuickSlot : 4 * page + item;
  *automatic = 0;
  return 1;
}

// The path of save `number` when the file exists.
static int FindSaveFile(int number, int automatic, std::string* path) {
  std::string name = SaveFileName(number, automatic);
  return !name.empty() && PlatformFindFile(SaveFolder().c_str(), name.c_str(), path);
}

int SaveFileExists(int number, int automatic) {
  std::string path;
  return FindSaveFile(number, automatic, &path);
}

void SaveLoadAutomaticOrder(int newest, int32_t order[4]) {
  for (int k = 0; k < 4; k++) {
    if (newest < 1 || newest > kSaveAutomaticCount) {
      order[k] = 0;
      continue;
    }
    int32_t n = newest - k;
    order[k] = n < 1 ? n + 4 : n;
  }
}

void CopyCutText(char* dst, size_t capacity, const char* src, size_t srcSize) {
  if (capacity == 0) return;
  size_t n = src ? strnlen(src, srcSize) : 0, i = 0;
  while (i < n) {
    unsigned char c = (unsigned char)src[i];
    size_t unit = 1;
    if (i + 1 < n && (c == '\\' || IsDoubleByteChar(c, (unsigned char)src[i + 1]))) unit = 2;
    if (i + unit > capacity - 1) break;
    i += unit;
  }
  if (i) memcpy(dst, src, i);
  dst[i] = 0;
}

void ReadSaveSlotInfo(const uint8_t* data, size_t size, int index) {
  if (index < 0 || index >= kSaveLoadSlotsPerPage) return;
  SaveSlotInfoRecord& info = SaveLoadScreen.slotInfo[index];
  memset(&info, 0, sizeof info);
  // Only a file that checks whole is summarised: a short or foreign one shows no summary.
  std::unique_ptr<SlotSaveImage> s(new SlotSaveImage());
  if (!data || !ParseSlotSave(data, size, s.get())) return;
  if (s->choices.active) {
    info.isChoice = 1;
    info.choiceCount = s->choices.count < 4 ? s->choices.count : 4;
    for (uint32_t k = 0; k < info.choiceCount; k++)
      CopyCutText(info.choices[k], sizeof info.choices[k], s->choices.options[k].text,
                  sizeof s->choices.options[k].text);
    info.valid = 1;
  } else if (s->message.pending) {
    info.hasName = s->message.nameShown != 0;
    if (info.hasName) CopyCutText(info.name, sizeof info.name, s->message.name, sizeof s->message.name);
    CopyCutText(info.text, sizeof info.text, s->message.text, sizeof s->message.text);
    info.valid = 1;
  }
}

// Frees a screen slot with its size and source records (a re-created display must not bring it back).
static void ReleaseScreenSlot(SlotId s) {
  if (!SlotSurface(s)) return;
  ReleaseSlot(s);
  memset(&SlotSizes[s], 0, sizeof SlotSizes[s]);
  memset(&SlotSources[s], 0, sizeof SlotSources[s]);
}

// Slot i of the shown page read again: its thumbnail from the head of the file (only a 144 x 108 one),
// the chapter title at its end and its summary. A missing or unreadable file leaves the slot empty.
static void ReloadSlot(int i) {
  SaveLoadScreenRecord& s = SaveLoadScreen;
  memset(s.titleCache[i], 0, sizeof s.titleCache[i]);
  memset(&s.slotInfo[i], 0, sizeof s.slotInfo[i]);
  ReleaseScreenSlot(kSaveLoadThumbSlot + i);
  int number, automatic;
  std::string path;
  if (!SaveLoadSlotFile(s.page, i + 1, s.automaticOrder, &number, &automatic) ||
      !FindSaveFile(number, automatic, &path))
    return;
  WipFrameRecord rec;
  uint32_t depth;
  if (ReadWipFrameInfo(nullptr, path.c_str(), 1, &rec, &depth) && rec.width == kThumbW && rec.height == kThumbH &&
      !LoadWipToSurface(kSaveLoadThumbSlot + i, 1, nullptr, path.c_str()))
    ReleaseScreenSlot(kSaveLoadThumbSlot + i);
  std::vector<uint8_t> data;
  if (!ReadSaveFileOf(number, automatic, &data)) return;
  if (data.size() >= (size_t)kSaveChapterSize)
    memcpy(s.titleCache[i], data.data() + data.size() - kSaveChapterSize, kSaveChapterSize);
  ReadSaveSlotInfo(data.data(), data.size(), i);
}

void SaveScreenSlotWritten(int slot) {
  SaveLoadScreenRecord& s = SaveLoadScreen;
  // Only a slot on the page on show has an entry to refresh.
  if (!s.active || slot < 1 || slot > kSaveLastSlot || (slot - 1) / 4 != s.page) return;
  ReloadSlot((slot - 1) % 4);
}

// ---------------------------------------------------------------------------------------------------------
// Opening and closing

void FreeSaveLoadScreen() {
  SaveLoadScreenRecord& s = SaveLoadScreen;
  for (SlotId k = kSaveLoadFirstSlot; k <= kSaveLoadLastSlot; k++) ReleaseScreenSlot(k);
  free(s.hitMapRaw);
  free(s.textLayerRaw);
  s.hitMapRaw = s.textLayerRaw = nullptr;
  s.hitMap = s.textLayer = nullptr;
  s.hitMapWidth = s.hitMapHeight = 0;
  memset(s.frames, 0, sizeof s.frames);
  s.frameCount = 0;
  s.active = 0;
}

// The screen's picture, hit map, text picture and text layer. 1/0 (what was taken stays for the caller to
// free).
static int LoadSaveLoadPictures(uint32_t mode) {
  SaveLoadScreenRecord& s = SaveLoadScreen;
  const char* wip = mode ? "load.wip" : "save.wip";
  const char* msk = mode ? "load.msk" : "save.msk";
  uint32_t count = GetWipFrameCount(kChip, wip);
  if (count == 0) {
    // A picture without frames loads none (the screen shows only its text); a missing one is a failure.
    uint32_t size;
    FILE* f = OpenArchiveEntry(PictureArchiveUsesInstallDir(), wip, kChip, &size);
    if (!f) return 0;
    fclose(f);
  }
  if (count > kSaveLoadMaxFrames) return 0;
  for (uint32_t k = 1; k <= count; k++) {
    uint32_t depth;
    if (!LoadWipToSurfaceWithInfo(kSaveLoadFirstSlot + (SlotId)k - 1, k, &s.frames[k - 1], &depth, kChip, wip))
      return 0;
    s.frameCount = k;
  }
  WipFrameRecord rec;
  uint32_t depth;
  if (!ReadWipFrameInfo(kChip, msk, 1, &rec, &depth) || !LoadMaskImage(kChip, msk, 1, &s.hitMapRaw, &s.hitMap))
    return 0;
  s.hitMapWidth = (int32_t)rec.width, s.hitMapHeight = (int32_t)rec.height;
  void* aligned = nullptr;
  if (!CreateSlotSurface(kSaveLoadTextSlot, 800, 600) || !AllocAligned8(kTextLayerSize, &s.textLayerRaw, &aligned))
    return 0;
  s.textLayer = (uint8_t*)aligned;
  memset(s.textLayer, 0, kTextLayerSize);
  return 1;
}

int OpenSaveLoadScreen(int resetCursor, int mode) {
  SaveLoadScreenRecord& s = SaveLoadScreen;
  uint32_t m = mode ? 1 : 0;
  if (resetCursor || (s.scriptOpened && s.hovered == kSaveLoadItemSwitch)) s.hovered = 0;
  const int wasUp = s.active;
  if (s.active) FreeSaveLoadScreen();
  if (!LoadSaveLoadPictures(m)) {
    FreeSaveLoadScreen();
    // The screen that was up is gone: it closes whole, back to the game.
    if (wasUp) CloseSaveLoadScreenWithFade();
    return 0;
  }
  if (s.page < 0 || s.page > kSaveLoadAutoPage) s.page = 0;
  SaveLoadAutomaticOrder(FindNewestSave(), s.automaticOrder);
  for (int i = 0; i < kSaveLoadSlotsPerPage; i++) ReloadSlot(i);
  s.mode = m;
  s.active = 1;
  s.saveOpen = m == 0;
  s.loadOpen = m == 1;
  s.textRedraw = 1;
  DrawSaveLoadScreen();
  uint32_t now = PlatformTimeMs();
  StartScreenOpenTransition(now);
  if (!(m == 1 && s.scriptOpened) && !SaveThumbnail.present) {
    uint8_t* picture = nullptr;
    if (CaptureSaveThumbnail(0, &picture)) {
      free(SaveThumbnail.picture);
      SaveThumbnail.picture = picture;
      SaveThumbnail.present = 1;
    }
  }
  // Switching modes keeps the time the screen first opened: the whole stay is one pause.
  if (!wasUp) s.openedAt = now;
  return 1;
}

void CloseSaveLoadScreen() {
  SaveLoadScreenRecord& s = SaveLoadScreen;
  if (!s.active && !s.saveOpen && !s.loadOpen) return;
  FreeSaveLoadScreen();
  free(SaveThumbnail.picture);
  SaveThumbnail = SaveThumbnailRecord{};
  s.scriptOpened = s.saveOpen = s.loadOpen = 0;
  s.redraw = 0;
  ShiftAnimationClocks(PlatformTimeMs() - s.openedAt);
}

int SaveLoadScreenOpen() { return SaveLoadScreen.saveOpen || SaveLoadScreen.loadOpen; }

void CloseSaveLoadScreenWithFade() {
  CloseSaveLoadScreen();
  StartScreenCloseTransition(PlatformTimeMs());
}

void SelectSaveLoadPage(int32_t page) {
  SaveLoadScreenRecord& s = SaveLoadScreen;
  if (page < 0 || page > kSaveLoadAutoPage) return;
  s.page = page;
  if (s.hovered >= kSaveLoadItemFirstTab && s.hovered <= kSaveLoadItemLastTab) {
    // The current page's tab cannot be chosen: the cursor moves on to the next tab.
    s.cursorRow = 2;
    s.cursorColumn = page < kSaveLoadAutoPage ? page + 1 : 0;
    s.hovered = page < kSaveLoadAutoPage ? page + 6 : kSaveLoadItemFirstTab;
  }
  for (int i = 0; i < kSaveLoadSlotsPerPage; i++) ReloadSlot(i);
  s.active = 1;
  s.textRedraw = 1;
  DrawSaveLoadScreen();
  StartTransition(kTransitionNone, 0, PlatformTimeMs());
}

// ---------------------------------------------------------------------------------------------------------
// Drawing

int SplitSummaryLines(const char* text, void (*line)(void* user, const char* start, int length), void* user) {
  int lines = 0;
  const char* p = text;
  while (*p) {
    int len = 0, skip = 0;
    while (p[len] && len < kSummaryLineBytes) {
      if (p[len] == '\\' && p[len + 1] == 'n') {
        skip = 2;
        break;
      }
      // A line cut at 44 bytes that would end with the first half of a character ends before it.
      if (len == kSummaryLineBytes - 1 && p[len + 1] &&
          IsDoubleByteChar((unsigned char)p[len], (unsigned char)p[len + 1]))
        break;
      len += p[len + 1] && IsDoubleByteChar((unsigned char)p[len], (unsigned char)p[len + 1]) ? 2 : 1;
    }
    line(user, p, len);
    lines++;
    p += len + skip;
  }
  return lines;
}

struct SummaryPen {
  int32_t x, y;
  int32_t bottom;  // a line that begins at or below it is left out
  uint32_t colour;
};

static void DrawSummaryLine(void* user, const char* start, int length) {
  SummaryPen* pen = (SummaryPen*)user;
  if (pen->y >= pen->bottom) return;
  char buffer[kSummaryLineBytes + 1];
  memcpy(buffer, start, (size_t)length);
  buffer[length] = 0;
  RenderText(kSaveLoadTextSlot, pen->colour, pen->x, pen->y, 7, kSummaryLineHeight, Settings.FontName, buffer,
             SaveLoadScreen.textLayer, nullptr);
  pen->y += kSummaryLineHeight;
}

// Takes out of the text picture and its layer what the last line drew below the summary area (`x`, `top`:
// the area's left edge and bottom), so that the line is cut at the area and nothing lies outside it.
static void CutSummaryOverhang(int32_t x, int32_t top) {
  const int32_t w = kSummaryArea.right - kSummaryArea.left;
  const int32_t bottom = top + kSummaryLineHeight < 600 ? top + kSummaryLineHeight : 600;
  if (!SaveLoadScreen.textLayer || x < 0 || x + w > 800 || top < 0 || top >= bottom) return;
  const RectLTRB strip{x, top, x + w, bottom};
  FillSlotRect(kSaveLoadTextSlot, 0, &strip);
  for (int32_t y = top; y < bottom; y++) memset(SaveLoadScreen.textLayer + (size_t)y * 800 + x, 0, (size_t)w);
}

void DrawSaveSlotSummary(int index, int32_t x, int32_t y, uint32_t colour) {
  if (index < 0 || index >= kSaveLoadSlotsPerPage) return;
  const SaveSlotInfoRecord& info = SaveLoadScreen.slotInfo[index];
  uint8_t* layer = SaveLoadScreen.textLayer;
  if (info.isChoice) {
    for (uint32_t k = 0; k < info.choiceCount && k < 4; k++)
      RenderText(kSaveLoadTextSlot, colour, x + 64, y + 12 + 14 * (int32_t)k, 7, 14, Settings.FontName,
                 info.choices[k], layer, nullptr);
    RenderText(kSaveLoadTextSlot, colour, x + 8, y + 12, 7, 14, Settings.FontName, kChoicesLabel, layer, nullptr);
    return;
  }
  if (info.hasName) {
    char name[sizeof info.name + 8];
    snprintf(name, sizeof name, "%s%s%s", kNameOpen, info.name, kNameClose);
    RenderText(kSaveLoadTextSlot, colour, x + 8, y + 12, 7, 14, Settings.FontName, name, layer, nullptr);
  }
  // The lines that begin inside the summary area are drawn, the last of them cut at its bottom; later ones
  // are left out.
  const int32_t bottom = y + (kSummaryArea.bottom - kSummaryArea.top);
  SummaryPen pen{x + 8, y + 26, bottom, colour};
  SplitSummaryLines(info.text, DrawSummaryLine, &pen);
  CutSummaryOverhang(x, bottom);
}

int FormatSaveStamp(time_t when, char* date, size_t dateSize, char* time, size_t timeSize) {
  static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  struct tm t;
  if (!localtime_r(&when, &t)) return 0;
  // A stamp far in the future breaks down to a tm_year near the top of int: the year is counted in 64 bits.
  snprintf(date, dateSize, "%4lld/%02d/%02d(%3s)", (long long)t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
           kDays[t.tm_wday % 7]);
  snprintf(time, timeSize, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return 1;
}

// The dates and times of the four shown files into slot 631 and the text layer.
static void DrawSlotDates() {
  SaveLoadScreenRecord& s = SaveLoadScreen;
  static const RectLTRB kAll{0, 0, 800, 600};
  FillSlotRect(kSaveLoadTextSlot, 0, &kAll);
  memset(s.textLayer, 0, kTextLayerSize);
  for (int i = 0; i < kSaveLoadSlotsPerPage; i++) {
    int number, automatic;
    std::string path;
    struct stat st;
    char date[32] = "", time[16] = "--:--:--";
    snprintf(date, sizeof date, "%s", kNoDataText);
    if (SaveLoadSlotFile(s.page, i + 1, s.automaticOrder, &number, &automatic) &&
        FindSaveFile(number, automatic, &path) && stat(path.c_str(), &st) == 0)
      FormatSaveStamp(st.st_mtime, date, sizeof date, time, sizeof time);
    int32_t x = SlotLeft(i) ? 625 : 254, y = SlotRowY(i, 183, 311);
    RenderText(kSaveLoadTextSlot, kTextColour, x, y, 7, 22, Settings.FontName, date, s.textLayer, nullptr);
    RenderText(kSaveLoadTextSlot, kTextColour, x + 68, y + 32, 7, 22, Settings.FontName, time, s.textLayer,
               nullptr);
  }
  s.textRedraw = 0;
}

// A list of opaque copies being built.
struct CopyList {
  BlitCommand cmd[48];
  RectLTRB src[48], dst[48];
  int n = 0;
  void Add(SlotId to, SlotId from, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
           uint32_t flags = 0) {
    if (n >= 47) return;
    src[n] = {sx, sy, sx + w, sy + h};
    dst[n] = {dx, dy, dx + w, dy + h};
    cmd[n] = {to, from, &src[n], &dst[n], flags};
    n++;
  }
  void Run() {
    cmd[n] = {kSlotListEnd, 0, nullptr, nullptr, 0};
    RunBltFastList(cmd);
    n = 0;
  }
};

// Frame k (1-based) whole at its record's place.
static void AddFrame(CopyList* list, SlotId to, uint32_t k) {
  const SaveLoadScreenRecord& s = SaveLoadScreen;
  if (k < 1 || k > s.frameCount) return;
  const WipFrameRecord& r = s.frames[k - 1];
  list->Add(to, kSaveLoadFirstSlot + (SlotId)k - 1, 0, 0, (int32_t)r.width, (int32_t)r.height, r.x, r.y);
}

void DrawSaveLoadScreen() {
  SaveLoadScreenRecord& s = SaveLoadScreen;
  if (!s.active || !s.textLayer) return;
  // A re-created display brings the pictures back but not the text picture, which has no file.
  if (!SlotSurface(kSaveLoadTextSlot)) {
    if (!CreateSlotSurface(kSaveLoadTextSlot, 800, 600)) return;
    s.textRedraw = 1;
  }
  const SlotId T = (SlotId)TransitionState.newScene;
  const int32_t page = s.page, hovered = s.hovered;
  CopyList list;
  list.Add(T, kSaveLoadFirstSlot, 0, 0, 800, 600, 0, 0);
  const SlotId sheet = kSaveLoadFirstSlot + 1, frames = kSaveLoadFirstSlot + 2, captions = kSaveLoadFirstSlot + 3;
  for (int i = 0; i < kSaveLoadSlotsPerPage; i++) {
    int lit = hovered == i + 1;
    int32_t sx = kLabelW * i + (page >= 6 ? 424 : 0) + (lit ? 212 : 0);
    int32_t sy = kLabelH * (page >= 6 ? page - 6 : page);
    int32_t y = SlotRowY(i, 124, 252);
    list.Add(T, sheet, sx, sy, kLabelW, kLabelH, SlotLeft(i) ? 404 : 32, y);
    if (lit)
      list.Add(T, frames, SlotLeft(i) ? kSlotFrameW : 0, SlotRowY(i, 0, kLabelH), kSlotFrameW, kLabelH,
               SlotLeft(i) ? 457 : 85, y);
  }
  for (int32_t p = 0; p < kSaveLoadPages; p++) {
    int32_t w = p == kSaveLoadAutoPage ? kAutoTabW : kTabSize;
    if (hovered == kSaveLoadItemFirstTab + p)
      list.Add(T, sheet, kTabSize * p, kTabHoveredY, w, kTabSize, kTabLeft + kTabPitch * p, kTabTop);
    if (p == page) list.Add(T, sheet, kTabSize * p, kTabCurrentY, w, kTabSize, kTabLeft + kTabPitch * p, kTabTop);
  }
  if (SaveFileExists(kSaveQuickSlot, 0)) AddFrame(&list, T, hovered == kSaveLoadItemQuickLoad ? 5 : 6);
  if (!s.scriptOpened) AddFrame(&list, T, hovered == kSaveLoadItemSwitch ? 7 : 8);
  AddFrame(&list, T, hovered == kSaveLoadItemTitle ? 9 : 10);
  AddFrame(&list, T, hovered == kSaveLoadItemClose ? 11 : 12);
  if (hovered >= 1 && hovered <= kSaveLoadItemClose) {
    int32_t row = hovered <= 4 ? 4 * page + hovered - 1 : hovered + 39;
    list.Add(T, captions, 0, kCaptionH * row, kCaptionW, kCaptionH, kCaptionX, kCaptionY);
  }
  if (s.textRedraw) DrawSlotDates();
  list.Run();
  for (int i = 0; i < kSaveLoadSlotsPerPage; i++)
    if (SlotSurface(kSaveLoadThumbSlot + i))
      list.Add(T, kSaveLoadThumbSlot + i, 0, 0, kThumbW, kThumbH, SlotLeft(i) ? 468 : 96, SlotRowY(i, 132, 260));
  list.Run();
  // The summary of the hovered slot.
  const RectLTRB& B = kSummaryArea;
  if (GlyphTextMode == 0) FillSlotRect(kSaveLoadTextSlot, 0, &B);
  for (int32_t y = B.top; y < B.bottom; y++)
    memset(s.textLayer + (size_t)y * 800 + B.left, 0, (size_t)(B.right - B.left));
  if (hovered >= 1 && hovered <= 4 && s.slotInfo[hovered - 1].valid)
    DrawSaveSlotSummary(hovered - 1, B.left, B.top, kTextColour);
  for (const RectLTRB* r : {&kDateArea, &kSummaryArea}) {
    int32_t w = r->right - r->left, h = r->bottom - r->top;
    if (GlyphTextMode == 1)
      BlendSurfaces(T, T, kSaveLoadTextSlot, r->left, r->top, r->left, r->top, r->left, r->top, w, h, 0, s.textLayer,
                    kBlendMask);
    else
      list.Add(T, kSaveLoadTextSlot, r->left, r->top, w, h, r->left, r->top, kBlitSrcKey);
  }
  if (list.n) list.Run();
}

void DrawSaveLoadFrame() {
  SaveLoadScreenRecord& s = SaveLoadScreen;
  if (!SaveLoadScreenOpen() || !s.redraw) return;
  DrawSaveLoadScreen();
  SwapScenes();
  s.redraw = 0;
}

void RedrawSaveLoadAfterReload() {
  if (!SaveLoadScreenOpen()) return;
  SaveLoadScreen.textRedraw = 1;
  SaveLoadScreen.redraw = 1;
}

// ---------------------------------------------------------------------------------------------------------
// Navigation

int32_t SaveLoadGridItem(int32_t row, int32_t column) {
  if (row < 0 || row >= kSaveLoadNavRows || column < 0 || column >= kSaveLoadNavColumns) return 0;
  switch (row) {
    case 0: return column == 0 ? 1 : column == 1 ? 3 : 0;
    case 1: return column == 0 ? 2 : column == 1 ? 4 : 0;
    case 2: return column <= 10 ? kSaveLoadItemFirstTab + column : 0;
    case 3: return column == 10 ? kSaveLoadItemQuickLoad : 0;
    case 4: return column == 10 ? kSaveLoadItemSwitch : 0;
    case 5: return column == 9 ? kSaveLoadItemTitle : column == 10 ? kSaveLoadItemClose : 0;
    default: return 0;
  }
}

static int Acceptable(int32_t row, int32_t column) {
  const SaveLoadScreenRecord& s = SaveLoadScreen;
  int32_t item = SaveLoadGridItem(row, column);
  return item != 0 && item != kSaveLoadItemFirstTab + s.page && !(item == kSaveLoadItemSwitch && s.scriptOpened);
}

int32_t NavFirstItem() {
  SaveLoadScreenRecord& s = SaveLoadScreen;
  for (int32_t r = 0; r < kSaveLoadNavRows; r++)
    for (int32_t c = 0; c < kSaveLoadNavColumns; c++)
      if (SaveLoadGridItem(r, c)) {
        s.cursorRow = r, s.cursorColumn = c;
        return SaveLoadGridItem(r, c);
      }
  s.cursorRow = s.cursorColumn = 0;
  return 0;
}

// One move: first along the cursor's own line (`dr`, `dc` a unit step), else through the rows above
// (`rowStep` -1) or below (+1), nearest first, each scanned from column 0 up (`ascending`) or 15 down.
static int32_t Move(int32_t dr, int32_t dc, int32_t rowStep, int ascending) {
  SaveLoadScreenRecord& s = SaveLoadScreen;
  if (s.hovered == 0) return NavFirstItem();
  for (int32_t r = s.cursorRow + dr, c = s.cursorColumn + dc;
       r >= 0 && r < kSaveLoadNavRows && c >= 0 && c < kSaveLoadNavColumns; r += dr, c += dc)
    if (Acceptable(r, c)) {
      s.cursorRow = r, s.cursorColumn = c;
      return SaveLoadGridItem(r, c);
    }
  for (int32_t r = s.cursorRow + rowStep; r >= 0 && r < kSaveLoadNavRows; r += rowStep)
    for (int32_t k = 0; k < kSaveLoadNavColumns; k++) {
      int32_t c = ascending ? k : kSaveLoadNavColumns - 1 - k;
      if (Acceptable(r, c)) {
        s.cursorRow = r, s.cursorColumn = c;
        return SaveLoadGridItem(r, c);
      }
    }
  return SaveLoadGridItem(s.cursorRow, s.cursorColumn);
}

int32_t NavUp() { return Move(-1, 0, -1, 0); }
int32_t NavDown() { return Move(1, 0, 1, 1); }
int32_t NavLeft() { return Move(0, -1, -1, 1); }
int32_t NavRight() { return Move(0, 1, 1, 0); }

// ---------------------------------------------------------------------------------------------------------
// Items

// Writes slot `number` from the save screen: the save, its slot read again from the new file, the screen
// redrawn and cross-faded in.
static void WriteSlot(int number) {
  SaveLoadScreenRecord& s = SaveLoadScreen;
  SaveGame(number, 0);  // refreshes the slot's thumbnail and summary (SaveScreenSlotWritten)
  s.textRedraw = 1;
  s.redraw = 1;
  DrawSaveLoadScreen();
  StartTransition(kTransitionCrossFade, kScreenTransitionMs, PlatformTimeMs());
}

void WriteSelectedSaveSlot() {
  const SaveLoadScreenRecord& s = SaveLoadScreen;
  if (!s.saveOpen || s.selectedSlot < 1 || s.selectedSlot > kSaveLastSlot) return;
  WriteSlot(s.selectedSlot);
}

// Closes the screen and loads; a load that fails leaves the game as it was, shown again.
static void CloseAndLoad(int number, int automatic) {
  CloseSaveLoadScreen();
  if (!LoadGame(number, automatic)) StartScreenCloseTransition(PlatformTimeMs());
}

static void ActivateSlot(int32_t item, int fromMouse) {
  SaveLoadScreenRecord& s = SaveLoadScreen;
  int number, automatic;
  if (!SaveLoadSlotFile(s.page, item, s.automaticOrder, &number, &automatic)) return;
  if (s.mode == 0) {
    // The automatic saves and the quick save are written by the game alone.
    if (automatic || number == kSaveQuickSlot) return;
    if (SaveFileExists(number, 0)) {
      s.selectedSlot = number;
      AskOverwriteSave(fromMouse);
    } else {
      WriteSlot(number);
    }
    return;
  }
  if (SaveFileExists(number, automatic)) CloseAndLoad(number, automatic);
}

void ActivateSaveLoadItem(int32_t item, int fromMouse) {
  SaveLoadScreenRecord& s = SaveLoadScreen;
  if (!s.active) return;
  if (item >= 1 && item <= 4) return ActivateSlot(item, fromMouse);
  if (item >= kSaveLoadItemFirstTab && item <= kSaveLoadItemLastTab)
    return SelectSaveLoadPage(item - kSaveLoadItemFirstTab);
  switch (item) {
    case kSaveLoadItemQuickLoad:
      if (SaveFileExists(kSaveQuickSlot, 0)) CloseAndLoad(kSaveQuickSlot, 0);
      break;
    case kSaveLoadItemSwitch:
      if (!s.scriptOpened) OpenSaveLoadScreen(0, s.mode ? 0 : 1);
      break;
    case kSaveLoadItemTitle:
      AskYesNo(kAskTitle, fromMouse, 1);
      break;
    case kSaveLoadItemClose:
      CloseSaveLoadScreenWithFade();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Input: the screen takes every input while it is up; nothing acts while a transition runs.

static void SetHovered(int32_t item) {
  if (item == SaveLoadScreen.hovered) return;
  SaveLoadScreen.hovered = item;
  SaveLoadScreen.redraw = 1;
}

static int SaveLoadKeys(uint32_t, const InputState* kb, const InputState* pad) {
  if (TransitionRunning()) return 1;
  static int32_t (*const kMoves[4])() = {NavUp, NavDown, NavLeft, NavRight};
  for (int d = kDirUp; d <= kDirRight; d++)
    if (ScreenDirection(d, kb, pad)) SetHovered(kMoves[d]());
  if (ConfirmInput(kb, pad)) ActivateSaveLoadItem(SaveLoadScreen.hovered, 0);
  // A confirm that closed the screen (a load, the close item) leaves nothing to cancel.
  if (CancelInput(kb, pad) && SaveLoadScreen.active && !YesNoDialog.open) CloseSaveLoadScreenWithFade();
  return 1;
}

static int SaveLoadHover(int32_t x, int32_t y, int32_t) {
  const SaveLoadScreenRecord& s = SaveLoadScreen;
  if (TransitionRunning()) return 1;
  int32_t item = 0;
  if (s.hitMap && x >= 0 && x < s.hitMapWidth && y >= 0 && y < s.hitMapHeight)
    item = s.hitMap[(size_t)y * s.hitMapWidth + x];
  // Only the screen's items are items; the hidden switch of a script-opened screen is none.
  if (item > kSaveLoadItemClose || (item == kSaveLoadItemSwitch && s.scriptOpened)) item = 0;
  SetHovered(item);
  return 1;
}

static int SaveLoadLeftClick(int32_t, int32_t) {
  if (!TransitionRunning()) ActivateSaveLoadItem(SaveLoadScreen.hovered, 1);
  return 1;
}

static int SaveLoadRightClick() {
  if (!TransitionRunning()) CloseSaveLoadScreenWithFade();
  return 1;
}

const ScreenInputHook SaveLoadInputHook = {SaveLoadScreenOpen, SaveLoadKeys, SaveLoadHover, SaveLoadLeftClick,
                                           SaveLoadRightClick};
