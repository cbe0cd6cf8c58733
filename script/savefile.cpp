// The save file's bytes: one field list per record, walked by a writer (into a byte vector) and by a reader
// (out of a checked span), so that the layout is written down once; then the checks a load makes before it
// commits anything.
#include <cstring>
#include <string>

#include "display/lzss.h"
#include "display/wip.h"
#include "platform/files.h"
#include "screens/msgwindow.h"
#include "script/savegame.h"
#include "script/savehooks.h"
#include "script/variables.h"
#include "stage/zoom.h"

namespace {

// Writes fields little-endian into a buffer already sized for the whole file; pointer fields are written as
// 0, padding as zeros. `at` ends at the number of bytes written.
struct SaveOut {
  uint8_t* p;
  size_t at;
  void u8(uint8_t v) { p[at++] = v; }
  void u16(uint16_t v) {
    p[at] = (uint8_t)v;
    p[at + 1] = (uint8_t)(v >> 8);
    at += 2;
  }
  void u32(uint32_t v) {
    p[at] = (uint8_t)v;
    p[at + 1] = (uint8_t)(v >> 8);
    p[at + 2] = (uint8_t)(v >> 16);
    p[at + 3] = (uint8_t)(v >> 24);
    at += 4;
  }
  void i16(int16_t v) { u16((uint16_t)v); }
  void i32(int32_t v) { u32((uint32_t)v); }
  void f64(double v) {
    uint64_t u;
    memcpy(&u, &v, 8);
    u32((uint32_t)u);
    u32((uint32_t)(u >> 32));
  }
  void bytes(const void* src, size_t n) {
    memcpy(p + at, src, n);
    at += n;
  }
  void pointer() { u32(0); }
  void pad(size_t n) {
    memset(p + at, 0, n);
    at += n;
  }
};

// Reads fields from a span whose length the caller checked; a read past the end fails the whole parse
// (and reads zeros) rather than running off the buffer.
struct SaveIn {
  const uint8_t* p;
  size_t left;
  int ok = 1;
  const uint8_t* take(size_t n) {
    static const uint8_t zeros[8] = {};
    if (n > left) {
      ok = 0;
      left = 0;
      return n <= sizeof zeros ? zeros : nullptr;
    }
    const uint8_t* at = p;
    p += n;
    left -= n;
    return at;
  }
  void u8(uint8_t& v) { v = *take(1); }
  void u16(uint16_t& v) {
    const uint8_t* q = take(2);
    v = (uint16_t)(q[0] | q[1] << 8);
  }
  void u32(uint32_t& v) {
    const uint8_t* q = take(4);
    v = (uint32_t)q[0] | (uint32_t)q[1] << 8 | (uint32_t)q[2] << 16 | (uint32_t)q[3] << 24;
  }
  void i16(int16_t& v) {
    uint16_t u;
    u16(u);
    v = (int16_t)u;
  }
  void i32(int32_t& v) {
    uint32_t u;
    u32(u);
    v = (int32_t)u;
  }
  void f64(double& v) {
    uint32_t lo, hi;
    u32(lo);
    u32(hi);
    uint64_t u = (uint64_t)hi << 32 | lo;
    memcpy(&v, &u, 8);
  }
  void bytes(void* out, size_t n) {
    const uint8_t* q = take(n);
    if (q)
      memcpy(out, q, n);
    else
      memset(out, 0, n);
  }
  void pointer() { take(4); }
  void pad(size_t n) { take(n); }
};

template <class IO, class R>
void RectFields(IO& io, R& r) {
  io.i32(r.left);
  io.i32(r.top);
  io.i32(r.right);
  io.i32(r.bottom);
}

template <class IO, class R>
void FrameRecordFields(IO& io, R& r) {
  io.u32(r.width);
  io.u32(r.height);
  io.i32(r.x);
  io.i32(r.y);
  io.u32(r.transparent);
  io.u32(r.packedSize);
}

template <class IO, class R>
void CallStackFields(IO& io, R& r) {  // 196 bytes
  io.u32(r.depth);
  for (auto& f : r.frames) {
    io.u32(f.scenario);
    io.u32(f.offset);
    io.bytes(f.name, sizeof f.name);
  }
}

template <class IO, class R>
void MessageFields(IO& io, R& r) {  // 3,148 bytes
  io.u32(r.scenario);
  io.u32(r.skip);
  io.u32(r.readSkip);
  io.u32(r.clickInterrupted);
  io.u32(r.messageWaiting);
  io.u32(r.windowHidden);
  io.u32(r.pending);
  io.u32(r.nameShown);
  io.u32(r.readBefore);
  io.u32(r.showAll);
  io.u32(r.fullyShown);
  io.u32(r.textRedraw);
  io.u32(r.column);
  io.u32(r.line);
  io.u32(r.style);
  io.u32(r.skinNumber);
  io.u32(r.revealedBytes);
  io.i32(r.nameColour);
  io.i32(r.textColour);
  io.bytes(r.colourBytes, sizeof r.colourBytes);
  io.bytes(r.name, sizeof r.name);
  io.bytes(r.text, sizeof r.text);
}

template <class IO, class R>
void ChoiceFields(IO& io, R& r) {  // 5,248 bytes
  io.u32(r.active);
  io.u32(r.redrawRows);
  io.u32(r.redrawQuestion);
  io.u32(r.count);
  for (auto& o : r.options) {  // 1,308 bytes each
    io.u8(o.actionType);
    io.u8(o.operationKind);
    io.pad(2);
    io.u32(o.hovered);
    io.i32(o.jumpOffset);
    io.u16(o.readId);
    io.pad(2);
    io.i32(o.variable);
    io.i16(o.operand);
    io.bytes(o.text, sizeof o.text);
    io.bytes(o.scenarioName, sizeof o.scenarioName);
  }
}

template <class IO, class R>
void LayerFields(IO& io, R& r) {  // 184 bytes
  io.u32(r.visible);
  io.u32(r.hasAnimation);
  io.u32(r.additive);
  io.u32(r.overlayMask);
  RectFields(io, r.src);
  RectFields(io, r.dst);
  io.pointer();  // mask raw
  io.pointer();  // mask
  io.bytes(r.name, sizeof r.name);
  io.u32(r.scrollOn);
  io.i16(r.scrollDx);
  io.i16(r.scrollDy);
  RectFields(io, r.scrollStart);
  io.u32(r.scrollTime);
  io.f64(r.zoom);
  io.u32(r.zoomOn);
  io.u32(r.zoomDirty);
  io.u32(r.zoomRectValid);
  RectFields(io, r.zoomSrc);
  RectFields(io, r.zoomDst);
  io.pointer();  // scaled mask raw
  io.pointer();  // scaled mask
  io.u32(r.zoomAnimOn);
  io.f64(r.zoomAnimStart);
  io.f64(r.zoomAnimTarget);
  io.u32(r.zoomAnimTime);
  io.pad(4);  // the record is a multiple of its doubles' 8 bytes
}

template <class IO, class R>
void AnimationFields(IO& io, R& r) {  // 85,624 bytes
  io.bytes(r.name, sizeof r.name);
  for (auto& p : r.parts) {
    io.u32(p.loop);
    for (auto& i : p.index) io.i32(i);
    for (auto& d : p.duration) io.u32(d);
  }
  io.u32(r.redrawAll);
  io.i32(r.x);
  io.i32(r.y);
  for (auto& f : r.frames) FrameRecordFields(io, f);
  for (auto& s : r.states) {
    io.u32(s.frameCount);
    io.u32(s.currentFrame);
    io.u32(s.running);
    io.u32(s.wait);
    io.u32(s.stopRequest);
    io.u32(s.held);
    io.u32(s.startTime);
  }
}

template <class IO, class R>
void PictureFields(IO& io, R& r) {  // 148 bytes
  io.u32(r.visible);
  io.u32(r.overlayMask);
  RectFields(io, r.whole);
  RectFields(io, r.src);
  RectFields(io, r.dst);
  io.bytes(r.name, sizeof r.name);
  for (auto& w : r.frame) io.u32(w);
  io.u32(r.panOn);
  io.i32(r.panStartX);
  io.i32(r.panStartY);
  io.i32(r.panDx);
  io.i32(r.panDy);
  io.u32(r.panTime);
  io.u32(r.panStartTime);
  io.u32(r.moveOn);
  io.i32(r.moveStartX);
  io.i32(r.moveStartY);
  io.i32(r.moveDx);
  io.i32(r.moveDy);
  io.u32(r.moveTime);
  io.u32(r.moveStartTime);
}

template <class IO, class R>
void WeatherFields(IO& io, R& r) {  // 7,256 bytes
  io.u32(r.on);
  io.u32(r.kind);
  io.u32(r.param);
  for (auto& t : r.lastSpawn) io.u32(t);
  io.u32(r.stencilWidth);
  io.u32(r.stencilHeight);
  io.u32(r.stencilPitch);
  io.pointer();  // stencil raw
  io.pointer();  // stencil bits
  io.bytes(r.stencilName, sizeof r.stencilName);
  for (auto& plane : r.particles)
    for (auto& q : plane) {
      io.u32(q.active);
      io.u32(q.phase);
      io.u32(q.speed);
      io.i32(q.x);
      io.i32(q.y);
      io.u32(q.reserved);
    }
}

template <class IO, class R>
void OverlayFields(IO& io, R& r) {  // 68 bytes
  io.u32(r.visible);
  io.bytes(r.name, sizeof r.name);
  io.i32(r.x);
  io.i32(r.y);
  io.u32(r.w);
  io.u32(r.h);
  io.pointer();  // mask raw
  io.pointer();  // mask
  io.u32(r.moving);
  io.i32(r.fromX);
  io.i32(r.fromY);
  io.i32(r.toX);
  io.i32(r.toY);
  io.u32(r.duration);
  io.u32(r.startTime);
}

template <class IO, class R>
void ColourOverlayFields(IO& io, R& r) {  // 28 bytes
  io.u32(r.on);
  io.u32(r.additive);
  io.u8(r.maxAlpha);
  io.pad(3);
  io.u32(r.rising);
  io.u32(r.alpha);
  io.u32(r.step);
  io.u32(r.colour);
}

// Blocks 2 to 27 in file order. The effect block is there when the image says so.
template <class IO, class I>
void SaveFields(IO& io, I& s) {
  io.u32(s.stamp);
  io.bytes(s.scriptName, kSaveScriptNameSize);
  io.u32(s.scriptOffset);
  CallStackFields(io, s.callStack);
  MessageFields(io, s.message);
  ChoiceFields(io, s.choices);
  io.u32(s.bgm.playing);
  io.bytes(s.bgm.name, sizeof s.bgm.name);
  for (int i = 0; i < kStageLayerCount; i++) {
    LayerFields(io, s.layers[i]);
    AnimationFields(io, s.animations[i]);
  }
  PictureFields(io, s.picture);
  for (auto& e : s.soundEffects) {
    io.u32(e.active);
    io.u32(e.loop);
    io.u32(e.wait);
    io.bytes(e.name, sizeof e.name);
  }
  io.u32(s.rule.loaded);
  io.pointer();  // raw
  io.pointer();  // data
  io.bytes(s.rule.name, sizeof s.rule.name);
  WeatherFields(io, s.weather);
  io.u32(s.liveSprites.keepLive);
  for (auto& w : s.liveSprites.sprite) io.u32(w);
  io.bytes(s.backlog, sizeof s.backlog);
  io.bytes(s.regionMap, sizeof s.regionMap);
  OverlayFields(io, s.overlay);
  io.u32(s.faceLoaded);
  io.u32(s.faceComposed);
  io.pointer();  // mask raw
  io.pointer();  // mask
  io.bytes(s.faceName, sizeof s.faceName);
  io.i32(s.quake.kind);
  io.i32(s.quake.count);
  io.i32(s.quake.step);
  io.i32(s.quake.targetAmplitude);
  io.i32(s.quake.amplitude);
  io.u32(s.zoomAnchor);
  ColourOverlayFields(io, s.colourOverlay);
  for (auto& v : s.zoomPoints) io.i32(v);
  io.bytes(s.fullScreenText, sizeof s.fullScreenText);
  if (s.hasEffects) io.bytes(s.effectBytes, sizeof s.effectBytes);
  io.u32(s.saveLock);
  for (auto& v : s.variables) io.i16(v);
  io.bytes(s.chapter, kSaveChapterSize);
}

// Runs a writer that takes a stream on a memory stream and hands over what it wrote. 1 when the writer
// reported success and the stream closed.
template <class F>
int WriteToMemory(std::vector<uint8_t>* out, F write) {
  char* mem = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&mem, &size);
  if (!f) return 0;
  int ok = write(f) ? 1 : 0;
  if (fclose(f) != 0) ok = 0;
  if (ok) out->assign(mem, mem + size);
  free(mem);
  return ok;
}

