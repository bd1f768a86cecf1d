#include "resultrows.h"

#include "ZQabsCommand.h"
#include "kerneltrace.h"

namespace {
void traceEntry(std::string_view method) {
    if (kernelTraceLevel() > 3) kernelTraceEnter(method);
}
}  // namespace

RWTValSlist<ZQResultSetData> resultRowsOf(const ZQabsCommand* command, std::string_view method) {
    traceEntry(method);
    return command ? command->GetAgentMessage().GetResultSet() : RWTValSlist<ZQResultSetData>();
}

RWTValSlist<ZQColAttrData> resultColumnsOf(const ZQabsCommand* command, std::string_view method) {
    traceEntry(method);
    return command ? command->GetAgentMessage().GetColAttrList() : RWTValSlist<ZQColAttrData>();
}

int rowsReceivedOf(const ZQabsCommand* command, std::string_view method) {
    traceEntry(method);
    return command ? command->GetAgentMessage().GetDataRowsReceived() : 0;
}
