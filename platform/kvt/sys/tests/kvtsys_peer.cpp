// The peer program of the layer's process, signal and services tests: runs
// one scenario in the folder given, as the other process of a test.
//
//   kvtsys_peer <folder> exit <status>          exits with the status
//   kvtsys_peer <folder> args <arguments...>    writes each argument on a line of "args"
//   kvtsys_peer <folder> inherited             writes to "inherited" the count of its descriptors above 2
//                                               and its blocked and ignored signal masks
//   kvtsys_peer <folder> sleep <ms>             sleeps, then exits 0
//   kvtsys_peer <folder> interrupt              waits for the interrupt (signal 5) up to 60 s, writes "got",
//                                               exits 0 (3 when none came)
//   kvtsys_peer <folder> exitlist <how>         three exit routines append 1, 2, 3 to "order"; then
//                                               how = sqloexit: sqloexit(1, 7); return: main returns 0;
//                                               handler: sqloexit from a signal handler (status 9);
//                                               removed: the second routine is removed first
//   kvtsys_peer <folder> backend <id> <count>   plays the command line's back end: creates "R11<id>" and
//                                               "I22<id>", echoes the option record and then <count>
//                                               elements to "O33<pid>" (the pid in the record), and exits
//   kvtsys_peer <folder> holdqueue <name>       creates the queue, writes "ready" and sleeps until killed
//   kvtsys_peer <folder> engine <name>          creates the engine queue <name>, writes "ready", reads one
//                                               16-byte request and writes its words to "request"
//   kvtsys_peer <folder> osslock <file>         locks the file: 0 when it got the lock, 5 when another holds it
//   kvtsys_peer <folder> ossput <file> <text>   puts the text (1024 bytes) to the queue of the resource file
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "oss.h"
#include "sqloproc.h"
#include "sqloque.h"

namespace {

void append(const char* text) {
    std::ofstream("order", std::ios::app) << text;
}
void first(int32_t) { append("1"); }
void second(int32_t) { append("2"); }
void third(int32_t code) {
    append("3");
    std::ofstream("code") << code;
    sqloexitlist(SQLO_EXITLIST_DONE, third);  // as an exit routine that cleans up after itself
}

void endInHandler(int) { sqloexit(1, 9); }

volatile sig_atomic_t g_interrupted = 0;
void onInterrupt(int) { g_interrupted = 1; }

int exitList(const std::string& how) {
    for (SQLO_EXIT_ROUTINE r : {first, second, third})
        if (sqloexitlist(SQLO_EXITLIST_ADD, r) != 0) return 2;
    sqloexitlist(SQLO_EXITLIST_ADD, first);  // a second add changes nothing
    if (how == "sqloexit") sqloexit(1, 7);
    if (how == "return") return 0;
    if (how == "removed") {
        sqloexitlist(SQLO_EXITLIST_REMOVE, second);
        return 0;
    }
    if (how == "handler") {
        if (sqlohsig(SQLO_SIGNAL_INTERRUPT, endInHandler, 0) != 0) return 2;
        raise(SIGUSR1);
    }
    return 2;
}

// A write retried while the queue answers one of its busy codes, as the
// command line's front end retries (20 ms apart, 1024 attempts).
int writeRetrying(SQLO_QUE_DESC* queue, const void* element) {
    int rc = 0;
    for (int attempt = 0; attempt < 1024; ++attempt) {
        rc = sqlowque(queue, element, SQLO_QUE_PRIORITY_CONTROL);
        if (rc != SQLO_QUEUE_FULL && rc != SQLO_QUEUE_NO_BUFFER && rc != SQLO_QUEUE_BUSY) return rc;
        usleep(20000);
    }
    return rc;
}

// Reads one element into `area` (its size in the first word) within a minute.
int readElement(SQLO_QUE_DESC* queue, std::vector<char>& area) {
    uint32_t size = static_cast<uint32_t>(area.size());
    std::memcpy(area.data(), &size, sizeof size);
    return sqlorque2(queue, area.data(), SQLO_QUE_READ_CLIENT, 60);
}

int backEnd(const std::string& id, int count) {
    char request[SQLO_QUEUE_NAME_SIZE] = {}, input[SQLO_QUEUE_NAME_SIZE] = {};
    std::snprintf(request, sizeof request, "R11%s", id.c_str());
    std::snprintf(input, sizeof input, "I22%s", id.c_str());
    SQLO_QUE_DESC requestQueue{}, inputQueue{}, replyQueue{};
    if (sqloique(&requestQueue, request, SQLO_QUE_CREATE_DEFAULT) != 0) return 2;
    if (sqloique(&inputQueue, input, SQLO_QUE_CREATE_DEFAULT) != 0) return 2;
    std::vector<char> option(1092), element(117772);
    if (readElement(&requestQueue, option) != 0) return 3;
    uint32_t frontEnd = 0;
    std::memcpy(&frontEnd, option.data() + 4, sizeof frontEnd);
    std::string reply = "O33" + std::to_string(frontEnd);
    if (sqloOpenQue(0, &replyQueue, reply.c_str(), SQLO_QUE_OPEN_WRITE) != 0) return 4;
    if (writeRetrying(&replyQueue, option.data()) != 0) return 5;
    for (int i = 0; i < count; ++i) {
        if (readElement(&inputQueue, element) != 0) return 6;
        if (writeRetrying(&replyQueue, element.data()) != 0) return 7;
    }
    sqlocque(&replyQueue);
    sqlodque(&requestQueue);
    sqlodque(&inputQueue);
    return 0;
}

int holdQueue(const char* name) {
    SQLO_QUE_DESC queue{};
    char buffer[65] = {};
    std::strncpy(buffer, name, sizeof buffer - 1);
    if (sqloique(&queue, buffer, SQLO_QUE_CREATE_DEFAULT) != 0) return 2;
    std::ofstream("ready") << "ready";
    for (;;) pause();
}

int engine(const char* name) {
    SQLO_QUE_DESC queue{};
    char buffer[65] = {};
    std::strncpy(buffer, name, sizeof buffer - 1);
    if (sqloique(&queue, buffer, SQLO_QUE_CREATE_DEFAULT) != 0) return 2;
    std::ofstream("ready") << "ready";
    std::vector<char> area(64);
    if (readElement(&queue, area) != 0) return 3;
    uint32_t words[4];
    std::memcpy(words, area.data(), sizeof words);
    std::ofstream("request") << words[0] << ' ' << words[1] << ' ' << words[2] << ' ' << words[3];
    sqlodque(&queue);
    return 0;
}

int reportInherited() {
    int open = 0;
    for (int fd = 3; fd < 1024; ++fd) open += fcntl(fd, F_GETFD) != -1;
    std::ifstream status("/proc/self/status");
    std::ofstream out("inherited");
    out << open << '\n';
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0) out << line << '\n';
    return 0;
}

