// HubLogger: the warehouse logger's work. It receives ZQLogMessages on the
// logger port (the services-file entry named by the configuration value
// LOGSERVICENAME of component Log) and turns each into one row of the log
// table LogMsgs of the qualifier's schema (LogTable, logkinds.h).
//
// MainThread is the work routine of the service shell and, in a console, of
// the program's own thread: start-up (parameters, configuration, event log,
// queue, numbering and purge, the prepared insert), then the receive loop.
// A failure at start-up is fatal (reports.h); in the loop it is reported and
// the loop goes on.
//
// Nothing that arrived is lost on purpose:
//   - a failed receive stores no row, and a row that cannot be stored takes
//     no record number; of a peer's failed receives within a minute only the
//     first is reported in full, the rest in one summary line (refusals.h);
//   - when the control database goes away, the logger connects again,
//     waiting 1, 2, 4 ... up to 60 seconds between attempts, and then stores
//     the message it holds; a lock time-out or deadlock (every statement
//     runs at most kStatementTimeoutMs), or a full disk, is retried the same
//     way without a new connection, the full disk reported once when it
//     begins and once when it clears (also to syslog);
//   - a commit reported failed may have stored its rows all the same (a
//     sync or checkpoint that failed behind them, a connection lost after
//     the server committed): before a retry the logger looks whether the
//     table holds each row under its number with the same values; such rows
//     count as stored, never stored twice nor also kept in the fallback
//     file;
//   - a deleted or replaced SQLite control file is noticed before a commit
//     (ControlFileWatch): the messages wait until a file is at its path
//     again, then the logger connects to it and stores them;
//   - while messages wait, they stay in the queue, whose bytes are bounded,
//     and in the batch in hand (at most kBatchRows rows, kBatchBytes of text);
//   - a message that cannot be stored for another reason (or while the
//     logger stops) is appended to the fallback file HUBLOGGERC.LOG in the
//     log folder, where a sender puts what it could not deliver;
//   - a stop (finish) takes in what is still arriving until the port has
//     been quiet for half a second (20 seconds at most), stops listening,
//     and stores everything taken in before the service reports stopped;
//     once a store fails during the stop, the messages left go to the
//     fallback file without a further try. When the work thread has not
//     ended within the stop's bound (a control database that does not
//     answer at all), finish itself writes what the thread holds and what
//     is still queued to the fallback file. A message in hand whose commit
//     had not answered may then be both stored and in the fallback file.
//     stopCode tells whether any message was neither stored nor kept.
// One logger numbers a log table: a second one on the same table (another
// host, say) is refused at start with 5004.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ControlFileWatch.h"
#include "LogTable.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "loggerargs.h"
#include "logkinds.h"
#include "refusals.h"
#include "storeoutage.h"

class ZQLogMessage;
class ZQMessageQ;
class ZQResolveMessage;
class ZQSocket;
class ZQabsEventSemaphore;
struct tThreadArgs;

class HubLogger {
public:
    static constexpr const char* kServiceName = "zqlogger";

    static HubLogger& instance();

    // The work routine: argument a tThreadArgs*. It returns once finish has
    // stopped it.
    static std::uint32_t MainThread(void* threadArgs);

    // Set by the program entry when the service manager did not start it.
    std::atomic<bool> console{false};

    // Every statement on the control database runs or waits at most this
    // long; on SQLite the data source's Timeout bounds a lock wait (about a
    // second more), so its entry gives this value.
    static constexpr unsigned kStatementTimeoutMs = 10000;

    // Stops the receive loop as described above and waits up to timeoutMs
    // for MainThread to end; the last kTakeOverMs of it, finish keeps
    // what MainThread has not stored in the fallback file itself.
    static constexpr unsigned kTakeOverMs = 5000;
    void finish(unsigned timeoutMs);
    // What the service ends with: 0 when every message taken in was stored
    // or kept in the fallback file, else 5007 (kMessagesNotKept).
    std::uint32_t stopCode() const;

