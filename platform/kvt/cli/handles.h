// The library's record of every handle it handed out, kept in one guarded
// map under the driver manager's handle values. A handle that is not in
// the map (never allocated here, or freed) is refused with
// SQL_INVALID_HANDLE before the driver manager sees it.
//
// Every call looks its handle up, so the look-up and the record's own
// bookkeeping stay off locks: each thread keeps the records it looked up
// last, valid while the map's generation (counted up by every add and
// removal) stays the same, and a record's per-call state is atomic. A
// record lives in the map until its handle is freed; as with the driver
// manager, a handle must not be freed while another thread uses it.
#pragma once

#include <sql.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "locatortable.h"
#include "productattributes.h"
#include "secrettext.h"
#include "storeexecutor.h"
#include "storepreparedstatements.h"

namespace kvt::cli {

struct Fixture;        // fixturefile.h: a fixture data source's statements (test data)
struct FixtureCursor;  // fixturesource.h: a statement of one

// A diagnostic record as the library hands it out: its native code is the
// engine's SQL code (a driver's record normalised, or the library's own).
struct Diagnostic {
    std::string sqlstate;  // 5 characters
    long native = 0;
    std::string message;
    // The sqlca's tokens of a record the library made (the message alone
    // stands for them when there are none).
    std::vector<std::string> tokens = {};
};

// What every handle keeps: where the diagnostics of its last call are, and
// how it ended.
class HandleRecord {
public:
    HandleRecord(SQLSMALLINT type, SQLHANDLE handle) : type_(type), handle_(handle) {}
    virtual ~HandleRecord() = default;
    HandleRecord(const HandleRecord&) = delete;
    HandleRecord& operator=(const HandleRecord&) = delete;

    SQLSMALLINT type() const { return type_; }
    SQLHANDLE handle() const { return handle_; }

    // A call begins: its diagnostics are the driver manager's until the
    // library answers for it, and SQLError has handed out none of them.
    void beginCall() {
        handedOut_.store(0, std::memory_order_relaxed);
        if (own_.load(std::memory_order_relaxed)) dropOwn();
    }
    void endCall(SQLRETURN rc) { last_.store(rc, std::memory_order_relaxed); }
    // The library answers the call itself: its own records (these) stand
    // for the driver manager's, which belong to an earlier call.
    void keepOwn(std::vector<Diagnostic> records);
    // Adds an own record and answers SQL_ERROR, or SQL_SUCCESS_WITH_INFO. A
    // failure's code 0 stands for the state's code in the normaliser's table.
    SQLRETURN fail(std::string_view sqlstate, long code, std::string_view message);
    // Adds a record made whole by the caller and answers SQL_ERROR.
    SQLRETURN fail(Diagnostic record);
    SQLRETURN warn(std::string_view sqlstate, std::string_view message);

    // The own records, or nothing when the driver manager's count.
    std::optional<std::vector<Diagnostic>> ownRecords() const;
    SQLRETURN lastReturn() const { return last_.load(std::memory_order_relaxed); }
    // SQLError's next record number (1, 2, ...), counted per call.
    int nextErrorRecord() { return handedOut_.fetch_add(1, std::memory_order_relaxed) + 1; }

private:
    void dropOwn();

    const SQLSMALLINT type_;
    const SQLHANDLE handle_;
    std::atomic<bool> own_{false};
    std::atomic<SQLRETURN> last_{SQL_SUCCESS};
    std::atomic<int> handedOut_{0};
    mutable std::mutex mutex_;
    std::vector<Diagnostic> records_;  // guarded by mutex_
};

// The data source, user and password of a connection, kept for the
// platform's own second connection; the password lives in memory only.
struct Credentials {
    std::string dataSource;
    std::string user;
    SecretText password;
};

// What a connection to a data source of the SQL store knows of it.
struct StoreConnection {
    sqlfront::StoreKind kind = sqlfront::StoreKind::SQLite;
    std::string authorizationId;  // upper-cased: the default schema
};

class ConnectionRecord : public HandleRecord {
public:
    ConnectionRecord(SQLHDBC handle, SQLHENV environment);

