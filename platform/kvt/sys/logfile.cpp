#include "logfile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "diagfolder.h"
#include "kvtexport.h"
#include "sqlt.h"

namespace kvt {
namespace {

// The losses of the process, and what the first one was, reported once at
// its end. A forked child starts with none: it reports its own.
class LossReport {
public:
    static LossReport& instance() { return s_report; }

    void count(const std::string& path, int error) {
        // Only the first loss writes m_first; the report reads it at the end.
        if (m_lost.fetch_add(1) == 0) m_first = path + ": " + std::strerror(error);
    }
    uint64_t lost() const { return m_lost.load(); }

    ~LossReport() {
        if (m_lost.load() == 0) return;
        std::string line = "kvtsys: " + std::to_string(m_lost.load()) +
                           " log entries could not be written; the first failure: " + m_first + "\n";
        (void)!::write(STDERR_FILENO, line.data(), line.size());
    }

private:
    LossReport() {
        pthread_atfork(nullptr, nullptr, [] {
            s_report.m_lost.store(0);
            s_report.m_first.clear();
        });
    }

    static LossReport s_report;
    std::atomic<uint64_t> m_lost{0};
    std::string m_first;
};

LossReport LossReport::s_report;

std::string fileName(const std::string& pattern) {
    std::string name = pattern;
    if (size_t at = name.find("%p"); at != std::string::npos) name.replace(at, 2, std::to_string(getpid()));
    return name;
}

}  // namespace

LogFile::~LogFile() {
    if (m_fd >= 0) ::close(m_fd);
}

int LogFile::descriptor() {
    DiagFolder folder = diagFolder();
    if (folder.path.empty()) return STDERR_FILENO;
    if (m_fd >= 0 && folder.generation == m_generation && getpid() == m_pid) return m_fd;
    if (m_fd >= 0) ::close(m_fd);
    m_generation = folder.generation;
    m_pid = getpid();
    m_path = folder.path + "/" + fileName(m_name);
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, m_mode);
    return m_fd;
}

void LogFile::write(std::string_view entry) {
    std::lock_guard lock(m_mutex);
    int fd = descriptor();
    if (fd < 0) {
        // The next entry tries the open again: the folder may appear.
        LossReport::instance().count(m_path, errno);
        return;
    }
    ssize_t written = ::write(fd, entry.data(), entry.size());
    if (written != static_cast<ssize_t>(entry.size())) LossReport::instance().count(m_path, written < 0 ? errno : ENOSPC);
}

}  // namespace kvt

extern "C" KVT_EXPORT uint64_t sqltLostLogEntries(void) { return kvt::LossReport::instance().lost(); }
