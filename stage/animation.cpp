// Animations: reading ".anm" files, uploading their frames, running the parts over time and the blit
// commands that draw them.
#include "stage/animation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/archive.h"
#include "display/blitlist.h"
#include "display/loaders.h"
#include "platform/files.h"
#include "stage/stage.h"

AnimationSlotRecord AnimationSlot[kAnimationLayerCount];
LipSyncLinkRecord LipSyncLink;

// Frames uploaded per layer (slots base .. base + n - 1 hold them). Lifetime: as AnimationSlot; not saved,
// set again by LoadAnimationImages after a game load.
static uint32_t s_framesLoaded[kAnimationLayerCount];

static const char kFrameArchive[] = "CHIP.ARC";

static int LayerOk(int layer) { return layer >= 0 && layer < kAnimationLayerCount; }
static int PartOk(int part) { return part >= 0 && part < kAnimationPartCount; }

static uint32_t ReadLe32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

int ParseAnmFile(const uint8_t* bytes, size_t size, AnimationSlotRecord* out) {
  if (!bytes || size < (size_t)kAnmFileSize) return 0;
  memset(out, 0, sizeof *out);
  const uint8_t* nul = (const uint8_t*)memchr(bytes, 0, kAnmNameSize);
  if (!nul || nul == bytes) return 0;
  memcpy(out->name, bytes, (size_t)(nul - bytes));
  if (!PlatformIsPlainName(out->name)) return 0;
  const uint8_t* p = bytes + kAnmNameSize;
  for (int part = 0; part < kAnimationPartCount; part++) {
    AnimationPartScript& s = out->parts[part];
    s.loop = ReadLe32(p);
    p += 4;
    // Every index and duration is kept as read: an index that names no uploaded frame draws nothing, and
    // the timing sums durations without wrapping. Entries past the end marker are never used.
    uint32_t count = kAnimationEntryCount;
    for (int k = 0; k < kAnimationEntryCount; k++, p += 8) {
      s.index[k] = (int32_t)ReadLe32(p);
      s.duration[k] = ReadLe32(p + 4);
      if (count == kAnimationEntryCount && s.index[k] == -1) count = (uint32_t)k;
    }
    out->states[part].frameCount = count;
  }
  return 1;
}

// Reads the first 80,409 bytes of the file into `buf`. 1/0; nothing stays open.
static int ReadAnmBytes(const char* archive, const char* file, uint8_t* buf) {
  FILE* f = nullptr;
  uint64_t size = 0;
  if (archive && archive[0]) {
    uint32_t entrySize = 0;
    f = OpenArchiveEntry(PictureArchiveUsesInstallDir(), file, archive, &entrySize);
    size = entrySize;
  } else if (file && file[0]) {
    f = fopen(file, "rb");
    if (f) {
      int64_t s = PlatformFileSize(f);
      size = s < 0 ? 0 : (uint64_t)s;
    }
  }
  if (!f) return 0;
  int ok = size >= (uint64_t)kAnmFileSize && fread(buf, 1, kAnmFileSize, f) == (size_t)kAnmFileSize;
  fclose(f);
  return ok;
}

// "<name>.wip" of the record into `file` (kAnmNameSize + 4 bytes).
static void FramePictureName(const AnimationSlotRecord& a, char* file) {
  char name[kAnmNameSize];
  memcpy(name, a.name, sizeof name);
  name[kAnmNameSize - 1] = 0;
  snprintf(file, kAnmNameSize + 4, "%s.wip", name);
}

// The frame count of the record's picture when it fits the record table and the layer's slots; else 0.
// Indices at or past it are allowed: their slots hold no frame and drawing leaves them out.
static uint32_t UsableFrameCount(const AnimationSlotRecord& a) {
  char file[kAnmNameSize + 4];
  FramePictureName(a, file);
  uint32_t n = GetWipFrameCount(kFrameArchive, file);
  return n == 0 || n > (uint32_t)kAnimationMaxFrames ? 0 : n;
}

int LoadAnimation(const char* archive, const char* file, int layer) {
  if (!LayerOk(layer)) return 0;
  uint8_t* buf = (uint8_t*)malloc(kAnmFileSize);
  AnimationSlotRecord* parsed = (AnimationSlotRecord*)malloc(sizeof(AnimationSlotRecord));
  int ok = buf && parsed && ReadAnmBytes(archive, file, buf) && ParseAnmFile(buf, kAnmFileSize, parsed) &&
           UsableFrameCount(*parsed) != 0;
  if (ok) {
    // The record is replaced whole; the position operands of the opcode stay.
    int32_t x = AnimationSlot[layer].x, y = AnimationSlot[layer].y;
    FreeAnimation(layer);
    AnimationSlot[layer] = *parsed;
    AnimationSlot[layer].x = x;
    AnimationSlot[layer].y = y;
  }
  free(buf);
  free(parsed);
  if (!ok) return 0;
  if (!LoadAnimationImages(layer)) {
    FreeAnimation(layer);
    return 0;
  }
  return 1;
}

