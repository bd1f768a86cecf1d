// The collation context of the key order (sqlvInitNls), the double-byte
// blanks it pads with (sqlvGetDBCSBlank) and the compare code of a column
// (sqlvCompareTypeOf).
#include <cstring>

#include "kvtnumbers.h"
#include "sqlnls.h"
#include "sqlv.h"

namespace {

struct DbcsBlank {
    uint32_t codepage;
    unsigned char blank[2];
};

constexpr DbcsBlank kDbcsBlanks[] = {
#define KVT_DBCS_BLANK(codepage, blank) {codepage, {static_cast<unsigned char>(blank[0]), static_cast<unsigned char>(blank[1])}},
#include "dbcsblanks.def"
#undef KVT_DBCS_BLANK
};

// The graphic code page of a database: the double-byte part of a mixed code
// page (UTF-16 for UTF-8), the code page itself when it is double-byte
// already, else 0xFFFF (none).
uint32_t graphicCodePageOf(uint32_t codepage) {
    uint32_t single = 0, doublePart = 0;
    if (sqlnlssplitcp2(codepage, 0, &single, &doublePart) != 0) return 0xFFFF;
    if (doublePart != 0) return doublePart;
    SQLNLS_CP_PROPERTIES props{};
    sqlnlsgtds(codepage, &props);
    return props.doubleByte ? codepage : 0xFFFF;
}

struct TypeCodes {
    uint16_t type;
    int32_t compare, nullableCompare;
};

constexpr TypeCodes kTypeCodes[] = {
#define KVT_VALUETYPE(name, code, text, sqltype, storage, bytes, compare, nullableCompare, meaning) \
    {code, compare, nullableCompare},
#define KVT_TYPENAME(text, type, form, length, scale, meaning)
#define KVT_NUMBER(name, value, meaning)
#include "valuetypes.def"
#undef KVT_NUMBER
#undef KVT_TYPENAME
#undef KVT_VALUETYPE
};

// The compare codes of a character type under each collation, non-null and
// nullable; the index is the collation.
struct CollatedCodes {
    int32_t compare, nullableCompare;
};
constexpr CollatedCodes kCharCodes[] = {
    {SQLV_COMPARE_BYTES, SQLV_COMPARE_BYTES_NULLABLE},
    {SQLV_COMPARE_COLLATED, SQLV_COMPARE_COLLATED_NULLABLE},
    {SQLV_COMPARE_COLLATED_TIEBREAK, SQLV_COMPARE_COLLATED_TIEBREAK_NULLABLE},
    {SQLV_COMPARE_THAI_NULLABLE, SQLV_COMPARE_THAI_NULLABLE},
    {SQLV_COMPARE_UTF8, SQLV_COMPARE_UTF8_NULLABLE},
    {SQLV_COMPARE_UCA_UTF8, SQLV_COMPARE_UCA_UTF8_NULLABLE},
};
constexpr CollatedCodes kVarcharCodes[] = {
    {SQLV_COMPARE_PADDED, SQLV_COMPARE_PADDED_NULLABLE},
    {SQLV_COMPARE_COLLATED_PADDED, SQLV_COMPARE_COLLATED_PADDED_NULLABLE},
    {SQLV_COMPARE_COLLATED_TIEBREAK_PADDED, SQLV_COMPARE_COLLATED_TIEBREAK_PADDED_NULLABLE},
    {SQLV_COMPARE_THAI_NULLABLE, SQLV_COMPARE_THAI_NULLABLE},
    {SQLV_COMPARE_UTF8, SQLV_COMPARE_UTF8_NULLABLE},
    {SQLV_COMPARE_UCA_UTF8, SQLV_COMPARE_UCA_UTF8_NULLABLE},
};
constexpr int32_t kCollations = sizeof kCharCodes / sizeof kCharCodes[0];

int32_t pick(const CollatedCodes& codes, int nullable) { return nullable ? codes.nullableCompare : codes.compare; }

}  // namespace

extern "C" void sqlvGetDBCSBlank(unsigned char* blank, uint32_t codepage, uint32_t secondCodePage) {
    const uint32_t equivalent = sqlnlsGetEquivalentCP(codepage, 0);
    if (equivalent == SQLNLS_CP_UTF16BE) {
        const uint32_t second = secondCodePage == 0 || secondCodePage == 0xE000
                                    ? secondCodePage
                                    : sqlnlsGetEquivalentCP(secondCodePage, 0);
        const bool ascii = second == 0 || second == SQLNLS_CP_UTF16BE || second == 0xE000;
        blank[0] = ascii ? 0x00 : 0x30;
        blank[1] = ascii ? 0x20 : 0x00;
        return;
    }
    blank[0] = blank[1] = 0;
    for (const DbcsBlank& row : kDbcsBlanks)
        if (row.codepage == equivalent) std::memcpy(blank, row.blank, 2);
}

extern "C" int sqlvInitNls(SQLRXNLS* nls, uint32_t codepage, const unsigned char* weights) {
    nls->codepage = codepage;
    for (int i = 0; i < 256; ++i) nls->weights[i] = weights ? weights[i] : static_cast<unsigned char>(i);
    const uint32_t cached[2] = {graphicCodePageOf(codepage), SQLNLS_CP_UTF16BE};
    for (int i = 0; i < 2; ++i) {
        nls->dbcsCodePage[i] = static_cast<uint16_t>(cached[i]);
        sqlvGetDBCSBlank(nls->dbcsBlank[i], cached[i], 0);
    }
    return 0;
}

extern "C" int32_t sqlvCompareTypeOf(uint16_t type, int nullable, int32_t collation) {
    if (collation < 0 || collation >= kCollations) collation = SQLV_COLLATE_BINARY;
    switch (type) {
    case SQLV_TYPE_CHAR: return pick(kCharCodes[collation], nullable);
    case SQLV_TYPE_VARCHAR: return pick(kVarcharCodes[collation], nullable);
    case SQLV_TYPE_GRAPHIC:
    case SQLV_TYPE_VARGRAPHIC:
        return collation == SQLV_COLLATE_UCA ? (nullable ? SQLV_COMPARE_UCA_UTF16_NULLABLE : SQLV_COMPARE_UCA_UTF16)
                                             : (nullable ? SQLV_COMPARE_DBCS_NULLABLE : SQLV_COMPARE_DBCS);
    default:
        for (const TypeCodes& row : kTypeCodes)
            if (row.type == type) return nullable ? row.nullableCompare : row.compare;
        return SQLV_COMPARE_NONE;
    }
}
