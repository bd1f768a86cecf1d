/*
 * Runs a service program under the service manager or in the console, with one start-up chain for
 * both. serve offers the program to the dispatcher through a ServiceShell; the work thread gets
 * back to it through serviceWork and gProgram, while the console form calls run directly with a
 * table built from the copied arguments. The steps hand on what they make in members such as
 * queue_, port_ and resolver_, so their order matters. A failed step leaves its code in startCode_
 * through fail, and finish sets stop_, which cuts short the pauses of tryRepeatedly.
 */
#include "ServiceProgram.h"

#include <sql.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <string>
#include <utility>

#include "ZQConfiguration.h"
#include "ZQIniFile.h"
#include "ZQMessageQ.h"
#include "ZQOdbc.h"
#include "ZQResolveMessage.h"
#include "listenaddress.h"
#include "localerule.h"
#include "passwordsource.h"
#include "processwide.h"
#include "trace.h"
#include "zqcodes.h"

namespace {

// The program the service's work thread runs: one per process.
std::atomic<ServiceProgram*> gProgram{nullptr};

// Bounded by kMaxArgs as well as argc, because runConsole sets argc to the full count but fills
// argv only up to kMaxArgs.
std::vector<std::string> argumentList(const tThreadArgs& args) {
    std::vector<std::string> list;
    for (int i = 0; i < args.argc && i < tThreadArgs::kMaxArgs; ++i) list.emplace_back(args.argv[i]);
    return list;
}

}  // namespace

ServiceShell::ServiceShell(ServiceProgram& program, ZQThreadRoutine work)
    : ZQNTService(program.serviceName(), kOwnProcess, work), program_(program) {}

void ServiceShell::stop() {
    // The program is told to finish before the base class carries out its own stop.
    program_.finish();
    ZQNTService::stop();
}

// An error handed in takes precedence; only 0 is replaced by the program's stop code.
void ServiceShell::cleanUp(std::uint32_t error) { ZQNTService::cleanUp(error != 0 ? error : program_.stopCode()); }

ServiceProgram::ServiceProgram(ZQSTRING serviceName) : serviceName_(std::move(serviceName)) {}

ServiceProgram::~ServiceProgram() {
    ServiceProgram* self = this;
    // Clears the pointer only while it still names this object, so another program that has
    // entered itself since stays registered.
    gProgram.compare_exchange_strong(self, nullptr);
}

int ServiceProgram::serve(int argc, char** argv) {
    guardPasswordProcess();
    // Copied before the program wipes what must not show.
    const std::vector<std::string> texts(argv, argv + argc);
    protectArguments(argc, argv);
    // Must be set before the shell starts: serviceWork loads the pointer and uses it without a
    // check.
    gProgram = this;
    ZQRC rc;
    {
        // The inner block destroys the shell before the result is examined, so neither the console
        // run nor serviceStopped has it alive beside them.
        const std::unique_ptr<ServiceShell> shell = makeShell(&ServiceProgram::serviceWork);
        rc = shell->start();
    }
    if (rc == zqcode::kNotService) return runConsole(texts, rc);
    if (rc != 0) return static_cast<int>(startFailed("pZQNTService->start", rc));
    serviceStopped();
    return static_cast<int>(stopCode());
}

std::unique_ptr<ServiceShell> ServiceProgram::makeShell(ZQThreadRoutine work) {
    return std::make_unique<ServiceShell>(*this, work);
}

// Static, so it has no object of its own: gProgram supplies the program, threadArgs only the start
// parameters.
std::uint32_t ServiceProgram::serviceWork(void* threadArgs) {
    return gProgram.load()->run(*static_cast<const tThreadArgs*>(threadArgs));
}

int ServiceProgram::runConsole(const std::vector<std::string>& texts, const ZQRC& notService) {
    // Set before the checks and the run, since readArguments learns from console() which kind of
    // arguments it has.
    console_ = true;
    checkConsole(texts);
    std::vector<std::string> copies = texts;  // the table points into them
    tThreadArgs table;
    table.argc = static_cast<int>(copies.size());
    for (std::size_t i = 0; i < copies.size() && i < tThreadArgs::kMaxArgs; ++i) table.argv[i] = copies[i].data();
    return consoleEnded(run(table), notService);
}

std::uint32_t ServiceProgram::run(const tThreadArgs& args) {
    setActive(true);
    mySetlocale(LC_ALL, "");
    // Stays 0 when a step returns false without calling fail, as loadConfiguration does on a stop.
    startCode_ = 0;
    // The chain stops at the first false: after a refused claim in openQueue, for instance,
    // neither ready nor work is called.
    const bool started = readParameters(args) && openLogFile() && prepare() && loadConfiguration() &&
                         configured() && openEventLog() && openQueue() && ready();
    const std::uint32_t code = started ? work() : startCode_;
    // Releases awaitWorkEnd, after a failed start as well as after finished work.
    setActive(false);
    return code;
}