// A name field holds a terminator within its size. That is all a name needs that the game only uses when
// it plays or takes it (a sound, a choice's scenario): those lookups find nothing under a name that is not a
// plain file name, as they do for what the script gave.
int Terminated(const char* field, size_t size) { return memchr(field, 0, size) != nullptr; }
// A name field is terminated and holds nothing or a plain file name (one the load looks up as a file).
int NameOk(const char* field, size_t size) {
  return Terminated(field, size) && (!field[0] || PlatformIsPlainName(field));
}

int CallStackOk(const ScriptCallStackRecord& c) {
  if (c.depth > SCRIPT_CALL_DEPTH) return 0;
  for (uint32_t i = 0; i < SCRIPT_CALL_DEPTH; i++) {
    const ScriptCallFrame& f = c.frames[i];
    if (!NameOk(f.name, sizeof f.name)) return 0;
    if (i < c.depth && !f.name[0]) return 0;
  }
  return 1;
}

// The scenario number is any the script can set: rows past the read-text table are never marked.
int MessageOk(const MessageStateRecord& m) {
  return m.skinNumber < 100 && Terminated(m.name, sizeof m.name) &&
         Terminated(m.text, sizeof m.text) && m.revealedBytes <= strlen(m.text);
}

int ChoicesOk(const ChoiceBlockRecord& c) {
  if (c.count > 4 || (c.active && c.count == 0)) return 0;
  for (uint32_t i = 0; i < 4; i++) {
    const ChoiceRecord& o = c.options[i];
    if (!Terminated(o.text, sizeof o.text) || !Terminated(o.scenarioName, sizeof o.scenarioName)) return 0;
    if (!c.active || i >= c.count) continue;
    // What CHOICE can build: a scenario that cannot be loaded is refused when taken, as in the script.
    int type = o.actionType;
    if (type != 3 && type != 6 && type != 7) return 0;
    if (type == 3 && !VariableOperationIndexesOk(o.operationKind, o.variable, o.operand)) return 0;
  }
  return 1;
}