int LoadAnimationImages(int layer) {
  if (!LayerOk(layer)) return 0;
  AnimationSlotRecord& a = AnimationSlot[layer];
  char file[kAnmNameSize + 4];
  FramePictureName(a, file);
  uint32_t n = UsableFrameCount(a);
  if (n == 0) return 0;
  SlotId base = StageLayerPictureSlot(layer);
  for (uint32_t k = 0; k < n; k++) {
    WipFrameRecord rec;
    uint32_t depth;
    if (!LoadWipToSurfaceWithInfo(base + (SlotId)k, k + 1, &rec, &depth, kFrameArchive, file)) return 0;
    a.frames[k] = rec;
    if (k + 1 > s_framesLoaded[layer]) s_framesLoaded[layer] = k + 1;
  }
  return 1;
}

void FreeAnimation(int layer) {
  if (!LayerOk(layer)) return;
  SlotId base = StageLayerPictureSlot(layer);
  for (uint32_t k = 0; k < s_framesLoaded[layer]; k++) ReleaseSlot(base + (SlotId)k);
  s_framesLoaded[layer] = 0;
  memset(&AnimationSlot[layer], 0, sizeof AnimationSlot[layer]);
}

void ResetAnimations() {
  for (int layer = 0; layer < kAnimationLayerCount; layer++) FreeAnimation(layer);
  memset(&LipSyncLink, 0, sizeof LipSyncLink);
}

int32_t PickAnimationFrame(int part, int layer, uint32_t elapsed) {
  if (!LayerOk(layer) || !PartOk(part)) return -1;
  const AnimationSlotRecord& a = AnimationSlot[layer];
  const AnimationPartState& st = a.states[part];
  int64_t n = st.frameCount > (uint32_t)kAnimationEntryCount ? (int64_t)kAnimationEntryCount : (int64_t)st.frameCount;
  int64_t c = st.currentFrame;
  int64_t e = (int32_t)elapsed;
  if (e < 0) e = 0;
  int64_t sum = 0;
  for (int64_t i = 0; i < n; i++) {
    sum += a.parts[part].duration[i];
    if (sum >= e) return (int32_t)(i - c <= 1 ? i : c + 1);
  }
  return c < n - 1 ? (int32_t)(c + 1) : -1;
}

int UpdateAnimations(int firstLayer, int lastLayer, uint32_t now) {
  if (firstLayer < 0) firstLayer = 0;
  if (lastLayer >= kAnimationLayerCount) lastLayer = kAnimationLayerCount - 1;
  int mask = 0;
  for (int layer = firstLayer; layer <= lastLayer; layer++) {
    AnimationSlotRecord& a = AnimationSlot[layer];
    if (StageLayer[layer].visible) {
      for (int p = 0; p < kAnimationPartCount; p++) {
        AnimationPartState& st = a.states[p];
        if (!st.running) continue;
        int32_t f = PickAnimationFrame(p, layer, now - st.startTime);
        if (f == (int32_t)st.currentFrame) continue;
        if (f != -1) {
          st.currentFrame = (uint32_t)f;
        } else if (a.parts[p].loop && !st.stopRequest) {
          st.startTime = now;
          st.currentFrame = 0;
        } else {
          st.held = 1;
          st.running = 0;
          st.wait = 0;
        }
        mask |= 1 << layer;
      }
    }
    if (a.redrawAll) {
      mask = 7;
      a.redrawAll = 0;
    }
  }
  return mask;
}

int AnyAnimationWaiting() {
  for (const auto& a : AnimationSlot)
    for (const auto& st : a.states)
      if (st.wait) return 1;
  return 0;
}

