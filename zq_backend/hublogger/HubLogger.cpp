#include "HubLogger.h"

#include <sys/stat.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <string_view>
#include <vector>

#include "ZQConfiguration.h"
#include "ZQIniFile.h"
#include "ZQLogMessage.h"
#include "ZQMessageQ.h"
#include "ZQNTService.h"
#include "ZQOdbc.h"
#include "ZQResolveMessage.h"
#include "ZQSocket.h"
#include "ZQabsFactory.h"
#include "exitstatus.h"
#include "failure.h"
#include "logdir.h"
#include "loggercodes.h"
#include "logstream.h"
#include "masking.h"
#include "messageprint.h"
#include "passwordsource.h"
#include "processwide.h"
#include "reports.h"
#include "sqlerrors.h"
#include "trace.h"
#include "tracelevels.h"
#include "zqcodes.h"

namespace {

constexpr int kInitAttempts = 60;
constexpr unsigned kInitPauseMs = 1000;
constexpr unsigned kQueueBacklog = 1000;
// How often a waiting receive looks whether a stop was asked for.
constexpr unsigned kReceiveSliceMs = 250;
// A stop takes in messages until none came for this long, at most kDrainMs.
constexpr unsigned kQuietMs = 500;
constexpr auto kDrainMs = std::chrono::milliseconds(20000);
constexpr unsigned kFirstRetryMs = 1000;
constexpr unsigned kLastRetryMs = 60000;
// Messages that wait are stored together: at most this many rows, taken in
// at most this long, in one unit of work.
constexpr std::size_t kBatchRows = 100;
constexpr std::size_t kBatchBytes = 8u << 20;
constexpr std::size_t kTrimBytes = 1u << 20;
constexpr auto kBatchTime = std::chrono::milliseconds(50);
// How often a logger whose control file is gone looks for a new one.
constexpr unsigned kControlFileLookMs = 1000;

// How a failed store of a row is handled.
enum class StoreFailure { Permanent, Transient, DiskFull, ConnectionLost };

StoreFailure classify(const ZQRC& rc) {
    const ZQSTRING state = rc.GetSQLState();
    const auto startsWith = [&state](std::u16string_view prefix) {
        return std::u16string_view(state).substr(0, prefix.size()) == prefix;
    };
    // Class 08 (connection exception); the server shutting down (57P01-57P03).
    if (startsWith(u"08") || startsWith(u"57P0")) return StoreFailure::ConnectionLost;
    const int code = rc.GetSecondaryCode();
    if (code == kSqlDiskFull) return StoreFailure::DiskFull;
    // 57014: PostgreSQL ended the statement at the connection's time-out.
    if (startsWith(u"HYT") || startsWith(u"57014") || code == kSqlDeadlockRolledBack || code == kSqlLockTimeout)
        return StoreFailure::Transient;
    return StoreFailure::Permanent;
}

ZQOdbcConnect& connection() { return ZQOdbc::getEnv()->connections[0]; }

std::vector<std::string> argumentList(const tThreadArgs& args) {
    std::vector<std::string> list;
    for (int i = 0; i < args.argc && i < tThreadArgs::kMaxArgs; ++i) list.emplace_back(args.argv[i]);
    return list;
}

// The language check of a service start: the logger does not run under a
// Chinese (PRC) locale.
bool chineseLocale() {
    const char* name = std::setlocale(LC_MESSAGES, nullptr);
    return name && std::string(name).starts_with("zh_CN");
}

}  // namespace

HubLogger& HubLogger::instance() {
    static HubLogger logger;
    return logger;
}

HubLogger::HubLogger()
    : stopEvent_(ZQabsFactory::Instance()->CreateEventSemaphore(ZQSTRING())) {}

std::uint32_t HubLogger::MainThread(void* threadArgs) {
    HubLogger& logger = instance();
    {
        std::lock_guard<std::mutex> lock(logger.activeMutex_);
        logger.active_ = true;
    }
    const std::uint32_t code = logger.run(*static_cast<const tThreadArgs*>(threadArgs));
    {
        std::lock_guard<std::mutex> lock(logger.activeMutex_);
        logger.active_ = false;
    }
    logger.activeChanged_.notify_all();
    return code;
}

