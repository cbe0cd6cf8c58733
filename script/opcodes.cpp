/*
 * Holds the opcode rows and serves three lookups over them: by byte through an index built once on
 * first use, by mnemonic through a scan of the rows, and the whole array with its row count. Each
 * row's operand list is written with the shorthand macros below. Any operand slots a row leaves
 * out are zero-initialised, which is OPERAND_NONE and so ends the list. The table is read-only
 * after static initialisation.
 */
#include "script/opcodes.h"

#include <strings.h>

// Each shorthand is a brace initialiser of one ScriptOperandSpec, {type, limit}. Only STR sets a
// limit; the others leave it at 0, which the non-string operand types do not use.
#define U8 {OPERAND_U8, 0}
#define I8 {OPERAND_I8, 0}
#define U16 {OPERAND_U16, 0}
#define I16 {OPERAND_I16, 0}
#define I32 {OPERAND_I32, 0}
#define VARI {OPERAND_VAR, 0}
#define RID {OPERAND_READ_ID, 0}
#define TARGET {OPERAND_TARGET, 0}
#define SKIP {OPERAND_SKIP, 0}
#define PAD {OPERAND_PAD, 0}
// The argument is the longest string accepted before its NUL. For example, STR(SCRIPT_NAME_LIMIT)
// takes up to 12 bytes plus the terminator, so the field can occupy 13 bytes.
#define STR(n) {OPERAND_STRING, (n)}
#define CHOICES {OPERAND_CHOICES, 0}

