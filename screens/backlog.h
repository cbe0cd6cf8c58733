// Where the message window and the message opcodes meet the backlog ring (the last 256 messages and choice
// lists). The ring itself is not built yet: these calls keep their places and answer as an empty ring does.
#pragma once
#include <cstdint>

// MSG, MSG_NAMED: records the message just put into MessageState as the newest backlog entry; `voiced` is 1
// when the instruction before it was VOICE_PLAY (whose voice the entry then keeps), else the entry has none.
void BacklogRecordMessage(int voiced);

// APPEND: the newest entry receives the whole message text and its colour bytes again.
void BacklogAppendMessage();

// BACKLOG_CLEAR: the whole ring is emptied.
void BacklogClear();

// Entries the ring holds (0..256).
uint32_t BacklogEntryCount();

// The voice file name of the newest entry, or null when it has none (or the ring is empty).
const char* BacklogNewestVoice();