    // The message resolver once start-up has made it, else null.
    ZQResolveMessage* resolver() const { return resolver_.get(); }

private:
    HubLogger();
    std::uint32_t run(const tThreadArgs& args);
    // Start-up steps; a failure ends the process (ReportFatalError).
    void readParameters(const tThreadArgs& args);
    void openLogFile();
    void instantiateObjects();
    bool loadConfiguration();
    void readSettings();
    void openQueue();
    void prepareTable();
    // A received message and the row made of it.
    struct TakenRow {
        std::unique_ptr<ZQLogMessage> message;
        LogRow row;
    };

    // What a drain does with each receive: its result and the message.
    using Take = void (HubLogger::*)(const ZQRC& rc, std::unique_ptr<ZQLogMessage> message);

    void receiveLoop();
    std::unique_ptr<ZQLogMessage> newMessage() const;
    void receiveOne();
    void drain(std::chrono::milliseconds bound, Take take);
    bool takeNext(unsigned waitMs, Take take);
    void storeTaken(const ZQRC& rc, std::unique_ptr<ZQLogMessage> message);
    void keepTaken(const ZQRC& rc, std::unique_ptr<ZQLogMessage> message);
    void takeOver();
    void storeWithWaiting(std::unique_ptr<ZQLogMessage> first);
    std::size_t batchRoom() const;
    TakenRow extracted(std::unique_ptr<ZQLogMessage> message);
    bool hold(std::vector<TakenRow> batch);
    void settle(std::size_t index, bool stored);
    void release();
    void keepInFallback(const ZQLogMessage& message);
    void reportLost();
    std::size_t storeTogether(const std::vector<TakenRow>& batch);
    std::size_t storedAfterFailure(const std::vector<TakenRow>& batch);
    bool rowInTable();
    bool storeAlone(const TakenRow& taken);
    void reportRefusal(const ZQRC& rc);
    bool storeRow();
    void giveUp();
    bool awaitControlFile();
    ZQRC insertRow(const char*& errorPoint);
    ZQRC insertRows(const std::vector<TakenRow>& batch, const char*& errorPoint);
    ZQRC commitRow(const char*& errorPoint);
    void countStored(std::uint32_t rows);
    bool reconnect();
    ZQRC connectAndClaim();
    // Waits up to ms; true when a stop was asked for meanwhile.
    bool stopWithin(unsigned ms);
    void trace(const std::string& line) const;
    void nonFatal(const char* errorPoint, const ZQRC& rc);

    LoggerParameters parameters_;
    ZQSTRING logFolder_;
    ZQSTRING hostName_;
    // The services-file entry of the logger port (LOGSERVICENAME).
    ZQSTRING serviceName_;
    unsigned port_ = 0;
    int traceLevel_ = 0;
    std::uint32_t purgeLimit_ = 0;
    std::uint32_t sloshCount_ = 0;
    std::uint32_t sincePurge_ = 0;
    std::unique_ptr<ZQMessageQ> queue_;
    std::unique_ptr<ZQSocket> socket_;
    std::unique_ptr<ZQResolveMessage> resolver_;
    std::unique_ptr<LogTable> table_;
    std::unique_ptr<LogKinds> kinds_;
    std::unique_ptr<ZQabsEventSemaphore> initDone_;
    RefusalSummary refusals_;
    ControlFileWatch controlFile_;
    StoreOutage diskFull_{"the disk of the control database is full"};
    StoreOutage fileGone_{"the control file is gone"};
    // Set once a store failed during a stop: the messages left go to the
    // fallback file without a try.
    bool storingGivenUp_ = false;

    // The batch in hand: changed by MainThread under heldMutex_ only, read
    // by finish under it. Its first heldDone_ rows are stored or kept.
    std::mutex heldMutex_;
    std::vector<TakenRow> held_;
    std::size_t heldDone_ = 0;
    // finish keeps what is left: MainThread stores nothing more.
    bool takenOver_ = false;
    // Messages neither stored nor kept in the fallback file.
    std::atomic<std::uint64_t> lost_{0};

    // finish's request and the end of MainThread.
    std::atomic<bool> stopping_{false};
    std::unique_ptr<ZQabsEventSemaphore> stopEvent_;
    std::mutex activeMutex_;
    std::condition_variable activeChanged_;
    bool active_ = false;
};
