// The catalog-update setting of a connection, which sqlerds of the
// administration interface turns on and off around the catalog
// procedure's one update of the tables catalog.
#include "handles.h"
#include "keptconnections.h"
#include "kvtexport.h"
#include "kvtsqlcli.h"

using kvt::cli::ConnectionRecord;
using kvt::cli::HandleTable;

extern "C" KVT_EXPORT SQLRETURN kvtcliSetCatalogUpdate(SQLHDBC dbc, int on) {
    ConnectionRecord* const c = HandleTable::instance().connection(dbc);
    if (!c) return SQL_INVALID_HANDLE;
    // On the connection that statements reach; one with catalog updates on is not handed on.
    ConnectionRecord& reachedRecord = kvt::cli::reached(*c);
    reachedRecord.setCatalogUpdate(on != 0);
    if (on) reachedRecord.setCustomised();
    return SQL_SUCCESS;
}
