// The record format section (module sqluFile): its members on the wire,
// its defaults and how a load fills it.
#include "sqluRecordFormat.h"

#include <initializer_list>

// The order of the addEntry calls is the order on the wire: six single bytes, then two 4-byte
// switches, 14 bytes in all. Only boundary.chars is listed, so the scan state and counts stay
// local. The first non-zero code ends the list early.
int sqluRecordFormat::iAddPart1(sqluSectionEntryList* list) {
    sqluRecordChars& c = boundary.chars;
    for (uint8_t* ch : {&c.blank, &c.carriageReturn, &c.recordDelimiter, &c.columnDelimiter, &c.stringDelimiter,
                        &c.ignoreEof})
        if (const int rc = addEntry(list, 1, ch)) return rc;
    if (const int rc = addEntry(list, 4, &c.doubledDelimiter)) return rc;
    return addEntry(list, 4, &c.delimited);
}

void sqluRecordFormat::iResetMembers() {
    boundary = sqlusRecordBoundary{};
}

// Families 7 and 8 keep the column and string delimiters they had. A later setFromLoad overwrites
// all five characters, so these values last only without one.
void sqluRecordFormat::setFamily(int32_t family) {
    if (family < 6 || family > 8) return;
    sqluRecordChars& c = boundary.chars;
    c.blank = 64;
    c.carriageReturn = 13;
    c.recordDelimiter = 37;
    if (family == 6) {
        c.stringDelimiter = 127;
        c.columnDelimiter = 107;
    }
}

void sqluRecordFormat::setFromLoad(bool ignoreEof, bool delimited, bool noDoubledDelimiters,
                                   const uint8_t modifierChars[5]) {
    sqluRecordChars& c = boundary.chars;
    c.ignoreEof = ignoreEof ? 1 : 0;
    c.delimited = delimited ? 1 : 0;
    c.doubledDelimiter = noDoubledDelimiters ? 0 : 1;
    // The array starts with the record delimiter, whereas sqluRecordChars starts with the blank,
    // so a plain copy would mix them up.
    c.recordDelimiter = modifierChars[0];
    c.carriageReturn = modifierChars[1];
    c.blank = modifierChars[2];
    c.columnDelimiter = modifierChars[3];
    c.stringDelimiter = modifierChars[4];
}

void sqluRecordFormat::resetState() {
    boundary.complete = boundary.partial = boundary.total = 0;
    boundary.state = SQLUS_SCAN_FIELD_START;
}
