// What the star schema's files share: its own columns as every select of
// the class reads them, its table and the executable name of its failures.
#pragma once

#include "DIRSelect.h"
#include "ZQSTRING.h"
#include "textbinding.h"

inline constexpr const char* kStarModule = "QMDPSTAR";

struct StarSchemaTableColumns {
    WideColumn contact{64};
    WideColumn host{110};

    // contact, hostdbname.
    void addTo(DIRSelect& select) {
        (void)select.addCol("contact", contact);  // recording a column cannot fail
        (void)select.addCol("hostdbname", host);
    }
};

namespace starschemacol {
// "prefix.StarSchema" with the configured prefix.
ZQSTRING table();
}  // namespace starschemacol
