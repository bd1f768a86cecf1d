// The text forms of the configuration class library (libkvtcfg.so), by
// which requests and replies of a remote administration travel.
//
// A record's text is its fields in order, each followed by the field
// separator CFG_FIELD_SEPARATOR (0x01): texts as they are, numbers in
// decimal, a one-character field as that character (empty for none), a
// list as its count and then its elements, a node as its fields with the
// fields of its protocol's detail after the protocol code. Records read
// from one text chain: toObject answers where it stopped. A reader bounds
// every field by the text's end and by the record's width before it stores
// or allocates anything; a text cut short, a field too wide, a number out
// of range or a count larger than the text could hold leaves the output as
// it was. A value that holds the separator cannot travel: toString refuses
// it (CFG_RC_TEXT_NOT_CARRIED). The members toString and toObject of each
// class are declared with the class (CFG_TEXT_FORM); the list tasks are
// here. C++ only.
#pragma once

#include "cfgcodes.h"
#include "cfglist.h"
#include "cfgprofile.h"
#include "cfgrecords.h"
#include "cfgsettings.h"
#include "cfgtests.h"

#ifdef __cplusplus

// The record of task 50: the drive or path of a local database directory
// and the list read there.
struct cfgLocalDbDirRecord {
    char path[16];
    cfgList<cfgDB>* list;
};

// The list tasks and their element classes:
//   2, 50 cfgDB; 3 cfgInst; 14, 152, 153 cfgDBMCFG; 25, 62 cfgNode;
//   41, 46, 111 cfgString; 67, 68 cfgReg; 90 cfgDCS; 55, 94 cfgCLItest;
//   115, 116 cfgODBC; 130 cfgCLPtest; 131 cfgbODBC; 132 cfgbADO;
//   133 cfgbOLEDB; 203, 205, 206, 209 cfgDBCCFG; 217, 218 cfgCliDsn.
// `arg` is the address of the list pointer (for task 50 a
// cfgLocalDbDirRecord; for 203, 205, 206 and 209 a record whose first
// member is the list pointer); a null list is the empty list.

// Appends the text form of a task's list to `text`: 0,
// CFG_RC_TEXT_NOT_CARRIED (nothing appended) or SQLE_RC_PARAMETER_NOT_VALID
// for a task without a list.
int cfgToString(int task, const void* arg, cfgString& text);

// Reads a task's list from `text` (up to `end`, or its NUL when `end` is
// null): a new list that the caller owns (release it as a cfgList of the
// task's class), with `*rest` where the reading stopped; null, with
// `*rest` untouched, for a text cut short or malformed, memory running out
// or a task without a list.
cfgListHeader* cfgToObjectList(int task, const char* text, const char** rest, const char* end = nullptr);

// Releases a list that cfgToObjectList made for the task, with its
// elements (null: nothing).
void cfgReleaseObjectList(int task, cfgListHeader* list);

#endif  // __cplusplus