// Sorted by code. The operand lists follow the byte order of each instruction; sizes follow from them.
static const ScriptOpcodeInfo kOpcodes[] = {
    {0x01, "IF", YIELD_NEVER, -1, {U8, VARI, I16, SKIP, PAD}},
    {0x02, "CHOICE", YIELD_ALWAYS, -1, {CHOICES}},
    {0x03, "VAR", YIELD_NEVER, -1, {U8, I16, U8, I16, PAD}},
    {0x04, "QUIT", YIELD_OWN, -1, {}},
    {0x05, "WAIT", YIELD_ALWAYS, -1, {PAD}},
    {0x06, "GOTO", YIELD_NEVER, -1, {TARGET}},
    {0x07, "JUMP", YIELD_NEVER, -1, {STR(SCRIPT_NAME_LIMIT)}},
    {0x08, "TEXT_STYLE", YIELD_NEVER, -1, {I8, PAD}},
    {0x09, "CALL", YIELD_NEVER, -1, {STR(SCRIPT_NAME_LIMIT)}},
    {0x0a, "RETURN", YIELD_NEVER, -1, {}},
    {0x0b, "TIMER_START", YIELD_NEVER, -1, {U8, PAD}},
    {0x0c, "TIMER_TEST", YIELD_NEVER, -1, {VARI, PAD}},
    {0x21, "BGM_PLAY", YIELD_NEVER, -1, {U8, U16, STR(SCRIPT_BGM_LIMIT)}},
    {0x22, "BGM_STOP", YIELD_NEVER, -1, {U8, U16, PAD}},
    {0x23, "VOICE_PLAY", YIELD_NEVER, -1, {U8, I16, I16, STR(SCRIPT_VOICE_LIMIT)}},
    {0x24, "VOICE_STOP", YIELD_NEVER, -1, {PAD}},
    {0x25, "SE_PLAY", YIELD_IF_WAIT, 2, {I8, U8, U8, STR(SCRIPT_SE_LIMIT)}},
    {0x26, "SE_STOP", YIELD_NEVER, -1, {I8, PAD}},
    {0x41, "MSG", YIELD_ALWAYS, -1, {RID, I8, STR(SCRIPT_TEXT_LIMIT)}},
    {0x42, "MSG_NAMED", YIELD_ALWAYS, -1, {RID, I8, I8, STR(SCRIPT_TEXT_LIMIT), STR(SCRIPT_TEXT_LIMIT)}},
    {0x43, "ANIM_LOAD", YIELD_NEVER, -1, {I8, I16, I16, U8, STR(SCRIPT_FILE_LIMIT)}},
    {0x44, "ANIM_PART_STOP", YIELD_IF_WAIT, 2, {I8, I8, U8, PAD}},
    {0x45, "ANIM_PART_START", YIELD_IF_WAIT, 2, {I8, I8, U8, PAD}},
    {0x46, "BG_LOAD", YIELD_NEVER, -1, {U16, U16, I32, U8, STR(SCRIPT_FILE_LIMIT)}},
    {0x47, "BG_SHOW", YIELD_NEVER, -1, {I8, PAD}},
    {0x48, "SPRITE_LOAD", YIELD_NEVER, -1, {I8, I16, I16, I32, U8, STR(SCRIPT_FILE_LIMIT)}},
    {0x49, "SPRITE_SHOW", YIELD_NEVER, -1, {I8, U8, PAD}},
    {0x4a, "TRANSITION", YIELD_ALWAYS, -1, {U8, U16, PAD}},
    {0x4b, "SCROLL_SET", YIELD_NEVER, -1, {I8, I16, I16, I32, PAD}},
    {0x4c, "SCROLL_START", YIELD_ALWAYS, -1, {PAD}},
    {0x4d, "QUAKE", YIELD_OWN, -1, {I8, I8, I16, PAD}},
    {0x4e, "WEATHER", YIELD_NEVER, -1, {I8, I8, PAD}},
    {0x4f, "ANIM_PART_HIDE", YIELD_IF_WAIT, 2, {I8, I8, U8, PAD}},
    {0x50, "REGION_LOAD", YIELD_NEVER, -1, {STR(SCRIPT_FILE_LIMIT)}},
    {0x51, "REGION_READ", YIELD_ALWAYS, -1, {VARI, VARI, PAD}},
    {0x52, "REGION_CLEAR", YIELD_NEVER, -1, {PAD, PAD}},
    {0x53, "OVERLAY_LOAD", YIELD_NEVER, -1, {U8, I16, I16, STR(SCRIPT_FILE_LIMIT)}},
    {0x54, "RULE_LOAD", YIELD_NEVER, -1, {STR(SCRIPT_FILE_LIMIT)}},
    {0x55, "RULE_FREE", YIELD_NEVER, -1, {PAD}},
    {0x56, "OVERLAY_FREE", YIELD_NEVER, -1, {PAD}},
    {0x57, "OVERLAY_MOVE", YIELD_NEVER, -1, {I16, I16, I32, PAD}},
    {0x58, "ANIM_IMAGE_POS", YIELD_IF_WAIT, 2, {I8, I8, U8, I16, I16, PAD}},
    {0x59, "FIL_LOAD", YIELD_NEVER, -1, {STR(SCRIPT_FILE_LIMIT)}},
    {0x60, "FIL_FREE", YIELD_NEVER, -1, {PAD}},
    {0x61, "MOVIE", YIELD_ALWAYS, -1, {I8, STR(SCRIPT_FILE_LIMIT)}},
    {0x62, "QUAKE_STOP", YIELD_NEVER, -1, {PAD}},
    {0x63, "LAYER_BLEND", YIELD_NEVER, -1, {I8, U8, PAD}},
    {0x64, "SPRITE_ZOOM", YIELD_NEVER, -1, {I8, I16, PAD}},
    {0x65, "ZOOM_ORIGIN", YIELD_NEVER, -1, {I16, I16, PAD}},
    {0x66, "ZOOM_SET", YIELD_NEVER, -1, {I8, I16, I32, PAD}},
    {0x67, "ZOOM_START", YIELD_ALWAYS, -1, {PAD}},
    {0x68, "BG_ZOOM", YIELD_NEVER, -1, {I16, I16, I16, PAD}},
    {0x69, "ZOOM_ANCHOR", YIELD_NEVER, -1, {I8, PAD}},
    {0x70, "SCROLL_ZOOM_START", YIELD_ALWAYS, -1, {PAD}},
    {0x71, "FACE_LOAD", YIELD_NEVER, -1, {STR(SCRIPT_FILE_LIMIT)}},
    {0x72, "FACE_FREE", YIELD_NEVER, -1, {PAD}},
    {0x73, "PICTURE_LOAD", YIELD_NEVER, -1, {I16, I16, I32, U8, STR(SCRIPT_FILE_LIMIT)}},
    {0x74, "PICTURE_SHOW", YIELD_NEVER, -1, {I8, PAD}},
    {0x75, "PICTURE_RECT", YIELD_NEVER, -1, {I16, I16, I16, I16, PAD}},
    {0x76, "PICTURE_MOVE", YIELD_ALWAYS, -1, {I16, I16, I32, PAD}},
    {0x77, "PICTURE_PAN", YIELD_ALWAYS, -1, {I16, I16, I32, PAD}},
    {0x78, "COLOUR_OVERLAY", YIELD_NEVER, -1, {I8, U8, U8, I32, PAD}},
    {0x79, "COLOUR_OVERLAY_OFF", YIELD_NEVER, -1, {PAD}},
    {0x81, "CURSOR_KIND", YIELD_NEVER, -1, {I8, PAD}},
    {0x82, "AUTO_ONCE", YIELD_ALWAYS, -1, {PAD}},
    {0x83, "LOAD_SCREEN", YIELD_ALWAYS, -1, {PAD}},
    {0x84, "SAVE_SCREEN", YIELD_ALWAYS, -1, {PAD}},
    {0x85, "SAVE_LOCK", YIELD_NEVER, -1, {I8, PAD}},
    {0x86, "SKIP_TO_VAR", YIELD_NEVER, -1, {PAD, PAD}},
    {0x87, "SKIP_TEST", YIELD_NEVER, -1, {VARI, PAD}},
    {0x88, "NOP", YIELD_NEVER, -1, {PAD, PAD}},
    {0x89, "BACKLOG_CLEAR", YIELD_NEVER, -1, {PAD}},
    {0x8a, "NOP", YIELD_NEVER, -1, {PAD, PAD}},
    {0x8b, "CONFIG_SCREEN", YIELD_ALWAYS, -1, {PAD}},
    {0x8c, "SCENARIO", YIELD_NEVER, -1, {U16, PAD}},
    {0x8d, "MAIL_SHOW", YIELD_ALWAYS, -1, {PAD}},
    {0x8e, "AUTOSAVE", YIELD_NEVER, -1, {PAD}},
    {0xb1, "ZOOM_CENTRE", YIELD_NEVER, -1, {I16, I16, PAD}},
    {0xb2, "EFFECT_LOAD", YIELD_NEVER, -1, {I8, I8, STR(SCRIPT_FILE_LIMIT)}},
    {0xb3, "EFFECT_FREE", YIELD_NEVER, -1, {I8, PAD}},
    {0xb4, "EFFECT_START", YIELD_NEVER, -1, {I8, I8, U8, U16, U16, I32, PAD}},
    {0xb5, "EFFECT_STOP", YIELD_NEVER, -1, {I8, PAD}},
    {0xb6, "APPEND", YIELD_ALWAYS, -1, {RID, STR(SCRIPT_TEXT_LIMIT)}},
    {0xe0, "CHAPTER_TITLE", YIELD_NEVER, -1, {STR(SCRIPT_TEXT_LIMIT)}},
    {0xe1, "OPEN_WEB_PAGE", YIELD_NEVER, -1, {PAD}},
    {0xe2, "QUICK_LOAD", YIELD_ALWAYS, -1, {PAD}},
    {0xe3, "QUICK_SAVE", YIELD_NEVER, -1, {PAD}},
    {0xe4, "NOVEL_MODE", YIELD_OWN, -1, {I8, PAD}},
    {0xe5, "PAGE_CLEAR", YIELD_NEVER, -1, {PAD}},
    {0xff, "END", YIELD_OWN, -1, {}},
};

