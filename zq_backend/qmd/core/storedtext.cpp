#include "storedtext.h"

namespace qmd {

bool isStorableText(std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit == 0) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a trailing unit without its leading one
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
            ++i;  // the pair's trailing unit
        }
    }
    return true;
}

}  // namespace qmd