int waitForInterrupt() {
    if (sqlohsig(SQLO_SIGNAL_INTERRUPT, onInterrupt, 0) != 0) return 2;
    // Signals stay blocked but while the peer waits in ppoll, which unblocks
    // them for the wait alone: the interrupt, whenever it was sent, runs its
    // handler there. Taken at any other point, a sanitizer's runtime may
    // defer the handler past every later check of the flag.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    if (sigprocmask(SIG_BLOCK, &all, nullptr) != 0) return 2;
    std::ofstream("ready") << "ready";
    const timespec step{.tv_sec = 0, .tv_nsec = 10'000'000};
    for (int i = 0; i < 6000 && !g_interrupted; ++i) ppoll(nullptr, 0, &step, &none);
    if (!g_interrupted) return 3;
    std::ofstream("got") << "got";
    return 0;
}

OSSFileOpenParam openParam(const char* path) {
    return OSSFileOpenParam{static_cast<uint32_t>(OSS_VERSION_STAMP), path, OSS_FILE_MODE_READWRITE,
                            OSS_FILE_OPEN_ALWAYS, 0, 0x180};
}

int lockFile(const char* path) {
    OSSHFile file;
    OSSFileOpenParam param = openParam(path);
    if (file.open(&param) != 0) return 2;
    int rc = file.lock(OSS_LOCK_EXCLUSIVE, OSS_LOCK_IMMEDIATE);
    return rc == 0 ? 0 : rc == SQLO_SHARING_VIOLATION ? 5 : 2;
}

int put(const char* resourceFile, const char* text) {
    OSSIPCQueResID id{static_cast<uint32_t>(OSS_VERSION_STAMP), 0};
    OSSHIPCQueue queue;
    if (ossIPCGetQueResID(resourceFile, 106, &id) != 0 || queue.open(&id) != 0) return 2;
    char message[1024] = {};
    std::strncpy(message, text, sizeof message - 1);
    return queue.put(message, sizeof message) == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || chdir(argv[1]) != 0) return 1;
    std::string command = argv[2];
    if (command == "exit" && argc == 4) return std::atoi(argv[3]);
    if (command == "args") {
        std::ofstream out("args");
        for (int i = 3; i < argc; ++i) out << argv[i] << '\n';
        return 0;
    }
    if (command == "sleep" && argc == 4) {
        usleep(static_cast<useconds_t>(std::atoi(argv[3])) * 1000);
        return 0;
    }
    if (command == "inherited") return reportInherited();
    if (command == "interrupt") return waitForInterrupt();
    if (command == "exitlist" && argc == 4) return exitList(argv[3]);
    if (command == "backend" && argc == 5) return backEnd(argv[3], std::atoi(argv[4]));
    if (command == "holdqueue" && argc == 4) return holdQueue(argv[3]);
    if (command == "engine" && argc == 4) return engine(argv[3]);
    if (command == "osslock" && argc == 4) return lockFile(argv[3]);
    if (command == "ossput" && argc == 5) return put(argv[3], argv[4]);
    return 1;
}
