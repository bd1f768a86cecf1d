#include "trace.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "logdir.h"
#include "utf8.h"

namespace {

std::atomic<int> g_debugBasert{0};

// Appends the decimal form of n.
void appendNumber(std::string& out, long n) {
    char buf[24];
    const int len = std::snprintf(buf, sizeof buf, "%ld", n);
    out.append(buf, static_cast<std::size_t>(len));
}

// "<prefix><stamp>: tid=<tid>": the head of every stamped line. The shared
// stamp is set to now and read back; another thread may have set it a moment
// later, which only moves the printed second.
std::string stampedHead(std::string_view prefix) {
    TimeStamp& ts = getTraceTS();
    ts.timeStamp();
    std::string line(prefix);
    line += rw::utf16ToUtf8(ts.toString());
    line += ": tid=";
    appendNumber(line, currentThreadId());
    return line;
}

}  // namespace

void setDebugBasert(int level) { g_debugBasert.store(level, std::memory_order_relaxed); }
int getDebugBasert() { return g_debugBasert.load(std::memory_order_relaxed); }

TimeStamp& getTraceTS() {
    // Made once, thread-safe, and never freed: trace lines may be written
    // while static objects of the process are being destroyed.
    static TimeStamp* stamp = new TimeStamp();
    return *stamp;
}

int currentThreadId() { return static_cast<int>(gettid()); }

namespace {

// The trace file that standard output goes to, and the line that begins it
// anew; empty paths while none is set. Guarded by outputMutex, which also
// keeps each write whole against a rotation by another thread.
struct TraceFile {
    std::string path;
    std::string continuedLine;
};

std::mutex& outputMutex() {
    static std::mutex mutex;
    return mutex;
}

TraceFile& traceFile() {
    static TraceFile file;
    return file;
}

// Writes all bytes to standard output; a short write (a full disk) ends it.
void writeOut(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Makes the file at path standard output; false when it cannot be opened.
bool attachOutput(const std::string& path) {
    const int fd = openLogFileForAppend(path);
    if (fd < 0) return false;
    dup2(fd, STDOUT_FILENO);
    close(fd);
    return true;
}

// Moves a full trace file aside and begins it anew; the caller holds outputMutex.
void keepTraceFileWithinLimit() {
    const TraceFile& file = traceFile();
    if (file.path.empty() || !rotateWhenFull(STDOUT_FILENO, file.path)) return;
    // Should the new file not open, the lines go on into the one moved aside.
    if (attachOutput(file.path)) writeOut(file.continuedLine + '\n');
}

}  // namespace

void traceWrite(std::string_view line) {
    std::string whole;
    whole.reserve(line.size() + 1);
    whole.append(line);
    whole += '\n';
    std::lock_guard<std::mutex> lock(outputMutex());
    std::fflush(stdout);
    keepTraceFileWithinLimit();
    writeOut(whole);
}

bool setTraceFile(const std::string& path, std::string_view continuedLine) {
    std::lock_guard<std::mutex> lock(outputMutex());
    std::fflush(stdout);
    if (!attachOutput(path)) return false;
    traceFile() = {.path = path, .continuedLine = std::string(continuedLine)};
    return true;
}

void resetTraceFileForTests() {
    std::lock_guard<std::mutex> lock(outputMutex());
    traceFile() = {};
}

void traceEnter(std::string_view prefix, std::string_view method) {
    std::string line = stampedHead(prefix);
    line += ": enter method ";
    line += method;
    traceWrite(line);
}

void traceExit(std::string_view prefix, std::string_view method) {
    std::string line = stampedHead(prefix);
    line += ": exit method ";
    line += method;
    traceWrite(line);
}

void traceDetail(std::string_view prefix, std::string_view text) {
    std::string line = stampedHead(prefix);
    line += '/';
    appendNumber(line, getpid());
    line += ": ";
    line += text;
    traceWrite(line);
}

void traceDetail(std::string_view prefix, std::string_view text, std::string_view value) {
    std::string withValue(text);
    withValue += "; Value : ";
    withValue += value;
    traceDetail(prefix, withValue);
}

void traceDetail(std::string_view prefix, std::string_view text, long value) {
    traceDetail(prefix, text, std::to_string(value));
}

void tracesub1() {
    std::string line = "trsub1: process id=";
    appendNumber(line, getpid());
    line += "; thread id= ";
    appendNumber(line, currentThreadId());
    traceWrite(line);
}

ZQSTRING tracesub2() {
    std::string s = ": tid=";
    appendNumber(s, currentThreadId());
    return ZQSTRING(s);
}

namespace {

bool printable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

void appendChars(std::string& out, const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out += printable(p[i]) ? static_cast<char>(p[i]) : '.';
}

std::uint32_t littleEndianWord(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The rows of a dump, after its header: the length, the full rows of 16
// bytes as four words, then the last 1 to 16 bytes one by one.
void hexRows(const unsigned char* p, std::size_t length) {
    std::string line = "Buffer length = ";
    appendNumber(line, static_cast<long>(length));
    traceWrite(line);

    std::size_t offset = 0;
    char buf[64];
    for (; offset + 16 < length; offset += 16) {
        std::snprintf(buf, sizeof buf, "%08X %08X %08X %08X %08X  - ",
                      static_cast<unsigned>(offset), littleEndianWord(p + offset),
                      littleEndianWord(p + offset + 4), littleEndianWord(p + offset + 8),
                      littleEndianWord(p + offset + 12));
        line = buf;
        appendChars(line, p + offset, 16);
        traceWrite(line);
    }
    if (offset >= length) return;

    traceWrite("Caution: the following is dumped character by character, in OS byte order");
    const std::size_t rest = length - offset;
    std::snprintf(buf, sizeof buf, "%08X ", static_cast<unsigned>(offset));
    line = buf;
    for (std::size_t i = 0; i < rest; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", p[offset + i]);
        line += buf;
        if ((i + 1) % 4 == 0) line += ' ';
    }
    line.append(2 * (16 - rest), ' ');
    line += "  - ";
    appendChars(line, p + offset, rest);
    traceWrite(line);
}

std::string hexHead(int threadId) {
    std::string line = "basert: tid=";
    appendNumber(line, threadId);
    line += ": enter method vmglobal::hexTrace():";
    return line;
}

}  // namespace

void hexTrace(const void* buffer, std::size_t length, const char* title, const char* extra) {
    std::string head = hexHead(currentThreadId());
    head += ' ';
    if (title) head += title;
    head += ": ";
    traceWrite(head);
    if (extra) traceWrite(extra);
    hexRows(static_cast<const unsigned char*>(buffer), length);
}

void hexTrace(const void* buffer, std::size_t length, int threadId, const char* text) {
    std::string head = hexHead(threadId != 0 ? threadId : currentThreadId());
    if (text) head += text;
    traceWrite(head);
    hexRows(static_cast<const unsigned char*>(buffer), length);
}
