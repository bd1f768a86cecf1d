// The action text of an import: "INSERT INTO <table> [(<columns>)]" or
// "REPLACE INTO ..."; the names pass the identifier check and come out in a
// form that can only be read as those names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"

namespace kvt::app {

struct ImportAction {
    bool replace = false;
    std::string table;                 // "<name>" or "<schema>.<name>"
    std::vector<std::string> columns;  // empty: every column in table order
};

// SQLU_RC_NOT_SUPPORTED for INSERT_UPDATE and CREATE, a parameter not valid
// ("action") for any other text that is not such an action.
Outcome parseImportAction(std::string_view text, ImportAction& action);

}  // namespace kvt::app
