// The server's trace: the process-wide kernel trace settings and the kernel's
// trace lines on standard output (in a service run the server's log file).
//
//   level at least 1   the reporters' marker lines and return-code dumps
//                 2    the summaries of the log records
//                 3    the statistics summary
//                 4    method enter and exit lines, "Step name for retrieve: "
//
//   "Kernel: ts=<stamp>: tid=<tid>: enter method <method>"
//
// The settings are one record, replaced whole: a thread that reads them while
// the kernel changes the level never sees a half-written host name. The
// first reader creates them with level 1 and empty names, so that a report
// made before the kernel has set them (a stop request, a memory shortage) is
// still traced and stamped. Every line is written with one call, whole.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ZQSTRING.h"

inline constexpr std::string_view kKernelTs = "Kernel: ts=";

struct KernelTraceSettings {
    int traceLevel = 1;
    ZQSTRING hostName;        // copied into every reported return code
    ZQSTRING executableName;  // "HUBSERVER" once the kernel has set it
};

// Replaces the settings: the kernel at its start, once its address is known,
// and with each new level of the configuration.
void setKernelTraceSettings(int level, const ZQSTRING& hostName, const ZQSTRING& executableName);
// The settings as they stand; made with the defaults on the first call.
std::shared_ptr<const KernelTraceSettings> kernelTraceSettings();
int kernelTraceLevel();
// For tests only: no settings, as in a new process.
void resetKernelTraceSettingsForTests();

// One enter or exit line, whatever the level (the caller tests it).
void kernelTraceEnter(std::string_view method);
void kernelTraceExit(std::string_view method);

// Enter line now and exit line when the scope ends, each while the kernel
// trace level is 4 or more.
class KernelTrace {
public:
    explicit KernelTrace(std::string_view method);
    ~KernelTrace();
    KernelTrace(const KernelTrace&) = delete;
    KernelTrace& operator=(const KernelTrace&) = delete;

private:
    std::string_view method_;
};

// "<label><value>" as one line; the summaries and dumps are made of them.
void kernelTraceLine(std::string_view label, std::string_view value = {});
void kernelTraceLine(std::string_view label, long value);
// The trace stamp, refreshed now, as the summaries and dumps print it.
std::string kernelTraceStamp();
// "Kernel: ts=<stamp>: tid=<tid><text>", the text right after the thread id,
// as one line whatever the level (the caller tests it).
void kernelTidLine(std::string_view text);