int StageAnimationPartCommands(int layer, SlotId dst, int32_t offsetX, int32_t offsetY, BlitCommand* out,
                               RectLTRB* srcRects, RectLTRB* dstRects, int room) {
  if (!LayerOk(layer)) return 0;
  const AnimationSlotRecord& a = AnimationSlot[layer];
  SlotId base = StageLayerPictureSlot(layer);
  int n = 0;
  for (int p = 0; p < kAnimationPartCount && n < room; p++) {
    const AnimationPartState& st = a.states[p];
    if (!st.running && !st.held) continue;
    if (st.currentFrame >= st.frameCount || st.currentFrame >= (uint32_t)kAnimationEntryCount) continue;
    int32_t index = a.parts[p].index[st.currentFrame];
    // Only frames that were uploaded are drawn: an index may name none (a file's, or a save's).
    if (index <= 0 || (uint32_t)index >= s_framesLoaded[layer] || !SlotSurface(base + index)) continue;
    const WipFrameRecord& r = a.frames[index];
    const int32_t far = 1 << 20;  // frame positions come from files and saves: nothing overflows
    if (r.x <= -far || r.x >= far || r.y <= -far || r.y >= far || r.width > (uint32_t)far || r.height > (uint32_t)far)
      continue;
    // The offset is a layer's place, which a save may hold anywhere: a part whose rectangle does not fit 32
    // bits lies past every surface and is left out.
    int64_t x = (int64_t)offsetX + r.x, y = (int64_t)offsetY + r.y, right = x + r.width, bottom = y + r.height;
    if (x < INT32_MIN || y < INT32_MIN || right > INT32_MAX || bottom > INT32_MAX) continue;
    srcRects[n] = RectLTRB{0, 0, (int32_t)r.width, (int32_t)r.height};
    dstRects[n] = RectLTRB{(int32_t)x, (int32_t)y, (int32_t)right, (int32_t)bottom};
    out[n] = BlitCommand{dst, base + index, &srcRects[n], &dstRects[n], r.transparent ? (uint32_t)kBlitSrcKey : 0u};
    n++;
  }
  return n;
}

void StartAnimationPart(int layer, int part, uint32_t now) {
  if (!LayerOk(layer) || !PartOk(part)) return;
  AnimationPartState& st = AnimationSlot[layer].states[part];
  st.stopRequest = 0;
  st.running = 1;
  st.startTime = now;
  // A part already on frame 0 reports no change when it is first run: the layer is recomposed anyway, so
  // that the first entry shows from the start on a still scene.
  AnimationSlot[layer].redrawAll = 1;
}

// Only a running part of a visible layer ever ends its cycle (the parts of a hidden layer stand still): the
// script does not wait on any other.
static int PartCanEnd(int layer, const AnimationPartState& st) { return st.running && StageLayer[layer].visible; }

void StopAnimationPartAtEnd(int layer, int part, int wait) {
  if (!LayerOk(layer) || !PartOk(part)) return;
  AnimationPartState& st = AnimationSlot[layer].states[part];
  st.stopRequest = 1;
  st.wait = wait != 0 && PartCanEnd(layer, st);
}

void DropWaitsOnStillParts() {
  for (int layer = 0; layer < kAnimationLayerCount; layer++)
    for (AnimationPartState& st : AnimationSlot[layer].states)
      if (st.wait && !PartCanEnd(layer, st)) st.wait = 0;
}

void HideAnimationPart(int layer, int part) {
  if (!LayerOk(layer) || !PartOk(part)) return;
  AnimationPartState& st = AnimationSlot[layer].states[part];
  st.running = 0;
  st.held = 0;
  AnimationSlot[layer].redrawAll = 1;
}

void SetAnimationImagePos(int layer, int record, int32_t x, int32_t y) {
  if (!LayerOk(layer) || record < 0 || record >= kAnimationMaxFrames) return;
  AnimationSlot[layer].frames[record].x = x;
  AnimationSlot[layer].frames[record].y = y;
  AnimationSlot[layer].redrawAll = 1;
}

void ClearAnimationWaits() {
  for (auto& a : AnimationSlot)
    for (auto& st : a.states) st.wait = 0;
}

void ShiftAnimationParts(uint32_t ms) {
  for (auto& a : AnimationSlot)
    for (auto& st : a.states)
      if (st.running) st.startTime += ms;
}

void LipSyncEndTest(int voicePlaying) {
  if (!LipSyncLink.voiceStarted || !LipSyncLink.linked || voicePlaying) return;
  if (LayerOk(LipSyncLink.layer) && PartOk(LipSyncLink.part))
    AnimationSlot[LipSyncLink.layer].states[LipSyncLink.part].stopRequest = 1;
}

void UnlinkLipSyncPart() {
  if (LipSyncLink.linked && LayerOk(LipSyncLink.layer) && PartOk(LipSyncLink.part)) {
    AnimationPartState& st = AnimationSlot[LipSyncLink.layer].states[LipSyncLink.part];
    if (st.running) st.stopRequest = 1;
  }
  LipSyncLink.voiceStarted = 0;
  LipSyncLink.linked = 0;
}

int LinkLipSyncPart(int32_t layer, int32_t part, uint32_t now) {
  if (layer == -1) return 1;
  if (!LayerOk(layer) || !PartOk(part)) return 0;
  StartAnimationPart(layer, part, now);
  LipSyncLink.layer = layer;
  LipSyncLink.part = part;
  LipSyncLink.linked = 1;
  return 1;
}