void HubLogger::finish(unsigned timeoutMs) {
    stopping_ = true;
    // The flag is what the loops look at; the event only cuts a wait short.
    if (stopEvent_) (void)stopEvent_->SetSignal();
    const auto ownShare = std::chrono::milliseconds(timeoutMs > kTakeOverMs ? timeoutMs - kTakeOverMs : 0);
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(activeMutex_);
        ended = activeChanged_.wait_for(lock, ownShare, [this] { return !active_; });
    }
    if (!ended && queue_) takeOver();
    reportLost();
}

std::uint32_t HubLogger::stopCode() const { return lost_ == 0 ? 0 : loggercode::kMessagesNotKept; }

// MainThread has not ended within the stop's bound: it waits on a control
// database that does not answer. What it holds and what is still queued go
// to the fallback file from here; MainThread stores nothing more. Only the
// queue and the held messages are touched: MainThread's row is bound to the
// statement it waits in.
void HubLogger::takeOver() {
    traceWrite("----- Log Server stopping: the control database does not answer; "
               "the messages left go to the fallback file");
    {
        std::lock_guard<std::mutex> lock(heldMutex_);
        takenOver_ = true;
        for (std::size_t i = heldDone_; i < held_.size(); ++i) keepInFallback(*held_[i].message);
    }
    drain(std::chrono::milliseconds(kTakeOverMs - kQuietMs), &HubLogger::keepTaken);
}

void HubLogger::reportLost() {
    if (lost_ == 0) return;
    const ZQSTRING path = setupLogDir() + kDumpFileName;
    const ZQRC rc = makeFailure({.code = loggercode::kMessagesNotKept,
                                 .method = "HubLogger::finish",
                                 .tokens = {ZQSTRING::number(static_cast<long>(lost_.load())), path}});
    // A fresh resolver: MainThread may still hold its own.
    ReportNonFatalError("HUBLOGGERC.LOG", rc, nullptr);
    systemLog("Log Server lost " + std::to_string(lost_.load()) +
              " message(s): neither stored nor written to " + path.toAscii());
}

bool HubLogger::stopWithin(unsigned ms) {
    if (stopping_) return true;
    if (stopEvent_) (void)stopEvent_->Wait(ms);  // a time-out or a set event: the flag tells
    return stopping_;
}

void HubLogger::trace(const std::string& line) const {
    if (traceLevel_ == 0) return;
    keepLogStreamWithinLimit();  // a batch writes the lines of many messages between receives
    traceWrite(line);
}

void HubLogger::nonFatal(const char* errorPoint, const ZQRC& rc) {
    ReportNonFatalError(errorPoint, rc, resolver_.get());
}

std::uint32_t HubLogger::run(const tThreadArgs& args) {
    mySetlocale(LC_ALL, "");
    readParameters(args);
    instantiateObjects();
    ZQRC rc;
    initDone_.reset(ZQabsFactory::Instance()->CreateEventSemaphore("ZQINIT_DONE"));
    if (!loadConfiguration()) return 0;
    if (!initDone_ || (rc = initDone_->SetSignal()) != 0) ReportFatalError("EventSem->SetSignal()", rc);
    readSettings();
    resolver_ = std::make_unique<ZQResolveMessage>(ZQSTRING());
    if ((rc = resolver_->OpenNTEventLog(kEventSource)) != 0)
        ReportFatalError("pZQResolveMessage->OpenNTEventLog", rc);
    kinds_ = std::make_unique<LogKinds>(*resolver_);
    kinds_->setTraceLevel(traceLevel_);
    openQueue();
    prepareTable();
    if ((rc = resolver_->LogNTEventInfo(loggercode::kEventReady)) != 0)
        nonFatal("LogNTEventInfo", rc);
    receiveLoop();
    return 0;
}

