#include "HubLogger.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "ZQConfiguration.h"
#include "ZQLogMessage.h"
#include "ZQMessageQ.h"
#include "ZQOdbc.h"
#include "ZQResolveMessage.h"
#include "ZQabsEventSemaphore.h"
#include "ZQabsFactory.h"
#include "exitstatus.h"
#include "failure.h"
#include "logdir.h"
#include "loggercodes.h"
#include "logstream.h"
#include "masking.h"
#include "reports.h"
#include "sqlerrors.h"
#include "trace.h"
#include "tracelevels.h"
#include "zqcodes.h"

namespace {

// How often a waiting receive looks whether a stop was asked for.
constexpr unsigned kReceiveSliceMs = 250;
// A stop takes in messages until none came for this long, at most kDrainMs.
constexpr unsigned kQuietMs = 500;
constexpr auto kDrainMs = std::chrono::milliseconds(20000);
// Messages that wait are stored together: at most this many rows, taken in
// at most this long, in one unit of work.
constexpr std::size_t kBatchRows = 100;
constexpr std::size_t kBatchBytes = 8u << 20;
constexpr std::size_t kTrimBytes = 1u << 20;
constexpr auto kBatchTime = std::chrono::milliseconds(50);

ZQOdbcConnect& connection() { return ZQOdbc::getEnv()->connections[0]; }

}  // namespace

HubLogger& HubLogger::instance() {
    static HubLogger logger;
    return logger;
}

HubLogger::HubLogger()
    : ServiceProgram(kServiceName), outage_(*this, stopEvent(), OutageVoice{"Log Server", "messages"}) {}

void HubLogger::finish() {
    ServiceProgram::finish();
    const bool ended = awaitWorkEnd(std::chrono::milliseconds(kFinishMs - kTakeOverMs));
    if (!ended) takeOver();
    reportLost();
}

std::uint32_t HubLogger::stopCode() const { return outage_.lost() == 0 ? 0 : loggercode::kMessagesNotKept; }

// The work has not ended within the stop's bound: it waits on a control
// database that does not answer. The queue and the batch in hand pass to
// finish under ownerMutex_: what the work did with them is done, and it
// touches them no more. What it holds and what is still queued go to the
// fallback file from here; the work stores nothing more. The work's row is
// left alone: it is bound to the statement the work waits in.
void HubLogger::takeOver() {
    {
        std::lock_guard<std::mutex> lock(ownerMutex_);
        if (!queueOpen_) return;  // nothing was taken in
        takenOver_ = true;
        traceWrite("----- Log Server stopping: the control database does not answer; "
                   "the messages left go to the fallback file");
        for (std::size_t i = heldDone_; i < held_.size(); ++i) keepInFallback(*held_[i].message);
    }
    drain(std::chrono::milliseconds(kTakeOverMs - kQuietMs), &HubLogger::keepTaken);
}

void HubLogger::reportLost() {
    const std::uint64_t lost = outage_.lost();
    if (lost == 0) return;
    const ZQSTRING path = StoreOutagePolicy::fallbackPath();
    const ZQRC rc = makeFailure({.code = loggercode::kMessagesNotKept,
                                 .method = "HubLogger::finish",
                                 .tokens = {ZQSTRING::number(static_cast<long>(lost)), path}});
    // A fresh resolver: the work may still hold its own.
    ReportNonFatalError("HUBLOGGERC.LOG", rc, nullptr);
    systemLog("Log Server lost " + std::to_string(lost) + " message(s): neither stored nor written to " +
              path.toAscii());
}

void HubLogger::trace(const std::string& line) const {
    if (traceLevel_ == 0) return;
    traceWrite(line);
}

void HubLogger::nonFatal(const char* errorPoint, const ZQRC& rc) { ReportNonFatalError(errorPoint, rc, resolver()); }

std::uint32_t HubLogger::startFailed(const char* errorPoint, const ZQRC& rc) { ReportFatalError(errorPoint, rc); }

