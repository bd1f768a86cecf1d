// The catalog-update setting of a connection, which sqlerds of the
// administration interface turns on and off around the catalog
// procedure's one update of the tables catalog.
#include "handles.h"
#include "kvtexport.h"
#include "kvtsqlcli.h"

using kvt::cli::ConnectionRecord;
using kvt::cli::HandleTable;

extern "C" KVT_EXPORT SQLRETURN kvtcliSetCatalogUpdate(SQLHDBC dbc, int on) {
    ConnectionRecord* const c = HandleTable::instance().connection(dbc);
    if (!c) return SQL_INVALID_HANDLE;
    c->setCatalogUpdate(on != 0);
    return SQL_SUCCESS;
}