void HubLogger::readParameters(const tThreadArgs& args) {
    const std::vector<std::string> list = argumentList(args);
    ZQRC rc;
    if (console) {
        if ((rc = ParseArgs(list, parameters_)) != 0) {
            PrintUsage();
            exitWithCode(rc.GetCode());
        }
    } else if ((rc = ServiceArgs(list, parameters_)) != 0) {
        std::fprintf(stderr, "%s: a service start takes no parameter or four: "
                             "database qualifier userid password\n", kServiceName);
        exitWithCode(rc.GetCode());
    }
    if (parameters_.fromRegistry) {
        ZQIniFile iniFile;
        if ((rc = iniFile.Read()) != 0) ReportFatalError("pZQIniFile->Read", rc);
        parameters_.database = iniFile.DatabaseName;
        parameters_.qualifier = iniFile.Qualifier;
        parameters_.userId = iniFile.Userid;
        parameters_.password = iniFile.Password;
    } else if (parameters_.password.empty() && (rc = passwordFromEnvironment(parameters_.password)) != 0) {
        ReportFatalError("ZQ_PASSWORD_FILE", rc);
    }
    // Whatever gave the password, the variable is not left for children to inherit.
    discardPasswordVariable();
    // The service's log folder; in a console output stays there.
    logFolder_ = setupLogDir();
    if (!console) openLogFile();
}

void HubLogger::openLogFile() {
    (void)openLogStream((logFolder_ + "HUBLOGGER.LOG").toAscii());  // else output stays where it is
    if (chineseLocale()) {
        traceWrite("Active locale territoy is Chinese PRC.\n");
        traceWrite("TKL Server terminated.");
        ReportFatalError("LocaleChineseSimChecking", ZQRC());
    }
}

void HubLogger::instantiateObjects() {
    queue_ = std::make_unique<ZQMessageQ>();
    socket_ = std::make_unique<ZQSocket>();
    SQLHENV environment = SQL_NULL_HENV;
    if (ZQRC rc = ZQOdbc::getEnv()->environment(environment); rc != 0)
        ReportFatalError("InstantiateODBCObjects", rc);
    table_ = std::make_unique<LogTable>(connection(), parameters_.qualifier);
}

// Connects, trying kInitAttempts times a second apart; false when a stop
// came meanwhile.
bool HubLogger::loadConfiguration() {
    for (int attempt = 1;; ++attempt) {
        const ZQRC rc = ZQConfiguration::init(parameters_.database, parameters_.qualifier,
                                              parameters_.userId, parameters_.password, 0);
        if (rc == 0) return true;
        if (stopWithin(kInitPauseMs)) return false;
        if (attempt == kInitAttempts) ReportFatalError("ZQConfiguration::init", rc);
    }
}

void HubLogger::readSettings() {
    traceLevel_ = traceLevel(COMP_LOG);
    if (traceLevel_ > 3) setDebugBasert(traceLevel_);
    table_->setTraceLevel(traceLevel_);
    trace("Log Server parm dump: " + parameters_.database.toAscii() + " " +
          parameters_.qualifier.toAscii() + " " + parameters_.userId.toAscii() + " " +
          maskText(parameters_.password).toAscii());
    trace("----- Log Server Initializing NT Event Log..... ");

    ZQRC rc = socket_->GetHostName(hostName_);
    if (rc != 0) ReportFatalError("GetHostName", rc);
    ZQConfiguration* config = ZQConfiguration::getInstance();
    rc = config->setValueString(COMP_LOG, "LOGHOSTNAME", hostName_, ZQSTRING());
    if (rc != 0) ReportFatalError("pLogConfig->setValueString()", rc);
    rc = config->storeVariable(COMP_LOG, "LOGHOSTNAME");
    // A table without the row gets it.
    if (rc != 0 && rc.GetSecondaryCode() == kSqlNoData) rc = config->storeNewVariable(COMP_LOG, "LOGHOSTNAME");
    if (rc != 0) ReportFatalError("pLogConfig->storeVariable()", rc);

    serviceName_ = ZQConfiguration::getValueString(COMP_LOG, "LOGSERVICENAME", rc);
    if (rc != 0) ReportFatalError("ZQConfiguration::getValueString LOGSERVICENAME", rc);
    purgeLimit_ = parameters_.purgeLimit;
    if (purgeLimit_ == 0) {
        purgeLimit_ = static_cast<std::uint32_t>(ZQConfiguration::getValueInt(COMP_LOG, "LOGPURGELIMIT", rc));
        if (rc != 0) ReportFatalError("ZQConfiguration::getValueString LOGPURGELIMIT", rc);
    }
    // A quarter of the limit, without the overflow of 32-bit arithmetic.
    sloshCount_ = static_cast<std::uint32_t>(std::uint64_t{purgeLimit_} * 25 / 100);
}

