// The data control info: defaults, options and transfer.
#include "sqluDataControlInfo.h"

#include "sqluCodePageSection.h"

namespace {

// The characters in member order with their ASCII and EBCDIC values (the
// carriage return and the link delimiter keep theirs).
struct Character {
    char sqluDataControlInfo::*member;
    uint8_t ascii, ebcdic;
};
constexpr Character kCharacters[SQLU_DATA_CONTROL_CHARACTERS] = {
    {.member = &sqluDataControlInfo::recordDelimiter, .ascii = 10, .ebcdic = 37},
    {.member = &sqluDataControlInfo::carriageReturn, .ascii = 13, .ebcdic = 13},
    {.member = &sqluDataControlInfo::blank, .ascii = 32, .ebcdic = 64},
    {.member = &sqluDataControlInfo::columnDelimiter, .ascii = 44, .ebcdic = 107},
    {.member = &sqluDataControlInfo::charDelimiter, .ascii = 34, .ebcdic = 127},
    {.member = &sqluDataControlInfo::linkDelimiter, .ascii = 59, .ebcdic = 59},
    {.member = &sqluDataControlInfo::decimalPoint, .ascii = 46, .ebcdic = 75},
    {.member = &sqluDataControlInfo::period1, .ascii = 46, .ebcdic = 75},
    {.member = &sqluDataControlInfo::period2, .ascii = 46, .ebcdic = 75},
    {.member = &sqluDataControlInfo::plusSign, .ascii = 43, .ebcdic = 78},
    {.member = &sqluDataControlInfo::minusSign, .ascii = 45, .ebcdic = 96},
    {.member = &sqluDataControlInfo::comma, .ascii = 44, .ebcdic = 107},
    {.member = &sqluDataControlInfo::exponentUpper, .ascii = 69, .ebcdic = 197},
    {.member = &sqluDataControlInfo::exponentLower, .ascii = 101, .ebcdic = 133},
    {.member = &sqluDataControlInfo::period3, .ascii = 46, .ebcdic = 75},
    {.member = &sqluDataControlInfo::timeSeparator, .ascii = 58, .ebcdic = 122},
    {.member = &sqluDataControlInfo::lowestDigit, .ascii = 48, .ebcdic = 240},
    {.member = &sqluDataControlInfo::highestDigit, .ascii = 57, .ebcdic = 249},
};

}  // namespace

void sqluDataControlInfo::setCharacters(bool ebcdic) {
    for (const Character& c : kCharacters) this->*c.member = char(ebcdic ? c.ebcdic : c.ascii);
}

int sqluDataControlInfo::init(SQLO_MEM_POOL pool) {
    kindWord = 1;
    if (const int rc = sqluCSection::init(pool)) return rc;
    return setDefaults();
}

int sqluDataControlInfo::setDefaults() {
    setCharacters(false);
    optionWord = 0;
    optionPointer = nullptr;
    m_datesIso = 0;
    return 0;
}

int32_t sqluDataControlInfo::applyOptions(const sqluModText* text, int32_t cpClass, uint32_t cpA, uint32_t cpB,
                                          uint32_t cpC, const sqluDelimFormats* formats) {
    if (cpClass > 5) setCharacters(true);
    const int32_t rc = sqluvunlParseOptions(text, &columnDelimiter, &charDelimiter, &decimalPoint, &period2,
                                            &linkDelimiter, &optionWord, &m_datesIso, &period1, cpClass, cpA, cpB,
                                            cpC, formats);
    optionPointer = &m_datesIso;
    return rc;
}

int32_t sqluDataControlInfo::applyOptions(const sqluModText* text, const sqluCodePageSection* cp,
                                          const sqluDelimFormats* formats) {
    return applyOptions(text, cp->member(SQLU_CP_FILE_CLASS), uint32_t(cp->member(SQLU_CP_FILE)),
                        uint32_t(cp->member(SQLU_CP_TARGET)), uint32_t(cp->member(SQLU_CP_DATA)), formats);
}

int sqluDataControlInfo::memberTriplets(sqluSectionEntryList* l) {
    for (const Character& c : kCharacters)
        if (const int rc = addTriplet(l, 1, &(this->*c.member))) return rc;
    if (const int rc = addTriplet(l, 4, &optionWord)) return rc;
    m_pointerWord = 0;
    return addTriplet(l, 4, &m_pointerWord);
}

int sqluDataControlInfo::iAfterPart1(uint32_t flags) {
    // The sender's pointer meant nothing here.
    if (!(flags & SQLU_CHANNEL_SEND)) optionPointer = nullptr;
    return 0;
}
