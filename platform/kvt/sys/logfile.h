// An append-only log file of the diagnostic folder (the diagnostic log, the
// administration log, the trace file): each entry goes out whole in one
// write on an O_APPEND descriptor, so entries of threads and processes never
// interleave. Without a diagnostic folder the entries go to standard error.
// A failed open or write loses the entry, never the caller's work: losses are
// counted, and reported once on standard error when the process ends.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace kvt {

class LogFile {
public:
    // `name` is the file's name in the folder; "%p" in it is replaced by the
    // process id (a trace file per process).
    LogFile(std::string name, mode_t mode) : m_name(std::move(name)), m_mode(mode) {}
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile();

    void write(std::string_view entry);

private:
    // The descriptor for the current folder and process, opened anew when
    // either changed; -1 when the file cannot be opened. m_mutex is held.
    int descriptor();

    const std::string m_name;
    const mode_t m_mode;
    std::mutex m_mutex;
    int m_fd = -1;
    uint64_t m_generation = 0;
    pid_t m_pid = 0;
    std::string m_path;
};

}  // namespace kvt