void HubLogger::openQueue() {
    trace("----- Log Server Creating Msg Queue..... ");
    ZQRC rc = socket_->GetPortByName(serviceName_, port_);
    if (rc != 0) ReportFatalError("GetPortByName", rc);
    // The table is claimed before the port opens: a refused logger takes in nothing.
    if ((rc = connectAndClaim()) != 0) ReportFatalError("claimExclusive LogMsgs", rc);
    if ((rc = queue_->Create(port_, kQueueBacklog)) != 0) ReportFatalError("pZQMessageQ->Create", rc);
}

// Claims the log table for this logger on the configuration's connection,
// bounds its statements and watches its control file.
ZQRC HubLogger::connectAndClaim() {
    bool claimed = false;
    ZQRC rc = connection().claimExclusive(parameters_.qualifier, "LogMsgs", claimed);
    if (rc == 0 && claimed) rc = connection().setStatementTimeout(kStatementTimeoutMs);
    if (rc == 0 && claimed) rc = controlFile_.watch(connection(), parameters_.qualifier);
    if (rc != 0 || claimed) return rc;
    return makeFailure({.code = loggercode::kLogTableTaken,
                        .method = "HubLogger::connectAndClaim",
                        .tokens = {parameters_.qualifier + ".LogMsgs"}});
}

void HubLogger::prepareTable() {
    trace("----- Log Server Obtaining Highest RecNum..... ");
    const char* point = nullptr;
    ZQRC rc = table_->number(point);
    if (rc != 0) ReportFatalError(point, rc);
    if ((rc = table_->PurgeToLimit(purgeLimit_)) != 0) ReportFatalError("PurgeToLimit", rc);
    if ((rc = table_->renumberWhenExhausted(purgeLimit_)) != 0)
        ReportFatalError("LogTable::renumberWhenExhausted", rc);
    trace("----- Log Server Preparing Insert Stmt..... ");
    if ((rc = table_->prepareInsert()) != 0) ReportFatalError("pZQOdbcCursorInsert->prepare", rc);
}

void HubLogger::receiveLoop() {
    while (!stopping_) {
        try {
            receiveOne();
        } catch (...) {
            traceWrite("ZQTrace: ts =" + getTraceTS().toString().toAscii() + ": tid=" +
                       std::to_string(currentThreadId()) + "/" + std::to_string(getpid()) +
                       ": MainThread(struct tThreadArgs *pArgStruct) Exception");
        }
    }
    drain(kDrainMs, &HubLogger::storeTaken);
}

// A message to the logger itself until a received one replaces it.
std::unique_ptr<ZQLogMessage> HubLogger::newMessage() const {
    auto message = std::make_unique<ZQLogMessage>();
    message->SetDestQueuePort(port_);
    message->SetOriginQueueHost(hostName_);
    message->SetDestQueueHost(hostName_);
    return message;
}

void HubLogger::receiveOne() {
    keepLogStreamWithinLimit();
    auto message = newMessage();
    trace("");
    trace("----- Log Server Waiting on Message# " + std::to_string(table_->next) + "-----");
    ZQRC rc;
    do {
        // A peer's summary is written once its minute has passed, also while nothing arrives.
        refusals_.flush(false);
        rc = queue_->Receive(*message, kReceiveSliceMs);
    } while (rc == zqcode::kQueueTimeout && !stopping_);
    if (rc == zqcode::kQueueTimeout) return;
    if (rc != 0) {
        // Nothing arrived that could be stored.
        reportRefusal(rc);
        return;
    }
    storeWithWaiting(std::move(message));
}

// Receives one message within waitMs and hands it to take; false when none
// came.
bool HubLogger::takeNext(unsigned waitMs, Take take) {
    auto message = newMessage();
    const ZQRC rc = queue_->Receive(*message, waitMs);
    if (rc == zqcode::kQueueTimeout) return false;
    (this->*take)(rc, std::move(message));
    return true;
}

// Stores the message with those waiting behind it.
void HubLogger::storeTaken(const ZQRC& rc, std::unique_ptr<ZQLogMessage> message) {
    if (rc == 0) storeWithWaiting(std::move(message));
    else reportRefusal(rc);
}

// Keeps the message in the fallback file; a refused receive is no message.
void HubLogger::keepTaken(const ZQRC& rc, std::unique_ptr<ZQLogMessage> message) {
    if (rc != 0) return;
    std::lock_guard<std::mutex> lock(heldMutex_);
    keepInFallback(*message);
}

