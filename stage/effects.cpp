// Effect animations: the manager, its effects and instances, and their save block.
#include "stage/effects.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "display/blend.h"
#include "display/loaders.h"
#include "display/surfutil.h"

// The manager the game uses: null before CreateEffectManager, after ReleaseEffectManager, or when
// there was no memory for it.
EffectManager* Effects;

static const char kEffectArchive[] = "effect.arc";

void CreateEffectManager() {
  // Releasing first means a second call frees the earlier manager and its effects instead of
  // losing them.
  ReleaseEffectManager();
  Effects = new (std::nothrow) EffectManager;
  // A plain `new` of this aggregate leaves its pointers and instances undetermined, so they are
  // cleared before any use.
  if (Effects) ClearEffectInstances(Effects);
}

void ReleaseEffectManager() {
  if (!Effects) return;
  FreeAllEffects(Effects);
  delete Effects;
  Effects = nullptr;
}

// Only forgets the effect pointers; on a manager that holds effects, FreeAllEffects must come
// first or their surfaces and masks stay allocated.
void ClearEffectInstances(EffectManager* m) {
  for (auto& s : m->slots) s = nullptr;
  memset(m->instances, 0, sizeof m->instances);
}

static int SlotOk(int32_t slot) { return slot >= 0 && slot < kEffectSlots; }

// Frees the effect in `slot` and empties it; its instances are left as they are.
static void DropEffect(EffectManager* m, int32_t slot) {
  if (!m->slots[slot]) return;
  FreeEffect(m->slots[slot]);
  delete m->slots[slot];
  m->slots[slot] = nullptr;
}

void FreeAllEffects(EffectManager* m) {
  for (int32_t i = 0; i < kEffectSlots; i++) DropEffect(m, i);
}

void FreeEffect(EffectSlot* e) {
  // Only the surfaces this effect loaded: a failed or partial load never reaches the slots of others.
  for (uint32_t k = 0; k < e->loadedFrames && k < kEffectMaxFrames; k++) ReleaseSlot((SlotId)(e->base + k));
  // Reset so that calling FreeEffect again releases nothing twice: LoadEffectAnimation frees on
  // failure, then CreateEffect frees the same record once more.
  e->loadedFrames = 0;
  for (int k = 0; k < kEffectMaxFrames; k++) {
    // maskRaw is the allocated block, and mask only points into it, so only maskRaw is freed; free
    // of null does nothing for frames without a mask.
    free(e->maskRaw[k]);
    e->maskRaw[k] = e->mask[k] = nullptr;
  }
}

