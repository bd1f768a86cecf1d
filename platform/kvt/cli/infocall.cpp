// SQLGetInfo: the server's product identifier is the data source's
// (KvtProductId); every other information type is the driver's.
#include <cstring>
#include <string>

#include "callframe.h"
#include "diagnostics.h"
#include "kvtexport.h"
#include "kvtsqlcli.h"

using namespace kvt::cli;

namespace {

SQLRETURN productId(ConnectionRecord& connection, SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length) {
    if (!connection.isConnected()) return connection.fail("08003", 0, "the connection is not open");
    connection.keepOwn({});
    const std::string id = connection.productId();
    if (length) *length = static_cast<SQLSMALLINT>(id.size());
    if (copyText(id, static_cast<SQLCHAR*>(value), size))
        return connection.warn("01004", "the product identifier was cut to the buffer");
    return SQL_SUCCESS;
}

}  // namespace

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value,
                                                  SQLSMALLINT size, SQLSMALLINT* length) {
    return framed(Call::GetInfo, HandleTable::instance().connection(dbc), [&](ConnectionRecord& connection) -> SQLRETURN {
        if (type == KVTCLI_INFO_PRODUCT_ID) return productId(connection, value, size, length);
        return SQLGetInfo(dbc, type, value, size, length);
    });
}
