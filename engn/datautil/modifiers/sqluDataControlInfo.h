// The data control info of a load (the request descriptor's sort
// section): the special characters with which delimited data is read and
// written, their ASCII defaults or EBCDIC values, with the delimiter
// options of the modifier text applied, sent as one section.
#pragma once

#include <stdint.h>

#include "sqluCSection.h"
#include "sqluFileTMod.h"

class sqluCodePageSection;

#define SQLU_DATA_CONTROL_CHARACTERS 18

class sqluDataControlInfo final : public sqluCSection {
public:
    // Kind word 1, the base set-up, the defaults: 0 or the set-up's code.
    int init(SQLO_MEM_POOL pool) override;
    // The ASCII defaults, option word 0, option pointer null: 0.
    int setDefaults();
    // EBCDIC values first when the data's class is above 5, then the
    // delimiter options of the modifier text: the parse's result.
    int32_t applyOptions(const sqluModText* text, int32_t cpClass, uint32_t cpA, uint32_t cpB, uint32_t cpC,
                         const sqluDelimFormats* formats);
    // The same with the class and code pages of a load's code-page
    // section: the delimiters are written in the file's code page and
    // checked against the formats in the target's.
    int32_t applyOptions(const sqluModText* text, const sqluCodePageSection* codePages,
                         const sqluDelimFormats* formats);
    // The eighteen characters, the option word and the pointer's place (4
    // zero bytes: no address leaves the process).
    int memberTriplets(sqluSectionEntryList* list);

    int iAddPart1(sqluSectionEntryList* list) override { return memberTriplets(list); }
    int iAfterPart1(uint32_t flags) override;

    int32_t kindWord = 0;
    char recordDelimiter = 0, carriageReturn = 0, blank = 0, columnDelimiter = 0, charDelimiter = 0,
         linkDelimiter = 0, decimalPoint = 0, period1 = 0, period2 = 0, plusSign = 0, minusSign = 0, comma = 0,
         exponentUpper = 0, exponentLower = 0, period3 = 0, timeSeparator = 0, lowestDigit = 0, highestDigit = 0;
    int32_t optionWord = 0;          // DECPLUSBLANK
    int32_t* optionPointer = nullptr;  // the DATESISO flag once the options are applied

private:
    void setCharacters(bool ebcdic);
    int32_t m_datesIso = 0;
    uint32_t m_pointerWord = 0;  // what travels in the pointer's place
};

// The request descriptor's name for the same section.
using sqluSortSection = sqluDataControlInfo;