void LoadEffectAnimation(EffectSlot* e, int32_t slot, const char* name, uint32_t mode) {
  // Zeroing gives status 0, no frames and no masks, so every failure below only has to set status
  // -1.
  memset(e, 0, sizeof *e);
  size_t len = name ? strlen(name) : 0;
  // The name must fit the save block's 9 bytes (an archive entry's base name has at most 8).
  if (!SlotOk(slot) || len == 0 || len > 8) {
    e->status = -1;
    return;
  }
  // The name stays terminated: the record's 12 bytes were zeroed and at most 8 are copied.
  memcpy(e->name, name, len);
  char picture[16], maskName[16];
  // Up to 8 characters plus ".wip" or ".msk" plus the terminator is 13 bytes, which fits in 16;
  // copying 5 bytes takes the terminator along.
  memcpy(picture, name, len);
  memcpy(picture + len, ".wip", 5);
  memcpy(maskName, name, len);
  memcpy(maskName + len, ".msk", 5);
  uint32_t n = GetWipFrameCount(kEffectArchive, picture);
  uint32_t limit = slot == kEffectSlots - 1 ? (uint32_t)kEffectLastSlotMaxFrames : (uint32_t)kEffectMaxFrames;
  // A count of 0 (nothing to load) is refused, like a count over the limit.
  if (n == 0 || n > limit) {
    e->status = -1;
    return;
  }
  // Each effect slot owns 30 surfaces: slot 1 gets 956..985, and slot 2 gets 986, where 19 frames
  // end at 1004.
  e->base = (uint32_t)(kEffectSlotBase + 30 * slot);
  for (uint32_t k = 0; k < n; k++) {
    uint32_t depth;
    // Counted before the load, so FreeEffect also releases a surface that a failing load left
    // made.
    e->loadedFrames = k + 1;  // a failed load may still have made the surface
    // WIP frame numbers start at 1, so surface base + k gets frame k + 1.
    if (!LoadWipToSurfaceWithInfo((SlotId)(e->base + k), k + 1, &e->frames[k], &depth, kEffectArchive, picture)) {
      FreeEffect(e);
      e->status = -1;
      return;
    }
  }
  // Mask frames past this count are treated as missing.
  uint32_t masks = GetWipFrameCount(kEffectArchive, maskName);
  for (uint32_t k = 0; k < n; k++) {
    WipFrameRecord mrec;
    uint32_t depth;
    void* raw = nullptr;
    unsigned char* aligned = nullptr;
    // A mask is read with its frame's layout: one of another size counts as missing.
    if (k < masks && ReadWipFrameInfo(kEffectArchive, maskName, k + 1, &mrec, &depth) &&
        mrec.width == e->frames[k].width && mrec.height == e->frames[k].height &&
        LoadMaskImage(kEffectArchive, maskName, k + 1, &raw, &aligned)) {
      e->maskRaw[k] = (uint8_t*)raw;
      e->mask[k] = aligned;
    } else if (mode & kBlendMask) {
      FreeEffect(e);
      e->status = -1;
      return;
    }
  }
  // Set only after every frame and mask passed, so a failed record keeps frameCount 0.
  e->frameCount = n;
  e->mode = mode;
}

int CreateEffect(int32_t slot, EffectManager* m, const char* name, uint32_t mode) {
  if (!m || !SlotOk(slot)) return 0;
  // The old effect goes first: the new one loads into the same surfaces base.., and on failure the
  // slot is left empty.
  DropEffect(m, slot);
  EffectSlot* e = new (std::nothrow) EffectSlot;
  if (!e) return 0;
  LoadEffectAnimation(e, slot, name, mode);
  if (e->status != 0) {
    // The second free is harmless, because loadedFrames and the mask pointers were already
    // cleared.
    FreeEffect(e);
    delete e;
    return 0;
  }
  m->slots[slot] = e;
  return 1;
}

void DeleteEffect(int32_t slot, EffectManager* m) {
  if (!m || !SlotOk(slot)) return;
  // Only instances of this slot stop; the others keep running.
  for (auto& in : m->instances)
    if (in.active && in.effectSlot == (uint32_t)slot) in.active = 0;
  DropEffect(m, slot);
}

void StartEffectInstance(int32_t instance, EffectManager* m, uint32_t duration, int32_t slot, int32_t x,
                         int32_t y, int loop, uint32_t now) {
  // A duration of 0 is refused because GetEffectFrame spreads the frames over it.
  if (!m || instance < 0 || instance >= kEffectInstances || !SlotOk(slot) || duration == 0) return;
  // Replaces whatever the instance held: active 1, and the start is `now`.
  m->instances[instance] = EffectInstance{(uint32_t)slot, loop ? 1u : 0u, 1, x, y, duration, now};
}

void StopEffectInstance(int32_t instance, EffectManager* m) {
  if (!m || instance < 0 || instance >= kEffectInstances) return;
  m->instances[instance].active = 0;
}

int32_t GetEffectFrame(EffectInstance* in, uint32_t count, uint32_t now) {
  if (!in->active) return -1;
  if (count == 0 || in->duration == 0) {
    in->active = 0;  // nothing to show, or no time to show it in
    return -1;
  }
  // An unsigned difference stays right across a wrap of the clock.
  uint32_t elapsed = now - in->start;
  // Frame proportional to time: with count 10, duration 1000 and elapsed 250, v = 2.5, giving
  // frame 2.
  double v = (double)elapsed / (double)in->duration * (double)count;
  // Clamped to the last frame: elapsed 950 gives v = 9.5, so frame 9; elapsed 5000 also gives 9.
  int32_t f = v >= (double)(count - 1) ? (int32_t)(count - 1) : (int32_t)v;
  if (elapsed >= in->duration) {
    // A looping restart starts from `now`, so any overshoot past the duration is dropped.
    if (in->loop)
      in->start = now;
    else
      in->active = 0;
  }
  return f;
}

