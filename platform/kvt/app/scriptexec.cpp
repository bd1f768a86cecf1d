// dasExecuteScript: a tools' script run as a child process, its output
// captured into a file of the caller's.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

#include "kvtcmnexec.h"
#include "kvtexport.h"
#include "outcome.h"
#include "sqle.h"
#include "sqloinst.h"
#include "sqloproc.h"

namespace kvt::app {

namespace {

// A signal's end as an exit status, as a shell reports it.
constexpr int kSignalStatus = 128;

struct LastRun {
    std::mutex mutex;
    bool any = false;
    kvtScriptRun run{};
};

LastRun& lastRun() {
    static LastRun* const last = new LastRun;
    return *last;
}

void record(char kind, int32_t flag1, int32_t flag2, int32_t flag3, const char* extraText, int32_t number) {
    LastRun& last = lastRun();
    std::lock_guard<std::mutex> lock(last.mutex);
    last.any = true;
    last.run = kvtScriptRun{};
    last.run.kind = kind;
    last.run.flag1 = flag1, last.run.flag2 = flag2, last.run.flag3 = flag3, last.run.number = number;
    last.run.hasExtraText = extraText ? 1 : 0;
    if (extraText) std::strncpy(last.run.extraText, extraText, sizeof last.run.extraText - 1);
}

// The program and its argument block ("name\0arg\0...\0\0") of a kind.
Outcome commandOf(char kind, const char* scriptFile, std::string& program, std::string& arguments) {
    const auto block = [](std::initializer_list<std::string> args) {
        std::string out;
        for (const std::string& arg : args) out += arg + '\0';
        return out + '\0';
    };
    if (kind == DAS_SCRIPT_OS) {
        program = "/bin/sh";
        arguments = block({"sh", scriptFile});
        return Outcome();
    }
    if (kind != DAS_SCRIPT_CLP) return badParameter("kind");
    char install[SQLO_PATH_SIZE] = {};
    if (const int rc = sqloInstallPath(SQLO_THIS_INSTANCE, install)) return fromReason(rc);
    program = std::string(install) + "/bin/kvt";
    arguments = block({"kvt", "-f", scriptFile});
    return Outcome();
}

Outcome runScript(const char* scriptFile, char kind, const char* outputFile) {
    if (!scriptFile || !*scriptFile) return badParameter("scriptFile");
    if (!outputFile || !*outputFile) return badParameter("outputFile");
    std::string program, arguments;
    if (Outcome outcome = commandOf(kind, scriptFile, program, arguments); outcome.failed()) return outcome;
    const int output = open(outputFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (output < 0) return badParameter("outputFile");
    SQLO_PROCESS_ID pid = 0;
    const int started = kvtExecCaptured(program.c_str(), arguments.c_str(), output, output, &pid);
    close(output);
    if (started != 0) return fromReason(started);
    SQLO_RESULTCODES codes{};
    if (const int rc = sqlowchd(pid, &codes)) return fromReason(rc);
    const int status = codes.signal ? kSignalStatus + codes.signal : codes.exitCode;
    return status == 0 ? Outcome() : Outcome(DAS_RC_SCRIPT_FAILED, {std::to_string(status)});
}

}  // namespace

}  // namespace kvt::app

extern "C" KVT_EXPORT int dasExecuteScript(const char*, const char* scriptFile, char kind, int32_t, int32_t,
                                           int32_t flag1, int32_t, int32_t, int32_t* result, struct sqlca* ca,
                                           int32_t flag2, int32_t flag3, const char* outputFile,
                                           const char* extraText, int32_t, int32_t number) {
    kvt::app::record(kind, flag1, flag2, flag3, extraText, number);
    const int rc = kvt::app::report(ca, [&] { return kvt::app::runScript(scriptFile, kind, outputFile); });
    if (result) *result = ca ? ca->sqlcode : -1;
    return rc;
}

extern "C" KVT_EXPORT int kvtLastScriptRun(struct kvtScriptRun* run) {
    kvt::app::LastRun& last = kvt::app::lastRun();
    std::lock_guard<std::mutex> lock(last.mutex);
    if (!last.any || !run) return -1;
    *run = last.run;
    return 0;
}
