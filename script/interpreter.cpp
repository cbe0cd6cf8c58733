#include "script/interpreter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/closerequest.h"
#include "app/framedraw.h"
#include "app/resources.h"
#include "app/settings.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/msgbox.h"
#include "platform/shellopen.h"
#include "script/records.h"
#include "script/savegame.h"
#include "script/script.h"
#include "script/variables.h"
#include "app/pointer.h"
#include "screens/backlog.h"
#include "screens/choice.h"
#include "screens/config.h"
#include "screens/mail.h"
#include "screens/msgtext.h"
#include "screens/msgwindow.h"
#include "screens/novelpage.h"
#include "screens/regionmap.h"
#include "screens/txtcolor.h"
#include "screens/saveload.h"
#include "screens/yesno.h"
#include "sound/movie.h"
#include "sound/scriptsound.h"
#include "stage/animation.h"
#include "stage/effects.h"
#include "stage/overlay.h"
#include "stage/picturemove.h"
#include "stage/screenfx.h"
#include "stage/stage.h"
#include "stage/stageops.h"
#include "stage/transition.h"
#include "stage/weather.h"
#include "stage/zoom.h"

ScriptTimerRecord ScriptTimer;
uint8_t PreviousOpcode;

// Interpreter state that is not saved. Lifetime: the process; `halted` is cleared by the next successful load.
static struct {
  int halted;                  // a fatal script error stopped the script
  uint32_t haltedLoad;         // ScriptLoadGeneration when it stopped
  uint32_t instructionLimit;   // tests and fuzzing only; 0: none
  // The last instruction that showed a box and stayed on its position (END, undefined opcode), so that
  // waiting on a transition and running it again does not show the box a second time.
  uint32_t repeatLoad;
  uint32_t repeatPc;
  int repeatValid;
} s_run;

// "[%s]" + "the end of the script was reached" / "an unknown instruction was found" (code page 932).
static const char kEndReachedText[] =
    "[%s]\x83X\x83N\x83\x8a\x83v\x83g\x82\xcc\x8f\x49\x92\x5b\x82\xc9\x92\x42\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
static const char kUnknownOpcodeText[] = "[%s]\x95s\x96\xbe\x82\xc8\x96\xbd\x97\xdf\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7";

enum ScriptStep { STEP_GO_ON = 0, STEP_YIELD = 1, STEP_FATAL = 2 };

struct ScriptRunContext {
  int mouseInUse;
  uint32_t now;
};

typedef int (*ScriptOpHandler)(const ScriptInstruction& ins, const ScriptRunContext& ctx);

void SetScriptInstructionLimit(uint32_t limit) { s_run.instructionLimit = limit; }

int ScriptHalted() { return s_run.halted && s_run.haltedLoad == ScriptLoadGeneration(); }

// The script error box naming a file that cannot be opened (text 15).
static void ShowFileErrorBox(const char* name) {
  ShowMessageBox(BOX_ICON_ERROR, GetResourceString(RES_SCRIPT_ERROR), GetResourceString(RES_CANNOT_OPEN_FILE),
                 name);
}

void ReportScriptFileError(const char* name) {
  ShowFileErrorBox(name);
  PostCloseMessage();
  s_run.halted = 1;
  s_run.haltedLoad = ScriptLoadGeneration();
}

void ReportMalformedScript(const char* why, uint32_t offset) {
  char name[SCRIPT_NAME_FIELD + 4];
  memcpy(name, ScriptPosition.name, SCRIPT_NAME_FIELD);
  name[SCRIPT_NAME_FIELD - 1] = 0;
  strcat(name, ".scr");
  fprintf(stderr, "script %s: %s at offset %u\n", name, why, offset);
  ReportScriptFileError(name);
}

static int RefuseScript(const char* why, uint32_t offset) {
  ReportMalformedScript(why, offset);
  return STEP_FATAL;
}


void ClearScriptState() {
  memset(ScriptVariables, 0, sizeof ScriptVariables);
  memset(ReadTextBitmap, 0, sizeof ReadTextBitmap);
  memset(&MessageState, 0, sizeof MessageState);
  memset(&SkipState, 0, sizeof SkipState);
  memset(&ChoiceBlock, 0, sizeof ChoiceBlock);
  memset(ChapterTitle, 0, sizeof ChapterTitle);
  memset(&ScriptTimer, 0, sizeof ScriptTimer);
  memset(&ScriptCallStack, 0, sizeof ScriptCallStack);
  PreviousOpcode = 0;
}

void UpdateScriptTimer(uint32_t now) {
  // A signed wrapping difference: right across the clock's wrap, and a `now` read just before the timer
  // was armed does not count as elapsed (durations are at most 25.5 s).
  if (ScriptTimer.armed && (int32_t)(now - ScriptTimer.end) >= 0) {
    ScriptTimer.armed = 0;
    ScriptTimer.elapsed = 1;
  }
  if (ScriptTimer.elapsed) ScriptTimer.wait = 0;
}

// ---------------------------------------------------------------------------------------------------------
// Decoding

namespace {
struct Reader {
  const uint8_t* code;
  uint32_t size;
  uint32_t pos;
  int Has(uint32_t n) const { return size - pos >= n; }
  int U8(int32_t* v) {
    if (!Has(1)) return 0;
    *v = code[pos++];
    return 1;
  }
  int I8(int32_t* v) {
    if (!Has(1)) return 0;
    *v = (int8_t)code[pos++];
    return 1;
  }
  int U16(int32_t* v) {
    if (!Has(2)) return 0;
    *v = (uint16_t)(code[pos] | code[pos + 1] << 8);
    pos += 2;
    return 1;
  }
  int I16(int32_t* v) {
    if (!Has(2)) return 0;
    *v = (int16_t)(uint16_t)(code[pos] | code[pos + 1] << 8);
    pos += 2;
    return 1;
  }
  int I32(int32_t* v) {
    if (!Has(4)) return 0;
    *v = (int32_t)((uint32_t)code[pos] | (uint32_t)code[pos + 1] << 8 | (uint32_t)code[pos + 2] << 16 |
                   (uint32_t)code[pos + 3] << 24);
    pos += 4;
    return 1;
  }
  // A NUL-terminated string of at most `limit` bytes; `why` tells a missing NUL from a long string.
  int Str(uint16_t limit, const char** out, const char** why) {
    uint32_t end = pos;
    while (end < size && end - pos <= limit && code[end] != 0) end++;
    if (end >= size) {
      *why = "string without its terminator";
      return 0;
    }
    if (code[end] != 0 || end - pos > limit) {
      *why = "string longer than its field";
      return 0;
    }
    *out = (const char*)code + pos;
    pos = end + 1;
    return 1;
  }
};
}  // namespace

static int ReadId(Reader* r, int32_t* v, const char** why) {
  if (!r->I16(v)) return 0;
  *v = (uint16_t)*v;
  if (*v >= SCRIPT_READ_ID_LIMIT) {
    *why = "message id of 4096 or more";
    return 0;
  }
  return 1;
}

