#include "keptconnections.h"

#include <sqlext.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "clistoresession.h"
#include "connect.h"
#include "connectstring.h"
#include "currentconnection.h"
#include "diagnostics.h"
#include "recorder.h"
#include "sqle.h"
#include "sqltext.h"
#include "storesources.h"

namespace kvt::cli {

namespace {

// Enough for the servers one program moves between; beyond it the longest
// kept goes.
constexpr size_t kMaxKept = 8;

// What a kept connection was made with; a connect takes it only for the
// same. The store's session statements stand for its schema files: a file
// made or removed since then gives a new connection.
struct LogOn {
    Credentials credentials;
    bool autocommit = true;
    std::vector<std::string> session;

    bool same(const LogOn& o) const {
        return credentials.dataSource == o.credentials.dataSource && credentials.user == o.credentials.user &&
               credentials.password.view() == o.credentials.password.view() && autocommit == o.autocommit &&
               session == o.session;
    }
};

struct Kept {
    SQLHDBC handle;
    LogOn logOn;
};

struct Environment {
    std::map<SQLHDBC, std::vector<std::string>> inUse;  // session statements of the connections in use
    std::deque<Kept> kept;                              // the latest last
};

struct Environments {
    std::mutex mutex;
    std::map<SQLHENV, Environment> table;
};

Environments& environments() {
    static auto* all = new Environments;  // never destroyed: handles may be freed from exit handlers
    return *all;
}

HandleTable& table() { return HandleTable::instance(); }

// Ends a connection of the library's own and forgets its handle. A kept
// one holds no work; the rollback makes sure of it before the driver ends it.
void endOwn(SQLHDBC handle) {
    SQLEndTran(SQL_HANDLE_DBC, handle, SQL_ROLLBACK);
    if (ConnectionRecord* record = table().connection(handle)) {
        if (!SQL_SUCCEEDED(disconnectDriver(*record))) SQLDisconnect(handle);
        SQLFreeHandle(SQL_HANDLE_DBC, handle);
        table().remove(*record);
        return;
    }
    SQLDisconnect(handle);
    SQLFreeHandle(SQL_HANDLE_DBC, handle);
}

void endAll(const std::vector<SQLHDBC>& handles) {
    for (SQLHDBC h : handles) endOwn(h);
}

// A kept connection made with `logOn`, taken out of the environment's;
// kept ones of the same log-on whose schema files changed are ended.
SQLHDBC take(SQLHENV env, const LogOn& logOn) {
    std::vector<SQLHDBC> stale;
    SQLHDBC found = SQL_NULL_HDBC;
    {
        Environments& all = environments();
        std::lock_guard lock(all.mutex);
        const auto e = all.table.find(env);
        if (e == all.table.end()) return SQL_NULL_HDBC;
        std::deque<Kept>& kept = e->second.kept;
        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            if (it->logOn.same(logOn)) {
                found = it->handle;
                e->second.inUse[found] = std::move(it->logOn.session);
                kept.erase(std::next(it).base());
                break;
            }
        std::erase_if(kept, [&](const Kept& k) {
            const Credentials& c = k.logOn.credentials;
            const bool old = c.dataSource == logOn.credentials.dataSource && c.user == logOn.credentials.user &&
                             k.logOn.session != logOn.session;
            if (old) stale.push_back(k.handle);
            return old;
        });
    }
    endAll(stale);
    return found;
}

void noteInUse(SQLHENV env, SQLHDBC handle, std::vector<std::string> session) {
    Environments& all = environments();
    std::lock_guard lock(all.mutex);
    if (auto e = all.table.find(env); e != all.table.end()) e->second.inUse[handle] = std::move(session);
}

// Keeps a connection in use; false when the environment no longer keeps
// connections or does not know it (the caller ends it then).
bool keep(SQLHENV env, SQLHDBC handle, Credentials credentials, bool autocommit) {
    std::vector<SQLHDBC> over;
    {
        Environments& all = environments();
        std::lock_guard lock(all.mutex);
        const auto e = all.table.find(env);
        if (e == all.table.end()) return false;
        const auto used = e->second.inUse.find(handle);
        if (used == e->second.inUse.end()) return false;
        e->second.kept.push_back({handle, {std::move(credentials), autocommit, std::move(used->second)}});
        e->second.inUse.erase(used);
        while (e->second.kept.size() > kMaxKept) {
            over.push_back(e->second.kept.front().handle);
            e->second.kept.pop_front();
        }
    }
    endAll(over);
    return true;
}

void forgetInUse(SQLHENV env, SQLHDBC handle) {
    Environments& all = environments();
    std::lock_guard lock(all.mutex);
    if (auto e = all.table.find(env); e != all.table.end()) e->second.inUse.erase(handle);
}

// The handle stands over `own` from now on, connected as the caller asked.
SQLRETURN adopt(ConnectionRecord& connection, ConnectionRecord& own, Credentials given, SQLRETURN rc) {
    std::vector<Diagnostic> info;
    if (rc == SQL_SUCCESS_WITH_INFO) {
        std::optional<std::vector<Diagnostic>> records = own.ownRecords();
        info = records ? std::move(*records) : driverRecords(SQL_HANDLE_DBC, own.handle());
    }
    own.noteEndOfWork();
    connection.setOver(own.handle());
    connection.setKeptOver(true);
    connection.connected(std::move(given), own.productId(), own.store());
    makeCurrent(connection);
    connection.keepOwn(std::move(info));
    return rc;
}

// A new connection of the library's own for the handle.
SQLRETURN connectOwn(ConnectionRecord& connection, const std::string& dataSource, Credentials given,
                     std::vector<std::string> session, SQLCHAR* user, SQLSMALLINT userLength, SQLCHAR* password,
                     SQLSMALLINT passwordLength) {
    const SQLHENV env = connection.environment();
    SQLHDBC handle = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &handle)))
        return connection.fail("HY001", 0, "no handle for the connection");
    auto own = std::make_shared<ConnectionRecord>(handle, env);
    table().add(own);
    if (!connection.autocommit())
        SQLSetConnectAttr(handle, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    own->setAutocommit(connection.autocommit());
    const SQLRETURN rc = connect(*own, dataSource, user, userLength, password, passwordLength);
    if (!SQL_SUCCEEDED(rc)) {
        std::optional<std::vector<Diagnostic>> why = own->ownRecords();
        connection.keepOwn(why ? std::move(*why) : driverRecords(SQL_HANDLE_DBC, handle));
        SQLFreeHandle(SQL_HANDLE_DBC, handle);
        table().remove(*own);
        return rc;
    }
    noteInUse(env, handle, std::move(session));
    return adopt(connection, *own, std::move(given), rc);
}