int AnimationOk(const AnimationSlotRecord& a) {
  if (!Terminated(a.name, kAnmNameSize) || !NameOk(a.name, sizeof a.name)) return 0;
  // Indices and durations take any value the ".anm" reader keeps (an index without a frame draws nothing),
  // and entries past a part's end are never used: only the counts that address the entries are checked.
  for (const AnimationPartState& st : a.states)
    if (st.frameCount > kAnimationEntryCount || st.currentFrame >= kAnimationEntryCount) return 0;
  for (const WipFrameRecord& f : a.frames)
    if (f.width > 8192 || f.height > 8192) return 0;
  return 1;
}

int LayerOk(const SlotSaveImage& s, int i) {
  const StageLayerRecord& l = s.layers[i];
  if (!NameOk(l.name, sizeof l.name) || l.hasAnimation > 1) return 0;
  if (!AnimationOk(s.animations[i])) return 0;
  // An animated layer names its frame picture in the animation record.
  if (l.hasAnimation && !s.animations[i].name[0]) return 0;
  return 1;
}

// Any kind: one the drawing does not know draws nothing.
int WeatherOk(const WeatherEffectRecord& w) {
  if (w.param >= kWeatherParamRows) return 0;
  if (!Terminated(w.stencilName, 9) || !NameOk(w.stencilName, sizeof w.stencilName)) return 0;
  for (const auto& plane : w.particles)
    for (const WeatherParticle& q : plane)
      if (q.speed > 4) return 0;
  return 1;
}