int DrawEffectFrame(int32_t f, const EffectSlot* e, int32_t x, int32_t y, RectLTRB* out) {
  // The frame must be below both counts, since a frame past loadedFrames has no surface.
  if (f < 0 || (uint32_t)f >= e->frameCount || (uint32_t)f >= e->loadedFrames) return 0;
  const WipFrameRecord& r = e->frames[f];
  // The sums are taken in 64 bits and bounded to ±2^24, so the later int32 casts of X and Y hold
  // their values.
  int64_t X = (int64_t)x + r.x, Y = (int64_t)y + r.y;
  const int64_t kFar = 1 << 24;
  if (X <= -kFar || X >= kFar || Y <= -kFar || Y >= kFar) return 0;
  SlotId slot = (SlotId)(e->base + (uint32_t)f);
  int32_t w = (int32_t)r.width, h = (int32_t)r.height;
  int32_t sw, sh;
  // A mask is read with the surface's layout: a surface re-made at another size draws nothing.
  if (!GetSurfaceSize(slot, &sw, &sh) || (e->mask[f] && (sw != w || sh != h))) return 0;
  // The flags are cut to key, mask and add: with a mask the mask bit is forced on, and without one
  // it is cleared, so BlendSurfaces never gets the mask bit without a mask.
  if (e->mask[f])
    BlendSurfaces(0, 0, slot, (int32_t)X, (int32_t)Y, (int32_t)X, (int32_t)Y, 0, 0, w, h, 0, e->mask[f],
                  (e->mode | kBlendMask) & (kBlendKey | kBlendMask | kBlendAdd));
  else
    BlendSurfaces(0, 0, slot, (int32_t)X, (int32_t)Y, (int32_t)X, (int32_t)Y, 0, 0, w, h, 255, nullptr,
                  e->mode & (kBlendKey | kBlendAdd));
  *out = RectLTRB{(int32_t)X, (int32_t)Y, (int32_t)(X + w), (int32_t)(Y + h)};
  return 1;
}

int DrawEffects(EffectManager* m, const RectLTRB* r, uint32_t now) {
  if (!m) return 0;
  int overlap = 0;
  // Instances are drawn in index order onto the same destination, so a later instance lands over
  // an earlier one.
  for (auto& in : m->instances) {
    if (!in.active) continue;
    // An instance whose effect is not loaded (or failed to load) shows nothing and waits.
    const EffectSlot* e = in.effectSlot < kEffectSlots ? m->slots[in.effectSlot] : nullptr;
    if (!e || e->status != 0) continue;
    // Asking for the frame also ends or restarts the instance when its time is up.
    int32_t f = GetEffectFrame(&in, e->frameCount, now);
    RectLTRB d;
    if (f < 0 || !DrawEffectFrame(f, e, in.x, in.y, &d)) continue;
    // Strict comparisons, and both rectangles must be non-empty: d spanning 0..10 and r spanning
    // 10..20 only touch, and do not count.
    if (d.left < r->right && r->left < d.right && d.top < r->bottom && r->top < d.bottom && d.left < d.right &&
        d.top < d.bottom && r->left < r->right && r->top < r->bottom)
      overlap = 1;
  }
  return overlap;
}

void ShiftEffectTimes(EffectManager* m, uint32_t ms) {
  if (!m) return;
  for (auto& in : m->instances)
    if (in.active) in.start += ms;
}

// ---------------------------------------------------------------------------------------------------------
// The save block

static void PutU32(uint8_t*& p, uint32_t v) {
  // Low byte first whatever the host's order, matching GetU32.
  for (int i = 0; i < 4; i++) *p++ = (uint8_t)(v >> (8 * i));
}

static uint32_t GetU32(const uint8_t*& p) {
  uint32_t v = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
  p += 4;
  return v;
}

