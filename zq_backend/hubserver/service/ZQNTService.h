// ZQNTService: the service shell of the warehouse's service programs (the
// server and the logger). It hands the service to the service manager's
// dispatcher (servicecontrol.h), reports the service's status, runs the
// program's work routine on a thread of its own with the start parameters,
// and turns a stop control into its stop event.
//
// start returns 9171 at once when the process was not started by the service
// manager: the program then runs in the console. Otherwise start returns
// when the service has stopped: a stop control (SIGTERM) calls stop, which a
// program may override to finish its work first, then sets the stop event;
// the shell reports stopped and start returns 0. The work thread is not
// waited for.
//
// The first shell constructed in a process is the service instance that the
// static routines act on; later ones are inert until it is destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ZQRC.h"
#include "ZQSTRING.h"
#include "ZQabsThread.h"
#include "servicecontrol.h"

class ZQabsEventSemaphore;

// The start parameters handed to the work routine: their count and the
// texts (UTF-8), the service or program name first.
struct tThreadArgs {
    static constexpr int kMaxArgs = 11;
    int argc = 0;
    char* argv[kMaxArgs] = {};
};

class ZQNTService {
public:
    static constexpr std::uint32_t kOwnProcess = win::kServiceWin32OwnProcess;

    // work runs on the work thread with a tThreadArgs* as its argument.
    ZQNTService(const ZQSTRING& serviceName, std::uint32_t serviceType, ZQThreadRoutine work);
    virtual ~ZQNTService();
    ZQNTService(const ZQNTService&) = delete;
    ZQNTService& operator=(const ZQNTService&) = delete;

    // Runs the dispatcher; 9171 (token 1 the service name) when the process
    // was not started by the service manager.
    virtual ZQRC start();
    // Registers the control handler and reports start pending.
    virtual bool registerEventHandler();
    // Keeps the count and at most tThreadArgs::kMaxArgs parameters, starts
    // the work thread on them and reports running.
    virtual bool setUP(int argc, char** argv);
    // Clears the running flag and sets the stop event.
    virtual void stop();
    // Closes the stop event and reports stopped with the error as exit code.
    virtual void cleanUp(std::uint32_t error);
    // Reports one status; a failed report stops the service.
    virtual bool updateSvcCtrlMgr(std::uint32_t state, std::uint32_t waitHint, std::uint32_t checkPoint,
                                  std::uint32_t win32ExitCode, std::uint32_t specificExitCode);

    // The dispatcher's routine and the control handler.
    static void serviceMain(int argc, char** argv);
    static void handleServiceEvent(std::uint32_t control);

    // The service instance of the process, null when there is none.
    static ZQNTService* instance();
    bool isRunning() const { return running != 0; }

protected:
    // Creates the stop event; false when it cannot be created.
    bool createStopEvent();
    // Waits for the stop event without time-out.
    void awaitStop();

    ZQSTRING serviceName;
    std::uint32_t serviceType;
    ZQThreadRoutine workRoutine;
    std::unique_ptr<ZQabsThread> workThread;
    std::unique_ptr<ZQabsEventSemaphore> stopEvent;
    // Set by serviceMain, read by the control handler too.
    std::atomic<win::ServiceStatusHandle> statusHandle{nullptr};
    std::atomic<int> running{0};

private:
    // Guards stopEvent against a stop on the control thread while serviceMain
    // creates or closes it.
    std::mutex eventMutex;
    bool stopRequested = false;
    std::string nameText;  // the service name as the table holds it
    std::unique_ptr<win::ServiceTableEntry[]> serviceTable;
};
