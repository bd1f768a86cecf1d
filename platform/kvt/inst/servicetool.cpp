#include "servicetool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "exitline.h"
#include "kvtnumbers.h"
#include "sqloinst.h"

namespace kvt::inst {

namespace {

// The manager's answer to a query it did not finish: its "no answer in time".
constexpr int kToolNoAnswer = 1053;

// The whole content of a memory file from its start, at most 64 KiB: the
// tool writes a line or two.
std::string contentOf(int fd) {
    std::string text(64 * 1024, '\0');
    const ssize_t n = pread(fd, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

void closeStream(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

int32_t ServiceToolChild::start(const std::vector<std::string>& arguments) {
    if (m_pid != 0) return SQLO_CALL_FAILED;
    char install[SQLO_PATH_SIZE];
    if (const int32_t rc = sqloInstallPath(SQLO_THIS_INSTANCE, install)) return rc;
    const std::string program = std::string(install) + "/bin/zqservice";
    std::string block = "zqservice";
    block += '\0';
    for (const std::string& a : arguments) {
        block += a;
        block += '\0';
    }
    block += '\0';
    // Memory files stand in for the child's streams.
    m_output = memfd_create("zqservice.out", MFD_CLOEXEC);
    m_errors = memfd_create("zqservice.err", MFD_CLOEXEC);
    int32_t rc = m_output < 0 || m_errors < 0 ? SQLO_NO_RESOURCES
                                              : kvtExecCaptured(program.c_str(), block.c_str(), m_output, m_errors, &m_pid);
    if (rc != 0) {
        m_pid = 0;
        closeStream(m_output);
        closeStream(m_errors);
    }
    return rc;
}

bool ServiceToolChild::running() const { return m_pid != 0 && sqloqprc(m_pid) == 0; }

int32_t ServiceToolChild::finish(ServiceToolRun& run) {
    if (m_pid == 0) return SQLO_CALL_FAILED;
    SQLO_RESULTCODES result{};
    const int32_t rc = sqlowchd(m_pid, &result);
    m_pid = 0;
    if (rc == 0) {
        run.output = contentOf(m_output);
        if (!lastExitCode(contentOf(m_errors), run.code)) run.code = result.exitCode;
    }
    closeStream(m_output);
    closeStream(m_errors);
    return rc;
}

ServiceToolChild::~ServiceToolChild() {
    if (m_pid == 0) return;
    ServiceToolRun ignored;
    (void)finish(ignored);  // the tool bounds its own waits
}

int32_t runServiceTool(const std::vector<std::string>& arguments, ServiceToolRun& run) {
    ServiceToolChild child;
    if (const int32_t rc = child.start(arguments)) return rc;
    return child.finish(run);
}

int32_t queryServiceTool(const std::string& name, ServiceToolState& state, int& code) {
    ServiceToolRun run;
    if (const int32_t rc = runServiceTool({"query", name}, run)) return rc;
    code = run.code;
    // "<name> <state> <pid> <installed>"
    std::istringstream words(run.output);
    std::string echoed;
    int installed = 0;
    ServiceToolState read;
    if (code == 0 && !(words >> echoed >> read.state >> read.pid >> installed)) code = kToolNoAnswer;
    read.installed = installed != 0;
    state = read;
    return 0;
}

}  // namespace kvt::inst
