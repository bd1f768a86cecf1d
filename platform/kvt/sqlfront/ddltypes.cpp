/*
 * Makes two constant tables out of the one list valuetypes.def by including it twice with
 * different macros: kSpellings for what statements may write, kNames for the canonical name of
 * each value type. typeSpellings() hands out the first, and typeWriting() searches both by value
 * type.
 */
#include "ddltypes.h"

#include <iterator>

#include "kvtnumbers.h"

namespace kvt::sqlfront {

namespace {

// The list's form words are pasted onto KVT_LENGTH_ to reach these constants, so a new form word
// needs a constant of that name.
constexpr LengthForm KVT_LENGTH_NONE = LengthForm::None;
constexpr LengthForm KVT_LENGTH_OPTIONAL = LengthForm::Optional;
constexpr LengthForm KVT_LENGTH_REQUIRED = LengthForm::Required;
constexpr LengthForm KVT_LENGTH_PRECISION = LengthForm::Precision;
constexpr LengthForm KVT_LENGTH_LOB = LengthForm::Lob;

// Each inclusion defines all three macros, the unwanted ones as empty, and undefines them so that
// the next can define them anew.
constexpr TypeSpelling kSpellings[] = {
#define KVT_VALUETYPE(name_, code_, text_, sqltype_, storage_, bytes_, compare_, nullable_, meaning_)
#define KVT_NUMBER(name_, value_, meaning_)
#define KVT_TYPENAME(text_, type_, form_, length_, scale_, meaning_) \
    {.spelling = text_, .valueType = type_, .form = KVT_LENGTH_##form_, .defaultLength = length_, .defaultScale = scale_},
#include "valuetypes.def"
#undef KVT_TYPENAME
#undef KVT_NUMBER
#undef KVT_VALUETYPE
};

struct TypeName {
    int32_t valueType;
    std::string_view name;
};

constexpr TypeName kNames[] = {
#define KVT_VALUETYPE(name_, code_, text_, sqltype_, storage_, bytes_, compare_, nullable_, meaning_) \
    {.valueType = code_, .name = text_},
#define KVT_NUMBER(name_, value_, meaning_)
#define KVT_TYPENAME(text_, type_, form_, length_, scale_, meaning_)
#include "valuetypes.def"
#undef KVT_TYPENAME
#undef KVT_NUMBER
#undef KVT_VALUETYPE
};

}  // namespace

std::span<const TypeSpelling> typeSpellings() { return kSpellings; }

TypeWriting typeWriting(int32_t valueType) {
    // A type without a match keeps the empty name and LengthForm::None.
    TypeWriting w;
    for (const TypeName& n : kNames)
        if (n.valueType == valueType) w.name = n.name;
    // Every spelling of a type has the same length form.
    for (const TypeSpelling& s : kSpellings)
        if (s.valueType == valueType) w.form = s.form;
    return w;
}

bool takesBitData(int32_t valueType) {
    return valueType == SQLV_TYPE_CHAR || valueType == SQLV_TYPE_VARCHAR || valueType == SQLV_TYPE_LONG_VARCHAR;
}

}  // namespace kvt::sqlfront
