// The service control stand-in, the side of a service program: the
// dispatcher, the control handler and the status reports that a Windows
// service makes to its service control manager. The manager is ours (the
// program zqservice, tools/zqservice): it starts a service program as a
// process of its own and keeps what it knows in the service folder.
//
// How a program knows it runs as a service: the manager starts it with the
// environment variable ZQ_SERVICE_NAME set to the service's name (and
// ZQ_SERVICE_DIR to the service folder). The dispatcher accepts only a
// process started that way for one of its table's services; any other start
// is a console start (error 1063, as on Windows). A service installed as a
// process of its own (ZQ_SERVICE_TYPE 16, set by the manager from its
// definition) runs the table's one service whatever name it was installed
// under, as on Windows; its files are those of the installed name. The
// dispatcher removes the three variables, so that the service's own child
// processes do not inherit them.
//
// Controls arrive as signals at the dispatcher's control thread, which calls
// the registered handler: SIGTERM and SIGINT are the stop control (1),
// SIGUSR1 interrogate (4), SIGPWR system shutdown (5) and SIGUSR2 a
// user-defined control: the code (128 to 255) that the manager left in
// name.control, which the control thread reads and removes, or 128 when
// there is none. The dispatcher blocks these signals in the calling thread
// before it starts any thread, so every thread the service starts
// afterwards leaves them to the control thread.
//
// So that the manager can tell how a service answered a control, the
// status file also counts controls: "handled" is the number of controls
// whose handler has returned (the dispatcher rewrites the file after each),
// "answered" the number of controls the service had received when it made
// the report. A service that reports running in answer to a stop control
// refuses the stop.
//
// The service folder (0700) is $ZQ_SERVICE_DIR, else $XDG_STATE_HOME/zq/services,
// else ~/.local/state/zq/services. For a service "name" (its file name: lower
// case, other bytes than letters, digits, " ", "_" and "-" as %XX) it holds
// name.pid (process id and start time, written by the manager), name.status
// (the last status report), name.args (the start parameters, 0600, removed
// by the dispatcher once read), name.control (a user-defined control's code,
// 0600) and name.log (the service's standard output and error). Installed
// services' definitions are in the registry (servicemanager.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace win {

// Service states, controls and accepted-control bits, as the SCM numbers them.
inline constexpr std::uint32_t kServiceStopped = 1;
inline constexpr std::uint32_t kServiceStartPending = 2;
inline constexpr std::uint32_t kServiceStopPending = 3;
inline constexpr std::uint32_t kServiceRunning = 4;
inline constexpr std::uint32_t kControlStop = 1;
inline constexpr std::uint32_t kControlInterrogate = 4;
inline constexpr std::uint32_t kControlShutdown = 5;
inline constexpr std::uint32_t kControlUser = 128;
inline constexpr std::uint32_t kControlUserLast = 255;
inline constexpr std::uint32_t kAcceptStop = 1;
inline constexpr std::uint32_t kAcceptShutdown = 4;
inline constexpr std::uint32_t kServiceWin32OwnProcess = 16;

// Windows error numbers of the service calls.
inline constexpr int kErrorFailedServiceControllerConnect = 1063;
inline constexpr int kErrorInvalidServiceName = 123;
inline constexpr int kErrorServiceAlreadyRunning = 1056;
inline constexpr int kErrorServiceNotActive = 1062;
inline constexpr int kErrorServiceRequestTimeout = 1053;
inline constexpr int kErrorProcessAborted = 1067;
inline constexpr int kErrorInvalidServiceControl = 1052;
inline constexpr int kErrorServiceDoesNotExist = 1060;
inline constexpr int kErrorServiceCannotAcceptControl = 1061;

struct ServiceStatus {
    std::uint32_t serviceType = kServiceWin32OwnProcess;
    std::uint32_t currentState = kServiceStopped;
    std::uint32_t controlsAccepted = 0;
    std::uint32_t win32ExitCode = 0;
    std::uint32_t serviceSpecificExitCode = 0;
    std::uint32_t checkPoint = 0;
    std::uint32_t waitHint = 0;
};

// The routine the dispatcher runs for a service: the start parameters with
// the service name first, as UTF-8 texts.
using ServiceMainFunction = void (*)(int argc, char** argv);
using HandlerFunction = void (*)(std::uint32_t control);

struct ServiceTableEntry {
    const char* name;  // null ends the table
    ServiceMainFunction main;
};

// The handle of a registered control handler; null when registration failed.
struct ServiceStatusRecord;
using ServiceStatusHandle = ServiceStatusRecord*;

// Runs the main routine of the table's service that this process was started
// for, on a thread of its own, with the start parameters the manager left
// after the service's name, and returns once it has ended. false with error set when the process was
// not started by the manager for a service of the table (1063), or when the
// control thread cannot be started (errno).
bool startServiceCtrlDispatcher(const ServiceTableEntry* table, int& error);

// Registers the control handler of the service being dispatched; null with
// error 123 outside the dispatcher, or for another name than the service's
// (a process of its own takes any name).
ServiceStatusHandle registerServiceCtrlHandler(const char* name, HandlerFunction handler,
                                               int& error);

// Reports the service's status to the manager (the status file); false with
// error set when it cannot be written.
bool setServiceStatus(ServiceStatusHandle handle, const ServiceStatus& status, int& error);

// --- the service folder, shared with the manager ---------------------------

// The folder described above; empty when no home folder is known.
std::string serviceFolder();
// Whether a text can name a service: 1 to 256 bytes of UTF-8 without "/",
// "\\" or control characters (blanks are allowed: "XTServer at SAMPLE"),
// whose file name (below) is at most kMaxServiceFileName bytes.
inline constexpr std::size_t kMaxServiceFileName = 230;
bool isServiceName(const std::string& name);
// The path of a service's file with the given suffix (".pid", ".status",
// ".args", ".log") in folder; the name as a file name (above).
std::string serviceFile(const std::string& folder, const std::string& name, const char* suffix);

// The status file's content: the last report, its process, and the
// control counts described above.
struct StatusRecord {
    ServiceStatus status;
    int pid = 0;
    std::uint32_t handled = 0;
    std::uint32_t answered = 0;
};

// Writes and reads the status file: one line of "key=value" words.
bool writeStatusFile(const std::string& path, const StatusRecord& record, int& error);
bool readStatusFile(const std::string& path, StatusRecord& record);

// Writes a user-defined control's code for the service's control thread
// (0600, replaced whole); reads and removes it: 0 when there is none or it
// holds no code of the user range.
bool writeControlFile(const std::string& path, std::uint32_t code, int& error);
std::uint32_t takeControlFile(const std::string& path);

// Writes a file of NUL-separated texts, created new with mode 0600, and reads
// one back (false when it cannot be read or is longer than 64 KiB).
bool writeArgumentFile(const std::string& path, const std::vector<std::string>& args, int& error);
bool readArgumentFile(const std::string& path, std::vector<std::string>& args);

}  // namespace win
