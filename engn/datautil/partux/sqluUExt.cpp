// The user exit's command: its argument vector, the child started and
// awaited, the status block kept, the result.
#include "sqluUExt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string.h>

#include <vector>

#include "kvtnumbers.h"
#include "sqlca.h"
#include "sqluint.h"

namespace {

const char* const kModule = "sqlusUserExitSA";
const char* const kFailedToken = "Error executing FILE_TRANSFER_CMD";

bool blank(char c) { return c == ' ' || c == '\t'; }

// The arguments of the block after the command.
std::vector<const char*> argumentsOf(const std::string& block) {
    std::vector<const char*> out;
    const char* p = block.c_str();
    for (p += strlen(p) + 1; *p; p += strlen(p) + 1) out.push_back(p);
    return out;
}

// The read ends of the pipes among the arguments, held while the child
// runs: its opening never waits for a reader that has not come yet, and
// once this process is gone (a node killed) its writes fail, so that it
// ends instead of waiting on a pipe nobody reads.
class HeldPipes {
public:
    explicit HeldPipes(const std::string& block) {
        for (const char* a : argumentsOf(block)) {
            struct stat st{};
            if (stat(a, &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
            const int fd = open(a, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) m_fds.push_back(fd);
        }
    }
    ~HeldPipes() {
        for (int fd : m_fds) close(fd);
    }
    HeldPipes(const HeldPipes&) = delete;
    HeldPipes& operator=(const HeldPipes&) = delete;

private:
    std::vector<int> m_fds;
};

void resultIntoSqlca(int32_t result, sqlca* ca) {
    if (result == SQLUS_RC_USEREXIT_FAILED) {
        const uint16_t length = uint16_t(strlen(kFailedToken));
        const char* tokens[1] = {kFailedToken};
        (void)sqlulumw(nullptr, result, 1, &length, tokens, "sqluUExt", ca, 0);
    } else {
        (void)sqlulumw(nullptr, result, 0, nullptr, nullptr, "sqluUExt", ca, 0);
    }
}

}  // namespace

bool sqlusUserExitArguments(const char* command, const char* text, std::string* block, int32_t* count) {
    block->clear();
    *count = 0;
    if (!command || !*command || !strchr(command, '/')) return false;
    std::string out(command);
    out.push_back('\0');
    for (const char* p = text ? text : ""; *p;) {
        while (blank(*p)) ++p;
        const char* start = p;
        while (*p && !blank(*p)) ++p;
        if (p == start) continue;
        out.append(start, size_t(p - start));
        out.push_back('\0');
        ++*count;
    }
    out.push_back('\0');
    *block = std::move(out);
    return true;
}

int sqluUExt(const char* command, const char* text, sqlusUserExitStatus* status, sqlca* ca, sqlusUserExitRun* run) {
    sqlusUserExitRun local;
    sqlusUserExitRun& r = run ? *run : local;
    r = {};
    std::string block;
    int32_t count = 0;
    const bool built = sqlusUserExitArguments(command, text, &block, &count);
    // 1. The name and the count only: the arguments may hold credentials.
    (void)sqluReportErrToDiag("UserExitSA is running", count, 0, __LINE__, kModule);
    std::string named = "UserExitSA file transfer command: ";
    named += command ? std::string(command, strnlen(command, 4096)) : "(none)";
    named += ", " + std::to_string(count) + " arguments";
    (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_REPORT_ERR_TO_DIAG, 0, named.c_str(), nullptr, 0, 2);
    // 2-3. The child from its argument vector.
    SQLO_RESULTCODES codes{};
    SQLO_PROCESS_ID pid = 0;
    {
        HeldPipes pipes(block);
        // A load interrupted already starts nothing.
        if (sqlusUserExitRead(status).interrupted) {
            r.resultWord = SQLUS_USEREXIT_INTERRUPTED_WORD;
            r.startCode = SQLO_INTERRUPTED;
        } else {
            r.startCode = built ? sqloexec2(command, block.c_str(), nullptr, SQLO_EXEC_DETACHED, 0, &codes, &pid, 0)
                                : SQLO_PATH_NOT_VALID;
            if (r.startCode != 0)
                (void)sqluReportErrToDiag("Error executing file transfer command.", r.startCode, 0, __LINE__, kModule);
        }
        if (r.startCode == 0) {
            // 4. The id published while the child runs (an interrupt that
            // came before reaches it now), cleared once it ended.
            (void)sqlusUserExitPublishChild(status, pid);
            const int waited = sqlowchd(pid, &codes);
            (void)sqlusUserExitPublishChild(status, 0);
            if (waited != 0) codes = {waited, waited};
            r.exitCode = codes.exitCode;
            r.resultWord = codes.signal;
        }
    }
    // 5-6. The state and the result, under the latch with the interrupt note.
    sqloxltcEx(&status->latch);
    if (r.resultWord != 0 && status->interrupted) r.resultWord = SQLUS_USEREXIT_INTERRUPTED_WORD;
    sqloxultEx(&status->latch);
    const bool ok = r.startCode == 0 && r.exitCode == 0 && r.resultWord == 0;
    int32_t result = 0;
    if (!ok) result = r.resultWord == SQLUS_USEREXIT_INTERRUPTED_WORD ? SQLUS_RC_INTERRUPTED : SQLUS_RC_USEREXIT_FAILED;
    if (result != 0) resultIntoSqlca(result, ca);
    sqlusUserExitSetState(status, ok ? SQLUS_USEREXIT_DONE : SQLUS_USEREXIT_FAILED);
    (void)sqluReportErrToDiag("UserExitSA is done", result, 0, __LINE__, kModule);
    return result;
}
