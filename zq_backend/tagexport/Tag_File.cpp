#include "Tag_File.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "tagcodes.h"
#include "tagsidefiles.h"
#include "tagvalues.h"

namespace {

ZQRC fileFailure(const char* method, const std::string& name) {
    return tagFailure(tagcode::kTagFileOpen, tagx::kObjModule, method, {ZQSTRING(name)});
}

// Writes every byte, going on after a short write or an interruption;
// false on an error (a full disk among them).
bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A side file of ours, new: whatever had its name goes first, so that the
// file is created 0600 and a planted link is never followed.
int createSideFile(const std::string& path) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

Tag_File::~Tag_File() {
    if (fd_ >= 0) {
        (void)writeBuffered();
        close(fd_);
    }
}

bool Tag_File::writeBuffered() {
    const bool written = buffer_.empty() || writeAll(fd_, buffer_.data(), buffer_.size());
    // Lines that could not be written are not tried again: the run fails.
    buffer_.clear();
    return written;
}

void Tag_File::flushOrThrow(const char* method) {
    if (!writeBuffered()) throw fileFailure(method, name_);
}

ZQRC Tag_File::flush() {
    if (fd_ < 0) return ZQRC();
    return writeBuffered() ? ZQRC() : fileFailure("Tag_File::flush", name_);
}

ZQRC Tag_File::init(const std::string& tagfile) {
    if (fd_ >= 0) {
        (void)writeBuffered();
        close(fd_);
    }
    buffer_.clear();
    name_.clear();
    fd_ = open(tagfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) return fileFailure("Tag_File::init", tagfile);
    name_ = tagfile;
    return ZQRC();
}

void Tag_File::write_line(const ZQSTRING& line) {
    if (fd_ < 0) throw fileFailure("Tag_File::write_line", name_);
    buffer_ += line.toAscii();
    buffer_ += "\r\n";
    if (buffer_.size() >= kBufferBytes) flushOrThrow("Tag_File::write_line");
}

void Tag_File::write_parm(std::u16string_view name, const ZQSTRING& value) {
    if (!tag_writable(value))
        throw tagFailure(tagcode::kValueNotWritable, tagx::kObjModule, "Tag_File::write_parm",
                         {ZQSTRING(std::u16string(name))});
    write_line(ZQSTRING(u"    ") + std::u16string(name) + u"(" + value + u")");
}

void Tag_File::write_chkpid() {
    chkpid_ += 10;
    write_line(ZQSTRING(":COMMIT.CHKPID(" + std::to_string(chkpid_) + ")"));
    // A checkpoint is where an import may start again: the file holds
    // everything up to it.
    flushOrThrow("Tag_File::write_line");
}

const char* Tag_File::next_blob_filename() {
    blobName_ = sideFileName(name_, ++blobs_);
    return blobName_.c_str();
}

std::uint64_t Tag_File::write_side_file(std::span<const std::byte> bytes) {
    const std::string path = next_blob_filename();
    // Without a tag file there is no folder to put it in.
    const int fd = fd_ >= 0 ? createSideFile(path) : -1;
    bool written = fd >= 0 && writeAll(fd, bytes.data(), bytes.size());
    if (fd >= 0 && close(fd) != 0) written = false;
    if (!written) throw fileFailure("Tag_File::write_side_file", path);
    return blobs_;
}

ZQRC Tag_File::clean_up() {
    if (fd_ < 0) return ZQRC();
    const bool written = writeBuffered();
    const int result = close(fd_) == 0 && written ? 0 : -1;
    fd_ = -1;
    const std::string name = std::move(name_);
    name_.clear();
    return result == 0 ? ZQRC() : fileFailure("Tag_File::clean_up", name);
}
