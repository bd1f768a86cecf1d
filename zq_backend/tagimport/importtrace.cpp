#include "importtrace.h"

#include "qmdtrace.h"
#include "trace.h"

namespace {
int level = 0;  // set once by the program's entry, before anything is traced
constexpr int kTraced = 3;
}  // namespace

void setImportTraceLevel(int value) { level = value; }

int importTraceLevel() { return level; }

ImportTrace::ImportTrace(std::string_view signature) : signature_(signature) {
    if (level > kTraced) traceEnter(kQmdTs, signature_);
}

ImportTrace::~ImportTrace() {
    if (level > kTraced) traceExit(kQmdTs, signature_);
}