// The handle's statements end with its connect, as a driver's would, but
// those asked to stay with the kept connection: their cursors close.
void endStatements(ConnectionRecord& own) {
    for (SQLHSTMT stmt : table().statementHandlesOf(own)) {
        StatementRecord* record = table().statement(stmt);
        if (record && record->keptWithConnection()) {
            SQLFreeStmt(stmt, SQL_CLOSE);
            continue;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (record) table().remove(*record);
    }
}

// No unit of work can be open: automatic commit is on, or the last
// statement came before the last end of the unit of work.
bool keepable(const ConnectionRecord& own) { return !own.customised() && (own.autocommit() || !own.workOpen()); }

}  // namespace

bool keepsConnections(SQLHENV env) {
    Environments& all = environments();
    std::lock_guard lock(all.mutex);
    return all.table.count(env) > 0;
}

void setKeepsConnections(SQLHENV env, bool on) {
    if (!on) return endKeptConnections(env);
    Environments& all = environments();
    std::lock_guard lock(all.mutex);
    all.table.try_emplace(env);
}

void endKeptConnections(SQLHENV env) {
    std::vector<SQLHDBC> kept;
    {
        Environments& all = environments();
        std::lock_guard lock(all.mutex);
        const auto e = all.table.find(env);
        if (e == all.table.end()) return;
        for (const Kept& k : e->second.kept) kept.push_back(k.handle);
        all.table.erase(e);
    }
    endAll(kept);
}

SQLRETURN connectKept(ConnectionRecord& connection, const std::string& dataSource, SQLCHAR* user,
                      SQLSMALLINT userLength, SQLCHAR* password, SQLSMALLINT passwordLength) {
    if (connection.isConnected() || connection.over())
        return connection.fail("08002", 0, "the connection is open already");
    Credentials given{dataSource, std::string(sqlText(user, userLength)), SecretText(sqlText(password, passwordLength))};
    if (storeQuiesced(dataSource, given.user))
        return connection.fail("08004", SQLE_RC_QUIESCED, "the instance or the database of the data source is quiesced");
    std::vector<std::string> session = storeSessionStatements(dataSource, authorizationIdOf(dataSource, given.user));
    LogOn wanted{{given.dataSource, given.user, SecretText(given.password.view())}, connection.autocommit(), session};
    if (SQLHDBC handle = take(connection.environment(), wanted)) {
        if (recording()) {
            const std::string stars(given.password.view().size(), '*');
            recordStatement(connection.handle(), Call::Connect, quotedConnectString(dataSource, given.user, stars).view());
        }
        if (ConnectionRecord* own = table().connection(handle)) return adopt(connection, *own, std::move(given), SQL_SUCCESS);
    }
    return connectOwn(connection, dataSource, std::move(given), std::move(session), user, userLength, password,
                      passwordLength);
}

SQLRETURN disconnectKept(ConnectionRecord& connection) {
    const SQLHDBC handle = connection.over();
    const SQLHENV env = connection.environment();
    if (ConnectionRecord* own = table().connection(handle)) {
        bool kept = false;
        if (keepable(*own)) {
            endStatements(*own);
            own->locators().clear();
            kept = keep(env, handle, connection.credentials(), own->autocommit());
        }
        if (!kept) {
            if (const SQLRETURN rc = disconnectDriver(*own); !SQL_SUCCEEDED(rc)) {
                std::optional<std::vector<Diagnostic>> why = own->ownRecords();
                connection.keepOwn(why ? std::move(*why) : driverRecords(SQL_HANDLE_DBC, handle));
                return rc;
            }
            forgetInUse(env, handle);
            SQLFreeHandle(SQL_HANDLE_DBC, handle);
            table().remove(*own);
        }
    }
    connection.setOver(SQL_NULL_HDBC);
    connection.setKeptOver(false);
    connection.disconnected();
    connection.keepOwn({});
    return SQL_SUCCESS;
}

ConnectionRecord& reached(ConnectionRecord& connection) {
    if (!connection.keptOver()) return connection;
    ConnectionRecord* own = table().connection(connection.over());
    return own ? *own : connection;
}

SQLRETURN reachedOutcome(ConnectionRecord& connection, SQLRETURN rc) {
    if (connection.keptOver() && (rc == SQL_ERROR || rc == SQL_SUCCESS_WITH_INFO))
        connection.keepOwn(driverRecords(SQL_HANDLE_DBC, connection.over()));
    return rc;
}

}  // namespace kvt::cli
