// Connecting and disconnecting: the local data source, the session
// statements, connect strings that name a data source and nothing to load,
// and the data source, user and password that a connection keeps.
#include <cstring>
#include <mutex>
#include <string>

#include "callframe.h"
#include "xasessions.h"
#include "clistoresession.h"
#include "connect.h"
#include "connectstring.h"
#include "currentconnection.h"
#include "datasource.h"
#include "diagnostics.h"
#include "fixturesource.h"
#include "keptconnections.h"
#include "kvtexport.h"
#include "kvtsqlcli.h"
#include "recorder.h"
#include "sqle.h"
#include "sqltext.h"
#include "storesources.h"

namespace kvt::cli {

namespace {

struct LocalDataSource {
    std::mutex mutex;
    std::string name;
};

LocalDataSource& localDataSource() {
    static LocalDataSource* local = new LocalDataSource;  // never destroyed: connects may come from exit handlers
    return *local;
}

// The drivers' connects, one at a time in the process: the PostgreSQL
// driver sets the process's locale and restores it while it connects,
// which two threads connecting at once must not do together.
std::mutex& driverConnects() {
    static auto* connects = new std::mutex;  // never destroyed: connects may come from exit handlers
    return *connects;
}

std::string localDataSourceName() {
    LocalDataSource& local = localDataSource();
    std::lock_guard lock(local.mutex);
    return local.name;
}

// The cap of a connection's locators: the entry's KvtMaxLocators, when it is
// a positive number.
size_t locatorCap(std::string_view dataSource) {
    const std::string text = dataSourceAttribute(dataSource, "KvtMaxLocators");
    char* end = nullptr;
    const unsigned long long cap = std::strtoull(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && cap > 0 ? cap : LocatorTable::kDefaultCap;
}

std::string productIdOf(std::string_view dataSource) {
    std::string id = dataSourceAttribute(dataSource, "KvtProductId");
    return id.empty() ? KVTCLI_DEFAULT_PRODUCT_ID : id;
}

// What follows a driver manager's connect: the session statements, then the
// connection keeps its data source, user and password and becomes current.
SQLRETURN finishConnect(ConnectionRecord& connection, SQLRETURN rc, Credentials credentials) {
    if (!SQL_SUCCEEDED(rc)) return rc;
    // The session's calls replace the connect's diagnostics: keep them.
    std::vector<Diagnostic> kept;
    if (rc == SQL_SUCCESS_WITH_INFO) kept = driverRecords(SQL_HANDLE_DBC, connection.handle());
    std::optional<StoreConnection> store;
    if (std::optional<sqlfront::StoreKind> kind = storeKindOf(credentials.dataSource))
        store = StoreConnection{*kind, authorizationIdOf(credentials.dataSource, credentials.user)};
    if (std::optional<std::vector<Diagnostic>> failure = runSessionStatements(
            connection.handle(), credentials.dataSource, store ? std::string_view(store->authorizationId) : "")) {
        SQLDisconnect(connection.handle());
        connection.keepOwn(std::move(*failure));
        return SQL_ERROR;
    }
    connection.keepOwn(std::move(kept));
    connection.locators().setCap(locatorCap(credentials.dataSource));
    std::string productId = productIdOf(credentials.dataSource);
    connection.connected(std::move(credentials), std::move(productId), std::move(store));
    makeCurrent(connection);
    return rc;
}

// The SQLite driver refuses to end a connection while statements of it are
// still prepared (25000, "unfinished statements"), where the call-level
// interface frees a connection's statements with it; a refusal for an open
// transaction says so and stands.
bool refusedForStatements(SQLHDBC dbc) {
    SQLCHAR state[6] = {}, message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, state, &native, message, sizeof message, &length)))
        return false;
    return strcmp(reinterpret_cast<char*>(state), "25000") == 0 &&
           strstr(reinterpret_cast<char*>(message), "unfinished statements") != nullptr;
}

SQLCHAR* sqlChars(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// A connect to a fixture data source (test data): the file is read now and
// held by the connection; no driver is loaded.
SQLRETURN connectFixture(ConnectionRecord& connection, const std::string& file, Credentials credentials) {
    std::string why;
    std::shared_ptr<const Fixture> fixture = loadFixture(file, &why);
    if (!fixture) return connection.fail("08001", 0, why);
    connection.setFixture(std::move(fixture));
    connection.keepOwn({});
    connection.locators().setCap(locatorCap(credentials.dataSource));
    std::string productId = productIdOf(credentials.dataSource);
    connection.connected(std::move(credentials), std::move(productId), std::nullopt);
    makeCurrent(connection);
    return SQL_SUCCESS;
}

}  // namespace

