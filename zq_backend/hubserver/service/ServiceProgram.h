// ServiceProgram: the frame of the warehouse's service programs (the logger
// and the server). A program derives from it, names its service, plugs its
// own steps into one start-up sequence and serves in either form.
//
// Forms (serve): the program first hands itself to the service manager's
// dispatcher (ZQNTService). Started as a service, the shell runs the
// sequence on its work thread with the start parameters; a stop control
// asks the program to finish (finish) before the shell reports stopped with
// the program's stopCode, and serve returns that code once serviceStopped
// has run. Otherwise (9171) the program runs in the console: its arguments
// are checked (checkConsole) and the sequence runs on the calling thread;
// consoleEnded gives what serve returns.
//
// The start-up sequence (run). Every step is virtual: a program adds to a
// step or does it its own way. A step that fails hands its error point and
// return code to startFailed, whose result run returns.
//    1. the user's locale, all categories;
//    2. readParameters: the program reads its arguments (readArguments);
//       none given, the service parameters of the registry (ZQIniFile);
//       otherwise an empty password comes from $ZQ_PASSWORD_FILE or
//       $ZQ_PASSWORD (passwordsource.h); the variable is discarded
//       whatever gave the password;
//    3. openLogFile: the program's log file (none by default);
//    4. prepare: the listen address of the service parameter ListenAddress
//       (listenaddress.h: the loopback address unless it names another),
//       the ODBC environment and the message queue object, and what else
//       the program makes before it connects;
//    5. loadConfiguration: ZQConfiguration::init with the parameters, tried
//       configurationTries() times with a pause after every failed try
//       (configurationTry announces each); a stop meanwhile ends the start
//       without a failure (run returns 0);
//    6. configured: the program's settings from the configuration;
//    7. openEventLog: the message resolver, and the event-log source that
//       eventSource names (none by default);
//    8. openQueue: the port of the services-file entry that queueEntry
//       names, the program's claim on the control database (claim), then
//       the message queue on that port;
//    9. ready: the program's last steps before its work;
//   10. work, until a stop (stopEvent) ends it.
//
// The stop event is the program's: finish sets it by default, the program's
// waits end on it (stopWithin), and awaitWorkEnd tells when run has
// returned. tryRepeatedly is the frame's bounded retry for any step (the
// configuration, a peer that must answer first).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ServiceParameters.h"
#include "StopEvent.h"
#include "ZQNTService.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "ZQSocket.h"

class ZQMessageQ;
class ZQResolveMessage;
class ServiceProgram;

// The service shell of a program: a stop control lets the program finish
// before the shell stops, and the service reports the program's stop code.
// A program whose stop must do more first derives its own (makeShell).
class ServiceShell : public ZQNTService {
public:
    ServiceShell(ServiceProgram& program, ZQThreadRoutine work);
    void stop() override;
    void cleanUp(std::uint32_t error) override;

protected:
    ServiceProgram& program_;
};

class ServiceProgram {
public:
    static constexpr unsigned kQueueBacklog = 1000;

    // How often a step is tried and how long it pauses after a failed try.
    struct Tries {
        int count;
        unsigned pauseMs;
    };
    static constexpr Tries kConfigurationTries{.count = 60, .pauseMs = 1000};
    // The last try's result; stopped when a stop ended the tries.
    struct Tried {
        ZQRC rc;
        bool stopped = false;
    };

    explicit ServiceProgram(ZQSTRING serviceName);
    virtual ~ServiceProgram();
    ServiceProgram(const ServiceProgram&) = delete;
    ServiceProgram& operator=(const ServiceProgram&) = delete;

    // The program entry of both forms (see above): the code the process
    // ends with. Makes the process fit to hold a password first.
    int serve(int argc, char** argv);
    // The start-up sequence and the work; what the work thread ends with.
    std::uint32_t run(const tThreadArgs& args);

    // The service's stop (a stop control): sets the stop event unless the
    // program finishes its work its own way.
    virtual void finish();
    // What the service ends with once stopped.
    virtual std::uint32_t stopCode() const { return 0; }

