#include "cataloguetext.h"

#include "enumTable.h"

namespace qmd {

ZQSTRING textOf(const CatalogueText& text) {
    if (text.literal) return ZQSTRING(text.literal);
    return text.message != 0 ? enumTable::NLSLoadResString(text.message) : ZQSTRING();
}

}  // namespace qmd