    // Tells this connection from a later one under the same handle value.
    uint64_t serial() const { return serial_; }
    SQLHENV environment() const { return environment_; }
    LocatorTable& locators() { return locators_; }
    ConnectionProductAttributes& product() { return product_; }
    // The XA session this handle is over (kvtcliSetXaSession), or null.
    void setOver(SQLHDBC session) { over_.store(session, std::memory_order_relaxed); }
    SQLHDBC over() const { return over_.load(std::memory_order_relaxed); }
    // On a session: whether a branch is open on it (commits through handles
    // over it are refused).
    void setXaBranch(bool open) { xaBranch_.store(open, std::memory_order_relaxed); }
    // The catalog-update setting of sqlerds.
    void setCatalogUpdate(bool on) { catalogUpdate_.store(on, std::memory_order_relaxed); }
    bool catalogUpdate() const { return catalogUpdate_.load(std::memory_order_relaxed); }
    bool xaBranch() const { return xaBranch_.load(std::memory_order_relaxed); }
    // A handle over a connection its environment keeps for reuse
    // (keptconnections.h) rather than over an XA session.
    void setKeptOver(bool kept) { keptOver_.store(kept, std::memory_order_relaxed); }
    bool keptOver() const { return keptOver_.load(std::memory_order_relaxed); }
    // Whether work may be open on the connection: a statement ran since the
    // connect or the last end of the unit of work.
    void noteWork() { workOpen_.store(true, std::memory_order_relaxed); }
    void noteEndOfWork() { workOpen_.store(false, std::memory_order_relaxed); }
    bool workOpen() const { return workOpen_.load(std::memory_order_relaxed); }
    // Automatic commit as last set through the library (on by default).
    void setAutocommit(bool on) { autocommit_.store(on, std::memory_order_relaxed); }
    bool autocommit() const { return autocommit_.load(std::memory_order_relaxed); }
    // An attribute other than automatic commit was set: the connection is
    // not handed to another connect.
    void setCustomised() { customised_.store(true, std::memory_order_relaxed); }
    bool customised() const { return customised_.load(std::memory_order_relaxed); }

    void connected(Credentials credentials, std::string productId, std::optional<StoreConnection> store);
    // Frees the locators and wipes the kept password.
    void disconnected();
    bool isConnected() const;
    // The number of the connection's session: a new one at each connect,
    // 0 while it is not connected.
    uint64_t session() const;
    std::string productId() const;
    std::string dataSource() const;
    // A copy of the log-on the connection was made with (for a sibling).
    Credentials credentials() const;
    // The store of a connection to an SQL-store data source, else nothing.
    std::optional<StoreConnection> store() const;
    // The store's file changes that wait for the end of the unit of work
    // (sqlfront::StoreFiles::atEndOfUnitOfWork); taking them for a COMMIT
    // or a ROLLBACK forgets the others.
    void keepFileChange(sqlfront::FileChange change, bool atCommit);
    std::vector<sqlfront::FileChange> takeFileChanges(bool committed);
    // The store's catalog statements kept prepared on the connection.
    StorePreparedStatements& storeStatements() { return storeStatements_; }
    // The fixture a connection to a fixture data source serves (null for
    // any other); kept from the connect to the disconnect.
    void setFixture(std::shared_ptr<const Fixture> fixture);
    std::shared_ptr<const Fixture> fixture() const;

private:
    const SQLHENV environment_;
    const uint64_t serial_;
    LocatorTable locators_;
    ConnectionProductAttributes product_;
    std::atomic<SQLHDBC> over_{SQL_NULL_HDBC};
    std::atomic<bool> xaBranch_{false};
    std::atomic<bool> catalogUpdate_{false};
    std::atomic<bool> keptOver_{false};
    std::atomic<bool> workOpen_{false};
    std::atomic<bool> autocommit_{true};
    std::atomic<bool> customised_{false};
    mutable std::mutex mutex_;
    bool connected_ = false;
    uint64_t session_ = 0;
    Credentials credentials_;
    std::string productId_;
    std::optional<StoreConnection> store_;
    std::vector<std::pair<sqlfront::FileChange, bool>> fileChanges_;  // the change, at COMMIT
    StorePreparedStatements storeStatements_;
    std::shared_ptr<const Fixture> fixture_;  // guarded by mutex_
};

// A column or parameter bound with the CLOB locator type: the library
// serves it, the driver manager never sees the binding.
struct LocatorBinding {
    SQLUSMALLINT number;  // column or parameter
    SQLPOINTER value;     // a 32-bit locator
    SQLLEN* indicator;
};

class StatementRecord : public HandleRecord {
public:
    StatementRecord(SQLHSTMT handle, std::shared_ptr<ConnectionRecord> connection,
                    std::shared_ptr<FixtureCursor> fixture = nullptr)
        : HandleRecord(SQL_HANDLE_STMT, handle), connection_(std::move(connection)), fixture_(std::move(fixture)) {}