void HubLogger::readArguments(const std::vector<std::string>& args) {
    ZQRC rc;
    if (console()) {
        if ((rc = ParseArgs(args, parameters_)) != 0) {
            PrintUsage();
            exitWithCode(rc.GetCode());
        }
    } else if ((rc = ServiceArgs(args, parameters_)) != 0) {
        std::fprintf(stderr, "%s: a service start takes no parameter or four: "
                             "database qualifier userid password\n", kServiceName);
        exitWithCode(rc.GetCode());
    }
}

// The service's log folder; in a console output stays where it is.
bool HubLogger::openLogFile() {
    logFolder_ = setupLogDir();
    if (console()) return true;
    (void)openLogStream((logFolder_ + "HUBLOGGER.LOG").toAscii());  // else output stays where it is
    if (refusedLocale()) ReportFatalError("LocaleChineseSimChecking", ZQRC());
    return true;
}

bool HubLogger::prepare() {
    if (!ServiceProgram::prepare()) return false;
    table_ = std::make_unique<LogTable>(connection(), parameters_.qualifier);
    initDone_.reset(ZQabsFactory::Instance()->CreateEventSemaphore("ZQINIT_DONE"));
    return true;
}

bool HubLogger::configured() {
    ZQRC rc;
    if (!initDone_ || (rc = initDone_->SetSignal()) != 0) ReportFatalError("EventSem->SetSignal()", rc);
    readSettings();
    return true;
}

const char* HubLogger::eventSource() const { return kEventSource; }

