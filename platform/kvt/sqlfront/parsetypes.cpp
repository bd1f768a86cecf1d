// Data types: a spelling of valuetypes.def, then the length its form asks
// for, then FOR BIT DATA for the character types.
#include <cstdint>

#include "ddlparser.h"
#include "ddltypes.h"
#include "kvtnumbers.h"

namespace kvt::sqlfront {

namespace {

constexpr int64_t kMaxLength = INT32_MAX;
constexpr int64_t kMaxPrecision = 31;

// The number of words of `spelling`, each a word of the text from `ahead`
// on; 0 when they are not there.
size_t wordsOf(std::string_view spelling, auto&& isWordAt) {
    size_t words = 0;
    while (!spelling.empty()) {
        const size_t blank = spelling.find(' ');
        if (!isWordAt(spelling.substr(0, blank), words)) return 0;
        ++words;
        spelling = blank == std::string_view::npos ? std::string_view() : spelling.substr(blank + 1);
    }
    return words;
}

}  // namespace

// The longest spelling that the text holds: CHAR VARYING before CHAR.
const TypeSpelling* Parser::typeSpellingAhead(size_t* foundWords) const {
    const TypeSpelling* found = nullptr;
    *foundWords = 0;
    for (const TypeSpelling& s : typeSpellings()) {
        const size_t words = wordsOf(s.spelling, [&](std::string_view w, size_t at) { return isWord(w, at); });
        if (words > *foundWords) {
            found = &s;
            *foundWords = words;
        }
    }
    return found;
}

// Any other name in a column's type is a user-defined type: the tree keeps
// it so that a store can refuse the column by its name, not as bad syntax.
DataType Parser::columnType() {
    size_t words = 0;
    if (typeSpellingAhead(&words) != nullptr || !isName()) return dataType();
    DataType type;
    type.pos = here();
    type.valueType = SQLV_TYPE_STRUCTURED;
    type.userType = objectName();
    return type;
}

DataType Parser::dataType() {
    DataType type;
    type.pos = here();
    size_t foundWords = 0;
    const TypeSpelling* found = typeSpellingAhead(&foundWords);
    if (found == nullptr) fail("a data type");
    m_at += foundWords;
    type.valueType = found->valueType;
    type.length = found->defaultLength;
    type.scale = found->defaultScale;
    switch (found->form) {
        case LengthForm::None:
            break;
        case LengthForm::Optional:
        case LengthForm::Required:
            if (found->form == LengthForm::Required || isSymbol("(")) {
                expectSymbol("(");
                type.length = integer(kMaxLength, 1);
                expectSymbol(")");
            }
            break;
        case LengthForm::Precision:
            if (acceptSymbol("(")) {
                type.length = integer(kMaxPrecision, 1);
                type.scale = acceptSymbol(",") ? static_cast<int32_t>(integer(type.length)) : 0;
                expectSymbol(")");
            }
            break;
        case LengthForm::Lob:
            type.length = lobLength();
            break;
    }
    if (takesBitData(type.valueType) && acceptWords({"FOR", "BIT", "DATA"})) type.forBitData = true;
    return type;
}

// (n[K|M|G]): bytes, or double-byte characters for DBCLOB.
int64_t Parser::lobLength() {
    expectSymbol("(");
    int64_t length = integer(kMaxLength, 1);
    static constexpr struct {
        std::string_view unit;
        int shift;
    } kUnits[] = {{"K", 10}, {"M", 20}, {"G", 30}};
    for (const auto& u : kUnits) {
        if (accept(u.unit)) {
            length <<= u.shift;
            break;
        }
    }
    expectSymbol(")");
    return length;
}

}  // namespace kvt::sqlfront
