/*
 * Keeps the state behind each handle and finds it again by handle value. Records guard their
 * strings and lists with a mutex of their own and mirror what is asked on every call in atomics,
 * so that the usual path takes no lock. The table owns records through shared pointers, while its
 * look-ups give out raw pointers cached per thread; each add or removal raises a generation that
 * makes those caches stale. Statements share their connection's record, which can therefore
 * outlive its own place in the table.
 */
#include "handles.h"

#include <algorithm>
#include <cstdint>

#include "sqlerrors.h"

namespace kvt::cli {

namespace {

// One counter feeds both serials and session numbers: a first connection may get serial 1, its
// connect session 2, and the next connection serial 3. Counting up before use keeps 0 free to mean
// not connected.
std::atomic<uint64_t> g_connectionSerial{0};

// Erasing first keeps at most one binding per number, so binding column 2 twice leaves the later
// one. A null value only erases.
void bind(std::vector<LocatorBinding>& bindings, const LocatorBinding& binding) {
    std::erase_if(bindings, [&](const LocatorBinding& b) { return b.number == binding.number; });
    if (binding.value) bindings.push_back(binding);
}

void unbind(std::vector<LocatorBinding>& bindings, SQLUSMALLINT number) {
    std::erase_if(bindings, [&](const LocatorBinding& b) { return b.number == number; });
}

}  // namespace

void HandleRecord::dropOwn() {
    std::lock_guard lock(mutex_);
    records_.clear();
    own_.store(false, std::memory_order_relaxed);
}

// Replaces whatever was there, while fail and warn append. An empty vector is meaningful: the
// library answered and has nothing to report.
void HandleRecord::keepOwn(std::vector<Diagnostic> records) {
    std::lock_guard lock(mutex_);
    records_ = std::move(records);
    own_.store(true, std::memory_order_relaxed);
}

SQLRETURN HandleRecord::fail(std::string_view sqlstate, long code, std::string_view message) {
    std::string text = "[KVT][CLI] " + std::string(message);
    // The code is looked up before the lock is taken. A caller passing "25000" with 0 gets the
    // normaliser's code for that state, while a code other than 0 is kept as given.
    if (code == 0) code = normaliseSqlCode(sqlstate, 0, text);
    std::lock_guard lock(mutex_);
    records_.push_back({std::string(sqlstate), code, std::move(text)});
    own_.store(true, std::memory_order_relaxed);
    return SQL_ERROR;
}

SQLRETURN HandleRecord::fail(Diagnostic record) {
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
    own_.store(true, std::memory_order_relaxed);
    return SQL_ERROR;
}

SQLRETURN HandleRecord::warn(std::string_view sqlstate, std::string_view message) {
    std::lock_guard lock(mutex_);
    records_.push_back({std::string(sqlstate), 0, "[KVT][CLI] " + std::string(message)});
    own_.store(true, std::memory_order_relaxed);
    return SQL_SUCCESS_WITH_INFO;
}

std::optional<std::vector<Diagnostic>> HandleRecord::ownRecords() const {
    std::lock_guard lock(mutex_);
    // Nothing means the driver manager's diagnostics count; an empty list means the library
    // answered without any. Callers must keep the two apart.
    if (!own_.load(std::memory_order_relaxed)) return std::nullopt;
    return records_;
}

ConnectionRecord::ConnectionRecord(SQLHDBC handle, SQLHENV environment)
    : HandleRecord(SQL_HANDLE_DBC, handle), environment_(environment), serial_(++g_connectionSerial) {}

void ConnectionRecord::connected(Credentials credentials, std::string productId, std::optional<StoreConnection> store) {
    std::lock_guard lock(mutex_);
    credentials_ = std::move(credentials);
    productId_ = std::move(productId);
    store_ = std::move(store);
    connected_ = true;
    // A new number at each connect lets a holder of an older one notice that the same handle has
    // been connected again.
    session_ = ++g_connectionSerial;
}

void ConnectionRecord::setFixture(std::shared_ptr<const Fixture> fixture) {
    std::lock_guard lock(mutex_);
    fixture_ = std::move(fixture);
}

std::shared_ptr<const Fixture> ConnectionRecord::fixture() const {
    std::lock_guard lock(mutex_);
    return fixture_;
}

// The locators are cleared before mutex_ is taken, as it does not guard them. Settings such as
// automatic commit and customised are not reset here.
void ConnectionRecord::disconnected() {
    locators_.clear();
    std::lock_guard lock(mutex_);
    credentials_.password.wipe();
    credentials_.dataSource.clear();
    credentials_.user.clear();
    productId_.clear();
    store_.reset();
    fixture_.reset();
    // A unit of work still open at the disconnect leaves the files as
    // they are: nothing is removed on a guess of its outcome.
    fileChanges_.clear();
    connected_ = false;
    session_ = 0;
}

Credentials ConnectionRecord::credentials() const {
    std::lock_guard lock(mutex_);
    return {credentials_.dataSource, credentials_.user, SecretText(credentials_.password.view())};
}

uint64_t ConnectionRecord::session() const {
    std::lock_guard lock(mutex_);
    return session_;
}

bool ConnectionRecord::isConnected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

std::string ConnectionRecord::productId() const {
    std::lock_guard lock(mutex_);
    return productId_;
}

std::string ConnectionRecord::dataSource() const {
    std::lock_guard lock(mutex_);
    return credentials_.dataSource;
}

std::optional<StoreConnection> ConnectionRecord::store() const {
    std::lock_guard lock(mutex_);
    return store_;
}

void ConnectionRecord::keepFileChange(sqlfront::FileChange change, bool atCommit) {
    std::lock_guard lock(mutex_);
    fileChanges_.emplace_back(std::move(change), atCommit);
}

// With change A kept for COMMIT and B for ROLLBACK, a commit returns A and a rollback returns B.
// The list is emptied either way, so the other change can never surface in a later unit of work.
std::vector<sqlfront::FileChange> ConnectionRecord::takeFileChanges(bool committed) {
    std::lock_guard lock(mutex_);
    std::vector<sqlfront::FileChange> due;
    for (auto& [change, atCommit] : fileChanges_)
        if (atCommit == committed) due.push_back(std::move(change));
    fileChanges_.clear();
    return due;
}

void StatementRecord::setPreparedDefinition(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    definition_ = std::move(text);
}

std::optional<std::string> StatementRecord::preparedDefinition() const {
    std::lock_guard lock(mutex_);
    return definition_;
}

void StatementRecord::setDeferredQuery(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    deferred_ = std::move(text);
    // Reset under the same lock as the text, so deferredQuery never pairs a new text with the
    // previous one's ran flag.
    deferredRan_ = false;
}

StatementRecord::DeferredQuery StatementRecord::deferredQuery() const {
    std::lock_guard lock(mutex_);
    return {deferred_, deferredRan_};
}

void StatementRecord::deferredQueryRan() {
    std::lock_guard lock(mutex_);
    deferredRan_ = true;
}

// Must follow every change to the two lists before mutex_ is released: the unbind calls trust
// these flags and return early on false, which would leave a binding in place if a flag were out
// of date.
void StatementRecord::bindingsChanged() {
    hasColumns_.store(!columns_.empty(), std::memory_order_relaxed);
    hasParameters_.store(!parameters_.empty(), std::memory_order_relaxed);
}

void StatementRecord::bindLocatorColumn(const LocatorBinding& binding) {
    std::lock_guard lock(mutex_);
    bind(columns_, binding);
    bindingsChanged();
}

void StatementRecord::bindLocatorParameter(const LocatorBinding& binding) {
    std::lock_guard lock(mutex_);
    bind(parameters_, binding);
    bindingsChanged();
}

void StatementRecord::unbindLocatorColumn(SQLUSMALLINT column) {
    // Spares the lock when the statement has no locator columns at all.
    if (!hasColumns_.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(mutex_);
    unbind(columns_, column);
    bindingsChanged();
}

void StatementRecord::unbindLocatorParameter(SQLUSMALLINT number) {
    if (!hasParameters_.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(mutex_);
    unbind(parameters_, number);
    bindingsChanged();
}

void StatementRecord::clearLocatorColumns() {
    std::lock_guard lock(mutex_);
    columns_.clear();
    bindingsChanged();
}

void StatementRecord::clearLocatorParameters() {
    std::lock_guard lock(mutex_);
    parameters_.clear();
    bindingsChanged();
}

std::vector<LocatorBinding> StatementRecord::locatorColumns() const {
    std::lock_guard lock(mutex_);
    return columns_;
}

std::optional<LocatorBinding> StatementRecord::locatorParameter(SQLUSMALLINT number) const {
    std::lock_guard lock(mutex_);
    for (const LocatorBinding& b : parameters_)
        if (b.number == number) return b;
    return std::nullopt;
}

// Slots start with generation 0 while the table starts at 1, so an untouched slot can never match,
// not even for a null handle.
thread_local HandleTable::CacheSlot HandleTable::t_cache[16];

void HandleTable::add(std::shared_ptr<HandleRecord> record) {
    std::unique_lock lock(mutex_);
    const SQLHANDLE handle = record->handle();
    // Overwrites a record left under a handle value that the driver manager has reused.
    records_[handle] = std::move(record);
    generation_.fetch_add(1, std::memory_order_release);
}

void HandleTable::remove(const HandleRecord& record) {
    std::unique_lock lock(mutex_);
    const auto found = records_.find(record.handle());
    // Comparing the record's address, not just the handle value, keeps a late removal from erasing
    // a newer record under the same value.
    if (found == records_.end() || found->second.get() != &record) return;
    records_.erase(found);
    generation_.fetch_add(1, std::memory_order_release);
}

HandleRecord* HandleTable::refresh(CacheSlot& slot, uint64_t generation, SQLHANDLE handle) const {
    std::shared_lock lock(mutex_);
    const auto found = records_.find(handle);
    // Stores the generation read before the lock. If that was 7 and an add made it 8 meanwhile,
    // the slot holds 7 and is simply refreshed next time. A handle not found is cached as null in
    // the same way.
    slot = {generation, handle, found == records_.end() ? nullptr : found->second.get()};
    return slot.record;
}

std::shared_ptr<HandleRecord> HandleTable::share(SQLSMALLINT type, SQLHANDLE handle) const {
    std::shared_lock lock(mutex_);
    const auto found = records_.find(handle);
    return found != records_.end() && found->second->type() == type ? found->second : nullptr;
}

std::vector<std::shared_ptr<ConnectionRecord>> HandleTable::connectionsOf(SQLHENV environment) const {
    std::shared_lock lock(mutex_);
    std::vector<std::shared_ptr<ConnectionRecord>> connections;
    for (const auto& [handle, record] : records_)
        if (record->type() == SQL_HANDLE_DBC) {
            auto connection = std::static_pointer_cast<ConnectionRecord>(record);
            if (connection->environment() == environment) connections.push_back(std::move(connection));
        }
    return connections;
}

std::vector<SQLHSTMT> HandleTable::statementHandlesOf(const ConnectionRecord& connection) const {
    std::shared_lock lock(mutex_);
    std::vector<SQLHSTMT> handles;
    // Matched by the connection record's address, so statements made through a handle over a
    // session are listed under the session.
    for (const auto& [handle, record] : records_)
        if (record->type() == SQL_HANDLE_STMT && &static_cast<const StatementRecord&>(*record).connection() == &connection)
            handles.push_back(handle);
    return handles;
}

void HandleTable::removeStatementsOf(const ConnectionRecord& connection) {
    std::unique_lock lock(mutex_);
    // Records held by the table alone are destroyed here with mutex_ held, so their destructors
    // must not call back into the table: a shared_mutex cannot be locked again by its owner.
    const size_t removed = std::erase_if(records_, [&](const auto& entry) {
        return entry.second->type() == SQL_HANDLE_STMT &&
               &static_cast<const StatementRecord&>(*entry.second).connection() == &connection;
    });
    // One step covers the whole batch; with nothing removed the threads' caches stay valid.
    if (removed) generation_.fetch_add(1, std::memory_order_release);
}

}  // namespace kvt::cli
