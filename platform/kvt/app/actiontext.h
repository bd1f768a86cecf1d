// The action text of an import: "INSERT INTO <table> [(<columns>)]" or
// "REPLACE INTO ...", and of a load, which also has "RESTART INTO ..." and
// "TERMINATE INTO ..." and may name an exception table (" FOR EXCEPTION
// <table>"); the names pass the identifier check and come out in a form
// that can only be read as those names.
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

struct LoadAction {
    char action = 'I';  // 'I' insert, 'R' replace, ' ' restart, 'T' terminate
    std::string table;
    std::vector<std::string> columns;
    std::string exceptionTable;  // empty: none
};

// A parameter not valid ("action") for a text that is no load action.
Outcome parseLoadAction(std::string_view text, LoadAction& action);

}  // namespace kvt::app
