/*
 * Keeps the kernel trace settings as an immutable record behind a mutex and writes the kernel's
 * trace lines. A reader copies the shared pointer under the lock and uses the record after
 * releasing it, so a record that is replaced meanwhile lives on until its last reader lets go. The
 * line functions write whatever the level; KernelTrace tests it for them.
 */
#include "kerneltrace.h"

#include <mutex>

#include "trace.h"

namespace {

std::mutex g_settingsMutex;
std::shared_ptr<const KernelTraceSettings> g_settings;

}  // namespace

void setKernelTraceSettings(int level, const ZQSTRING& hostName, const ZQSTRING& executableName) {
    // Built before the lock is taken, so the mutex covers no more than the swap of the pointer.
    auto settings = std::make_shared<const KernelTraceSettings>(
        KernelTraceSettings{.traceLevel = level, .hostName = hostName, .executableName = executableName});
    std::lock_guard lock(g_settingsMutex);
    g_settings = std::move(settings);
}

std::shared_ptr<const KernelTraceSettings> kernelTraceSettings() {
    std::lock_guard lock(g_settingsMutex);
    if (!g_settings) g_settings = std::make_shared<const KernelTraceSettings>();
    return g_settings;
}

int kernelTraceLevel() { return kernelTraceSettings()->traceLevel; }

void resetKernelTraceSettingsForTests() {
    std::lock_guard lock(g_settingsMutex);
    g_settings.reset();
}

void kernelTraceEnter(std::string_view method) { traceEnter(kKernelTs, method); }

void kernelTraceExit(std::string_view method) { traceExit(kKernelTs, method); }

// The object keeps a view, not a copy: the method's text must outlive the scope, as a string
// literal does.
KernelTrace::KernelTrace(std::string_view method) : method_(method) {
    if (kernelTraceLevel() > 3) kernelTraceEnter(method_);
}

KernelTrace::~KernelTrace() {
    if (kernelTraceLevel() > 3) kernelTraceExit(method_);
}

void kernelTraceLine(std::string_view label, std::string_view value) {
    std::string line(label);
    line += value;
    traceWrite(line);
}

void kernelTraceLine(std::string_view label, long value) { kernelTraceLine(label, std::to_string(value)); }

std::string kernelTraceStamp() {
    TimeStamp& stamp = getTraceTS();
    stamp.timeStamp();
    return stamp.toString().toAscii();
}

void kernelTidLine(std::string_view text) {
    std::string line(kKernelTs);
    line += kernelTraceStamp();
    line += ": tid=" + std::to_string(currentThreadId());
    line += text;
    traceWrite(line);
}
