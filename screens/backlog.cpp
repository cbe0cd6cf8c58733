#include "screens/backlog.h"

// An empty ring until the backlog is built: nothing is recorded, nothing is there to replay.
void BacklogRecordMessage(int voiced) { (void)voiced; }
void BacklogAppendMessage() {}
void BacklogClear() {}
uint32_t BacklogEntryCount() { return 0; }
const char* BacklogNewestVoice() { return nullptr; }