int ImageOk(const SlotSaveImage& s) {
  if (!s.scriptName[0] || !NameOk(s.scriptName, sizeof s.scriptName)) return 0;
  if (!CallStackOk(s.callStack) || !MessageOk(s.message) || !ChoicesOk(s.choices)) return 0;
  if (!Terminated(s.bgm.name, sizeof s.bgm.name)) return 0;
  for (int i = 0; i < kStageLayerCount; i++)
    if (!LayerOk(s, i)) return 0;
  if (!NameOk(s.picture.name, sizeof s.picture.name)) return 0;
  for (const ScriptSoundEffect& e : s.soundEffects)
    if (!Terminated(e.name, sizeof e.name)) return 0;
  if (!NameOk(s.rule.name, sizeof s.rule.name) || (s.rule.loaded && !s.rule.name[0])) return 0;
  if (!WeatherOk(s.weather)) return 0;
  if (!NameOk(s.overlay.name, sizeof s.overlay.name) || (s.overlay.visible && !s.overlay.name[0])) return 0;
  if (!NameOk(s.faceName, sizeof s.faceName) || (s.faceLoaded && !s.faceName[0])) return 0;
  if (s.quake.kind < kQuakeOff || s.quake.kind > kQuakeFlash) return 0;
  if (!CheckBacklogSaveBlock(s.backlog) || !CheckRegionMapSaveBlock(s.regionMap) ||
      !CheckFullScreenTextSaveBlock(s.fullScreenText))
    return 0;
  return 1;
}