void HubLogger::readSettings() {
    traceLevel_ = traceLevel(COMP_LOG);
    if (traceLevel_ > 3) setDebugBasert(traceLevel_);
    table_->setTraceLevel(traceLevel_);
    trace("Log Server parm dump: " + parameters_.database.toAscii() + " " +
          parameters_.qualifier.toAscii() + " " + parameters_.userId.toAscii() + " " +
          maskText(parameters_.password).toAscii());
    trace("----- Log Server Initializing NT Event Log..... ");

    ZQRC rc = socket().GetHostName(hostName_);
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

bool HubLogger::openQueue() {
    trace("----- Log Server Creating Msg Queue..... ");
    if (!ServiceProgram::openQueue()) return false;
    // From here a stop that finds the work hung takes the queue over.
    std::lock_guard<std::mutex> lock(ownerMutex_);
    queueOpen_ = true;
    return true;
}

ZQRC HubLogger::claim(const char*& errorPoint) {
    errorPoint = "claimExclusive LogMsgs";
    return connectAndClaim();
}

// Claims the log table for this logger on the configuration's connection
// and puts the connection under the store-outage policy.
ZQRC HubLogger::connectAndClaim() {
    bool claimed = false;
    ZQRC rc = table_->commitsWithoutFlush();
    if (rc == 0) rc = connection().claimExclusive(parameters_.qualifier, "LogMsgs", claimed);
    if (rc == 0 && claimed) rc = outage_.guard(connection(), parameters_.qualifier);
    if (rc != 0 || claimed) return rc;
    return makeFailure({.code = loggercode::kLogTableTaken,
                        .method = "HubLogger::connectAndClaim",
                        .tokens = {parameters_.qualifier + ".LogMsgs"}});
}

bool HubLogger::ready() {
    kinds_ = std::make_unique<LogKinds>(*resolver());
    kinds_->setTraceLevel(traceLevel_);
    prepareTable();
    if (const ZQRC rc = resolver()->LogNTEventInfo(loggercode::kEventReady); rc != 0) nonFatal("LogNTEventInfo", rc);
    return true;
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

std::uint32_t HubLogger::work() {
    receiveLoop();
    return 0;
}

void HubLogger::protectArguments(int argc, char** argv) { protectPasswordArguments(argc, argv); }

// More arguments than the console form takes are refused as a usage error
// before they are copied into the argument table.
void HubLogger::checkConsole(const std::vector<std::string>& args) {
    if (args.size() <= kMaxConsoleArguments + 1) return;
    PrintUsage();
    exitWithCode(zqcode::kUsage);
}

// The console's work ends only when the start did not get through.
int HubLogger::consoleEnded(std::uint32_t /*code*/, const ZQRC& notService) {
    ReportFatalError("pZQNTService->start", notService);
}

void HubLogger::serviceStopped() {
    if (ZQResolveMessage* events = resolver()) {
        if (const ZQRC logged = events->LogNTEventInfo(loggercode::kEventStopped); logged != 0)
            ReportNonFatalError("LogNTEventInfo", logged, events);
    }
}

void HubLogger::receiveLoop() {
    while (!stopping()) {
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
    message->SetDestQueuePort(port());
    message->SetOriginQueueHost(hostName_);
    message->SetDestQueueHost(hostName_);
    return message;
}

void HubLogger::receiveOne() {
    auto message = newMessage();
    trace("");
    trace("----- Log Server Waiting on Message# " + std::to_string(table_->next) + "-----");
    ZQRC rc;
    do {
        // A peer's summary is written once its minute has passed, also while nothing arrives.
        refusals_.flush(false);
        rc = receive(*message, kReceiveSliceMs);
    } while (rc == zqcode::kQueueTimeout && !stopping());
    if (rc == zqcode::kQueueTimeout) return;
    if (rc != 0) {
        // Nothing arrived that could be stored.
        reportRefusal(rc);
        return;
    }
    storeWithWaiting(std::move(message));
}

// The work's receive within waitMs while it owns the queue; once finish has
// taken it over, nothing comes.
ZQRC HubLogger::receive(ZQLogMessage& message, unsigned waitMs) {
    std::lock_guard<std::mutex> lock(ownerMutex_);
    if (takenOver_) return makeFailure({.code = zqcode::kQueueTimeout, .method = "HubLogger::receive"});
    const ZQRC rc = queue()->Receive(message, waitMs);
    lastSender_ = queue()->LastSender();
    return rc;
}

// Receives one message within waitMs and hands it to take; false when none
// came. keepTaken is finish's take, which owns the queue then.
bool HubLogger::takeNext(unsigned waitMs, Take take) {
    auto message = newMessage();
    const ZQRC rc = take == &HubLogger::keepTaken ? queue()->Receive(*message, waitMs) : receive(*message, waitMs);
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
    if (rc == 0) keepInFallback(*message);
}

void HubLogger::reportRefusal(const ZQRC& rc) {
    if (refusals_.admit(lastSender_)) nonFatal("pZQMessageQ->Receive", rc);
}

// Takes in what arrives until the port has been quiet for kQuietMs (at most
// bound), closes it, and takes what was still queued, frames that waited
// for room in the queue's bound included.
void HubLogger::drain(std::chrono::milliseconds bound, Take take) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline && takeNext(kQuietMs, take)) {
    }
    closeQueue(take == &HubLogger::keepTaken);
    while (takeNext(0, take)) {
    }
    if (take == &HubLogger::storeTaken) refusals_.flush(true);
}

// Stops listening: by finish when it has taken the queue over (a fresh
// resolver reports, the work may still hold its own), else by the work
// unless finish has.
void HubLogger::closeQueue(bool byFinish) {
    if (byFinish) {
        if (const ZQRC rc = queue()->Destroy(0); rc != 0) ReportNonFatalError("pZQMessageQ->Destroy", rc, nullptr);
        return;
    }
    std::lock_guard<std::mutex> lock(ownerMutex_);
    if (takenOver_) return;
    if (const ZQRC rc = queue()->Destroy(0); rc != 0) nonFatal("pZQMessageQ->Destroy", rc);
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
        const ZQRC rc = receive(*message, 0);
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
    bool owned = together == 0 || settle(together - 1, true);
    // After a takeover the rows left are in the fallback file already.
    for (std::size_t i = together; owned && i < held_.size(); ++i) owned = settle(i, storeAlone(held_[i]));
    release();
    // The rows' copies of large texts are gone now; the allocator would keep
    // their pages after a burst.
    if (bytes >= kTrimBytes) malloc_trim(0);
}

// Makes the batch the one in hand; false when finish has taken over, which
// then keeps it in the fallback file at once.
bool HubLogger::hold(std::vector<TakenRow> batch) {
    std::lock_guard<std::mutex> lock(ownerMutex_);
    if (takenOver_) {
        for (const TakenRow& taken : batch) keepInFallback(*taken.message);
        return false;
    }
    held_ = std::move(batch);
    heldDone_ = 0;
    return true;
}

// The held rows up to index are done: stored, or else kept in the fallback
// file now, unless finish has kept them already; false then.
bool HubLogger::settle(std::size_t index, bool stored) {
    std::lock_guard<std::mutex> lock(ownerMutex_);
    if (takenOver_) return false;
    if (!stored) keepInFallback(*held_[index].message);
    heldDone_ = index + 1;
    return true;
}

void HubLogger::release() {
    std::lock_guard<std::mutex> lock(ownerMutex_);
    held_.clear();
    heldDone_ = 0;
}

// Appends the message to the fallback file (a message that the file did not
// take is counted as lost). One message at a time: after a takeover the work
// may still keep the batch it was taking in while finish keeps the queue's.
void HubLogger::keepInFallback(const ZQLogMessage& message) {
    std::lock_guard<std::mutex> lock(fallbackMutex_);
    (void)outage_.keep(message);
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
    if (!outage_.mayTry()) return 0;  // storing one by one waits or gives up
    const char* point = "LogTable::beginWork";
    ZQRC rc;
    const std::size_t stored = outage_.watched([&] {
        rc = table_->beginWork();
        if (rc == 0) rc = insertRows(batch, point);
        if (rc == 0) point = "pZQOdbcConnect->commit";
        const ZQRC ended = table_->endWork(rc == 0);
        if (rc == 0) rc = ended;
        return rc == 0 ? batch.size() : storedAfterFailure(batch);
    });
    if (rc == 0)
        trace("----- Message Commit Done ");
    else if (stored == 0)
        trace("----- " + std::to_string(batch.size()) + " rows undone at " + point + "; storing them one by one");
    else
        trace("----- " + std::to_string(stored) + " of " + std::to_string(batch.size()) +
              " rows stored although " + point + " failed");
    if (stored > 0) {
        outage_.stored();
        countStored(static_cast<std::uint32_t>(stored));
    }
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
    if (!outage_.store()) return false;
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

// One try: inserts the row in hand with the next number and commits it.
ZQRC HubLogger::storeOnce(const char*& errorPoint) {
    table_->row.MsgRecnum = table_->next;
    ZQRC rc = insertRow(errorPoint);
    if (rc != 0) return rc;
    errorPoint = "pZQOdbcConnect->commit";
    if ((rc = table_->commit()) != 0) return rc;
    trace("----- Message Commit Done ");
    return rc;
}

bool HubLogger::storedAnyway(const char* errorPoint) {
    if (!rowInTable()) return false;
    trace("----- Message stored although " + std::string(errorPoint) + " failed");
    return true;
}

// A new connection through the configuration; another logger may have
// taken the table meanwhile, which ends this one.
ZQRC HubLogger::reconnect(const char*& errorPoint) {
    errorPoint = "ZQConfiguration::init";
    table_->freeStatements();
    (void)connection().disconnect();  // the connection is made again: nothing to keep
    ZQRC rc = ZQConfiguration::init(parameters_.database, parameters_.qualifier, parameters_.userId,
                                    parameters_.password, 0);
    if (rc != 0) return rc;
    if ((rc = connectAndClaim()) != 0) ReportFatalError("claimExclusive LogMsgs", rc);
    return table_->prepareInsert();
}

// A new control file: numbering goes on from its table.
ZQRC HubLogger::resume(const char*& errorPoint) { return table_->number(errorPoint); }

ZQRC HubLogger::controlFileGone(const std::string& path) const {
    return makeFailure(
        {.code = loggercode::kControlFileGone, .method = "StoreOutagePolicy::awaitControlFile", .tokens = {ZQSTRING(path)}});
}

void HubLogger::report(const char* errorPoint, const ZQRC& rc) { nonFatal(errorPoint, rc); }

void HubLogger::countStored(std::uint32_t rows) {
    ZQRC rc = table_->countStored(rows, purgeLimit_);
    if (rc != 0) nonFatal("LogTable::renumberWhenExhausted", rc);
    sincePurge_ += rows;
    if (sincePurge_ < sloshCount_) return;
    trace("----- Purging log file after slosh count of " + std::to_string(sloshCount_));
    if ((rc = table_->PurgeToLimit(purgeLimit_)) != 0) nonFatal("PurgeToLimit", rc);
    sincePurge_ = 0;
}
