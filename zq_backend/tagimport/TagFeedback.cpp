/*
 * Builds the outcome text in memory first, then hands it to the disk through a temporary sibling
 * of path that carries the process id.
 */
#include "TagFeedback.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

std::string feedbackText(const TagFeedback& feedback) {
    std::string text = ":FILE." + feedback.tagFile + "\n:LOG." + feedback.logFile + "\n:RC." +
                       std::to_string(feedback.code) + "/" + std::to_string(feedback.secondary) + "\n";
    if (feedback.message) text += ":MESSAGE." + std::string(feedback.message->toAscii()) + "\n";
    if (feedback.chkpid) text += ":CHKPID." + std::to_string(*feedback.chkpid) + "\n";
    return text;
}

namespace {

// One write call may take fewer bytes than asked, so the loop resumes at done until all are out.
bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool writeFeedback(const std::string& path, const TagFeedback& feedback) {
    const std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
    // O_EXCL refuses a name that exists already, so the unlink below removes just what this call
    // created.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = writeAll(fd, feedbackText(feedback)) && fsync(fd) == 0;
    // close stands first, so the descriptor is released even when writing failed.
    if (close(fd) == 0 && written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    unlink(temporary.c_str());
    return false;
}
