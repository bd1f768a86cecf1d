#include "ControlLink.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ControlWork.h"
#include "StoreOutagePolicy.h"
#include "ZQConfiguration.h"
#include "failure.h"
#include "kernelreport.h"
#include "servercodes.h"
#include "trace.h"

namespace {

constexpr const char* kMethod = "ControlLink::ready";

}  // namespace

ControlLink::ControlLink(Timing timing) : timing_(timing) {}

ControlLink::~ControlLink() { stop(); }

bool ControlLink::connectionLost(const ZQRC& rc) {
    return StoreOutagePolicy::classify(rc) == StoreOutagePolicy::Failure::ConnectionLost;
}

bool ControlLink::lost() {
    std::lock_guard lock(mutex_);
    return lost_;
}

ZQRC ControlLink::ready() {
    if (lost()) {
        // A request while lost tries at once, no more than once per first
        // wait: the database may be back before the retries' next try.
        if (!stop_.isSet() && dueForTry() && reconnect() == 0) return ZQRC();
        return unavailable();
    }
    if (timing_.answeredWindowMs > 0 && std::chrono::steady_clock::now() - ControlWork::lastAnsweredCommit() <
                                            std::chrono::milliseconds(timing_.answeredWindowMs))
        return ZQRC();
    probes_.fetch_add(1);
    ZQRC rc = probe();
    // Any other failure of the query is the request's to meet, if it is real.
    if (rc == 0 || !connectionLost(rc)) return ZQRC();
    markLost(rc);
    if (!stop_.isSet() && reconnect() == 0) return ZQRC();
    // A thread of an earlier outage has ended: it ends once connected.
    if (retries_.joinable()) retries_.join();
    if (!stop_.isSet()) retries_ = std::thread([this] { retry(); });
    return unavailable();
}

void ControlLink::stop() {
    stop_.set();
    if (retries_.joinable()) retries_.join();
}

ZQRC ControlLink::probe() {
    ControlWork hold(ControlWork::LockOnly);
    if (ZQRC rc = hold.start(); rc != 0) return rc;
    ZQOdbcConnect& connection = ControlWork::connection();
    if (connection.dialect().kind() == SqlDialect::SQLite) return ZQRC();
    std::vector<ZQSTRING> names;
    ZQRC rc = connection.queryColumns("SELECT 1 AS alive", names);
    // Nothing of another thread is open on the connection under the lock:
    // the query's transaction is ended, not left idle on the server.
    if (rc == 0) rc = connection.commit();
    (void)hold.commit();
    return rc;
}

bool ControlLink::dueForTry() {
    std::lock_guard lock(mutex_);
    return std::chrono::steady_clock::now() - lastTry_ >= std::chrono::milliseconds(timing_.firstRetryMs);
}

// Under the lock, so that no unit of work of another thread is open on the
// connection, and none starts before it is marked connected again; a
// connection that another try made again meanwhile is kept.
ZQRC ControlLink::reconnect() {
    ControlWork hold(ControlWork::LockOnly);
    if (ZQRC rc = hold.start(); rc != 0) return rc;
    {
        std::lock_guard lock(mutex_);
        if (!lost_) return ZQRC();
        lastTry_ = std::chrono::steady_clock::now();
    }
    ZQRC rc;
    const ZQSTRING database = ZQConfiguration::getValueString(COMP_QMD, "dbName", rc);
    const ZQSTRING prefix = rc == 0 ? ZQConfiguration::getValueString(COMP_QMD, "prefix", rc) : ZQSTRING();
    const ZQSTRING userId = rc == 0 ? ZQConfiguration::getValueString(COMP_QMD, "userid", rc) : ZQSTRING();
    const ZQSTRING password = rc == 0 ? ZQConfiguration::getValueString(COMP_QMD, "password", rc) : ZQSTRING();
    if (rc == 0) {
        (void)ControlWork::connection().disconnect();  // made again: nothing on it to keep
        rc = ZQConfiguration::init(database, prefix, userId, password, 1);
    }
    if (rc == 0) {
        markConnected();
    } else {
        std::lock_guard lock(mutex_);
        lastFailure_ = rc;
    }
    (void)hold.commit();
    return rc;
}

void ControlLink::markLost(const ZQRC& cause) {
    {
        std::lock_guard lock(mutex_);
        lost_ = true;
        lastFailure_ = cause;
        // Read here, before a reconnect may change it.
        source_ = ControlWork::connection().dataSource();
        lostSince_ = std::chrono::steady_clock::now();
    }
    traceWrite("----- Warehouse Server lost its connection to the control database (SQLSTATE " +
               cause.GetSQLState().toAscii() + ")");
    ZQRC reported = cause;
    logRunTimeError(reported, kMethod, srvcode::kControlConnectionLost, ZQSTRING(), 0,
                    {source(), cause.GetSQLState(), cause.GetSystemMessage()});
}

void ControlLink::markConnected() {
    long seconds = 0;
    {
        std::lock_guard lock(mutex_);
        lost_ = false;
        seconds = static_cast<long>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - lostSince_).count());
    }
    traceWrite("----- Warehouse Server reconnected to the control database");
    ZQRC note;
    logKernelWarning(note, kMethod, srvcode::kControlReconnected, ZQSTRING(), 0,
                     {source(), ZQSTRING::number(seconds)});
}

// The waits double from the first to the last and stay there; the thread
// ends once the connection is made again, by it or by a request's try.
void ControlLink::retry() {
    for (unsigned wait = timing_.firstRetryMs;; wait = std::min(wait * 2, timing_.lastRetryMs)) {
        if (stop_.within(wait) || !lost()) return;
        if (reconnect() == 0) return;
    }
}

ZQSTRING ControlLink::source() {
    std::lock_guard lock(mutex_);
    return source_;
}

// The request is not carried out: 7239, the last connect's failure as its
// secondary code, SQLSTATE and message.
ZQRC ControlLink::unavailable() {
    ZQRC rc;
    ZQSTRING source;
    {
        std::lock_guard lock(mutex_);
        rc = lastFailure_;
        source = source_;
    }
    const int cause = rc.GetCode();
    fillFailure(rc, {.code = srvcode::kControlUnavailable, .secondary = cause, .method = kMethod, .tokens = {source}});
    return rc;
}