    ConnectionRecord& connection() const { return *connection_; }
    // A statement of a fixture connection, which the library serves (its
    // handle is the cursor's own); null for a driver's.
    FixtureCursor* fixture() const { return fixture_.get(); }
    // KVTCLI_STMT_CURSOR_HOLD, kept here (no driver knows it).
    void setCursorHold(SQLULEN value) { cursorHold_.store(value, std::memory_order_relaxed); }
    SQLULEN cursorHold() const { return cursorHold_.load(std::memory_order_relaxed); }
    // KVTCLI_STMT_KEPT_WITH_CONNECTION.
    void setKeptWithConnection(bool kept) { keptWithConnection_.store(kept, std::memory_order_relaxed); }
    bool keptWithConnection() const { return keptWithConnection_.load(std::memory_order_relaxed); }

    // Binds (value not null) or unbinds a locator column or parameter.
    void bindLocatorColumn(const LocatorBinding& binding);
    void bindLocatorParameter(const LocatorBinding& binding);
    // Forgets a locator binding of that number (it is bound otherwise now).
    void unbindLocatorColumn(SQLUSMALLINT column);
    void unbindLocatorParameter(SQLUSMALLINT number);
    void clearLocatorColumns();
    void clearLocatorParameters();
    bool hasLocatorColumns() const { return hasColumns_.load(std::memory_order_relaxed); }
    std::vector<LocatorBinding> locatorColumns() const;
    std::optional<LocatorBinding> locatorParameter(SQLUSMALLINT number) const;
    bool hasLocatorParameters() const { return hasParameters_.load(std::memory_order_relaxed); }
    // Whether the prepared statement is one the library runs itself.
    void setFreeLocatorPrepared(bool prepared) { freeLocatorPrepared_.store(prepared, std::memory_order_relaxed); }
    bool freeLocatorPrepared() const { return freeLocatorPrepared_.load(std::memory_order_relaxed); }
    // The prepared text of a store's DDL, which the library runs at the
    // execution (nothing: the driver prepared the statement).
    void setPreparedDefinition(std::optional<std::string> text);
    std::optional<std::string> preparedDefinition() const;
    // A PostgreSQL store's prepared query or DML: the driver would prepare
    // it on the server at its execution (two trips) and deallocate it when
    // freed (a third); run directly it takes one. The text is kept here and
    // its first execution runs it directly; a second one, or a describe
    // before the first, has the driver prepare it after all (a statement
    // run again and again then runs in one trip each).
    struct DeferredQuery {
        std::optional<std::string> text;
        bool ran = false;
    };
    void setDeferredQuery(std::optional<std::string> text);
    DeferredQuery deferredQuery() const;
    void deferredQueryRan();
    // Whether the last execution was the library's own (its DDL): the
    // driver's statement holds no result then.
    void setRanByLibrary(bool ran) { ranByLibrary_.store(ran, std::memory_order_relaxed); }
    bool ranByLibrary() const { return ranByLibrary_.load(std::memory_order_relaxed); }

private:
    void bindingsChanged();  // mutex_ held

