// Records of the text, choice and skip opcodes that the interpreter's control flow reads: the message
// record (its scenario number picks the row of read-text flags, its skip flags and pending flag take part in
// the wait test), the skip and auto-advance state, and the choice block that a taken option acts on.
//
// Lifetime: global, cleared at game initialisation and by the return to the title; the message record and
// the choice block are stored whole in every slot save, so their layouts are fixed (sizes asserted below).
// Writers: the message, choice and system opcodes, the message window and the input handlers.
#pragma once
#include <cstdint>

struct MessageStateRecord {
  uint32_t scenario;          // row of ReadTextBitmap; set by SCENARIO, restored by RETURN and by loading
  uint32_t skip;              // skip mode on
  uint32_t readSkip;          // read-skip active for the current message
  uint32_t clickInterrupted;  // a click ended a skip during the current message
  uint32_t messageWaiting;    // a message is on screen waiting for the player
  uint32_t windowHidden;      // the player hid the message window
  uint32_t pending;           // the interpreter waits for the current message
  uint32_t nameShown;         // the current message has a speaker name
  uint32_t readBefore;        // the current message was already read
  uint32_t showAll;           // a click during the reveal asks for the rest at once
  uint32_t fullyShown;        // the whole message has been revealed
  uint32_t textRedraw;        // the window text is to be redrawn
  uint32_t column;            // reveal column
  uint32_t line;              // reveal line
  uint32_t style;             // 0: 44 bytes a line; other: 22 bytes a line
  uint32_t skinNumber;        // message window skin loaded
  uint32_t revealedBytes;     // bytes of the text revealed so far
  int32_t nameColour;         // colour index of the speaker name
  int32_t textColour;         // colour index of the text
  uint8_t colourBytes[1024];  // one colour index per text byte
  char name[1024];            // speaker name, code page 932
  char text[1024];            // message text, code page 932; backslash n breaks a line
};
static_assert(sizeof(MessageStateRecord) == 3148, "saved whole: layout is fixed");

// The skip modes' other half (skip, read-skip and click-interrupted live in MessageState) and auto mode.
struct SkipStateRecord {
  uint32_t autoMode;          // auto mode on
  uint32_t autoClock;         // ms when the auto wait began
  uint32_t autoClockStarted;  // autoClock is set
  uint32_t autoOnce;          // the one-shot auto advance of AUTO_ONCE is armed
};

struct ChoiceRecord {
  uint8_t actionType;     // 3 variable operation, 6 jump, 7 load scenario
  uint8_t operationKind;  // type 3: the VAR kinds 0..6
  uint8_t pad0[2];
  uint32_t hovered;       // the choice window's hover state
  int32_t jumpOffset;     // type 6: offset from the start of the script
  uint16_t readId;        // message id of the option, marked read when taken
  uint8_t pad1[2];
  int32_t variable;       // type 3: destination variable index
  int16_t operand;        // type 3: operand, a variable operand already resolved
  char text[1024];        // option text, code page 932
  char scenarioName[262]; // type 7: script to load
};
static_assert(sizeof(ChoiceRecord) == 1308, "saved whole: layout is fixed");

struct ChoiceBlockRecord {
  uint32_t active;          // the choice window is open
  uint32_t redrawRows;      // the choice window is to be redrawn
  uint32_t redrawQuestion;  // the message window showing the question is to be redrawn
  uint32_t count;           // 1..4
  ChoiceRecord options[4];
};
static_assert(sizeof(ChoiceBlockRecord) == 5248, "saved whole: layout is fixed");

// The chapter title of CHAPTER_TITLE: at most 26 bytes and the terminator (the slot save stores it).
enum { kChapterTitleSize = 27 };
extern char ChapterTitle[kChapterTitleSize];

extern MessageStateRecord MessageState;
extern SkipStateRecord SkipState;
extern ChoiceBlockRecord ChoiceBlock;
