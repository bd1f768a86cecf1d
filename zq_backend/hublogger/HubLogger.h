// HubLogger: the warehouse logger. It receives ZQLogMessages on the logger
// port (the services-file entry named by the configuration value
// LOGSERVICENAME of component Log) and turns each into one row of the log
// table LogMsgs of the qualifier's schema (LogTable, logkinds.h).
//
// It is a service program on the frame (ServiceProgram): the frame runs the
// start-up, the logger's own steps are its arguments (loggerargs.h), its log
// file, its settings, its claim on the log table (a second logger on the
// same table, on another host say, is refused at start with 5004), the
// numbering and purge of the table and the prepared insert; its work is the
// receive loop. A failure at start-up is fatal (reports.h); in the loop it
// is reported and the loop goes on.
//
// Nothing that arrived is lost on purpose:
//   - a failed receive stores no row, and a row that cannot be stored takes
//     no record number; of a peer's failed receives within a minute only the
//     first is reported in full, the rest in one summary line (refusals.h);
//   - rows are stored under the store-outage policy (StoreOutagePolicy),
//     the log table its client: a lost connection is made again, a lock
//     time-out, deadlock or full disk tried again, a deleted or replaced
//     SQLite control file waited for, and what cannot be stored kept in the
//     fallback file HUBLOGGERC.LOG;
//   - a commit reported failed may have stored its rows all the same (a
//     sync or checkpoint that failed behind them, a connection lost after
//     the server committed): before a retry the logger looks whether the
//     table holds each row under its number with the same values; such rows
//     count as stored, never stored twice nor also kept in the fallback
//     file;
//   - while messages wait, they stay in the queue, whose bytes are bounded,
//     and in the batch in hand (at most kBatchRows rows, kBatchBytes of text);
//   - a stop (finish) takes in what is still arriving until the port has
//     been quiet for half a second (20 seconds at most), stops listening,
//     and stores everything taken in before the service reports stopped;
//     once a store fails during the stop, the messages left go to the
//     fallback file without a further try. When the work has not ended
//     within the stop's bound (a control database that does not answer at
//     all), finish itself writes what the work holds and what is still
//     queued to the fallback file. A message in hand whose commit had not
//     answered may then be both stored and in the fallback file.
//     stopCode tells whether any message was neither stored nor kept.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LogTable.h"
#include "ServiceProgram.h"
#include "StoreOutagePolicy.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "loggerargs.h"
#include "logkinds.h"
#include "refusals.h"

class ZQLogMessage;
class ZQabsEventSemaphore;

class HubLogger : public ServiceProgram, private StoreOutagePolicy::Client {
public:
    static constexpr const char* kServiceName = "zqlogger";

    static HubLogger& instance();

    // How long a service stop waits for the logger to finish; the last
    // kTakeOverMs of it, finish keeps what the work has not stored in the
    // fallback file itself.
    static constexpr unsigned kFinishMs = 45000;
    static constexpr unsigned kTakeOverMs = 5000;
    // Stops the receive loop as described above.
    void finish() override;
    // What the service ends with: 0 when every message taken in was stored
    // or kept in the fallback file, else 5007 (kMessagesNotKept).
    std::uint32_t stopCode() const override;

private:
    HubLogger();

    // The frame's steps.
    void readArguments(const std::vector<std::string>& args) override;
    ServiceParameters& parameters() override { return parameters_; }
    bool openLogFile() override;
    bool prepare() override;
    bool configured() override;
    const char* eventSource() const override;
    ZQSTRING queueEntry() const override { return serviceName_; }
    bool openQueue() override;
    ZQRC claim(const char*& errorPoint) override;
    bool ready() override;
    std::uint32_t work() override;
    std::uint32_t startFailed(const char* errorPoint, const ZQRC& rc) override;
    void protectArguments(int argc, char** argv) override;
    void checkConsole(const std::vector<std::string>& args) override;
    int consoleEnded(std::uint32_t code, const ZQRC& notService) override;
    void serviceStopped() override;

    // The store-outage policy's client: the log table.
    ZQRC storeOnce(const char*& errorPoint) override;
    bool storedAnyway(const char* errorPoint) override;
    ZQRC reconnect(const char*& errorPoint) override;
    ZQRC resume(const char*& errorPoint) override;
    ZQRC controlFileGone(const std::string& path) const override;
    void report(const char* errorPoint, const ZQRC& rc) override;

    void readSettings();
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
    ZQRC receive(ZQLogMessage& message, unsigned waitMs);
    void drain(std::chrono::milliseconds bound, Take take);
    void closeQueue(bool byFinish);
    bool takeNext(unsigned waitMs, Take take);
    void storeTaken(const ZQRC& rc, std::unique_ptr<ZQLogMessage> message);
    void keepTaken(const ZQRC& rc, std::unique_ptr<ZQLogMessage> message);
    void takeOver();
    void storeWithWaiting(std::unique_ptr<ZQLogMessage> first);
    std::size_t batchRoom() const;
    TakenRow extracted(std::unique_ptr<ZQLogMessage> message);
    bool hold(std::vector<TakenRow> batch);
    bool settle(std::size_t index, bool stored);
    void release();
    void keepInFallback(const ZQLogMessage& message);
    void reportLost();
    std::size_t storeTogether(const std::vector<TakenRow>& batch);
    std::size_t storedAfterFailure(const std::vector<TakenRow>& batch);
    bool rowInTable();
    bool storeAlone(const TakenRow& taken);
    void reportRefusal(const ZQRC& rc);
    ZQRC insertRow(const char*& errorPoint);
    ZQRC insertRows(const std::vector<TakenRow>& batch, const char*& errorPoint);
    void countStored(std::uint32_t rows);
    ZQRC commitsWithoutFlush();
    ZQRC connectAndClaim();
    void trace(const std::string& line) const;
    void nonFatal(const char* errorPoint, const ZQRC& rc);

    LoggerParameters parameters_;
    ZQSTRING logFolder_;
    ZQSTRING hostName_;
    // The services-file entry of the logger port (LOGSERVICENAME).
    ZQSTRING serviceName_;
    int traceLevel_ = 0;
    std::uint32_t purgeLimit_ = 0;
    std::uint32_t sloshCount_ = 0;
    std::uint32_t sincePurge_ = 0;
    std::unique_ptr<LogTable> table_;
    std::unique_ptr<LogKinds> kinds_;
    std::unique_ptr<ZQabsEventSemaphore> initDone_;
    RefusalSummary refusals_;
    StoreOutagePolicy outage_;

    // The sender of the work's last receive.
    std::string lastSender_;

    // The queue and the batch in hand have one owner at a time: the work
    // until finish takes them over. The work uses them under ownerMutex_
    // only, and not at all once takenOver_ is set (under the same lock):
    // from then on finish alone uses them. queueOpen_: the work has opened
    // the queue. The first heldDone_ rows of the batch are stored or kept.
    // fallbackMutex_: one message at a time goes to the fallback file.
    std::mutex ownerMutex_;
    std::mutex fallbackMutex_;
    bool queueOpen_ = false;
    std::vector<TakenRow> held_;
    std::size_t heldDone_ = 0;
    bool takenOver_ = false;
};