    const std::shared_ptr<ConnectionRecord> connection_;
    const std::shared_ptr<FixtureCursor> fixture_;
    std::atomic<bool> hasColumns_{false};
    std::atomic<bool> hasParameters_{false};
    std::atomic<bool> freeLocatorPrepared_{false};
    std::atomic<bool> ranByLibrary_{false};
    std::atomic<SQLULEN> cursorHold_{0};
    std::atomic<bool> keptWithConnection_{false};
    mutable std::mutex mutex_;
    std::vector<LocatorBinding> columns_;     // guarded by mutex_
    std::vector<LocatorBinding> parameters_;  // guarded by mutex_
    std::optional<std::string> definition_;   // guarded by mutex_
    std::optional<std::string> deferred_;     // guarded by mutex_
    bool deferredRan_ = false;                // guarded by mutex_
};

class HandleTable {
public:
    static HandleTable& instance() {
        static HandleTable* table = new HandleTable;  // never destroyed: handles may be freed from exit handlers
        return *table;
    }

    void add(std::shared_ptr<HandleRecord> record);
    // Removes the record of a freed handle, unless the driver manager has
    // handed the same value out again and a new record holds it.
    void remove(const HandleRecord& record);
    // The record of a handle of that type; null for one that is not ours.
    // It stays valid until the handle is freed.
    HandleRecord* find(SQLSMALLINT type, SQLHANDLE handle) const {
        HandleRecord* record = lookUp(handle);
        return record && record->type() == type ? record : nullptr;
    }
    ConnectionRecord* connection(SQLHDBC handle) const {
        return static_cast<ConnectionRecord*>(find(SQL_HANDLE_DBC, handle));
    }
    StatementRecord* statement(SQLHSTMT handle) const {
        return static_cast<StatementRecord*>(find(SQL_HANDLE_STMT, handle));
    }
    // The record as a share, which outlives the handle's removal: for the
    // calls that free a handle, and for a new statement's connection.
    std::shared_ptr<HandleRecord> share(SQLSMALLINT type, SQLHANDLE handle) const;
    std::vector<std::shared_ptr<ConnectionRecord>> connectionsOf(SQLHENV environment) const;
    // Removes the records of a connection's statements: the driver manager
    // frees them when the connection ends.
    void removeStatementsOf(const ConnectionRecord& connection);
    // The driver's handles of a connection's statements.
    std::vector<SQLHSTMT> statementHandlesOf(const ConnectionRecord& connection) const;

private:
    // A thread's look-up of a handle: the record found for it (or null) in
    // the map's generation of that time.
    // Plain data, so that the thread's slots start zeroed without an
    // initialiser to run at each access.
    struct CacheSlot {
        uint64_t generation;
        SQLHANDLE handle;
        HandleRecord* record;
    };
    static thread_local CacheSlot t_cache[16];

    HandleRecord* lookUp(SQLHANDLE handle) const {
        // Handles are heap addresses: their low bits say little.
        CacheSlot& slot = t_cache[(reinterpret_cast<uintptr_t>(handle) >> 4) % 16];
        // The generation read first: a change after it makes the slot stale.
        const uint64_t generation = generation_.load(std::memory_order_acquire);
        if (slot.generation == generation && slot.handle == handle) return slot.record;
        return refresh(slot, generation, handle);
    }
    HandleRecord* refresh(CacheSlot& slot, uint64_t generation, SQLHANDLE handle) const;

    mutable std::shared_mutex mutex_;
    std::unordered_map<SQLHANDLE, std::shared_ptr<HandleRecord>> records_;
    // Counted up (under mutex_) by every change; starts above 0, the
    // generation of an empty cache slot.
    std::atomic<uint64_t> generation_{1};
};

}  // namespace kvt::cli
