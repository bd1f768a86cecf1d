// Where a text that the catalogue stores (a name, a description) comes
// from: a message of the text catalogue "kvttklt.msg", read through
// enumTable::NLSLoadResString for each use, so that the row holds the text
// and not its number; or a fixed text.
#pragma once

#include <cstdint>

#include "ZQSTRING.h"

namespace qmd {

struct CatalogueText {
    std::int32_t message = 0;       // a message of the text catalogue
    const char* literal = nullptr;  // a fixed text (UTF-8)
    bool nameText = false;          // a parameter's description: its name's text once more

    constexpr bool isSet() const { return message != 0 || literal != nullptr || nameText; }
};

// The text of a message; a fixed text; for a description, the name's text.
constexpr CatalogueText msg(std::int32_t message) { return CatalogueText{.message = message}; }
constexpr CatalogueText fixed(const char* literal) { return CatalogueText{.literal = literal}; }
inline constexpr CatalogueText kNameText{.nameText = true};

// The fixed text, else the message's text; empty for neither.
ZQSTRING textOf(const CatalogueText& text);

}  // namespace qmd
