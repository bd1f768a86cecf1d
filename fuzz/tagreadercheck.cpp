/*
 * Puts the input into an in-memory file and reads it as a tag file up to three times: from the
 * start, then from the first and the last commit that the first reading recorded. A run is a list
 * of event texts and a final code, and the checks work on these alone. A restart is judged against
 * the set events of the first run, so that run must pass checkEnding before a restart is tried.
 * The file object has to outlive the readings, as its path names its open descriptor.
 */
#include "tagreadercheck.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "ScratchFolder.h"
#include "TagFileRun.h"
#include "ZQRC.h"

namespace {

const std::set<int> kEndings = {13003, 13004, 13217, 13221, 13222, 13239};
const std::set<std::string> kSetTypes = {"0", "1", "2", "13218"};

// The input as a file that the reader opens by path, in memory.
class MemoryFile {
public:
    // write may take only part of the bytes, so the loop goes on from where it stopped; an error
    // or a zero return ends it and leaves complete_ false. Empty input needs no write and counts
    // as complete.
    MemoryFile(const std::uint8_t* data, std::size_t size) : fd_(memfd_create("tagfile", MFD_CLOEXEC)) {
        std::size_t written = 0;
        while (fd_ >= 0 && written < size) {
            const ssize_t n = write(fd_, data + written, size - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        complete_ = fd_ >= 0 && written == size;
    }
    ~MemoryFile() {
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor a second time.
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    bool complete() const { return complete_; }
    // Opening this path starts at offset 0 with a position of its own, so the writes above and
    // earlier readings do not matter.
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
    std::string stem() const { return std::to_string(fd_); }

private:
    int fd_;
    bool complete_ = false;
};

// The set events of a run, in order.
std::vector<std::string> setsOf(const zqtest::TagFileRun& run) {
    std::vector<std::string> sets;
    for (const std::string& e : run.events)
        if (e.starts_with("set ")) sets.push_back(e);
    return sets;
}

std::string checkEnding(const zqtest::TagFileRun& run) {
    if (!kEndings.contains(run.end.GetCode())) return "ended with " + std::to_string(run.end.GetCode());
    if (run.end.GetDomain() != ZQRC::WhsImport) return "a failure outside the import's domain";
    for (const std::string& set : setsOf(run)) {
        const std::string type = set.substr(4, set.find(' ', 4) - 4);
        if (!kSetTypes.contains(type)) return "a tag set of kind " + type;
    }
    return {};
}

// Restarted at the commit that events[at] records.
std::string checkRestart(const zqtest::TagFileRun& first, std::size_t at, const MemoryFile& file,
                         const std::string& logDir) {
    const Chkpid checkpoint = std::stoull(first.events[at].substr(7));
    const zqtest::TagFileRun again = zqtest::readTagFile(file.path(), logDir, checkpoint);
    if (std::string ending = checkEnding(again); !ending.empty()) return "restarted: " + ending;
    const std::vector<std::string> all = setsOf(first), resumed = setsOf(again);
    const auto setsBefore = static_cast<std::size_t>(
        std::count_if(first.events.begin(), first.events.begin() + static_cast<long>(at),
                      [](const std::string& e) { return e.starts_with("set "); }));
    const std::string where = "restarted at " + std::to_string(checkpoint) + ": ";
    if (resumed.size() > all.size()) return where + "more tag sets than from the start";
    // With the events set, set, commit, set, setsBefore is 2 and all holds 3, so the restart must
    // give 1 to 3 sets.
    if (resumed.size() < all.size() - setsBefore) return where + "tag sets after the checkpoint are lost";
    // Compares from the back, so resumed must be the tail of all; the first size test keeps this
    // from running past the front of all.
    if (!std::equal(resumed.rbegin(), resumed.rend(), all.rbegin())) return where + "other tag sets";
    // Nothing after the checkpoint: the file reads as imported, its end reached.
    const bool nothingFollowed = resumed.empty() && again.end == 13004;
    if (again.end.GetCode() != first.end.GetCode() && !nothingFollowed)
        return where + "ended with " + std::to_string(again.end.GetCode());
    return {};
}

}  // namespace

TagReaderCheck checkTagReaderInput(const std::uint8_t* data, std::size_t size) {
    static const zqtest::ScratchFolder logs("tagreader");
    TagReaderCheck result;
    const MemoryFile file(data, size);
    if (!file.complete()) {
        result.failure = "the input could not be put into a memory file";
        return result;
    }
    const std::string logDir = logs.path().string();
    const zqtest::TagFileRun first = zqtest::readTagFile(file.path(), logDir);
    result.readToEnd = first.end == 13004;
    result.sets = first.sets;
    std::vector<std::size_t> commits;
    for (std::size_t i = 0; i < first.events.size(); ++i)
        if (first.events[i].starts_with("commit ")) commits.push_back(i);
    result.commits = static_cast<int>(commits.size());
    result.failure = checkEnding(first);
    // With a single commit, first and last are the same, so one restart is enough.
    if (result.failure.empty() && !commits.empty()) result.failure = checkRestart(first, commits.front(), file, logDir);
    if (result.failure.empty() && commits.size() > 1) result.failure = checkRestart(first, commits.back(), file, logDir);
    std::remove(logs.file(file.stem() + ".log").c_str());
    return result;
}