void ServiceProgram::finish() { stop_.set(); }

void ServiceProgram::setActive(bool active) {
    {
        std::lock_guard<std::mutex> lock(activeMutex_);
        active_ = active;
    }
    activeChanged_.notify_all();
}

bool ServiceProgram::awaitWorkEnd(std::chrono::milliseconds time) {
    std::unique_lock<std::mutex> lock(activeMutex_);
    // The condition is tested before waiting and after every wake, so a run already over returns
    // true at once and a spurious wake changes nothing.
    return activeChanged_.wait_for(lock, time, [this] { return !active_; });
}

ServiceProgram::Tried ServiceProgram::tryRepeatedly(const Tries& tries, const std::function<ZQRC(int)>& once) {
    Tried tried;
    for (int attempt = 1; attempt <= tries.count; ++attempt) {
        if ((tried.rc = once(attempt)) == 0) return tried;
        // The pause follows the last failed try too: with kConfigurationTries, 60 failures spend
        // about 60 s in pauses. On a stop, rc still holds the last failure.
        if (stopWithin(tries.pauseMs)) {
            tried.stopped = true;
            return tried;
        }
    }
    return tried;
}

bool ServiceProgram::readParameters(const tThreadArgs& args) {
    readArguments(argumentList(args));
    ServiceParameters& p = parameters();
    ZQRC rc;
    // All four values are then replaced by the service parameters, and the password variables are
    // not consulted, even if the password read is empty.
    if (p.fromRegistry) {
        ZQIniFile iniFile;
        if ((rc = iniFile.Read()) != 0) return fail("pZQIniFile->Read", rc);
        p.database = iniFile.DatabaseName;
        p.qualifier = iniFile.Qualifier;
        p.userId = iniFile.Userid;
        p.password = iniFile.Password;
    } else if (p.password.empty() && (rc = passwordFromEnvironment(p.password)) != 0) {
        return fail("ZQ_PASSWORD_FILE", rc);
    }
    // Whatever gave the password, the variable is not left for children to inherit.
    discardPasswordVariable();
    return true;
}

bool ServiceProgram::prepare() {
    // Where the program listens, before anything listens (listenaddress.h).
    if (const ZQRC rc = useListenAddressParameter(); rc != 0) return fail("ListenAddress", rc);
    // Only the object is made here; it gets its port in openQueue.
    queue_ = std::make_unique<ZQMessageQ>();
    SQLHENV environment = SQL_NULL_HENV;
    // The handle is not used further. The call is made for its return code, so that an ODBC
    // environment failure ends the start before any connection is tried.
    if (const ZQRC rc = ZQOdbc::getEnv()->environment(environment); rc != 0)
        return fail("InstantiateODBCObjects", rc);
    return true;
}

bool ServiceProgram::loadConfiguration() {
    const ServiceParameters& p = parameters();
    const Tried tried = tryRepeatedly(configurationTries(), [&](int attempt) {
        configurationTry(attempt);
        return ZQConfiguration::init(p.database, p.qualifier, p.userId, p.password, manualCommit() ? 1 : 0);
    });
    if (tried.stopped) return false;  // startCode_ stays 0: a stop is no failure
    return tried.rc == 0 || fail("ZQConfiguration::init", tried.rc);
}

bool ServiceProgram::openEventLog() {
    // Made even for a program without an event source, so resolver() is set for every later step.
    resolver_ = std::make_unique<ZQResolveMessage>(ZQSTRING());
    const char* source = eventSource();
    if (!source) return true;
    const ZQRC rc = resolver_->OpenNTEventLog(source);
    return rc == 0 || fail("pZQResolveMessage->OpenNTEventLog", rc);
}

bool ServiceProgram::openQueue() {
    ZQRC rc = socket_.GetPortByName(queueEntry(), port_);
    if (rc != 0) return fail("GetPortByName", rc);
    // The claim comes before the port opens: a refused program takes in nothing.
    const char* point = "claim";
    // claim may change point to name its failure more closely; otherwise "claim" is reported.
    if ((rc = claim(point)) != 0) return fail(point, rc);
    rc = queue_->Create(port_, kQueueBacklog);
    return rc == 0 || fail("pZQMessageQ->Create", rc);
}

// The default drops the error point and turns the return code into the exit code; serve uses it
// too when the shell cannot start.
std::uint32_t ServiceProgram::startFailed(const char* /*errorPoint*/, const ZQRC& rc) {
    return static_cast<std::uint32_t>(rc.GetCode());
}

// Returning false lets a step end with "return rc == 0 || fail(...)", which calls fail only on an
// error.
bool ServiceProgram::fail(const char* errorPoint, const ZQRC& rc) {
    startCode_ = startFailed(errorPoint, rc);
    return false;
}

bool ServiceProgram::refusedLocale() {
    if (!chinesePrcLanguage()) return false;
    traceWrite("Active locale territoy is Chinese PRC.\n");
    traceWrite("TKL Server terminated.");
    return true;
}