// The thumbnail: the 32-byte header and the LZSS stream of the planes, appended to `out`. Each part is
// written by its own writer into a memory stream; the header carries the stream's packed size.
int EncodeThumbnail(const uint8_t* picture, std::vector<uint8_t>* out) {
  std::vector<uint8_t> stream(LzssEncodeBound(kSaveThumbnailBytes)), header;
  uint32_t packed = LzssEncodeToMemory(picture, kSaveThumbnailBytes, stream.data(), stream.size());
  if (!packed) return 0;
  stream.resize(packed);
  WipFrameRecord rec = {kSaveThumbnailWidth, kSaveThumbnailHeight, 0, 0, 0, packed};
  WipHeader h = {{'W', 'I', 'P', 'F'}, 1, 24, &rec};
  if (!WriteToMemory(&header, [&](FILE* f) { return WriteWipImage(&h, f); })) return 0;
  if (header.size() != (size_t)kSaveThumbnailHeaderSize || stream.size() != packed) return 0;
  out->insert(out->end(), header.begin(), header.end());
  out->insert(out->end(), stream.begin(), stream.end());
  return 1;
}

}  // namespace

// The largest thumbnail stream a reader accepts: LZSS never grows a picture by more than a flag byte in 8.
static const uint32_t kThumbnailPackedLimit = kSaveThumbnailBytes + kSaveThumbnailBytes / 8 + 16;

int64_t SlotSaveDataStart(const uint8_t* data, size_t size) {
  if (size < 4 || memcmp(data, "WIPF", 4) != 0) return 0;
  if (size < kSaveThumbnailHeaderSize) return -1;
  uint32_t packed = (uint32_t)data[28] | (uint32_t)data[29] << 8 | (uint32_t)data[30] << 16 |
                    (uint32_t)data[31] << 24;
  if (packed > kThumbnailPackedLimit) return -1;
  return (int64_t)kSaveThumbnailHeaderSize + packed;
}