// Lookup is one array access once the index exists. A byte without a row, such as 0x00, 0x0d or
// 0x5a, finds a null slot and returns null.
const ScriptOpcodeInfo* FindScriptOpcode(uint8_t code) {
  struct Index {
    // The empty braces value-initialise all 256 slots to null before the constructor fills the
    // rows' codes.
    const ScriptOpcodeInfo* byCode[256] = {};
    Index() {
      // info.code is a uint8_t, so the index always stays within 0..255. A row is stored by its
      // address in kOpcodes, so returned pointers live as long as the program.
      for (const ScriptOpcodeInfo& info : kOpcodes) byCode[info.code] = &info;
    }
  };
  // This is a function-local static, so it is built on the first call only; C++11 makes that first
  // construction thread-safe.
  static const Index index;
  return index.byCode[code];
}

// The rows are scanned in code order and the first match wins. Two rows are named NOP (0x88 and
// 0x8a), so "NOP" or "nop" always yields the 0x88 row.
const ScriptOpcodeInfo* FindScriptOpcodeByName(const char* name) {
  for (const ScriptOpcodeInfo& info : kOpcodes)
    if (strcasecmp(info.name, name) == 0) return &info;
  return nullptr;
}

// This gives callers such as an assembler or tests the raw rows for iteration in code order.
const ScriptOpcodeInfo* ScriptOpcodeTable(int* count) {
  *count = (int)(sizeof kOpcodes / sizeof kOpcodes[0]);
  return kOpcodes;
}