static int DecodeChoices(Reader* r, ScriptInstruction* out, const char** why) {
  int32_t count, pad;
  if (!r->I8(&count) || !r->U8(&pad)) return 0;
  if (count < 1 || count > SCRIPT_MAX_CHOICES) {
    *why = "choice count outside 1..4";
    return 0;
  }
  for (int i = 0; i < count; i++) {
    ScriptChoiceOption& o = out->choices[i];
    memset(&o, 0, sizeof o);
    int32_t id, type;
    if (!ReadId(r, &id, why)) return 0;
    o.readId = (uint16_t)id;
    if (!r->Str(SCRIPT_TEXT_LIMIT, &o.text, why) || !r->U8(&type)) return 0;
    o.actionType = (uint8_t)type;
    int32_t a, b, c, d;
    switch (type) {
      case CHOICE_ACTION_VARIABLE:
        if (!r->U8(&a) || !r->I16(&b) || !r->U8(&c) || !r->I16(&d) || !r->U8(&pad)) return 0;
        o.kind = (uint8_t)a;
        o.variable = (int16_t)b;
        o.isVar = (uint8_t)c;
        o.value = (int16_t)d;
        break;
      case CHOICE_ACTION_JUMP:
        if (!r->I32(&a) || !r->U8(&pad)) return 0;
        if (a < 0 || (uint32_t)a >= r->size) {
          *why = "choice jump outside the script";
          return 0;
        }
        o.target = a;
        break;
      case CHOICE_ACTION_SCENARIO:
        if (!r->Str(SCRIPT_NAME_LIMIT, &o.scenario, why)) return 0;
        break;
      default:
        *why = "choice action type other than 3, 6 or 7";
        return 0;
    }
  }
  out->choiceCount = count;
  return 1;
}

