/*
 * Remembers one connection per thread and answers exported questions about connection handles.
 * Setting stores the handle with its record's serial; asking looks the handle up again in the
 * handle table and compares serials, so a connection freed by another thread is noticed at that
 * point.
 */
#include "currentconnection.h"

#include "callframe.h"
#include "kvtcli.h"
#include "kvtexport.h"
#include "kvtsqlcli.h"
#include "xasessions.h"

namespace kvt::cli {

namespace {

// The handle with its connection's serial: a handle value that the driver
// manager hands out again later names another connection.
struct Current {
    SQLHDBC handle = SQL_NULL_HDBC;
    uint64_t serial = 0;
};

thread_local Current t_current;

}  // namespace

void makeCurrent(const ConnectionRecord& connection) {
    t_current = {connection.handle(), connection.serial()};
}

// Only the calling thread's entry can be reached from here.
void forgetIfCurrent(SQLHDBC dbc) {
    if (t_current.handle == dbc) t_current = {};
}

}  // namespace kvt::cli

extern "C" KVT_EXPORT SQLRETURN kvtcliSetConnection(SQLHDBC dbc) {
    using namespace kvt::cli;
    return framed(Call::SetConnection, HandleTable::instance().connection(dbc), [](ConnectionRecord& connection) -> SQLRETURN {
        makeCurrent(connection);
        return SQL_SUCCESS;
    });
}

extern "C" KVT_EXPORT uint64_t kvtcliConnectionSession(SQLHDBC dbc) {
    const kvt::cli::ConnectionRecord* connection = kvt::cli::HandleTable::instance().connection(dbc);
    return connection ? connection->session() : 0;
}

// A handle that the table does not know comes back unchanged.
extern "C" KVT_EXPORT void* kvtcliDriverConnection(void* dbc) {
    const kvt::cli::ConnectionRecord* connection = kvt::cli::HandleTable::instance().connection(dbc);
    return connection ? kvt::cli::target(*connection) : dbc;
}

extern "C" KVT_EXPORT SQLHDBC kvtcliCurrentConnection(void) {
    kvt::cli::Current& current = kvt::cli::t_current;
    if (!current.handle) return SQL_NULL_HDBC;
    const kvt::cli::ConnectionRecord* connection = kvt::cli::HandleTable::instance().connection(current.handle);
    // If this thread stored a handle with serial 4 and the table now holds the same handle value
    // with serial 9, the entry is cleared and null is returned.
    if (!connection || connection->serial() != current.serial) current = {};
    return current.handle;
}
