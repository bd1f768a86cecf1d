// The type names of tables/valuetypes.def as the parser reads them and the
// printer writes them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kvt::sqlfront {

enum class LengthForm : uint8_t { None, Optional, Required, Precision, Lob };

// One spelling of a type in statement text ("DOUBLE PRECISION" is two
// words) with its length form and the defaults of an omitted length.
struct TypeSpelling {
    std::string_view spelling;
    int32_t valueType;
    LengthForm form;
    int64_t defaultLength;
    int32_t defaultScale;
};

std::span<const TypeSpelling> typeSpellings();

// The canonical name of a value type and its length form; an empty name
// for a type that no statement spells.
struct TypeWriting {
    std::string_view name;
    LengthForm form = LengthForm::None;
};
TypeWriting typeWriting(int32_t valueType);

// FOR BIT DATA belongs to the character types only.
bool takesBitData(int32_t valueType);

}  // namespace kvt::sqlfront