int DecodeScriptInstruction(const uint8_t* code, uint32_t size, uint32_t pc, ScriptInstruction* out,
                            const char** why) {
  static const char* const kTruncated = "truncated operand";
  memset(out, 0, sizeof *out);
  *why = kTruncated;
  if (pc >= size) {
    *why = "the script runs past its end (no END)";
    return 0;
  }
  const ScriptOpcodeInfo* info = FindScriptOpcode(code[pc]);
  if (!info) {
    *why = "undefined opcode";
    return 0;
  }
  out->info = info;
  out->start = pc;
  Reader r{code, size, pc + 1};
  int skipOperand = -1, targetOperand = -1;
  for (int i = 0; i < SCRIPT_MAX_OPERANDS && info->operands[i].type != OPERAND_NONE; i++) {
    int32_t* v = &out->arg[i];
    int ok = 0;
    switch (info->operands[i].type) {
      case OPERAND_U8: ok = r.U8(v); break;
      case OPERAND_PAD: ok = r.U8(v); *v = 0; break;
      case OPERAND_I8: ok = r.I8(v); break;
      case OPERAND_U16: ok = r.U16(v); break;
      case OPERAND_I16: ok = r.I16(v); break;
      case OPERAND_I32: ok = r.I32(v); break;
      case OPERAND_VAR:
        ok = r.I16(v);
        if (ok && !ScriptVariableIndexOk(*v)) {
          *why = "variable index outside 0..2999";
          return 0;
        }
        break;
      case OPERAND_READ_ID: ok = ReadId(&r, v, why); break;
      case OPERAND_TARGET: ok = r.I32(v); targetOperand = i; break;
      case OPERAND_SKIP: ok = r.I32(v); skipOperand = i; break;
      case OPERAND_STRING: ok = r.Str(info->operands[i].limit, &out->text[i], why); break;
      case OPERAND_CHOICES:
        ok = DecodeChoices(&r, out, why);
        *v = out->choiceCount;
        break;
    }
    if (!ok) return 0;
  }
  out->length = r.pos - pc;
  if (targetOperand >= 0) {
    int32_t t = out->arg[targetOperand];
    if (t < 0 || (uint32_t)t >= size) {
      *why = "jump outside the script";
      return 0;
    }
  }
  if (skipOperand >= 0) {
    int64_t t = (int64_t)r.pos + out->arg[skipOperand];
    if (t < 0 || t >= (int64_t)size) {
      *why = "skip outside the script";
      return 0;
    }
  }
  *why = nullptr;
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Control flow. Each handler receives its decoded and checked instruction with pc already behind it (the
// next instruction); a handler that jumps moves pc, one that repeats puts it back on `ins.start`. The result
// says whether the loop goes on, yields, or stops on a fatal error that the handler has reported.

static int OpIf(const ScriptInstruction& ins, const ScriptRunContext&) {
  int flags = ins.arg[0];
  int left = ScriptVariables[ins.arg[1]];
  int right = ins.arg[2];
  if (flags & 0x10) {
    if (!ScriptVariableIndexOk(right)) return RefuseScript("variable index outside 0..2999", ins.start);
    right = ScriptVariables[right];
  }
  int result;
  switch (flags & 0x0f) {
    case 1: result = left >= right; break;
    case 2: result = left <= right; break;
    case 3: result = left == right; break;
    case 4: result = left != right; break;
    case 5: result = left > right; break;
    case 6: result = left < right; break;
    default: return RefuseScript("IF comparison code outside 1..6", ins.start);
  }
  if (!result) ScriptPosition.pc = (uint32_t)((int64_t)ScriptPosition.pc + ins.arg[3]);
  return STEP_GO_ON;
}

static int OpVar(const ScriptInstruction& ins, const ScriptRunContext&) {
  int kind = ins.arg[0], dest = ins.arg[1], isVar = ins.arg[2], value = ins.arg[3];
  if (kind < 0 || kind > 6) return STEP_GO_ON;
  if (kind != 0 && isVar) {
    if (!ScriptVariableIndexOk(value)) return RefuseScript("variable index outside 0..2999", ins.start);
    value = ScriptVariables[value];
  }
  int16_t mailBefore = ScriptVariables[VAR_MAIL_PANEL];
  int result = ApplyVariableOperation(kind, dest, value);
  if (result == VAROP_BAD_INDEX) return RefuseScript("variable index outside 0..2999", ins.start);
  if (result == VAROP_DONE && ScriptVariables[VAR_MAIL_PANEL] != mailBefore)
    SetMailPanelShown(ScriptVariables[VAR_MAIL_PANEL] != 0);
  return STEP_GO_ON;
}

static int OpQuit(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (!TransitionRunning()) PostCloseMessage();
  ScriptPosition.pc = ins.start;
  return STEP_YIELD;
}

// Shows a box once for an instruction that stays on its position, however often it runs again.
static void ShowRepeatingBox(const ScriptInstruction& ins, const char* format) {
  if (s_run.repeatValid && s_run.repeatLoad == ScriptLoadGeneration() && s_run.repeatPc == ins.start) return;
  ShowMessageBox(BOX_ICON_INFO, GetResourceString(RES_SCRIPT_ERROR), format, ScriptPosition.name);
  s_run.repeatValid = 1;
  s_run.repeatLoad = ScriptLoadGeneration();
  s_run.repeatPc = ins.start;
}

static int OpEnd(const ScriptInstruction& ins, const ScriptRunContext&) {
  ShowRepeatingBox(ins, kEndReachedText);
  if (!TransitionRunning()) PostCloseMessage();
  ScriptPosition.pc = ins.start;
  return STEP_YIELD;
}

static int OpWait(const ScriptInstruction&, const ScriptRunContext&) {
  if (ScriptTimer.armed || ScriptTimer.elapsed) ScriptTimer.wait = 1;
  return STEP_YIELD;
}

static int OpGoto(const ScriptInstruction& ins, const ScriptRunContext&) {
  ScriptPosition.pc = (uint32_t)ins.arg[0];
  return STEP_GO_ON;
}

static int OpJump(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (!LoadScript("RIO.ARC", ins.text[0])) {
    ReportScriptFileError(ins.text[0]);
    return STEP_FATAL;
  }
  return STEP_GO_ON;
}

static int OpCall(const ScriptInstruction& ins, const ScriptRunContext&) {
  // pc is already behind the CALL: that is the return point.
  if (!CallScript(ins.text[0])) {
    ReportScriptFileError(ins.text[0]);
    return STEP_FATAL;
  }
  return STEP_GO_ON;
}

static int OpReturn(const ScriptInstruction&, const ScriptRunContext&) {
  // The box names the caller's script that could not be loaded, or the running one when no caller exists.
  char name[SCRIPT_NAME_FIELD];
  uint32_t depth = ScriptCallStack.depth;
  memcpy(name, depth > 0 && depth <= SCRIPT_CALL_DEPTH ? ScriptCallStack.frames[depth - 1].name : ScriptPosition.name,
         sizeof name);
  name[SCRIPT_NAME_FIELD - 1] = 0;
  if (!ReturnFromScript()) {
    ReportScriptFileError(name);
    return STEP_FATAL;
  }
  return STEP_GO_ON;
}

static int OpTimerStart(const ScriptInstruction& ins, const ScriptRunContext&) {
  ScriptTimer.armed = 1;
  ScriptTimer.elapsed = 0;
  ScriptTimer.start = PlatformTimeMs();
  ScriptTimer.end = ScriptTimer.start + (uint32_t)ins.arg[0] * 100u;
  return STEP_GO_ON;
}

static int OpTimerTest(const ScriptInstruction& ins, const ScriptRunContext&) {
  ScriptVariables[ins.arg[0]] = ScriptTimer.elapsed ? 1 : 0;
  return STEP_GO_ON;
}

static int OpNop(const ScriptInstruction&, const ScriptRunContext&) { return STEP_GO_ON; }

// The drawn cursor's kind; a kind the cursor tables do not hold draws as kind 0.
static int OpCursorKind(const ScriptInstruction& ins, const ScriptRunContext&) {
  FrameClocks.cursorKind = (uint32_t)(int8_t)ins.arg[0];
  return STEP_GO_ON;
}

static int OpScenario(const ScriptInstruction& ins, const ScriptRunContext&) {
  MessageState.scenario = (uint32_t)ins.arg[0];
  return STEP_GO_ON;
}

static int OpSkipToVar(const ScriptInstruction&, const ScriptRunContext&) {
  ScriptVariables[VAR_SKIPPING] = (MessageState.skip || MessageState.readSkip) ? 1 : 0;
  return STEP_GO_ON;
}

static int OpSkipTest(const ScriptInstruction& ins, const ScriptRunContext&) {
  ScriptVariables[ins.arg[0]] = (MessageState.skip || MessageState.readSkip) ? 1 : 0;
  return STEP_GO_ON;
}

// Music, voices and effects: the sound layer keeps the records; a missing entry shows the script error box
// with the file name and play goes on.
static void ReportMissingSound(const char* name) {
  char file[SCRIPT_BGM_LIMIT + 8];
  ScriptSoundFileName(name, file, (int)sizeof file);
  ShowFileErrorBox(file);
}

static int OpBgmPlay(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (ScriptPlayBgm((uint8_t)ins.arg[0], (uint16_t)ins.arg[1], ins.text[2]) & SCRIPT_SOUND_FAILED)
    ReportMissingSound(ins.text[2]);
  return STEP_GO_ON;
}

static int OpBgmStop(const ScriptInstruction& ins, const ScriptRunContext&) {
  ScriptStopBgm((uint8_t)ins.arg[0], (uint16_t)ins.arg[1]);
  return STEP_GO_ON;
}

static int OpVoicePlay(const ScriptInstruction& ins, const ScriptRunContext& ctx) {
  BacklogMarkVoice(ins.text[3]);
  int r = ScriptPlayVoice(ins.text[3], MessageState.skip || MessageState.readSkip);
  if (r == SCRIPT_VOICE_FAILED) ReportMissingSound(ins.text[3]);
  if (r == SCRIPT_VOICE_PLAYING) LipSyncLink.voiceStarted = 1;
  if (r == SCRIPT_VOICE_PLAYING || r == SCRIPT_VOICE_FAILED) {
    // The lip-sync part: layer and part may name variables (flags bits 0 and 1); layer -1 links none.
    int32_t layer = ins.arg[1], part = ins.arg[2];
    for (int i = 0; i < 2; i++) {
      int32_t* v = i == 0 ? &layer : &part;
      if (!(ins.arg[0] & (1 << i))) continue;
      if (!ScriptVariableIndexOk(*v)) return RefuseScript("variable index outside 0..2999", ins.start);
      *v = ScriptVariables[*v];
    }
    // A part outside the animation records links nothing; the voice plays on.
    if (!LinkLipSyncPart(layer, part, ctx.now))
      fprintf(stderr, "lip-sync part %d of layer %d is outside the animations: not linked\n", part, layer);
  }
  return STEP_GO_ON;
}

static int OpVoiceStop(const ScriptInstruction&, const ScriptRunContext&) {
  ScriptStopVoice();
  return STEP_GO_ON;
}

static int OpSePlay(const ScriptInstruction& ins, const ScriptRunContext&) {
  int r = ScriptPlaySoundEffect(ins.arg[0], (uint8_t)ins.arg[1], (uint8_t)ins.arg[2], ins.text[3],
                                MessageState.skip || MessageState.readSkip);
  if (r & SCRIPT_SOUND_FAILED) ReportMissingSound(ins.text[3]);
  if (!(r & SCRIPT_SOUND_YIELD)) return STEP_GO_ON;
  HideMsgWindow();  // waiting on the effect hides the message window
  return STEP_YIELD;
}

// ---------------------------------------------------------------------------------------------------------
// Messages and the message window

// "[%s]" + "the text cannot be appended"; "[%s]" + "the chapter title is too long" (code page 932).
static const char kAppendRefusedText[] =
    "[%s]\x83\x65\x83\x4c\x83\x58\x83\x67\x82\xf0\x92\xc7\x89\xc1\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";
static const char kChapterTooLongText[] =
    "[%s]\x8f\xcd\x83\x5e\x83\x43\x83\x67\x83\x8b\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7";
// "Choices cannot be used on the full-screen text page; play goes on" (code page 932).
static const char kChoiceOnPageText[] =
    "\x91\x53\x89\xe6\x96\xca\x83\x65\x83\x4c\x83\x58\x83\x67\x82\xc5\x82\xcd\x91\x49\x91\xf0\x8e\x88\x82\xcd\x8e"
    "\x67\x82\xa6\x82\xdc\x82\xb9\x82\xf1\x81\x42\x82\xb1\x82\xcc\x82\xdc\x82\xdc\x91\xb1\x82\xaf\x82\xdc\x82\xb7";

// Copies a string operand (at most 1023 bytes, checked by the decoder) into a 1024-byte field, cleared first.
static void CopyTextField(char (&field)[1024], const char* text) {
  memset(field, 0, sizeof field);
  memcpy(field, text, strnlen(text, sizeof field - 1));
}

static int Skipping() { return MessageState.skip || MessageState.readSkip; }

// The skip modes' part of a message (MSG steps 5 to 7): whether it was read, read-skip for a read message
// unless a click interrupted skipping, and skip ending at an unread message when SkipType asks for it.
// Returns whether read-skip was on before.
static int UpdateSkipForMessage(uint16_t id) {
  int readSkipBefore = MessageState.readSkip != 0;
  MessageState.readBefore = IsTextRead(1, id) ? 1 : 0;
  MessageState.readSkip = Settings.AutoSkip && IsTextRead(0, id) && !MessageState.clickInterrupted ? 1 : 0;
  if (Settings.SkipType && MessageState.skip && !IsTextRead(1, id)) MessageState.skip = 0;
  return readSkipBefore;
}

// The message waits from now on; its reveal starts over (or goes on, for an appended text).
static void MessageNowWaiting() {
  MessageState.pending = 1;
  MessageState.messageWaiting = 1;
  MessageState.fullyShown = 0;
  SkipState.autoClockStarted = 0;
}

// MSG and MSG_NAMED: `name` null for a message without a speaker.
static int StartMessage(uint16_t id, const char* name, int32_t nameColour, int32_t textColour, const char* text) {
  MessageState.revealedBytes = 0;
  MessageState.nameShown = name ? 1 : 0;
  if (name) {
    MessageState.nameColour = nameColour;
    CopyTextField(MessageState.name, name);
  }
  MessageState.textColour = textColour;
  CopyTextField(MessageState.text, text);
  MessageNowWaiting();
  ResetMessageReveal();
  int voiced = PreviousOpcode == 0x23;
  ApplyTxtColors(textColour);
  BacklogRecordMessage(voiced);
  int readSkipBefore = UpdateSkipForMessage(id);
  // VOICE_PLAY plays nothing while skipping: the voice of a message where read-skip ends is played now.
  if (readSkipBefore && !MessageState.readSkip && voiced && !Settings.Mute[0]) ReplayVoice();
  if (!readSkipBefore && MessageState.readSkip) ScriptStopVoice();
  MessageState.clickInterrupted = 0;
  MarkTextRead(id);
  ShowMsgWindow();
  return STEP_YIELD;
}

static int OpMsg(const ScriptInstruction& ins, const ScriptRunContext&) {
  return StartMessage((uint16_t)ins.arg[0], nullptr, 0, ins.arg[1], ins.text[2]);
}

static int OpMsgNamed(const ScriptInstruction& ins, const ScriptRunContext&) {
  return StartMessage((uint16_t)ins.arg[0], ins.text[3], ins.arg[1], ins.arg[2], ins.text[4]);
}

// APPEND: the text goes on behind the message on screen (cut on a character boundary where the message
// field is full); refused before any of the message was shown.
static int OpAppend(const ScriptInstruction& ins, const ScriptRunContext&) {
  uint16_t id = (uint16_t)ins.arg[0];
  const char* text = ins.text[1];
  if (MessageState.revealedBytes == 0 || FullScreenTextState.mode != 0) {
    ShowMessageBox(BOX_ICON_INFO, GetResourceString(RES_SCRIPT_ERROR), kAppendRefusedText, text);
    return STEP_YIELD;
  }
  size_t have = strnlen(MessageState.text, sizeof MessageState.text - 1);
  Cp932CopyBounded(MessageState.text + have, sizeof MessageState.text - have, text);
  MessageNowWaiting();
  ApplyTxtColors(MessageState.textColour);
  BacklogAppendMessage();
  UpdateSkipForMessage(id);
  MessageState.clickInterrupted = 0;
  MarkTextRead(id);
  return STEP_YIELD;
}

static int OpTextStyle(const ScriptInstruction& ins, const ScriptRunContext&) {
  MessageState.style = (uint32_t)ins.arg[0];
  return STEP_GO_ON;
}

static int OpChapterTitle(const ScriptInstruction& ins, const ScriptRunContext&) {
  memset(ChapterTitle, 0, sizeof ChapterTitle);
  size_t length = strlen(ins.text[0]);
  if (length >= sizeof ChapterTitle)
    ShowMessageBox(BOX_ICON_ERROR, GetResourceString(RES_SCRIPT_ERROR), kChapterTooLongText, ins.text[0]);
  else
    memcpy(ChapterTitle, ins.text[0], length);
  return STEP_GO_ON;
}

static int OpFaceLoad(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (!LoadFaceIcon(ins.text[0])) {
    ReportScriptFileError(ins.text[0]);
    return STEP_FATAL;
  }
  return STEP_GO_ON;
}

static int OpFaceFree(const ScriptInstruction&, const ScriptRunContext&) {
  FreeFaceIcon();
  return STEP_GO_ON;
}

static int OpAutoOnce(const ScriptInstruction&, const ScriptRunContext& ctx) {
  if (!Skipping()) {
    SkipState.autoOnce = 1;
    SkipState.autoClock = ctx.now;
    SkipState.autoClockStarted = 1;
  }
  return STEP_YIELD;
}

static int OpBacklogClear(const ScriptInstruction&, const ScriptRunContext&) {
  BacklogClear();
  SkipState.autoMode = 0;
  SkipState.autoClockStarted = 0;
  SkipState.autoClock = 0;
  return STEP_GO_ON;
}

// PAGE_CLEAR: the next message starts a new full-screen page.
static int OpPageClear(const ScriptInstruction&, const ScriptRunContext&) {
  ClearFullScreenPage();
  return STEP_GO_ON;
}

// NOVEL_MODE: full-screen text on (any non-zero byte) or off. Right after TRANSITION the switch is not
// animated and the script goes on; otherwise the window hides and the script yields before a message or a
// transition, so that the switch's animation runs first.
static int OpNovelMode(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (PreviousOpcode == 0x4a) {
    SwitchFullScreenText(ins.arg[0], 1);
    return STEP_GO_ON;
  }
  SwitchFullScreenText(ins.arg[0], 0);
  uint32_t pc = ScriptPosition.pc;
  uint8_t next = pc < ScriptPosition.size ? ScriptPosition.buffer[pc] : 0;
  return next == 0x41 || next == 0x42 || next == 0x4a ? STEP_YIELD : STEP_GO_ON;
}

// CHOICE: the options into the choice block, the pointer glides towards them and the rows slide in; the
// script waits while the block is open. A variable operand is read now.
static int OpChoice(const ScriptInstruction& ins, const ScriptRunContext&) {
  MessageState.readSkip = 0;
  MessageState.skip = 0;
  MsgWindowSkin.fadeActive = 0;
  StartCursorMove(400, 200, 350);
  memset(&ChoiceBlock, 0, sizeof ChoiceBlock);
  int count = ins.choiceCount < 1 ? 1 : ins.choiceCount > SCRIPT_MAX_CHOICES ? SCRIPT_MAX_CHOICES : ins.choiceCount;
  for (int i = 0; i < count; i++) {
    const ScriptChoiceOption& from = ins.choices[i];
    ChoiceRecord& to = ChoiceBlock.options[i];
    to.readId = from.readId;
    if (from.text) CopyTextField(to.text, from.text);
    to.actionType = from.actionType;
    to.operationKind = from.kind;
    to.variable = from.variable;
    to.operand = from.value;
    if (from.actionType == CHOICE_ACTION_VARIABLE && from.isVar) {
      if (!ScriptVariableIndexOk(from.value)) return RefuseScript("variable index outside 0..2999", ins.start);
      to.operand = ScriptVariables[from.value];
    }
    // An operation whose variable is outside the table could never be carried out (nor a save holding it
    // loaded).
    if (from.actionType == CHOICE_ACTION_VARIABLE &&
        !VariableOperationIndexesOk(to.operationKind, to.variable, to.operand))
      return RefuseScript("variable index outside 0..2999", ins.start);
    to.jumpOffset = from.target;
    if (from.scenario) Cp932CopyBounded(to.scenarioName, sizeof to.scenarioName, from.scenario);
  }
  ChoiceBlock.count = (uint32_t)count;
  ChoiceBlock.active = 1;
  ChoiceBlock.redrawRows = ChoiceBlock.redrawQuestion = 1;
  // In full-screen text mode a box says choices do not belong there, and play goes on (with that mode).
  if (FullScreenTextState.mode != 0)
    ShowMessageBox(BOX_ICON_INFO, GetResourceString(RES_SCRIPT_ERROR), "%s", kChoiceOnPageText);
  StartChoiceSlideIn();
  return STEP_YIELD;
}

static int OpSeStop(const ScriptInstruction& ins, const ScriptRunContext&) {
  ScriptStopSoundEffect(ins.arg[0]);
  return STEP_GO_ON;
}

// MOVIE: skip modes end; a movie that cannot be opened or started shows its box and play goes on at the next
// frame (the run returns 0 without a close request). The mode byte picks full screen (0, 1) or over the
// scene (2); another mode is a movie that cannot be played (text 16).
static int OpMovie(const ScriptInstruction& ins, const ScriptRunContext&) {
  MessageState.skip = 0;
  MessageState.readSkip = 0;
  switch (ScriptPlayMovie(ins.arg[0], ins.text[1])) {
    case SCRIPT_MOVIE_OPEN_FAILED:
      ShowMessageBox(BOX_ICON_ERROR, GetResourceString(RES_SCRIPT_ERROR), GetResourceString(RES_CANNOT_OPEN_FILE),
                     ins.text[1]);
      return STEP_FATAL;
    case SCRIPT_MOVIE_START_FAILED:
      ShowMessageBox(BOX_ICON_ERROR, GetResourceString(RES_SCRIPT_ERROR), "%s", GetResourceString(RES_MOVIE_FAILED));
      return STEP_FATAL;
    default:
      HideMsgWindow();  // the window stays hidden while the movie plays
      return STEP_YIELD;
  }
}

// ---------------------------------------------------------------------------------------------------------
// The stage: layers, scrolls, the picture layer and transitions. Layer and sprite numbers outside their
// records are refused as malformed scripts; a picture that cannot be loaded stops the script with its name.

// A coordinate operand: with its bit of the flags set it names a variable whose value is the coordinate.
static int ResolveCoordinate(int32_t* v, int flags, int bit, const ScriptInstruction& ins) {
  if (!(flags & bit)) return 1;
  if (!ScriptVariableIndexOk(*v)) return RefuseScript("variable index outside 0..2999", ins.start), 0;
  *v = ScriptVariables[*v];
  return 1;
}

static int StageLoadResult(int result, const char* failed) {
  if (result == kStageOpOk) return STEP_GO_ON;
  if (result == kStageOpMemoryError) {
    ShowMessageBox(BOX_ICON_ERROR, GetResourceString(RES_SCRIPT_ERROR), "%s", GetResourceString(RES_OUT_OF_MEMORY));
    PostCloseMessage();
    s_run.halted = 1;
    s_run.haltedLoad = ScriptLoadGeneration();
  } else {
    ReportScriptFileError(failed);
  }
  return STEP_FATAL;
}

static int SpriteNumberOk(int32_t s) { return s >= 0 && s <= 2; }

static int OpBgLoad(const ScriptInstruction& ins, const ScriptRunContext&) {
  int32_t x = ins.arg[0], y = ins.arg[1];
  if (!ResolveCoordinate(&x, ins.arg[3], 1, ins) || !ResolveCoordinate(&y, ins.arg[3], 2, ins)) return STEP_FATAL;
  char failed[kStageFileNameSize];
  return StageLoadResult(StageBgLoad(x, y, (uint32_t)ins.arg[2], ins.text[4], failed), failed);
}

static int OpBgShow(const ScriptInstruction& ins, const ScriptRunContext&) {
  StageBgShow(ins.arg[0] != 0);
  return STEP_GO_ON;
}

static int OpSpriteLoad(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (!SpriteNumberOk(ins.arg[0])) return RefuseScript("sprite number outside 0..2", ins.start);
  int32_t x = ins.arg[1], y = ins.arg[2];
  if (!ResolveCoordinate(&x, ins.arg[4], 1, ins) || !ResolveCoordinate(&y, ins.arg[4], 2, ins)) return STEP_FATAL;
  char failed[kStageFileNameSize];
  return StageLoadResult(StageSpriteLoad(ins.arg[0], x, y, (uint32_t)ins.arg[3], ins.text[5], failed), failed);
}

static int OpSpriteShow(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (!SpriteNumberOk(ins.arg[0])) return RefuseScript("sprite number outside 0..2", ins.start);
  StageSpriteShow(ins.arg[0], ins.arg[1] != 0);
  return STEP_GO_ON;
}

static int OpLayerBlend(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (!SpriteNumberOk(ins.arg[0])) return RefuseScript("sprite number outside 0..2", ins.start);
  StageLayerBlend(ins.arg[0], ins.arg[1] != 0);
  return STEP_GO_ON;
}

static int OpTransition(const ScriptInstruction& ins, const ScriptRunContext& ctx) {
  StageTransition(ins.arg[0], (uint32_t)ins.arg[1], SkippableScriptFlag != 0, ctx.now);
  if (ScriptVariables[VAR_KEEP_WINDOW] == 0) HideMsgWindow();
  return STEP_YIELD;
}

// Animations. Layers outside 0..3 and parts outside 0..99 are refused as malformed scripts.
static int AnimPartOk(const ScriptInstruction& ins) {
  if (ins.arg[0] < 0 || ins.arg[0] >= kAnimationLayerCount) return RefuseScript("layer number outside 0..3", ins.start), 0;
  if (ins.arg[1] < 0 || ins.arg[1] >= kAnimationPartCount) return RefuseScript("animation part outside 0..99", ins.start), 0;
  return 1;
}

static int OpAnimLoad(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (ins.arg[0] < 0 || ins.arg[0] >= kStageLayerCount) return RefuseScript("layer number outside 0..3", ins.start);
  int32_t x = ins.arg[1], y = ins.arg[2];
  if (!ResolveCoordinate(&x, ins.arg[3], 1, ins) || !ResolveCoordinate(&y, ins.arg[3], 2, ins)) return STEP_FATAL;
  char failed[kStageFileNameSize];
  return StageLoadResult(StageAnimLoad(ins.arg[0], x, y, ins.text[4], failed), failed);
}

static int OpAnimPartStop(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (!AnimPartOk(ins)) return STEP_FATAL;
  StopAnimationPartAtEnd(ins.arg[0], ins.arg[1], ins.arg[2] != 0);
  return ins.arg[2] != 0 ? STEP_YIELD : STEP_GO_ON;  // the wait test then holds the script
}

static int OpAnimPartStart(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (!AnimPartOk(ins)) return STEP_FATAL;
  StartAnimationPart(ins.arg[0], ins.arg[1], PlatformTimeMs());
  return ins.arg[2] != 0 ? STEP_YIELD : STEP_GO_ON;
}

static int OpAnimPartHide(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (!AnimPartOk(ins)) return STEP_FATAL;
  HideAnimationPart(ins.arg[0], ins.arg[1]);
  return ins.arg[2] != 0 ? STEP_YIELD : STEP_GO_ON;
}

static int OpAnimImagePos(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (ins.arg[0] < 0 || ins.arg[0] >= kAnimationLayerCount) return RefuseScript("layer number outside 0..3", ins.start);
  // Operand n names frame record n + 1 (records counted from 0).
  if (ins.arg[1] < -1 || ins.arg[1] + 1 >= kAnimationMaxFrames)
    return RefuseScript("animation image outside the frame records", ins.start);
  SetAnimationImagePos(ins.arg[0], ins.arg[1] + 1, ins.arg[3], ins.arg[4]);
  return ins.arg[2] != 0 ? STEP_YIELD : STEP_GO_ON;
}

static int OpRuleLoad(const ScriptInstruction& ins, const ScriptRunContext&) {
  char failed[kStageFileNameSize];
  return StageLoadResult(StageRuleLoad(ins.text[0], failed), failed);
}

static int OpRuleFree(const ScriptInstruction&, const ScriptRunContext&) {
  StageRuleFree();
  return STEP_GO_ON;
}

static int OpScrollSet(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (ins.arg[0] < 0 || ins.arg[0] >= kStageLayerCount) return RefuseScript("layer number outside 0..3", ins.start);
  StageScrollSet(ins.arg[0], (int16_t)ins.arg[1], (int16_t)ins.arg[2], ins.arg[3]);
  return STEP_GO_ON;
}

static int OpScrollStart(const ScriptInstruction&, const ScriptRunContext& ctx) {
  StageScrollStart(ctx.now);
  HideMsgWindow();
  return STEP_YIELD;
}

static int OpPictureLoad(const ScriptInstruction& ins, const ScriptRunContext&) {
  int32_t x = ins.arg[0], y = ins.arg[1];
  if (!ResolveCoordinate(&x, ins.arg[3], 1, ins) || !ResolveCoordinate(&y, ins.arg[3], 2, ins)) return STEP_FATAL;
  char failed[kStageFileNameSize];
  return StageLoadResult(StagePictureLoad(x, y, (uint32_t)ins.arg[2], ins.text[4], failed), failed);
}

static int OpPictureShow(const ScriptInstruction& ins, const ScriptRunContext&) {
  StagePictureShow(ins.arg[0] != 0);
  return STEP_GO_ON;
}

// "[%s]" + "the frame size of the small panel is wrong" (code page 932).
static const char kPanelRectText[] =
    "[%s]\x8f\xac\x83p\x83l\x83\x8b\x82\xcc\x83t\x83\x8c\x81[\x83\x80\x83T\x83" "C\x83Y\x82\xaa\x88\xe1\x82\xa2\x82\xdc\x82\xb7";

static int OpPictureRect(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (!StagePictureRect(ins.arg[0], ins.arg[1], ins.arg[2], ins.arg[3]))
    ShowMessageBox(BOX_ICON_INFO, GetResourceString(RES_SCRIPT_ERROR), kPanelRectText, ScriptPosition.name);
  return STEP_GO_ON;
}

// ---------------------------------------------------------------------------------------------------------
// Weather, the overlay picture and effect animations. An overlay or stencil that cannot be loaded shows the
// box and play goes on; an effect that cannot be loaded stops the script. An effect slot outside the
// manager's three is refused as a malformed script; an instance outside its sixteen is ignored (the manager
// starts and stops only its own). Without a manager the effect opcodes do nothing.

// The box for "<name><ext>", after which play goes on.
static void ReportMissingPicture(const char* name, const char* ext) {
  char file[kStageFileNameSize];
  snprintf(file, sizeof file, "%s%s", name, ext);
  ShowFileErrorBox(file);
}

// Any kind is kept (one the drawing does not know draws nothing); the parameter picks one of the two rows of
// spawn intervals, and any other is outside the format.
static int OpWeather(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (ins.arg[1] < 0 || ins.arg[1] >= kWeatherParamRows)
    return RefuseScript("weather parameter outside 0..1", ins.start);
  SetWeather(ins.arg[0], ins.arg[1]);
  return STEP_GO_ON;
}

static int OpFilLoad(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (!LoadFilMask("CHIP.ARC", ins.text[0])) ReportMissingPicture(ins.text[0], ".fil");
  return STEP_GO_ON;
}

static int OpFilFree(const ScriptInstruction&, const ScriptRunContext&) {
  FreeFilMask();
  return STEP_GO_ON;
}

static int OpOverlayLoad(const ScriptInstruction& ins, const ScriptRunContext&) {
  int32_t x = ins.arg[1], y = ins.arg[2];
  if (!ResolveCoordinate(&x, ins.arg[0], 1, ins) || !ResolveCoordinate(&y, ins.arg[0], 2, ins)) return STEP_FATAL;
  if (!LoadOverlayImage(x, y, ins.text[3])) ReportMissingPicture(ins.text[3], ".wip");
  return STEP_GO_ON;
}

static int OpOverlayFree(const ScriptInstruction&, const ScriptRunContext&) {
  FreeOverlayImage();
  return STEP_GO_ON;
}

static int OpOverlayMove(const ScriptInstruction& ins, const ScriptRunContext& ctx) {
  MoveOverlayImage(ins.arg[0], ins.arg[1], (uint32_t)ins.arg[2], ctx.now);
  return STEP_GO_ON;
}

static int EffectSlotOk(int32_t s) { return s >= 0 && s < kEffectSlots; }

static int OpEffectLoad(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (!Effects) return STEP_GO_ON;
  if (!EffectSlotOk(ins.arg[0])) return RefuseScript("effect slot outside 0..2", ins.start);
  if (!CreateEffect(ins.arg[0], Effects, ins.text[2], (uint32_t)(uint8_t)ins.arg[1])) {
    DeleteEffect(ins.arg[0], Effects);
    ReportScriptFileError(ins.text[2]);
    return STEP_FATAL;
  }
  return STEP_GO_ON;
}

static int OpEffectFree(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (!Effects) return STEP_GO_ON;
  if (!EffectSlotOk(ins.arg[0])) return RefuseScript("effect slot outside 0..2", ins.start);
  DeleteEffect(ins.arg[0], Effects);
  return STEP_GO_ON;
}

static int OpEffectStart(const ScriptInstruction& ins, const ScriptRunContext& ctx) {
  if (!Effects) return STEP_GO_ON;
  if (!EffectSlotOk(ins.arg[0])) return RefuseScript("effect slot outside 0..2", ins.start);
  StartEffectInstance(ins.arg[1], Effects, (uint32_t)ins.arg[5], ins.arg[0], ins.arg[3], ins.arg[4], ins.arg[2] != 0,
                      ctx.now);
  return STEP_GO_ON;
}

static int OpEffectStop(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (!Effects) return STEP_GO_ON;
  StopEffectInstance(ins.arg[0], Effects);
  return STEP_GO_ON;
}

// ---------------------------------------------------------------------------------------------------------
// Zoom, the picture layer's moves, the quake and the colour overlay.

static int OpSpriteZoom(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (!SpriteNumberOk(ins.arg[0])) return RefuseScript("sprite number outside 0..2", ins.start);
  StageSpriteZoom(ins.arg[0], ins.arg[1]);
  return STEP_GO_ON;
}

static int OpZoomOrigin(const ScriptInstruction& ins, const ScriptRunContext&) {
  StageZoomOrigin(ins.arg[0], ins.arg[1]);
  return STEP_GO_ON;
}

static int OpZoomSet(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (ins.arg[0] < 0 || ins.arg[0] >= kStageLayerCount) return RefuseScript("layer number outside 0..3", ins.start);
  StageZoomSet(ins.arg[0], ins.arg[1], ins.arg[2]);
  return STEP_GO_ON;
}

static int OpZoomStart(const ScriptInstruction&, const ScriptRunContext& ctx) {
  StartZoomAnimations(ctx.now);
  HideMsgWindow();
  return STEP_YIELD;
}

// "The background cannot be shrunk; it is shown at its natural size" (code page 932).
static const char kBgShrinkText[] =
    "\x94\x77\x8c\x69\x82\xcd\x8f\x6b\x8f\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42\x93\x99\x94\x7b\x82"
    "\xc5\x95\x5c\x8e\xa6\x82\xb5\x82\xdc\x82\xb7";

static int OpBgZoom(const ScriptInstruction& ins, const ScriptRunContext&) {
  if (!StageBgZoom(ins.arg[0], ins.arg[1], ins.arg[2]))
    ShowMessageBox(BOX_ICON_INFO, GetResourceString(RES_SCRIPT_ERROR), "%s", kBgShrinkText);
  return STEP_GO_ON;
}

static int OpZoomAnchor(const ScriptInstruction& ins, const ScriptRunContext&) {
  StageZoomAnchor(ins.arg[0]);
  return STEP_GO_ON;
}

static int OpZoomCentre(const ScriptInstruction& ins, const ScriptRunContext&) {
  StageZoomCentre(ins.arg[0], ins.arg[1]);
  return STEP_GO_ON;
}

// The prepared scrolls and the prepared zoom animations start together, both from the pass's `now`.
static int OpScrollZoomStart(const ScriptInstruction&, const ScriptRunContext& ctx) {
  StageScrollStart(ctx.now);
  StartZoomAnimations(ctx.now);
  HideMsgWindow();
  return STEP_YIELD;
}

static int OpPictureMove(const ScriptInstruction& ins, const ScriptRunContext& ctx) {
  StagePictureMove(ins.arg[0], ins.arg[1], ins.arg[2], ctx.now);
  HideMsgWindow();
  return STEP_YIELD;
}

static int OpPicturePan(const ScriptInstruction& ins, const ScriptRunContext& ctx) {
  StagePicturePan(ins.arg[0], ins.arg[1], ins.arg[2], ctx.now);
  HideMsgWindow();
  return STEP_YIELD;
}

static int OpQuake(const ScriptInstruction& ins, const ScriptRunContext&) {
  int skipping = MessageState.skip || MessageState.readSkip;
  if (!StageQuake(ins.arg[0], ins.arg[1], ins.arg[2], skipping, Settings.EffectSkip != 0)) return STEP_GO_ON;
  if (QuakeWaiting()) HideMsgWindow();  // started, and waited for
  return STEP_YIELD;
}

static int OpQuakeStop(const ScriptInstruction&, const ScriptRunContext&) {
  StageQuakeStop();
  return STEP_GO_ON;
}

static int OpColourOverlay(const ScriptInstruction& ins, const ScriptRunContext&) {
  StageColourOverlay(ins.arg[0], (uint32_t)ins.arg[1], ins.arg[2] != 0, (uint32_t)ins.arg[3], Settings.EffectSkip != 0);
  return STEP_GO_ON;
}

static int OpColourOverlayOff(const ScriptInstruction&, const ScriptRunContext&) {
  StageColourOverlayOff();
  return STEP_GO_ON;
}

// ---------------------------------------------------------------------------------------------------------
// Saves. The quick load goes on at the loaded position (or, when refused, behind the instruction).

static int OpSaveLock(const ScriptInstruction& ins, const ScriptRunContext&) {
  SaveLock = (uint32_t)ins.arg[0];
  return STEP_GO_ON;
}

static int OpAutosave(const ScriptInstruction&, const ScriptRunContext&) {
  AutosaveRequest = 1;
  return STEP_GO_ON;
}

static int OpQuickLoad(const ScriptInstruction&, const ScriptRunContext&) {
  LoadGame(kSaveQuickSlot, 0);
  return STEP_YIELD;
}

static int OpQuickSave(const ScriptInstruction&, const ScriptRunContext&) {
  QuickSave();
  return STEP_GO_ON;
}

static int OpRegionLoad(const ScriptInstruction& ins, const ScriptRunContext&) {
  // The ".tbl" name, also as the failure box names it; one too long for the record's field fails alike.
  char name[SCRIPT_FILE_LIMIT + 5];
  snprintf(name, sizeof name, "%s.tbl", ins.text[0]);
  if (!LoadRegionMap(name, "CHIP.ARC")) {
    ReportScriptFileError(name);
    return STEP_FATAL;
  }
  return STEP_GO_ON;
}

static int OpRegionRead(const ScriptInstruction& ins, const ScriptRunContext&) {
  ScriptVariables[ins.arg[0]] = RegionMap.clickState;
  ScriptVariables[ins.arg[1]] = RegionMap.hoverRegion;
  return STEP_YIELD;
}

static int OpRegionClear(const ScriptInstruction&, const ScriptRunContext&) {
  ClearRegionMap();
  return STEP_GO_ON;
}

static int OpConfigScreen(const ScriptInstruction&, const ScriptRunContext&) {
  OpenConfigScreen();
  return STEP_YIELD;
}

static int OpMailShow(const ScriptInstruction&, const ScriptRunContext& ctx) {
  ScriptShowMail(ScriptVariables[VAR_MAIL_NUMBER], ctx.now);
  return STEP_YIELD;
}

// The maker's page, a constant of the program: no script or data can change what is handed to the opener.
static const char kMakerPage[] = "https://nolt.example/briarchorus/";

static int OpOpenWebPage(const ScriptInstruction&, const ScriptRunContext&) {
  PlatformOpenAddress(kMakerPage);  // a missing opener is no error for the game
  return STEP_GO_ON;
}

// LOAD_SCREEN and SAVE_SCREEN: the screen in its mode, script-opened (no switch) while variable 997 is 0,
// its cursor reset when the pointer is in use.
static int OpenScreenFromScript(int mode, const ScriptRunContext& ctx) {
  if (ScriptVariables[VAR_SCREEN_SWITCH] == 0) SaveLoadScreen.scriptOpened = 1;
  if (!OpenSaveLoadScreen(ctx.mouseInUse, mode)) SaveLoadScreen.scriptOpened = 0;
  return STEP_YIELD;
}
static int OpLoadScreen(const ScriptInstruction&, const ScriptRunContext& ctx) { return OpenScreenFromScript(1, ctx); }
static int OpSaveScreen(const ScriptInstruction&, const ScriptRunContext& ctx) { return OpenScreenFromScript(0, ctx); }

// The one place where each opcode's effect is attached; every opcode of the decoding table has its handler
// here. The comment names the records the effect writes.
static const struct {
  uint8_t code;
  ScriptOpHandler handler;
} kHandlers[] = {
    {0x01, OpIf},
    {0x02, OpChoice},  // CHOICE: ChoiceBlock from ins.choices, cursor glide, choice window slide-in
    {0x03, OpVar},
    {0x04, OpQuit},
    {0x05, OpWait},
    {0x06, OpGoto},
    {0x07, OpJump},
    {0x08, OpTextStyle},  // TEXT_STYLE: MessageState.style
    {0x09, OpCall},
    {0x0a, OpReturn},
    {0x0b, OpTimerStart},
    {0x0c, OpTimerTest},
    {0x21, OpBgmPlay},  // BGM_PLAY: ScriptBgm, music channel
    {0x22, OpBgmStop},  // BGM_STOP
    {0x23, OpVoicePlay},  // VOICE_PLAY: backlog voice, voice channel, LipSyncLink
    {0x24, OpVoiceStop},  // VOICE_STOP
    {0x25, OpSePlay},  // SE_PLAY: ScriptSoundEffect (no wait when the effect cannot play)
    {0x26, OpSeStop},  // SE_STOP
    {0x41, OpMsg},  // MSG: MessageState, backlog, read-text flags, message window
    {0x42, OpMsgNamed},  // MSG_NAMED
    {0x43, OpAnimLoad},  // ANIM_LOAD: AnimationSlot, StageLayer
    {0x44, OpAnimPartStop},  // ANIM_PART_STOP
    {0x45, OpAnimPartStart},  // ANIM_PART_START (reads the clock afresh)
    {0x46, OpBgLoad},  // BG_LOAD: StageLayer 0
    {0x47, OpBgShow},  // BG_SHOW
    {0x48, OpSpriteLoad},  // SPRITE_LOAD: StageLayer 1..3
    {0x49, OpSpriteShow},  // SPRITE_SHOW
    {0x4a, OpTransition},  // TRANSITION: TransitionState
    {0x4b, OpScrollSet},  // SCROLL_SET
    {0x4c, OpScrollStart},  // SCROLL_START
    {0x4d, OpQuake},  // QUAKE: QuakeState (yields once in skip modes; with a count above 0 it waits)
    {0x4e, OpWeather},  // WEATHER: WeatherEffectState
    {0x4f, OpAnimPartHide},  // ANIM_PART_HIDE
    {0x50, OpRegionLoad},  // REGION_LOAD: RegionMap
    {0x51, OpRegionRead},  // REGION_READ
    {0x52, OpRegionClear},  // REGION_CLEAR
    {0x53, OpOverlayLoad},  // OVERLAY_LOAD: OverlayImage
    {0x54, OpRuleLoad},  // RULE_LOAD: RuleImage
    {0x55, OpRuleFree},  // RULE_FREE
    {0x56, OpOverlayFree},  // OVERLAY_FREE
    {0x57, OpOverlayMove},  // OVERLAY_MOVE
    {0x58, OpAnimImagePos},  // ANIM_IMAGE_POS
    {0x59, OpFilLoad},  // FIL_LOAD: the weather stencil
    {0x60, OpFilFree},  // FIL_FREE
    {0x61, OpMovie},  // MOVIE: MovieMode, MovieWaitMode, the movie
    {0x62, OpQuakeStop},  // QUAKE_STOP
    {0x63, OpLayerBlend},  // LAYER_BLEND
    {0x64, OpSpriteZoom},  // SPRITE_ZOOM: StageLayer 1..3
    {0x65, OpZoomOrigin},  // ZOOM_ORIGIN: StageZoom
    {0x66, OpZoomSet},  // ZOOM_SET
    {0x67, OpZoomStart},  // ZOOM_START
    {0x68, OpBgZoom},  // BG_ZOOM
    {0x69, OpZoomAnchor},  // ZOOM_ANCHOR
    {0x70, OpScrollZoomStart},  // SCROLL_ZOOM_START
    {0x71, OpFaceLoad},  // FACE_LOAD: FaceIconState
    {0x72, OpFaceFree},  // FACE_FREE
    {0x73, OpPictureLoad},  // PICTURE_LOAD: PictureLayer
    {0x74, OpPictureShow},  // PICTURE_SHOW
    {0x75, OpPictureRect},  // PICTURE_RECT
    {0x76, OpPictureMove},  // PICTURE_MOVE
    {0x77, OpPicturePan},  // PICTURE_PAN
    {0x78, OpColourOverlay},  // COLOUR_OVERLAY: ColourOverlay
    {0x79, OpColourOverlayOff},  // COLOUR_OVERLAY_OFF
    {0x81, OpCursorKind},  // CURSOR_KIND: FrameClocks.cursorKind
    {0x82, OpAutoOnce},  // AUTO_ONCE: SkipState
    {0x83, OpLoadScreen},
    {0x84, OpSaveScreen},
    {0x85, OpSaveLock},
    {0x86, OpSkipToVar},
    {0x87, OpSkipTest},
    {0x88, OpNop},
    {0x89, OpBacklogClear},  // BACKLOG_CLEAR: BacklogRing, SkipState
    {0x8a, OpNop},
    {0x8b, OpConfigScreen},  // CONFIG_SCREEN
    {0x8c, OpScenario},
    {0x8d, OpMailShow},  // MAIL_SHOW
    {0x8e, OpAutosave},
    {0xb1, OpZoomCentre},  // ZOOM_CENTRE
    {0xb2, OpEffectLoad},  // EFFECT_LOAD: EffectManager
    {0xb3, OpEffectFree},  // EFFECT_FREE
    {0xb4, OpEffectStart},  // EFFECT_START
    {0xb5, OpEffectStop},  // EFFECT_STOP
    {0xb6, OpAppend},  // APPEND: MessageState, backlog, read-text flags
    {0xe0, OpChapterTitle},  // CHAPTER_TITLE: ChapterTitle
    {0xe1, OpOpenWebPage},  // OPEN_WEB_PAGE
    {0xe2, OpQuickLoad},
    {0xe3, OpQuickSave},
    {0xe4, OpNovelMode},  // NOVEL_MODE: FullScreenTextState, message window
    {0xe5, OpPageClear},  // PAGE_CLEAR: FullScreenTextState
    {0xff, OpEnd},
};

static ScriptOpHandler HandlerFor(uint8_t code) {
  struct Index {
    ScriptOpHandler byCode[256] = {};
    Index() {
      for (const auto& h : kHandlers) byCode[h.code] = h.handler;
      for (int code = 0; code < 256; code++)
        if (FindScriptOpcode((uint8_t)code) && !byCode[code]) {
          // A decodable opcode without an effect is a defect of this table, found by any test that runs a script.
          fprintf(stderr, "interpreter: opcode 0x%02x has no handler\n", code);
          abort();
        }
    }
  };
  static const Index index;
  return index.byCode[code];
}

// ---------------------------------------------------------------------------------------------------------
// The loop

// Every wait the script can be in, each tested on every call and in this order (a test may also tidy its own
// records, as the sound effects' does).
static int InterpreterWaitStates() {
  int wait = 0;
  wait |= MovieMode != 0 && MovieWaitMode != 0;  // a movie started with a waiting mode runs
  wait |= QuakeWaiting();
  wait |= ScriptSoundEffectWaiting() != 0;  // also clears the records of effects that have finished
  wait |= AnyAnimationWaiting();
  wait |= MailState.shown != 0;  // the mail image is shown
  wait |= ZoomAnimationRunning();
  wait |= PictureLayerMoving();  // the picture layer moves or pans
  wait |= MailState.fadeRunning != 0;  // the mail image fades
  wait |= ConfigScreenOpen();
  wait |= SaveLoadScreenOpen();
  wait |= YesNoDialog.open != 0;
  wait |= SkipState.autoOnce != 0;
  wait |= ScriptTimer.wait != 0;
  wait |= ChoiceBlock.active != 0;
  wait |= TransitionRunning();
  wait |= LayerScrollRunning();
  wait |= MessageState.pending != 0;
  wait |= FullScreenTextState.switching && MsgWindowSkin.fadeActive;  // a mode switch's animation runs
  return wait;
}

int RunScript(int mouseInUse, uint32_t now) {
  if (!ScriptPosition.buffer || ScriptHalted()) return 0;

  // A skipped message releases itself once it is fully shown.
  if ((MessageState.skip || MessageState.readSkip) && MessageState.pending && MessageState.fullyShown) {
    MessageState.messageWaiting = 0;
    MessageState.pending = 0;
  }
  // Lip-sync end: once the linked voice ended, its part finishes its cycle.
  LipSyncEndTest(ScriptVoicePlaying());

  if (InterpreterWaitStates()) return 1;

  ScriptRunContext ctx{mouseInUse, now};
  uint32_t executed = 0;
  ScriptInstruction ins;
  const char* why = nullptr;
  for (;;) {
    // IFs run ahead of the instruction they guard and never become PreviousOpcode.
    for (;;) {
      if (s_run.instructionLimit && executed >= s_run.instructionLimit) return 1;
      uint32_t pc = ScriptPosition.pc;
      if (pc >= ScriptPosition.size) return RefuseScript("the script runs past its end (no END)", pc), 0;
      if (ScriptPosition.buffer[pc] != 0x01) break;
      executed++;
      if (!DecodeScriptInstruction(ScriptPosition.buffer, ScriptPosition.size, pc, &ins, &why))
        return RefuseScript(why, pc), 0;
      ScriptPosition.pc = pc + ins.length;
      if (OpIf(ins, ctx) == STEP_FATAL) return 0;
    }
    executed++;
    uint32_t pc = ScriptPosition.pc;
    uint8_t code = ScriptPosition.buffer[pc];
    int step;
    if (!FindScriptOpcode(code)) {
      memset(&ins, 0, sizeof ins);
      ins.start = pc;
      ShowRepeatingBox(ins, kUnknownOpcodeText);
      if (!TransitionRunning()) PostCloseMessage();
      step = STEP_YIELD;
    } else {
      if (!DecodeScriptInstruction(ScriptPosition.buffer, ScriptPosition.size, pc, &ins, &why))
        return RefuseScript(why, pc), 0;
      ScriptPosition.pc = pc + ins.length;
      if (code != 0xff) s_run.repeatValid = 0;
      step = HandlerFor(code)(ins, ctx);
    }
    PreviousOpcode = code;
    if (step == STEP_FATAL) return 0;
    if (step == STEP_YIELD) return 1;
  }
}