SQLRETURN connect(ConnectionRecord& connection, std::string_view server, SQLCHAR* user, SQLSMALLINT userLength,
                  SQLCHAR* password, SQLSMALLINT passwordLength) {
    const std::string dataSource = server.empty() ? localDataSourceName() : std::string(server);
    if (dataSource.empty())
        return connection.fail("08001", KVTCLI_NO_LOCAL_DATA_SOURCE,
                               "no server is named and no local data source is set");
    Credentials credentials{dataSource, std::string(sqlText(user, userLength)),
                            SecretText(sqlText(password, passwordLength))};
    if (storeQuiesced(dataSource, credentials.user))
        return connection.fail("08004", SQLE_RC_QUIESCED, "the instance or the database of the data source is quiesced");
    // A store's data source logs on as its store user when the caller names
    // no one; that log-on is not kept, so the pass file's password is wiped
    // after the connect and a second connection reads the file again.
    std::string storeUser;
    SecretText storePassword;
    std::string why;
    if (credentials.user.empty() && credentials.password.view().empty()) {
        if (!storeLogOn(dataSource, storeUser, storePassword, why)) return connection.fail("28000", 0, why);
        if (!storeUser.empty()) {
            user = sqlChars(storeUser.c_str());
            userLength = SQL_NTS;
            password = sqlChars(storePassword.c_str());
            passwordLength = SQL_NTS;
        }
    }
    if (recording()) {
        const std::string stars(credentials.password.view().size(), '*');
        recordStatement(connection.handle(), Call::Connect,
                        quotedConnectString(dataSource, credentials.user, stars).view());
    }
    if (std::string file = fixtureFileOf(dataSource); !file.empty())
        return connectFixture(connection, file, std::move(credentials));
    // A null user or password stays null: the driver then connects as the
    // process's own user.
    SQLRETURN rc;
    {
        std::lock_guard one(driverConnects());
        rc = SQLConnect(connection.handle(), sqlChars(dataSource.c_str()), SQL_NTS, user, userLength, password,
                        passwordLength);
    }
    return finishConnect(connection, rc, std::move(credentials));
}

SQLRETURN disconnectDriver(ConnectionRecord& connection) {
    // The kept statements go while their connection is there to free them.
    connection.storeStatements().clear();
    const SQLHDBC dbc = connection.handle();
    SQLRETURN rc = SQLDisconnect(dbc);
    if (!SQL_SUCCEEDED(rc) && refusedForStatements(dbc)) {
        for (SQLHSTMT stmt : HandleTable::instance().statementHandlesOf(connection)) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        HandleTable::instance().removeStatementsOf(connection);
        rc = SQLDisconnect(dbc);
    }
    if (SQL_SUCCEEDED(rc)) {
        connection.disconnected();
        HandleTable::instance().removeStatementsOf(connection);
    }
    return rc;
}

namespace {

SQLRETURN driverConnect(ConnectionRecord& connection, std::string_view text, SQLHWND window, SQLCHAR* out,
                        SQLSMALLINT outSize, SQLSMALLINT* outLength, SQLUSMALLINT completion) {
    const std::optional<ConnectString> parsed = ConnectString::parse(text);
    if (!parsed) return connection.fail("08001", 0, "the connect string cannot be read");
    if (std::string_view keyword = parsed->loadingKeyword(); !keyword.empty())
        return connection.fail("08001", 0,
                               "a connect string names a data source; it may not name " + std::string(keyword));
    if (storeQuiesced(parsed->value("DSN"), std::string(parsed->value("UID"))))
        return connection.fail("08004", SQLE_RC_QUIESCED, "the instance or the database of the data source is quiesced");
    if (recording()) recordStatement(connection.handle(), Call::DriverConnect, parsed->masked());
    if (std::string file = fixtureFileOf(parsed->value("DSN")); !file.empty())
        return connectFixture(connection, file,
                              {std::string(parsed->value("DSN")), std::string(parsed->value("UID")),
                               SecretText(parsed->value("PWD"))});
    const SecretText forDriver = parsed->forDriver();
    SQLRETURN rc;
    {
        std::lock_guard one(driverConnects());
        rc = SQLDriverConnect(connection.handle(), window, sqlChars(forDriver.c_str()), SQL_NTS, out, outSize, outLength,
                              completion);
    }
    return finishConnect(connection, rc,
                         {std::string(parsed->value("DSN")), std::string(parsed->value("UID")),
                          SecretText(parsed->value("PWD"))});
}

}  // namespace

}  // namespace kvt::cli

using namespace kvt::cli;

extern "C" KVT_EXPORT void kvtcliSetLocalDataSource(const char* name) {
    LocalDataSource& local = localDataSource();
    std::lock_guard lock(local.mutex);
    local.name = name ? name : "";
}

