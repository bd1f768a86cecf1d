// SQLGetInfo: the server's product identifier is the data source's
// (KvtProductId), and the user name of a connection to an SQL-store data
// source its authorization id (the default schema of its statements);
// every other information type is the driver's.
#include <cstring>
#include <string>

#include "callframe.h"
#include "xasessions.h"
#include "diagnostics.h"
#include "keptconnections.h"
#include "kvtexport.h"
#include "kvtsqlcli.h"

using namespace kvt::cli;

namespace {

SQLRETURN answer(ConnectionRecord& connection, const std::string& text, SQLPOINTER value, SQLSMALLINT size,
                 SQLSMALLINT* length) {
    connection.keepOwn({});
    if (length) *length = static_cast<SQLSMALLINT>(text.size());
    if (copyText(text, static_cast<SQLCHAR*>(value), size)) return connection.warn("01004", "the text was cut to the buffer");
    return SQL_SUCCESS;
}

}  // namespace

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value,
                                                  SQLSMALLINT size, SQLSMALLINT* length) {
    return framed(Call::GetInfo, HandleTable::instance().connection(dbc), [&](ConnectionRecord& connection) -> SQLRETURN {
        if (type == KVTCLI_INFO_PRODUCT_ID) {
            if (!connection.isConnected()) return connection.fail("08003", 0, "the connection is not open");
            return answer(connection, connection.productId(), value, size, length);
        }
        if (type == SQL_USER_NAME)
            if (std::optional<StoreConnection> store = connection.store())
                return answer(connection, store->authorizationId, value, size, length);
        return reachedOutcome(connection, SQLGetInfo(target(connection), type, value, size, length));
    });
}
