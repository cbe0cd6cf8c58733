// Fuzzes the ".anm" reader and the animation step: any bytes (a short input is also tried zero-padded to a
// whole file) are parsed; an accepted file is installed on a layer with part states, frame records and
// times from the input (a save file's records are such input), then run and drawn. Nothing may be read or
// written outside a buffer, and no frame outside the records may be picked.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/slots.h"
#include "stage/animation.h"
#include "stage/stage.h"
#include "tools/lib/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AnimationSlotRecord parsed;
  if (size < (size_t)kAnmFileSize && ParseAnmFile(data, size, &parsed)) abort();  // a short file is refused
  std::vector<uint8_t> file(data, data + size);
  if (file.size() < (size_t)kAnmFileSize) file.resize(kAnmFileSize, 0);
  if (!ParseAnmFile(file.data(), file.size(), &parsed)) return 0;
  for (const auto& st : parsed.states)
    if (st.frameCount > (uint32_t)kAnimationEntryCount) abort();
  static int ready = 0;
  if (!ready) ready = SetHeadlessDisplayFormat(32, 0xFF0000, 0xFF00, 0xFF, 0);
  ResetStage();
  // The tail of the input (past the file) drives the run: layer, states, records and clock.
  size_t pos = kAnmFileSize < size ? kAnmFileSize : 0;
  auto next = [&]() -> uint32_t {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v = v << 8 | (pos < size ? data[pos++] : 0);
    return v;
  };
  int layer = (int)(next() % kAnimationLayerCount);
  AnimationSlot[layer] = parsed;
  StageLayer[layer].visible = 1;
  CreateSlotSurface(StageLayerPictureSlot(layer) + (SlotId)(next() % 4), 1 + next() % 40, 1 + next() % 40);
  for (int i = 0; i < 8; i++) {
    AnimationPartState& st = AnimationSlot[layer].states[next() % kAnimationPartCount];
    st.currentFrame = next();
    st.running = next() & 1;
    st.held = next() & 1;
    st.stopRequest = next() & 1;
    st.startTime = next();
    WipFrameRecord& rec = AnimationSlot[layer].frames[next() % kAnimationMaxFrames];
    rec.x = (int32_t)next(), rec.y = (int32_t)next(), rec.width = next(), rec.height = next();
  }
  for (int i = 0; i < 4; i++) {
    uint32_t now = next();
    UpdateAnimations(0, 3, now);
    for (int p = 0; p < kAnimationPartCount; p++) {
      int32_t f = PickAnimationFrame(p, layer, now - AnimationSlot[layer].states[p].startTime);
      if (f < -1 || f > kAnimationEntryCount) abort();
    }
    BlitCommand list[kAnimationPartCount + 1];
    RectLTRB src[kAnimationPartCount], dst[kAnimationPartCount];
    int n = StageAnimationPartCommands(layer, 0, (int32_t)next(), (int32_t)next(), list, src, dst, kAnimationPartCount);
    if (n < 0 || n > kAnimationPartCount) abort();
  }
  ResetStage();
  return 0;
}
