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

// Writes one whole line (a line end is added) to standard output with one
// write call, after what the process printed through stdout; a text of
// several lines (a report block) stays together whatever other threads
// write. While a trace file is set, each write first keeps it to its size.
void traceWrite(std::string_view line);

// Makes the file at path the process's standard output (opened for
// appending, created 0600, never through a symbolic link) and keeps it to
// logFileLimit() (logdir.h) on every write: one that has reached the limit
// is moved to "<path>.1" and begun anew with continuedLine. So the file holds
// at most the limit and one write, however much one message makes the
// process write. False when it cannot be opened: output stays where it was.
bool setTraceFile(const std::string& path, std::string_view continuedLine);
// Forgets the trace file (standard output stays where it is): for tests.
void resetTraceFileForTests();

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
