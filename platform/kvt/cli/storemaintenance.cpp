// kvtcliStoreStatistics and kvtcliStoreReorganize: the table utilities of
// an SQL-store database on a connection of its data source, planned by the
// SQL store's executor and run on the connection's driver handle.
#include <sqlext.h>

#include <string>
#include <vector>

#include "clistoresession.h"
#include "handles.h"
#include "keptconnections.h"
#include "kvtcli.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlca.h"
#include "sqlo.h"
#include "sqlz.h"

using namespace kvt::cli;

namespace {

std::string textOf(const char* text) { return text ? text : ""; }

// Returns the sqlca's code even when there was nothing to put, so that an entry point can end with
// this call; the sqlca must have been initialised before.
int putOutcome(const kvt::sqlfront::StoreOutcome& o, struct sqlca* ca) {
    if (o.sqlCode != 0) {
        std::vector<const char*> tokens;
        for (const std::string& t : o.tokens) tokens.push_back(t.c_str());
        if (tokens.empty() && !o.message.empty()) tokens.push_back(o.message.c_str());
        sqlegsca(o.sqlCode, static_cast<int>(tokens.size()), nullptr, tokens.data(), ca);
        sqlofica(ca);
    }
    return ca->sqlcode;
}

// The connection's record and store, or the sqlca's refusal.
ConnectionRecord* storeConnection(void* connection, std::optional<StoreConnection>& store, struct sqlca* ca) {
    // The sqlca is initialised here for both utilities, so they test it for null before they call,
    // and can read its code when they get no record.
    sqloinca(ca);
    ConnectionRecord* record = HandleTable::instance().connection(static_cast<SQLHDBC>(connection));
    if (record) record = &reached(*record);
    // The store is set whenever a record is returned, which is why the callers dereference it
    // without a test of their own.
    store = record ? record->store() : std::nullopt;
    if (!store) {
        putOutcome(kvt::sqlfront::StoreOutcome::failure(KVT_STORE_NO_CONNECTION), ca);
        return nullptr;
    }
    record->noteWork();
    return record;
}

}  // namespace

extern "C" KVT_EXPORT int kvtcliStoreStatistics(void* connection, const char* schema, const char* table,
                                                unsigned int count, const char* const* indexSchemas,
                                                const char* const* indexes, struct sqlca* ca) {
    // Without an sqlca there is nowhere to report an outcome, so nothing is run.
    if (!ca) return -1;
    std::optional<StoreConnection> store;
    ConnectionRecord* record = storeConnection(connection, store, ca);
    if (!record) return ca->sqlcode;
    std::vector<std::pair<std::string, std::string>> named;
    // Index schemas are optional, index names are not: count 2 with null indexSchemas and {"I1",
    // "I2"} gives {"", "I1"} and {"", "I2"}, while null indexes gives an empty list whatever the
    // count.
    for (unsigned int i = 0; i < count && indexes; ++i)
        named.emplace_back(indexSchemas ? textOf(indexSchemas[i]) : "", textOf(indexes[i]));
    CliStoreSession session(record->handle(), store->kind, record->dataSource());
    return putOutcome(kvt::sqlfront::runStoreStatistics({session, session, store->authorizationId}, textOf(schema),
                                                        textOf(table), named),
                      ca);
}

extern "C" KVT_EXPORT int kvtcliStoreReorganize(void* connection, const char* schema, const char* table,
                                                const char* indexSchema, const char* index, struct sqlca* ca) {
    if (!ca) return -1;
    std::optional<StoreConnection> store;
    ConnectionRecord* record = storeConnection(connection, store, ca);
    if (!record) return ca->sqlcode;
    CliStoreSession session(record->handle(), store->kind, record->dataSource());
    std::string statement;
    // Planning comes before the commit below, so a refused plan leaves the caller's unit of work
    // open and the autocommit mode as it was.
    kvt::sqlfront::StoreOutcome o = kvt::sqlfront::planStoreReorganization(
        {session, session, store->authorizationId}, textOf(schema), textOf(table), textOf(indexSchema), textOf(index),
        statement);
    if (o.failed()) return putOutcome(o, ca);
    const SQLHDBC dbc = record->handle();
    // Preset to on: if the driver does not fill it in, the connection is taken as autocommitting
    // and no commit is forced on the caller.
    SQLUINTEGER autocommit = SQL_AUTOCOMMIT_ON;
    SQLGetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr);
    if (autocommit == SQL_AUTOCOMMIT_OFF) {
        // The caller's unit of work ends first: neither back end reorganises inside one.
        if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT)))
            return putOutcome(kvt::sqlfront::StoreOutcome::failure(KVT_STORE_NO_CONNECTION), ca);
        // Told only after the commit succeeded; true stands for a commit, as in the end of a unit
        // of work by statement.
        storeUnitOfWorkEnded(*record, true);
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    }
    // The outcome is held until the caller's autocommit mode is put back, so a failed
    // reorganisation restores it too. The commit made above is not undone by such a failure.
    o = session.execute(statement, {});
    if (autocommit == SQL_AUTOCOMMIT_OFF)
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    return putOutcome(o, ca);
}
