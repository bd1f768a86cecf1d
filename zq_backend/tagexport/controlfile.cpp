/*
 * Reads a control file line by line through a growing buffer and matches lines against the fixed
 * section headers. Lines are cut from the front of the buffer, which is refilled only when it
 * holds no line feed. The tag file's name is derived from the control file's name.
 */
#include "controlfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "tagsidefiles.h"

namespace {

constexpr SectionHeader kHeaders[] = {
    {.line = "<IR>", .section = ExportSection::Sources, .startComment = ":COMMENT. Start IR export"},
    {.line = "<PROC>", .section = ExportSection::Processes, .startComment = ":COMMENT. Start Process export"},
    {.line = "<BV>", .section = ExportSection::Steps, .startComment = nullptr},
    {.line = "<SCHEMA>", .section = ExportSection::StarSchemas, .startComment = ":COMMENT. Start Star Schema export"},
    {.line = "<UDP>", .section = ExportSection::ProgramGroups, .startComment = ":COMMENT. Start UDP export"},
};

constexpr std::size_t kChunk = 4096;

}  // namespace

// The match is exact, so "<ir>" or a header with a trailing blank gives null. The result points
// into a static table and must not be freed; its startComment may be null, as for "<BV>".
const SectionHeader* sectionHeader(std::string_view line) {
    for (const SectionHeader& header : kHeaders)
        if (header.line == line) return &header;
    return nullptr;
}

std::string tagFileName(const std::string& controlFile) { return fileNameStem(controlFile) + "tag"; }

ControlFile::~ControlFile() {
    if (fd_ >= 0) close(fd_);
}

bool ControlFile::open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd_ >= 0;
}

// True means bytes were added; false means end of file or an error, which failed_ tells apart.
bool ControlFile::fill() {
    char chunk[kChunk];
    for (;;) {
        const ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        failed_ = n < 0;
        return false;
    }
}

ControlFile::Read ControlFile::next(std::string& line) {
    std::size_t end = buffer_.find('\n');
    while (end == std::string::npos) {
        // Only the new bytes are searched, since the older ones are known to hold no line feed.
        const std::size_t searched = buffer_.size();
        if (!fill()) break;
        end = buffer_.find('\n', searched);
    }
    if (failed_) return Read::Error;
    const bool ended = end != std::string::npos;
    // A last line without a line feed still counts: "a\r\nb" gives "a", then "b", then End. An
    // empty line is a Line, not the end.
    if (!ended) {
        if (buffer_.empty()) return Read::End;
        end = buffer_.size();
    }
    line.assign(buffer_, 0, end);
    buffer_.erase(0, ended ? end + 1 : end);
    if (ended && line.ends_with('\r')) line.pop_back();
    return Read::Line;
}
