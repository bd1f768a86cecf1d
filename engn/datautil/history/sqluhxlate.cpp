// The check that an entry read for a client converts to the client's code
// page: every non-empty text and table-space name, stopping at the first
// that does not convert or fit.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "sqleagent.h"
#include "sqluhist.h"
#include "sqluhtext.h"
#include "sqluint.h"

using kvt::history::textOf;

namespace {

// Converts a copy of the text (the entry keeps its bytes): 0 or the code.
int converts(const SQLUH_TEXT& text, sqlca* ca) {
    const std::string_view value = textOf(text);
    sqle_agent_privatecb* agent = kvtAgentOfThread();
    if (value.empty() || !agent) return 0;  // without an agent there is no client to convert for
    std::vector<char> copy(value.begin(), value.end());
    copy.resize(std::max<size_t>(text.capacity, value.size() + 1), 0);
    return sqluXlateStringAndCheckLength(copy.data(), agent, 0, 0, uint32_t(copy.size()), ca, 0, 0);
}

}  // namespace

extern "C" int sqluhXlateEntry(SQLUH_ENTRY_DATA* d, sqlca* ca) {
    for (const SQLUH_TEXT* t : {&d->objectPart, &d->endTime, &d->firstLog, &d->lastLog, &d->identifier,
                                &d->tableQualifier, &d->tableName, &d->location, &d->comment, &d->commandText})
        if (int rc = converts(*t, ca)) return rc;
    for (uint32_t i = 0; d->tablespaces && i < std::min(d->tablespaceCount, d->tablespaceCapacity); ++i)
        if (int rc = converts(d->tablespaces[i], ca)) return rc;
    return 0;
}