void WriteEffectSaveBlock(const EffectManager* m, uint8_t out[kEffectSaveBlockSize]) {
  uint8_t* p = out;
  // 3 slots of 4 + 4 + 9 = 17 bytes, then 16 instances of 24 bytes: 51 + 384 = 435, the block
  // size.
  for (int i = 0; i < kEffectSlots; i++) {
    // A null manager writes a block with nothing present and nothing active.
    const EffectSlot* e = m ? m->slots[i] : nullptr;
    PutU32(p, e ? 1 : 0);
    PutU32(p, e ? e->mode : 0);
    memset(p, 0, 9);
    // At most 8 characters after zeroing, so the 9-byte field always holds the NUL that
    // ReadEffectSaveBlock requires.
    if (e) memcpy(p, e->name, strnlen(e->name, 8));
    p += 9;
  }
  for (int i = 0; i < kEffectInstances; i++) {
    // The start time is not stored; ApplyEffectSaveBlock restarts active instances.
    EffectInstance in = m ? m->instances[i] : EffectInstance{};
    PutU32(p, in.effectSlot);
    PutU32(p, in.loop);
    PutU32(p, in.active);
    PutU32(p, (uint32_t)in.x);
    PutU32(p, (uint32_t)in.y);
    PutU32(p, in.duration);
  }
}

int ReadEffectSaveBlock(const uint8_t* in, size_t size, EffectSaveBlock* out) {
  if (!in || size < kEffectSaveBlockSize) return 0;
  // Filled locally, so `out` is untouched when the block is refused.
  EffectSaveBlock b;
  const uint8_t* p = in;
  for (auto& s : b.slots) {
    s.present = GetU32(p);
    s.mode = GetU32(p);
    memcpy(s.name, p, 9);
    p += 9;
    // A present slot needs a non-empty name, because LoadEffectAnimation would refuse an empty
    // one.
    if (s.present > 1 || !memchr(s.name, 0, 9)) return 0;
    if (s.present && !s.name[0]) return 0;
  }
  for (auto& i : b.instances) {
    i.effectSlot = GetU32(p);
    i.loop = GetU32(p);
    i.active = GetU32(p);
    i.x = (int32_t)GetU32(p);
    i.y = (int32_t)GetU32(p);
    i.duration = GetU32(p);
    // A started instance always has a duration: one without would divide by zero.
    if (i.effectSlot >= kEffectSlots || i.loop > 1 || i.active > 1 || (i.active && i.duration == 0)) return 0;
  }
  *out = b;
  return 1;
}

void ApplyEffectSaveBlock(EffectManager* m, const EffectSaveBlock* b, uint32_t now) {
  if (!m) return;
  FreeAllEffects(m);
  for (int32_t i = 0; i < kEffectSlots; i++) {
    if (!b->slots[i].present) continue;
    EffectSlot* e = new (std::nothrow) EffectSlot;
    // With no memory, the slot stays empty, and instances of it wait.
    if (!e) continue;
    LoadEffectAnimation(e, i, b->slots[i].name, b->slots[i].mode);
    m->slots[i] = e;  // a failed load stays with status -1 and draws nothing
  }
  for (int i = 0; i < kEffectInstances; i++) {
    const auto& s = b->instances[i];
    // Active instances replay from their first frame at `now`.
    m->instances[i] = EffectInstance{s.effectSlot, s.loop, s.active, s.x, s.y, s.duration, s.active ? now : 0};
  }
}

int SaveEffects(FILE* f, const EffectManager* m) {
  uint8_t bytes[kEffectSaveBlockSize];
  WriteEffectSaveBlock(m, bytes);
  // 1 only when all 435 bytes were written.
  return fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
}

int LoadEffectsFromSave(FILE* f, EffectManager* m, uint32_t now) {
  uint8_t bytes[kEffectSaveBlockSize];
  EffectSaveBlock b;
  // Even when 0 is returned, the file position has moved past whatever was read.
  if (fread(bytes, 1, sizeof bytes, f) != sizeof bytes || !ReadEffectSaveBlock(bytes, sizeof bytes, &b)) return 0;
  ApplyEffectSaveBlock(m, &b, now);
  return 1;
}
