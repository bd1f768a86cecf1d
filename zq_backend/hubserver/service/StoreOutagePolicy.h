// StoreOutagePolicy: how a service program's store in the control database
// rides out the times the database cannot take it. The program's store is
// the policy's client (Client): it makes one try of the store, and the
// policy decides what a failed try means:
//   - a lost connection (SQLSTATE class 08, a server shutting down): the
//     client connects again, after waits of 1, 2, 4 ... up to 60 seconds
//     between attempts (Timing), then the store is tried again;
//   - a lock time-out, a deadlock or a full disk: the store is tried again
//     on the same connection after the same waits. Every statement runs at
//     most kStatementTimeoutMs (guard), so a lock held for long costs a
//     try, not the driver's own wait. A full disk is reported when it
//     begins and when it clears, once each (StoreOutage, syslog too);
//   - any other failure: the store fails at once;
//   - a try reported failed may have stored all the same (a commit whose
//     answer was lost): the client is asked before anything else.
// A try that the control database leaves unanswered beyond the answer time
// (Timing, ZQS_DB_TIMEOUT) is reported once, and once more when it has
// answered (AnswerWatch); the client's other calls may run under the same
// watch (watched).
// Before a try the SQLite control file is looked at (ControlFileWatch): one
// that was deleted or replaced is reported once, and the store waits until
// a file is at the path again, connects to it and resumes the client.
// A stop cuts every wait short: the store fails and every later one fails
// at once (givenUp); while stopping, a lost connection is made again once,
// without waiting.
// What cannot be stored goes to the fallback file HUBLOGGERC.LOG in the log
// folder (keep), where senders put what they could not deliver; what the
// file does not take either is counted as lost.
//
// One thread stores; keep and lost may be called from others.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "AnswerWatch.h"
#include "ControlFileWatch.h"
#include "StoreOutage.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class StopEvent;
class ZQBaseMessage;
class ZQOdbcConnect;

class StoreOutagePolicy {
public:
    // Every statement of a guarded connection runs or waits at most this
    // long; on SQLite the data source's Timeout bounds a lock wait (about a
    // second more), so its entry gives this value.
    static constexpr unsigned kStatementTimeoutMs = 10000;

    // What the policy stores and how the store speaks.
    class Client {
    public:
        virtual ~Client() = default;
        // One try of the store: its statements and their commit; a failure
        // names its step in errorPoint.
        virtual ZQRC storeOnce(const char*& errorPoint) = 0;
        // Whether the try that failed at errorPoint stored all the same.
        virtual bool storedAnyway(const char* errorPoint) = 0;
        // Makes the connection again and gets the store ready on it (the
        // connection's guard included); a failure names its step.
        virtual ZQRC reconnect(const char*& errorPoint) = 0;
        // A new control file is connected: the store takes up from it.
        virtual ZQRC resume(const char*& errorPoint) = 0;
        // The failure that reports the control file at path as gone.
        virtual ZQRC controlFileGone(const std::string& path) const = 0;
        // A failure that does not end the store's work.
        virtual void report(const char* errorPoint, const ZQRC& rc) = 0;
    };

    // How a failed try is handled.
    enum class Failure { Permanent, Transient, DiskFull, ConnectionLost };
    static Failure classify(const ZQRC& rc);

    struct Timing {
        unsigned firstRetryMs = 1000;
        unsigned lastRetryMs = 60000;
        // How often a store whose control file is gone looks for a new one.
        unsigned controlFileLookMs = 1000;
        // How long a call may go unanswered before it is reported; below
        // zero: as ZQS_DB_TIMEOUT says (AnswerWatch::configuredTime).
        std::chrono::milliseconds answerTime{-1};
    };

    StoreOutagePolicy(Client& client, StopEvent& stop, OutageVoice voice, Timing timing);
    StoreOutagePolicy(Client& client, StopEvent& stop, OutageVoice voice)
        : StoreOutagePolicy(client, stop, std::move(voice), Timing{}) {}

    // Bounds the statements of a new connection and watches the control
    // file it has attached under prefix.
    ZQRC guard(ZQOdbcConnect& connection, const ZQSTRING& prefix);
    // Whether a try may be made without the policy: not given up, and the
    // control file in place.
    bool mayTry();
    // Stores through the client, waiting out what passes; false when it
    // cannot be stored.
    bool store();
    // True once a stop came while the database could not take the store.
    bool givenUp() const { return givenUp_; }
    // A store the client made without the policy (several rows together)
    // succeeded: the outages a success ends are over.
    void stored();
    // Runs a call to the control database under the answer watch.
    template <class Call>
    auto watched(Call&& call) {
        return answers_.watched(std::forward<Call>(call));
    }

    // Appends the message to the fallback file; false, and counted as lost,
    // when the file did not take it (a full disk, a link in its place).
    bool keep(const ZQBaseMessage& message);
    std::uint64_t lost() const { return lost_; }
    // The fallback file's path.
    static ZQSTRING fallbackPath();

private:
    bool awaitControlFile();
    bool reconnect();
    void giveUp();
    unsigned nextWait(unsigned wait) const;

    Client& client_;
    StopEvent& stop_;
    OutageVoice voice_;
    Timing timing_;
    ControlFileWatch controlFile_;
    StoreOutage diskFull_;
    StoreOutage fileGone_;
    bool givenUp_ = false;
    std::atomic<std::uint64_t> lost_{0};
    AnswerWatch answers_;
};