void HubLogger::reportRefusal(const ZQRC& rc) {
    if (refusals_.admit(queue_->LastSender())) nonFatal("pZQMessageQ->Receive", rc);
}

// Takes in what arrives until the port has been quiet for kQuietMs (at most
// bound), closes it, and takes what was still queued, frames that waited
// for room in the queue's bound included.
void HubLogger::drain(std::chrono::milliseconds bound, Take take) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline && takeNext(kQuietMs, take)) {
    }
    if (const ZQRC rc = queue_->Destroy(0); rc != 0) nonFatal("pZQMessageQ->Destroy", rc);
    while (takeNext(0, take)) {
    }
    if (take == &HubLogger::storeTaken) refusals_.flush(true);
}

// The received message and the messages already waiting behind it, as many
// as batchRoom allows and kBatchTime takes in, become rows stored together.
// Senders get no acknowledgement, so a row waits for nothing that it would
// not wait for alone; a single message is stored at once.
void HubLogger::storeWithWaiting(std::unique_ptr<ZQLogMessage> first) {
    const auto deadline = std::chrono::steady_clock::now() + kBatchTime;
    const std::size_t room = batchRoom();
    std::vector<TakenRow> batch;
    batch.push_back(extracted(std::move(first)));
    std::size_t bytes = LogTable::textBytes(batch.back().row);
    while (batch.size() < room && bytes < kBatchBytes && std::chrono::steady_clock::now() < deadline) {
        auto message = newMessage();
        const ZQRC rc = queue_->Receive(*message, 0);
        if (rc == zqcode::kQueueTimeout) break;  // nothing waits
        if (rc != 0) {
            nonFatal("pZQMessageQ->Receive", rc);
            break;
        }
        batch.push_back(extracted(std::move(message)));
        bytes += LogTable::textBytes(batch.back().row);
    }
    if (!hold(std::move(batch))) return;
    const std::size_t together = held_.size() > 1 ? storeTogether(held_) : 0;
    if (together > 0) settle(together - 1, true);
    for (std::size_t i = together; i < held_.size(); ++i) settle(i, storeAlone(held_[i]));
    release();
    // The rows' copies of large texts are gone now; the allocator would keep
    // their pages after a burst.
    if (bytes >= kTrimBytes) malloc_trim(0);
}

// Makes the batch the one in hand; false when finish has taken over, which
// then keeps it in the fallback file at once.
bool HubLogger::hold(std::vector<TakenRow> batch) {
    std::lock_guard<std::mutex> lock(heldMutex_);
    if (takenOver_) {
        for (const TakenRow& taken : batch) keepInFallback(*taken.message);
        return false;
    }
    held_ = std::move(batch);
    heldDone_ = 0;
    return true;
}

// The held rows up to index are done: stored, or else kept in the fallback
// file now, unless finish has kept them already.
void HubLogger::settle(std::size_t index, bool stored) {
    std::lock_guard<std::mutex> lock(heldMutex_);
    if (takenOver_) return;
    if (!stored) keepInFallback(*held_[index].message);
    heldDone_ = index + 1;
}

void HubLogger::release() {
    std::lock_guard<std::mutex> lock(heldMutex_);
    held_.clear();
    heldDone_ = 0;
}

namespace {

// The size of a regular file (not followed through a link); -1 for none.
off_t regularFileSize(const std::string& path) {
    struct stat file {};
    return lstat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) ? file.st_size : -1;
}

}  // namespace

// Appends the message to the fallback file; one that the file did not take
// (a full disk, a link in its place) is counted as lost. The caller holds
// heldMutex_: finish and MainThread may both keep messages.
void HubLogger::keepInFallback(const ZQLogMessage& message) {
    const ZQSTRING path = setupLogDir() + kDumpFileName;
    const off_t before = regularFileSize(path.toAscii());
    message.Print(path);
    if (regularFileSize(path.toAscii()) <= before) ++lost_;
}

