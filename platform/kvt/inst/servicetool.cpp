#include "servicetool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "exitline.h"
#include "kvtnumbers.h"
#include "sqloinst.h"
#include "sqloproc.h"

namespace kvt::inst {

namespace {

// The whole content of a memory file from its start, at most 64 KiB: the
// tool writes a line or two.
std::string contentOf(int fd) {
    std::string text(64 * 1024, '\0');
    const ssize_t n = pread(fd, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

// A memory file that stands in for one of the child's streams.
class CapturedStream {
public:
    CapturedStream(const char* name) : m_fd(memfd_create(name, MFD_CLOEXEC)) {}
    ~CapturedStream() {
        if (m_fd >= 0) close(m_fd);
    }
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

int32_t runServiceTool(const std::vector<std::string>& arguments, ServiceToolRun& run) {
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
    CapturedStream output("zqservice.out"), errors("zqservice.err");
    if (output.fd() < 0 || errors.fd() < 0) return SQLO_NO_RESOURCES;
    SQLO_PROCESS_ID pid = 0;
    if (const int32_t rc = kvtExecCaptured(program.c_str(), block.c_str(), output.fd(), errors.fd(), &pid))
        return rc;
    SQLO_RESULTCODES result{};
    if (const int32_t rc = sqlowchd(pid, &result)) return rc;
    run.output = contentOf(output.fd());
    if (!lastExitCode(contentOf(errors.fd()), run.code)) run.code = result.exitCode;
    return 0;
}

}  // namespace kvt::inst