    const ZQSTRING& serviceName() const { return serviceName_; }
    bool console() const { return console_; }
    StopEvent& stopEvent() { return stop_; }
    bool stopping() const { return stop_.isSet(); }
    // Waits up to ms; true when a stop was asked for, before or meanwhile.
    bool stopWithin(unsigned ms) { return stop_.within(ms); }
    // Waits up to the time for run to return; true when it has (or never began).
    bool awaitWorkEnd(std::chrono::milliseconds time);
    // Calls once(try number from 1) until it succeeds or the tries run out,
    // pausing after each failure; a stop during a pause ends the tries.
    Tried tryRepeatedly(const Tries& tries, const std::function<ZQRC(int)>& once);

    // The message resolver once openEventLog has made it, else null.
    ZQResolveMessage* resolver() const { return resolver_.get(); }

protected:
    // The steps of the sequence, in their order; false ends the start.
    virtual bool readParameters(const tThreadArgs& args);
    virtual bool openLogFile() { return true; }
    virtual bool prepare();
    virtual bool loadConfiguration();
    virtual bool configured() { return true; }
    virtual bool openEventLog();
    virtual bool openQueue();
    virtual bool ready() { return true; }
    virtual std::uint32_t work() = 0;

    // The program's own parts of the steps.
    // Fills parameters() from the console arguments or the service start
    // parameters (console() tells which), the program's name first; a
    // program refuses what it cannot take itself.
    virtual void readArguments(const std::vector<std::string>& args) = 0;
    virtual ServiceParameters& parameters() = 0;
    virtual Tries configurationTries() const { return kConfigurationTries; }
    virtual void configurationTry(int /*attempt*/) {}
    // Whether the control connection works in manual commit.
    virtual bool manualCommit() const { return false; }
    virtual const char* eventSource() const { return nullptr; }
    // The services-file entry of the program's port.
    virtual ZQSTRING queueEntry() const = 0;
    // Claims on the control database what the program needs before its port
    // opens; errorPoint names a failure.
    virtual ZQRC claim(const char*& /*errorPoint*/) { return ZQRC(); }
    // A failed start-up step: what run returns (a program may end here).
    virtual std::uint32_t startFailed(const char* errorPoint, const ZQRC& rc);

    // The forms' own parts.
    // The service shell that serve hands to the dispatcher.
    virtual std::unique_ptr<ServiceShell> makeShell(ZQThreadRoutine work);
    // Wipes what the command line must not show, before threads start.
    virtual void protectArguments(int /*argc*/, char** /*argv*/) {}
    // Refuses console arguments the program cannot take (it may end here).
    virtual void checkConsole(const std::vector<std::string>& /*args*/) {}
    // What serve returns after the console run ended with code; notService
    // is the dispatcher's answer.
    virtual int consoleEnded(std::uint32_t code, const ZQRC& /*notService*/) { return static_cast<int>(code); }
    // After the service has stopped, before serve returns.
    virtual void serviceStopped() {}

    // Ends the start with the step's failure (startFailed); always false.
    bool fail(const char* errorPoint, const ZQRC& rc);
    // The refusal of a Chinese (PRC) locale (localerule.h): true, after the
    // two lines that say so, when the process runs under one.
    static bool refusedLocale();

    ZQMessageQ* queue() const { return queue_.get(); }
    ZQSocket& socket() { return socket_; }
    unsigned port() const { return port_; }

private:
    static std::uint32_t serviceWork(void* threadArgs);
    int runConsole(const std::vector<std::string>& texts, const ZQRC& notService);
    void setActive(bool active);

    ZQSTRING serviceName_;
    bool console_ = false;
    StopEvent stop_;
    std::uint32_t startCode_ = 0;
    ZQSocket socket_;
    unsigned port_ = 0;
    std::unique_ptr<ZQMessageQ> queue_;
    std::unique_ptr<ZQResolveMessage> resolver_;
    std::mutex activeMutex_;
    std::condition_variable activeChanged_;
    bool active_ = false;
};