// Rows a batch may hold: the purge comes after the same rows as when every
// row is stored alone, and numbering never passes the last number within a
// batch.
std::size_t HubLogger::batchRoom() const {
    const std::uint64_t untilPurge = sloshCount_ > sincePurge_ ? sloshCount_ - sincePurge_ : 1;
    const std::uint64_t untilLast = table_->next <= LogTable::kLastNumber ? LogTable::kLastNumber - table_->next + 1 : 1;
    return static_cast<std::size_t>(std::min({std::uint64_t{kBatchRows}, untilPurge, untilLast}));
}

HubLogger::TakenRow HubLogger::extracted(std::unique_ptr<ZQLogMessage> message) {
    trace("----- Message Received ");
    const ZQRC rc = kinds_->ExtractLogAttrs(*message, table_->row);
    if (rc != 0) nonFatal("ExtractLogAttrs", rc);
    trace("----- Message Type Received: " + table_->row.MsgType.toAscii());
    return {.message = std::move(message), .row = table_->row};
}

// Inserts the rows, numbered on from the next number, in one unit of work
// and counts them; the number of rows stored: all of them, or after a
// failed step those that are stored nevertheless (storedAfterFailure).
std::size_t HubLogger::storeTogether(const std::vector<TakenRow>& batch) {
    if (storingGivenUp_ || controlFile_.gone()) return 0;  // storeRow waits or gives up
    const char* point = "LogTable::beginWork";
    ZQRC rc = table_->beginWork();
    if (rc == 0) rc = insertRows(batch, point);
    if (rc == 0) point = "pZQOdbcConnect->commit";
    const ZQRC ended = table_->endWork(rc == 0);
    if (rc == 0) rc = ended;
    const std::size_t stored = rc == 0 ? batch.size() : storedAfterFailure(batch);
    if (rc == 0)
        trace("----- Message Commit Done ");
    else if (stored == 0)
        trace("----- " + std::to_string(batch.size()) + " rows undone at " + point + "; storing them one by one");
    else
        trace("----- " + std::to_string(stored) + " of " + std::to_string(batch.size()) +
              " rows stored although " + point + " failed");
    if (stored > 0) countStored(static_cast<std::uint32_t>(stored));
    return stored;
}

// A store reported failed may have stored its rows all the same: SQLite
// reports the failure of a sync or of the checkpoint that follows a commit
// whose rows are in its write-ahead log already, and a connection may break
// after the server committed. Of the batch's rows, numbered on from the next
// number, how many the table holds as they are, from the first on.
std::size_t HubLogger::storedAfterFailure(const std::vector<TakenRow>& batch) {
    std::size_t stored = 0;
    for (; stored < batch.size(); ++stored) {
        table_->row = batch[stored].row;
        table_->row.MsgRecnum = table_->next + static_cast<std::uint32_t>(stored);
        if (!rowInTable()) break;
    }
    return stored;
}

// Whether the table holds the row in hand under its number with the same
// values; a table that cannot be read says no, and the row's retry then
// finds its number taken by itself.
bool HubLogger::rowInTable() {
    bool same = false;
    return table_->holds(same) == 0 && same;
}

// Stores one row in a unit of work of its own, as it would have been had it
// arrived alone; false when it cannot be stored.
bool HubLogger::storeAlone(const TakenRow& taken) {
    table_->row = taken.row;
    if (!storeRow()) return false;
    countStored(1);
    return true;
}

// Binds and inserts the row as it stands; no commit.
ZQRC HubLogger::insertRow(const char*& errorPoint) {
    errorPoint = "BindLogAttrs";
    ZQRC rc = table_->BindLogAttrs();
    if (rc != 0) return rc;
    trace("----- Message Attributes bound ");
    errorPoint = "pZQOdbcCursorInsert->execute";
    if ((rc = table_->executeInsert()) != 0) return rc;
    trace("----- Message Insert Done ");
    return rc;
}

// Inserts the rows of the batch, numbered on from the next number, with as
// few statements as the table needs; no commit.
ZQRC HubLogger::insertRows(const std::vector<TakenRow>& batch, const char*& errorPoint) {
    std::vector<const LogRow*> rows;
    rows.reserve(batch.size());
    for (const TakenRow& taken : batch) rows.push_back(&taken.row);
    const ZQRC rc = table_->insertRows(rows, table_->next, errorPoint);
    if (rc != 0) return rc;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        trace("----- Message Attributes bound ");
        trace("----- Message Insert Done ");
    }
    return rc;
}