int BuildSlotSave(std::vector<uint8_t>* out, const uint8_t* thumbnail, uint32_t stamp) {
  std::unique_ptr<SlotSaveImage> s(new SlotSaveImage());
  s->stamp = stamp;
  // The name keeps its first 12 characters and is always terminated.
  memcpy(s->scriptName, ScriptPosition.name, kSaveScriptNameSize - 1);
  s->scriptOffset = ScriptPosition.pc;
  s->callStack = ScriptCallStack;
  s->message = MessageState;
  s->choices = ChoiceBlock;
  s->bgm = ScriptBgmState;
  for (int i = 0; i < kStageLayerCount; i++) {
    s->layers[i] = StageLayer[i];
    s->animations[i] = AnimationSlot[i];
  }
  // A running lip-sync part is stored as stopped: its voice is not in the save. A wait on it is kept as it
  // stands (the layout is the records'); the load drops waits on parts that do not run.
  const LipSyncLinkRecord& lip = LipSyncLink;
  if (lip.voiceStarted && lip.linked && lip.layer >= 0 && lip.layer < kStageLayerCount && lip.part >= 0 &&
      lip.part < kAnimationPartCount)
    s->animations[lip.layer].states[lip.part].running = 0;
  s->picture = PictureLayer;
  for (int i = 0; i < 3; i++) s->soundEffects[i] = ScriptSoundEffects[i];
  s->rule = RuleImage;
  s->weather = WeatherEffectState;
  s->liveSprites = LiveSpriteFlags;
  WriteBacklogSaveBlock(s->backlog);
  WriteRegionMapSaveBlock(s->regionMap);
  s->overlay = OverlayImage;
  s->faceLoaded = FaceIconState.loaded;
  s->faceComposed = FaceIconState.composed;
  memcpy(s->faceName, FaceIconState.name, sizeof s->faceName);
  s->quake = QuakeState;
  s->zoomAnchor = StageZoom.anchor;
  s->colourOverlay = ColourOverlay;
  const int32_t points[6] = {StageZoom.originX,   StageZoom.originY,       StageZoom.bgCentreX,
                             StageZoom.bgCentreY, StageZoom.secondCentreX, StageZoom.secondCentreY};
  memcpy(s->zoomPoints, points, sizeof points);
  WriteFullScreenTextSaveBlock(s->fullScreenText);
  s->hasEffects = Effects != nullptr;
  if (Effects) WriteEffectSaveBlock(Effects, s->effectBytes);
  s->saveLock = SaveLock;
  memcpy(s->variables, ScriptVariables, sizeof s->variables);
  memcpy(s->chapter, ChapterTitle, kSaveChapterSize);

  out->clear();
  if (thumbnail && !EncodeThumbnail(thumbnail, out)) return 0;
  size_t start = out->size(), size = s->hasEffects ? kSlotSaveSize : kSlotSaveSizeNoEffects;
  out->resize(start + size);
  SaveOut w{out->data() + start, 0};
  SaveFields(w, *s);
  return w.at == size;
}

int ParseSlotSave(const uint8_t* data, size_t size, SlotSaveImage* out) {
  int64_t start = SlotSaveDataStart(data, size);
  if (start < 0 || (uint64_t)start > size) return 0;
  size_t rest = size - (size_t)start;
  if (rest != (size_t)kSlotSaveSize && rest != (size_t)kSlotSaveSizeNoEffects) return 0;
  memset(out, 0, sizeof *out);
  out->hasEffects = rest == (size_t)kSlotSaveSize;
  SaveIn r{data + start, rest};
  SaveFields(r, *out);
  if (!r.ok || r.left != 0) return 0;
  // The last 26 bytes of the title are read into a terminated field.
  out->chapter[kSaveChapterSize] = 0;
  if (out->hasEffects && !ReadEffectSaveBlock(out->effectBytes, sizeof out->effectBytes, &out->effects)) return 0;
  return ImageOk(*out);
}
