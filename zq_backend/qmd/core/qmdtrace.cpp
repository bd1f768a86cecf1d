#include "qmdtrace.h"

#include <atomic>

#include "trace.h"

namespace {
// Set by the server, the programs and the Java binding; read by every thread.
std::atomic<int> debugQMD{0};
}  // namespace

void setDebugQMD(int level) { debugQMD.store(level, std::memory_order_relaxed); }
int getDebugQMD() { return debugQMD.load(std::memory_order_relaxed); }

QmdTrace::QmdTrace(std::string_view method) : method_(method) {
    if (getDebugQMD() > 3) traceEnter(kQmdTs, method_);
}

QmdTrace::~QmdTrace() {
    if (getDebugQMD() > 3) traceExit(kQmdTs, method_);
}