// Inserts the row with the next number and commits it.
ZQRC HubLogger::commitRow(const char*& errorPoint) {
    table_->row.MsgRecnum = table_->next;
    ZQRC rc = insertRow(errorPoint);
    if (rc != 0) return rc;
    errorPoint = "pZQOdbcConnect->commit";
    if ((rc = table_->commit()) != 0) return rc;
    trace("----- Message Commit Done ");
    return rc;
}

// Stores the row, waiting out a lost connection, a lock, a full disk or a
// control file that is gone; false when it cannot be stored.
bool HubLogger::storeRow() {
    unsigned wait = kFirstRetryMs;
    for (bool reconnected = false;;) {
        if (storingGivenUp_ || (controlFile_.gone() && !awaitControlFile())) return false;
        const char* point = nullptr;
        const ZQRC rc = commitRow(point);
        if (rc == 0 || rowInTable()) {
            if (rc != 0) trace("----- Message stored although " + std::string(point) + " failed");
            diskFull_.end();
            return true;
        }
        const StoreFailure failure = classify(rc);
        // A full disk is reported when it begins, not at every try.
        if (failure != StoreFailure::DiskFull || diskFull_.begin(rc.GetSQLState().toAscii())) nonFatal(point, rc);
        if (failure == StoreFailure::Permanent) return false;
        if (failure == StoreFailure::ConnectionLost) {
            // While stopping, one new connection is tried, without waiting.
            if ((stopping_ && reconnected) || !reconnect()) {
                giveUp();
                return false;
            }
            reconnected = true;
        } else if (stopWithin(wait)) {
            giveUp();
            return false;
        }
        wait = std::min(wait * 2, kLastRetryMs);
    }
}

// A stop came while the control database could not take rows: the rest go
// to the fallback file without waiting for it again.
void HubLogger::giveUp() {
    if (!stopping_ || storingGivenUp_) return;
    storingGivenUp_ = true;
    traceWrite("----- Log Server stopping: the control database cannot take rows now; "
               "the messages left go to the fallback file");
}

// The control file is gone: the rows wait until a file is at its path
// again, then the logger connects to it and numbers on from its table.
// False when a stop came first.
bool HubLogger::awaitControlFile() {
    if (fileGone_.begin(controlFile_.path()))
        nonFatal("ControlFileWatch", makeFailure({.code = loggercode::kControlFileGone,
                                                  .method = "HubLogger::awaitControlFile",
                                                  .tokens = {ZQSTRING(controlFile_.path())}}));
    while (!controlFile_.present()) {
        if (stopWithin(kControlFileLookMs)) {
            giveUp();
            return false;
        }
    }
    if (!reconnect()) {
        giveUp();
        return false;
    }
    const char* point = nullptr;
    if (const ZQRC rc = table_->number(point); rc != 0) nonFatal(point, rc);
    fileGone_.end();
    return true;
}

bool HubLogger::reconnect() {
    unsigned wait = kFirstRetryMs;
    for (bool reported = false;; reported = true) {
        table_->freeStatements();
        (void)connection().disconnect();  // the connection is made again: nothing to keep
        ZQRC rc = ZQConfiguration::init(parameters_.database, parameters_.qualifier,
                                        parameters_.userId, parameters_.password, 0);
        if (rc == 0) {
            // Another logger may have taken the table meanwhile.
            if ((rc = connectAndClaim()) != 0) ReportFatalError("claimExclusive LogMsgs", rc);
            if ((rc = table_->prepareInsert()) == 0) {
                traceWrite("----- Log Server reconnected to the control database");
                return true;
            }
        }
        if (!reported) nonFatal("ZQConfiguration::init", rc);
        if (stopWithin(wait)) return false;
        wait = std::min(wait * 2, kLastRetryMs);
    }
}

void HubLogger::countStored(std::uint32_t rows) {
    ZQRC rc = table_->countStored(rows, purgeLimit_);
    if (rc != 0) nonFatal("LogTable::renumberWhenExhausted", rc);
    sincePurge_ += rows;
    if (sincePurge_ < sloshCount_) return;
    trace("----- Purging log file after slosh count of " + std::to_string(sloshCount_));
    if ((rc = table_->PurgeToLimit(purgeLimit_)) != 0) nonFatal("PurgeToLimit", rc);
    sincePurge_ = 0;
}
