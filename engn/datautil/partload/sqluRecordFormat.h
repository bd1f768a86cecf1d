// How a load's input records look to the partitioned load's raw reader:
// the record format section (sent inside the pre-partitioning request) and
// the record state that the record boundary finder works on, with its scan
// state kept from call to call.
#pragma once

#include <stdint.h>

#include "sqluCSection.h"

// The finder's scan states of delimited data.
#define SQLUS_SCAN_FIELD_START 0
#define SQLUS_SCAN_IN_STRING 1
#define SQLUS_SCAN_FIELD_REST 2     // after a closed string or a carriage return
#define SQLUS_SCAN_UNQUOTED 3
#define SQLUS_SCAN_STRING_DELIM 4   // a string delimiter inside a string (doubled delimiters)

#define SQLUS_EOF_CHAR 26

// The five characters and three switches (travelling in this order).
struct sqluRecordChars {
    uint8_t blank = 32;
    uint8_t carriageReturn = 13;
    uint8_t recordDelimiter = 10;
    uint8_t columnDelimiter = 44;
    uint8_t stringDelimiter = 34;
    uint8_t ignoreEof = 0;
    uint32_t doubledDelimiter = 0;  // 1: a doubled string delimiter stands for one
    uint32_t delimited = 0;         // 1 only for delimited input
};

// The boundary finder's argument.
struct sqlusRecordBoundary {
    const uint8_t* data = nullptr;
    uint32_t complete = 0;    // out: up to and including the last record end
    uint32_t partial = 0;     // in: bytes already scanned; out: bytes after the last record end
    uint32_t total = 0;       // in
    uint32_t noBoundary = 0;  // out: 1 when no record end was found
    uint32_t endOfData = 0;   // in: every byte counts as complete
    sqluRecordChars chars;
    int32_t state = SQLUS_SCAN_FIELD_START;

    // The data of the next call: `total` bytes at `data`, of which
    // `scanned` were scanned before.
    void set(const uint8_t* at, uint32_t length, uint32_t scanned) {
        data = at;
        total = length;
        partial = scanned;
    }
};

// Finds the last record end of the state's data (a backward scan for the
// record delimiter when the data are not delimited, the delimited scan
// otherwise); the "!noeofchar" lines for data after an end-of-file
// character. Answers 0.
int sqlusFindRecordBoundary(sqlusRecordBoundary* state);

// The record format section (88 bytes of members).
class sqluRecordFormat final : public sqluCSection {
public:
    int iAddPart1(sqluSectionEntryList* list) override;
    void iResetMembers() override;
    // The characters of a code page family: 6, 7 and 8 are EBCDIC ones.
    void setFamily(int32_t family);
    // From a load: the switches of its options, then the five characters of
    // its file type modifiers (record delimiter, carriage return, blank,
    // column delimiter, string delimiter).
    void setFromLoad(bool ignoreEof, bool delimited, bool noDoubledDelimiters, const uint8_t modifierChars[5]);
    // The record state back to its start; the characters stay.
    void resetState();

    sqlusRecordBoundary boundary;
};
