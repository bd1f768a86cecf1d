// The query of the replication register that the two table-name imports
// send (the agent runs it on the source as it comes): the filters are the
// first record of the import's replication table list, its source table
// name (the table filter), source table schema (the schema filter) and
// capture schema; a list without a record means empty filters. An empty
// capture schema is the default schema "JVB", which the command also sends.
#pragma once

#include "RWTValSlist.h"
#include "ZQJRTableNameData.h"
#include "ZQSTRING.h"

class InformationResource;

struct RegisterQuery {
    ZQSTRING query;
    ZQSTRING captureSchema;
};

// The filter flag's bits that the query reads: 1 registered tables, 4
// registered views. Made under the metadata lock.
RegisterQuery makeRegisterQuery(InformationResource& source, const RWTValSlist<ZQJRTableNameData>& filters,
                                long filterFlag);
