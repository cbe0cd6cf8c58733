/*
 * Defines the global text, skip, choice and chapter-title records.
 */
#include "script/records.h"

MessageStateRecord MessageState;
SkipStateRecord SkipState;
ChoiceBlockRecord ChoiceBlock;
char ChapterTitle[kChapterTitleSize];