extern "C" KVT_EXPORT SQLRETURN kvtcliBuildConnectString(const char* dsn, const char* uid, const char* pwd,
                                                         char* out, size_t size) {
    const SecretText built = quotedConnectString(dsn ? dsn : "", uid ? uid : "", pwd ? pwd : "");
    const std::string_view text = built.view();
    if (!out || text.size() >= size) {
        if (out && size > 0) out[0] = '\0';
        return SQL_ERROR;
    }
    std::memcpy(out, text.data(), text.size() + 1);
    return SQL_SUCCESS;
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLConnect(SQLHDBC dbc, SQLCHAR* server, SQLSMALLINT serverLength,
                                                  SQLCHAR* user, SQLSMALLINT userLength, SQLCHAR* password,
                                                  SQLSMALLINT passwordLength) {
    return framed(Call::Connect, HandleTable::instance().connection(dbc), [&](ConnectionRecord& connection) -> SQLRETURN {
        const std::string_view name = sqlText(server, serverLength);
        // Without a user, the thread's XA session with the data source stands for a connection.
        if (SQLHDBC session = user && sqlText(user, userLength).size() ? SQL_NULL_HDBC : xaSessionOf(name)) {
            joinXaSession(session, std::static_pointer_cast<ConnectionRecord>(
                                       HandleTable::instance().share(SQL_HANDLE_DBC, dbc)));
            return SQL_SUCCESS;
        }
        // An environment that keeps connections serves a store's data source from them.
        if (keepsConnections(connection.environment()) && !connection.customised()) {
            const std::string dataSource = name.empty() ? localDataSourceName() : std::string(name);
            if (storeKindOf(dataSource) && fixtureFileOf(dataSource).empty())
                return connectKept(connection, dataSource, user, userLength, password, passwordLength);
        }
        return connect(connection, name, user, userLength, password, passwordLength);
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcliOpenSiblingConnection(SQLHDBC dbc, SQLHDBC* sibling) {
    if (sibling) *sibling = SQL_NULL_HDBC;
    return framed(Call::Connect, HandleTable::instance().connection(dbc), [&](ConnectionRecord& connection) -> SQLRETURN {
        if (!sibling) return connection.fail("HY009", 0, "no room for the sibling's handle");
        if (!connection.isConnected()) return connection.fail("08003", 0, "the connection is not open");
        SQLHDBC handle = SQL_NULL_HDBC;
        if (!SQL_SUCCEEDED(kvtcli_SQLAllocHandle(SQL_HANDLE_DBC, connection.environment(), &handle)))
            return connection.fail("HY001", 0, "no handle for the sibling connection");
        ConnectionRecord& record = *HandleTable::instance().connection(handle);
        const SQLHDBC current = kvtcliCurrentConnection();
        const Credentials logOn = connection.credentials();
        const std::string user = logOn.user;
        const SQLRETURN rc = connect(record, logOn.dataSource, user.empty() ? nullptr : sqlChars(user.c_str()), SQL_NTS,
                                     logOn.password.view().empty() ? nullptr : sqlChars(logOn.password.c_str()), SQL_NTS);
        // The sibling is the caller's to use, never the thread's current one.
        if (current) kvtcliSetConnection(current);
        else forgetIfCurrent(handle);
        if (!SQL_SUCCEEDED(rc)) {
            std::optional<std::vector<Diagnostic>> why = record.ownRecords();
            connection.keepOwn(why ? std::move(*why) : driverRecords(SQL_HANDLE_DBC, handle));
            kvtcli_SQLFreeHandle(SQL_HANDLE_DBC, handle);
            return SQL_ERROR;
        }
        SQLSetConnectAttr(handle, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        *sibling = handle;
        return SQL_SUCCESS;
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLDriverConnect(SQLHDBC dbc, SQLHWND window, SQLCHAR* in,
                                                        SQLSMALLINT inLength, SQLCHAR* out, SQLSMALLINT outSize,
                                                        SQLSMALLINT* outLength, SQLUSMALLINT completion) {
    return framed(Call::DriverConnect, HandleTable::instance().connection(dbc), [&](ConnectionRecord& connection) -> SQLRETURN {
        return driverConnect(connection, sqlText(in, inLength), window, out, outSize, outLength, completion);
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLDisconnect(SQLHDBC dbc) {
    return framed(Call::Disconnect, HandleTable::instance().connection(dbc), [&](ConnectionRecord& connection) -> SQLRETURN {
        if (connection.keptOver()) return disconnectKept(connection);
        // A handle over an XA session leaves the session as it is.
        if (connection.over()) {
            connection.setOver(SQL_NULL_HDBC);
            return SQL_SUCCESS;
        }
        if (connection.fixture()) {
            connection.disconnected();
            HandleTable::instance().removeStatementsOf(connection);
            connection.keepOwn({});
            return SQL_SUCCESS;
        }
        return disconnectDriver(connection);
    });
}
