/*
 * Opens the files of import and export and ties each one's release to the life of its object: a
 * mapping for input, a descriptor for output. Both open methods check the file type on the
 * descriptor they already hold, so the file checked is the file used. Failures come back as one
 * outcome naming the path.
 */
#include "utilityfiles.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sqlu.h"

namespace kvt::app {

namespace {


Outcome cannotOpen(const char* path) { return Outcome(SQLU_RC_FILE_OPEN, {path ? path : ""}); }

}  // namespace

InputFile::~InputFile() {
    if (m_data) munmap(const_cast<char*>(m_data), m_size);
}

Outcome InputFile::open(const char* path) {
    if (!path) return cannotOpen(path);
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here; with it the open
    // returns and the S_ISREG test refuses the FIFO.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return cannotOpen(path);
    struct stat st {};
    Outcome outcome;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) outcome = cannotOpen(path);
    // mmap refuses a length of 0, so an empty file succeeds unmapped and content() is an empty
    // view.
    if (!outcome.failed() && st.st_size > 0) {
        void* data = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (data == MAP_FAILED) {
            outcome = cannotOpen(path);
        } else {
            m_data = static_cast<const char*>(data);
            m_size = static_cast<size_t>(st.st_size);
        }
    }
    // The mapping outlives its descriptor, so success and failure can both close it here.
    close(fd);
    return outcome;
}

OutputFile::~OutputFile() {
    if (m_fd >= 0) close(m_fd);
}

Outcome OutputFile::open(const char* path, bool required, unsigned mode) {
    if (!path || !*path) return required ? cannotOpen(path) : Outcome();
    m_fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    if (m_fd < 0) return cannotOpen(path);
    struct stat st {};
    if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(m_fd);
        m_fd = -1;
        return cannotOpen(path);
    }
    return Outcome();
}

bool OutputFile::line(const std::string& text) {
    if (m_fd < 0) return true;
    const std::string whole = text + "\n";
    size_t done = 0;
    // write may take only part of the line, or be interrupted before taking any, so the loop
    // resumes at the first unwritten byte.
    while (done < whole.size()) {
        const ssize_t wrote = write(m_fd, whole.data() + done, whole.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

}  // namespace kvt::app
