// ControlLink: the server's hold on its connection to the control database.
//
// Every thread of the server shares one control connection (ControlWork).
// When the database goes away under it (its server restarted or stopped, the
// network cut), every statement on that connection fails with a connection
// error (SQLSTATE class 08, or 57P01-57P03 of a server shutting down) until
// the connection is made again; nothing else makes it again.
//
// Before each request the kernel calls ready(). On a back end with a server
// of its own it asks the connection a trivial query; a connection that is
// lost is reported once (7237, the SQLSTATE and the database's message in
// the report) and made again at once. When that fails, the link's own
// thread tries again after 1, 2, 4 ... up to 60 seconds (Timing) until it
// succeeds or the link stops; a request meanwhile tries too (at most once a
// second), and is answered 7239 without being carried out when that fails. The reconnection is reported (7238) and
// traced. A reconnect holds the metadata lock (ControlWork::LockOnly): no
// unit of work of another thread is open on the connection while it is
// made again, and none starts. The connection is made again through the
// configuration (ZQConfiguration::init) with the data source, prefix and
// log-on it was first made with, in manual commit.
//
// A request that comes within answeredWindowMs of a unit's commit that the
// database answered (ControlWork::lastAnsweredCommit) is not probed: that
// answer proves what the probe's would, that the connection answered a
// moment before the request's own statements (the probe's answer too comes
// that moment, the validation's time, before them). A loss in between is met
// by the request's statements, as one between a probe and them is.
//
// An embedded store (SQLite) has no connection to lose: ready() asks
// nothing there.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "StopEvent.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class ControlLink {
public:
    struct Timing {
        unsigned firstRetryMs = 1000;
        unsigned lastRetryMs = 60000;
        // 0: every request is probed.
        unsigned answeredWindowMs = 5;
    };

    explicit ControlLink(Timing timing);
    ControlLink() : ControlLink(Timing{}) {}
    // Stops the retries (stop).
    ~ControlLink();
    ControlLink(const ControlLink&) = delete;
    ControlLink& operator=(const ControlLink&) = delete;

    // 0 when the control connection answers, or was made again just now;
    // 7239 (secondary code the last connect's failure) while it is lost.
    ZQRC ready();
    // Ends the retries and waits for the thread; later calls to ready()
    // only report the connection as it stands.
    void stop();
    // Whether the connection is known to be lost.
    bool lost();
    // The probes ready() made (for tests and traces).
    std::uint64_t probes() const { return probes_.load(); }

    // Whether rc is the failure of a lost connection.
    static bool connectionLost(const ZQRC& rc);

private:
    // The connection's answer to a trivial query, under the lock.
    static ZQRC probe();
    // Disconnects and connects again, under the lock, while lost.
    ZQRC reconnect();
    bool dueForTry();
    void markLost(const ZQRC& cause);
    void markConnected();
    void retry();
    ZQRC unavailable();
    ZQSTRING source();

    Timing timing_;
    StopEvent stop_;
    std::mutex mutex_;  // guards what follows
    bool lost_ = false;
    ZQRC lastFailure_;
    ZQSTRING source_;  // the data source of the lost connection
    std::chrono::steady_clock::time_point lostSince_, lastTry_;
    std::thread retries_;
    std::atomic<std::uint64_t> probes_{0};
};
