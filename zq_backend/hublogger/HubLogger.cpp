#include "HubLogger.h"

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
constexpr auto kBatchTime = std::chrono::milliseconds(50);

// How a failed store of a row is handled.
enum class StoreFailure { Permanent, Transient, ConnectionLost };

StoreFailure classify(const ZQRC& rc) {
    const ZQSTRING state = rc.GetSQLState();
    const auto startsWith = [&state](std::u16string_view prefix) {
        return std::u16string_view(state).substr(0, prefix.size()) == prefix;
    };
    // Class 08 (connection exception); the server shutting down (57P01-57P03).
    if (startsWith(u"08") || startsWith(u"57P0")) return StoreFailure::ConnectionLost;
    const int code = rc.GetSecondaryCode();
    if (startsWith(u"HYT") || code == kSqlDeadlockRolledBack || code == kSqlLockTimeout)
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
    std::unique_lock<std::mutex> lock(activeMutex_);
    activeChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !active_; });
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

// Claims the log table for this logger on the configuration's connection.
ZQRC HubLogger::connectAndClaim() {
    bool claimed = false;
    ZQRC rc = connection().claimExclusive(parameters_.qualifier, "LogMsgs", claimed);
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
    drain();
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
    refusals_.flush(false);
    auto message = newMessage();
    trace("");
    trace("----- Log Server Waiting on Message# " + std::to_string(table_->next) + "-----");
    ZQRC rc;
    do {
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

// Receives one message within waitMs and stores it with those waiting
// behind it; false when none came.
bool HubLogger::storeNext(unsigned waitMs) {
    auto message = newMessage();
    const ZQRC rc = queue_->Receive(*message, waitMs);
    if (rc == zqcode::kQueueTimeout) return false;
    if (rc == 0) storeWithWaiting(std::move(message));
    else reportRefusal(rc);
    return true;
}

void HubLogger::reportRefusal(const ZQRC& rc) {
    if (refusals_.admit(queue_->LastSender())) nonFatal("pZQMessageQ->Receive", rc);
}

void HubLogger::drain() {
    const auto deadline = std::chrono::steady_clock::now() + kDrainMs;
    while (std::chrono::steady_clock::now() < deadline && storeNext(kQuietMs)) {
    }
    if (const ZQRC rc = queue_->Destroy(0); rc != 0) nonFatal("pZQMessageQ->Destroy", rc);
    // What was still queued when the port closed.
    while (storeNext(0)) {
    }
    refusals_.flush(true);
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
    while (batch.size() < room && std::chrono::steady_clock::now() < deadline) {
        auto message = newMessage();
        const ZQRC rc = queue_->Receive(*message, 0);
        if (rc == zqcode::kQueueTimeout) break;  // nothing waits
        if (rc != 0) {
            nonFatal("pZQMessageQ->Receive", rc);
            break;
        }
        batch.push_back(extracted(std::move(message)));
    }
    if (batch.size() > 1 && storeTogether(batch)) return;
    for (TakenRow& taken : batch) storeAlone(taken);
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
// and counts them; false, with nothing stored or counted, when any step
// fails.
bool HubLogger::storeTogether(const std::vector<TakenRow>& batch) {
    const char* point = "LogTable::beginWork";
    ZQRC rc = table_->beginWork();
    for (std::size_t i = 0; rc == 0 && i < batch.size(); ++i) {
        table_->row = batch[i].row;
        table_->row.MsgRecnum = table_->next + static_cast<std::uint32_t>(i);
        rc = insertRow(point);
    }
    if (rc == 0) point = "pZQOdbcConnect->commit";
    const ZQRC ended = table_->endWork(rc == 0);
    if (rc == 0) rc = ended;
    if (rc != 0) {
        trace("----- " + std::to_string(batch.size()) + " rows undone at " + point + "; storing them one by one");
        return false;
    }
    trace("----- Message Commit Done ");
    countStored(static_cast<std::uint32_t>(batch.size()));
    return true;
}

// Stores one row in a unit of work of its own, as it would have been had it
// arrived alone; a row that cannot be stored goes to the fallback file.
void HubLogger::storeAlone(TakenRow& taken) {
    table_->row = taken.row;
    if (storeRow()) {
        countStored(1);
        return;
    }
    taken.message->Print(setupLogDir() + kDumpFileName);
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

// Stores the row, waiting out a lost connection or a lock; false when it
// cannot be stored.
bool HubLogger::storeRow() {
    unsigned wait = kFirstRetryMs;
    for (bool reconnected = false;;) {
        const char* point = nullptr;
        const ZQRC rc = commitRow(point);
        if (rc == 0) return true;
        nonFatal(point, rc);
        const StoreFailure failure = classify(rc);
        if (failure == StoreFailure::Permanent) return false;
        if (failure == StoreFailure::ConnectionLost) {
            // While stopping, one new connection is tried, without waiting.
            if ((stopping_ && reconnected) || !reconnect()) return false;
            reconnected = true;
        } else if (stopWithin(wait)) {
            return false;
        }
        wait = std::min(wait * 2, kLastRetryMs);
    }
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
