#include "StoreOutagePolicy.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "StopEvent.h"
#include "ZQBaseMessage.h"
#include "ZQOdbcConnect.h"
#include "logdir.h"
#include "messageprint.h"
#include "sqlerrors.h"
#include "trace.h"

namespace {

// The size of a regular file (not followed through a link); -1 for none.
off_t regularFileSize(const std::string& path) {
    struct stat file {};
    return lstat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) ? file.st_size : -1;
}

}  // namespace

StoreOutagePolicy::StoreOutagePolicy(Client& client, StopEvent& stop, OutageVoice voice, Timing timing)
    : client_(client),
      stop_(stop),
      voice_(voice),
      timing_(timing),
      diskFull_(voice, "the disk of the control database is full"),
      fileGone_(std::move(voice), "the control file is gone"),
      answers_(voice_, timing_.answerTime.count() < 0 ? AnswerWatch::configuredTime() : timing_.answerTime) {}

StoreOutagePolicy::Failure StoreOutagePolicy::classify(const ZQRC& rc) {
    const ZQSTRING state = rc.GetSQLState();
    const auto startsWith = [&state](std::u16string_view prefix) {
        return std::u16string_view(state).substr(0, prefix.size()) == prefix;
    };
    // Class 08 (connection exception); the server shutting down (57P01-57P03).
    if (startsWith(u"08") || startsWith(u"57P0")) return Failure::ConnectionLost;
    const int code = rc.GetSecondaryCode();
    if (code == kSqlDiskFull) return Failure::DiskFull;
    // 57014: PostgreSQL ended the statement at the connection's time-out.
    if (startsWith(u"HYT") || startsWith(u"57014") || code == kSqlDeadlockRolledBack || code == kSqlLockTimeout)
        return Failure::Transient;
    return Failure::Permanent;
}

ZQRC StoreOutagePolicy::guard(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    const ZQRC rc = connection.setStatementTimeout(kStatementTimeoutMs);
    return rc != 0 ? rc : controlFile_.watch(connection, prefix);
}

void StoreOutagePolicy::stored() {
    diskFull_.end();
    answers_.answered();
}

bool StoreOutagePolicy::mayTry() { return !givenUp_ && !controlFile_.gone(); }

unsigned StoreOutagePolicy::nextWait(unsigned wait) const { return std::min(wait * 2, timing_.lastRetryMs); }

bool StoreOutagePolicy::store() {
    unsigned wait = timing_.firstRetryMs;
    for (bool reconnected = false;;) {
        if (givenUp_ || (controlFile_.gone() && !awaitControlFile())) return false;
        const char* point = nullptr;
        const ZQRC rc = watched([&] { return client_.storeOnce(point); });
        if (rc == 0 || watched([&] { return client_.storedAnyway(point); })) {
            stored();
            return true;
        }
        const Failure failure = classify(rc);
        // A full disk is reported when it begins, not at every try.
        if (failure != Failure::DiskFull || diskFull_.begin(rc.GetSQLState().toAscii())) client_.report(point, rc);
        if (failure == Failure::Permanent) return false;
        if (failure == Failure::ConnectionLost) {
            // While stopping, one new connection is tried, without waiting.
            if ((stop_.isSet() && reconnected) || !reconnect()) {
                giveUp();
                return false;
            }
            reconnected = true;
        } else if (stop_.within(wait)) {
            giveUp();
            return false;
        }
        wait = nextWait(wait);
    }
}

// A stop came while the control database could not take the store: what
// is left goes to the fallback file without waiting for it again.
void StoreOutagePolicy::giveUp() {
    if (!stop_.isSet() || givenUp_) return;
    givenUp_ = true;
    traceWrite("----- " + voice_.speaker + " stopping: the control database cannot take rows now; the " +
               voice_.items + " left go to the fallback file");
}

// The control file is gone: the store waits until a file is at its path
// again, then connects to it and resumes. False when a stop came first.
bool StoreOutagePolicy::awaitControlFile() {
    if (fileGone_.begin(controlFile_.path()))
        client_.report("ControlFileWatch", client_.controlFileGone(controlFile_.path()));
    while (!controlFile_.present()) {
        if (stop_.within(timing_.controlFileLookMs)) {
            giveUp();
            return false;
        }
    }
    if (!reconnect()) {
        giveUp();
        return false;
    }
    const char* point = nullptr;
    if (const ZQRC rc = client_.resume(point); rc != 0) client_.report(point, rc);
    fileGone_.end();
    return true;
}

// Connects again until it succeeds; false when a stop came first. Only the
// first failure is reported.
bool StoreOutagePolicy::reconnect() {
    unsigned wait = timing_.firstRetryMs;
    for (bool reported = false;; reported = true) {
        const char* point = nullptr;
        const ZQRC rc = watched([&] { return client_.reconnect(point); });
        if (rc == 0) {
            traceWrite("----- " + voice_.speaker + " reconnected to the control database");
            return true;
        }
        if (!reported) client_.report(point, rc);
        if (stop_.within(wait)) return false;
        wait = nextWait(wait);
    }
}

ZQSTRING StoreOutagePolicy::fallbackPath() { return setupLogDir() + kDumpFileName; }

bool StoreOutagePolicy::keep(const ZQBaseMessage& message) {
    const ZQSTRING path = fallbackPath();
    const off_t before = regularFileSize(path.toAscii());
    message.Print(path);
    if (regularFileSize(path.toAscii()) > before) return true;
    ++lost_;
    return false;
}
