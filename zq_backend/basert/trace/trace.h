// The runtime's tracing: its process-wide trace level, the shared trace stamp
// and the one form of trace line, written whole with one call so that lines
// of different threads never interleave inside a line. Trace output never
// fails and never throws to the traced code.
//
//   enter/exit:  "<prefix><stamp>: tid=<tid>: enter method <method>"
//   detail:      "<prefix><stamp>: tid=<tid>/<pid>: <text>[; Value : <value>]"
//
// where <prefix> is "basert: ts=" for the runtime ("basert: ts =" for a few
// detail lines, "qmd: ts=" and "Kernel: ts=" for the other libraries).
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "TimeStamp.h"
#include "ZQSTRING.h"

inline constexpr std::string_view kBasertTs = "basert: ts=";
inline constexpr std::string_view kBasertTsSpaced = "basert: ts =";

void setDebugBasert(int level);
int getDebugBasert();

// The process-wide trace stamp, made on first use; every line sets it to now.
TimeStamp& getTraceTS();

// The current thread's id (the kernel's thread id, as tools show it).
int currentThreadId();

void traceEnter(std::string_view prefix, std::string_view method);
void traceExit(std::string_view prefix, std::string_view method);
void traceDetail(std::string_view prefix, std::string_view text);
void traceDetail(std::string_view prefix, std::string_view text, std::string_view value);
void traceDetail(std::string_view prefix, std::string_view text, long value);

// Writes one whole line (a line end is added) to standard output and flushes.
void traceWrite(std::string_view line);

// Writes "trsub1: process id=<pid>; thread id= <tid>".
void tracesub1();
// Returns ": tid=<tid>".
ZQSTRING tracesub2();

// Hexadecimal dump of a buffer under a header naming the title; a non-null
// extra text goes on a line of its own.
void hexTrace(const void* buffer, std::size_t length, const char* title, const char* extra);
// The same dump; the header names the given thread (the current one for 0).
void hexTrace(const void* buffer, std::size_t length, int threadId, const char* text);

// Enter line now and exit line when the scope ends, each written only while
// the runtime trace level is above 3 (read again for the exit line).
class BasertTrace {
public:
    explicit BasertTrace(std::string_view method) : method_(method) {
        if (getDebugBasert() > 3) traceEnter(kBasertTs, method_);
    }
    ~BasertTrace() {
        if (getDebugBasert() > 3) traceExit(kBasertTs, method_);
    }
    BasertTrace(const BasertTrace&) = delete;
    BasertTrace& operator=(const BasertTrace&) = delete;

private:
    std::string_view method_;
};

// A runtime detail line, written only while the runtime trace level is above `above`.
template <class... Args>
void basertDetail(int above, std::string_view text, Args&&... value) {
    if (getDebugBasert() > above) traceDetail(kBasertTs, text, std::forward<Args>(value)...);
}
