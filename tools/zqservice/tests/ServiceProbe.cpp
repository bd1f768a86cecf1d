// A service program for the tests of the service manager, on the dispatcher
// alone: its service reports running, writes its start parameters to
// standard output and waits for the stop control; the program writes how
// the dispatcher ended and ends with that code (1063 outside the manager).
// A start parameter "fail-at-start=<code>" ends the process with that code
// before the service reports running; "fail-when-running=<code>" ends it
// once the service runs, as a program does after a fatal error;
// "refuse-stop" answers the stop control by reporting running again. Each
// user-defined control is written as "control <code>"; 145 stops the service,
// as the shutdown control does; "end-at-stop=<code>" ends the process with
// that code at the stop control, before the service reports stopped (code 0
// leaves no exit-code line); "stop-after=<ms>" reports stop pending at the
// stop control and stopped that many milliseconds later (a start parameter
// or an argument of the program's own). The program's own
// arguments are written at its start as "program <arguments>".
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "exitstatus.h"
#include "servicecontrol.h"

namespace {

std::mutex gMutex;
std::condition_variable gStopped;
bool gStop = false;
std::atomic<bool> gRefuseStop{false};
std::atomic<win::ServiceStatusHandle> gHandle{nullptr};
std::atomic<int> gEndAtStop{-1};  // -1: report stopped
std::atomic<int> gStopAfterMs{0};

void report(win::ServiceStatusHandle handle, std::uint32_t state) {
    win::ServiceStatus status;
    status.currentState = state;
    status.controlsAccepted = state == win::kServiceRunning ? win::kAcceptStop : 0;
    int error = 0;
    win::setServiceStatus(handle, status, error);
}

constexpr std::uint32_t kStoppingUserControl = 145;

void handler(std::uint32_t control) {
    if (control >= win::kControlUser) {
        std::printf("control %u\n", control);
        std::fflush(stdout);
    }
    if (control == win::kControlStop && gEndAtStop >= 0) exitWithCode(gEndAtStop.load());
    if (control == win::kControlStop && gRefuseStop) {
        report(gHandle, win::kServiceRunning);
        return;
    }
    if (control != win::kControlStop && control != win::kControlShutdown && control != kStoppingUserControl)
        return;
    std::lock_guard<std::mutex> lock(gMutex);
    gStop = true;
    gStopped.notify_all();
}

// The code of a parameter "<switch>=<code>", or -1.
int switchCode(int argc, char** argv, std::string_view name) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view parameter(argv[i]);
        if (parameter.size() > name.size() && parameter.substr(0, name.size()) == name &&
            parameter[name.size()] == '=')
            return std::atoi(argv[i] + name.size() + 1);
    }
    return -1;
}

// Ends the process with the code of a parameter "<switch>=<code>".
void failOn(int argc, char** argv, std::string_view name) {
    if (const int code = switchCode(argc, argv, name); code >= 0) exitWithCode(code);
}

void serviceMain(int argc, char** argv) {
    int error = 0;
    const win::ServiceStatusHandle handle = win::registerServiceCtrlHandler(argv[0], handler, error);
    if (!handle) return;
    gHandle = handle;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "refuse-stop") gRefuseStop = true;
    gEndAtStop = switchCode(argc, argv, "end-at-stop");
    if (const int ms = switchCode(argc, argv, "stop-after"); ms >= 0) gStopAfterMs = ms;
    failOn(argc, argv, "fail-at-start");
    report(handle, win::kServiceRunning);
    failOn(argc, argv, "fail-when-running");
    std::string line = "work " + std::to_string(argc);
    for (int i = 0; i < argc; ++i) line += std::string(" ") + argv[i];
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    std::unique_lock<std::mutex> lock(gMutex);
    gStopped.wait(lock, [] { return gStop; });
    if (const int ms = gStopAfterMs.load(); ms > 0) {
        report(handle, win::kServiceStopPending);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    report(handle, win::kServiceStopped);
}

}  // namespace

int main(int argc, char** argv) {
    std::string line = "program";
    for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
    std::printf("%s\n", line.c_str());
    gStopAfterMs = std::max(0, switchCode(argc, argv, "stop-after"));
    const win::ServiceTableEntry table[] = {{"zqprobe", serviceMain}, {nullptr, nullptr}};
    int error = 0;
    if (win::startServiceCtrlDispatcher(table, error)) error = 0;
    std::printf("dispatcher ended with %d\n", error);
    exitWithCode(error);
}
