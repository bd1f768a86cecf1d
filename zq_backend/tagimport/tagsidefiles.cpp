#include "tagsidefiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "chkpid.h"
#include "tagcodes.h"

namespace {

// Reads exactly size bytes from fd; false on an error or an early end.
bool readExactly(int fd, std::byte* into, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, into + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// The bytes of the file at path, or nothing when it cannot be read whole.
// The length is checked against the file's size before any room is taken,
// since it comes from the tag file.
bool readPrefix(const std::string& path, std::uint64_t length, std::vector<std::byte>& bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    const bool fits = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) >= length;
    if (fits) bytes.resize(static_cast<std::size_t>(length));
    const bool read = fits && readExactly(fd, bytes.data(), bytes.size());
    close(fd);
    return read;
}

}  // namespace

std::uint64_t sideDataMax() {
    constexpr std::uint64_t kDefault = std::uint64_t{64} << 20;
    const char* setting = std::getenv("ZQ_TAG_SIDE_MAX");
    const std::optional<Chkpid> max = setting != nullptr ? parseChkpid(ZQSTRING(setting)) : std::nullopt;
    return max ? *max : kDefault;
}

std::string fileNameStem(const std::string& path) {
    const std::size_t folderEnd = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    const bool dotInFileName = dot != std::string::npos && (folderEnd == std::string::npos || dot > folderEnd);
    return dotInFileName ? path.substr(0, dot + 1) : path + ".";
}

std::string sideFileName(const std::string& tagPath, std::uint64_t number) {
    return fileNameStem(tagPath) + std::to_string(number);
}

std::vector<std::byte> readSideData(const std::string& tagPath, const ZQSTRING& number, std::uint64_t length,
                                    const char* module, const char* method) {
    const std::optional<Chkpid> n = parseChkpid(number);
    // A value that is no number is refused (it could name a path outside
    // the folder); the message still shows the name it asked for. The
    // length comes from the tag file too: no more than the maximum is read.
    const std::string path = fileNameStem(tagPath) + number.toAscii();
    if (!n) throw tagFailure(tagcode::kParmNotClosed, module, method, {ZQSTRING(path)});
    std::vector<std::byte> bytes;
    if (length > sideDataMax() || !readPrefix(path, length, bytes))
        throw tagFailure(tagcode::kTagFileOpen, module, method, {ZQSTRING(path)});
    return bytes;
}
