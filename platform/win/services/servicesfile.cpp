/*
 * Looks names and ports up in the services table and edits that table. A look-up opens the file
 * afresh, takes no lock and parses it line by line with nextWord and parsePort, where port 0
 * stands for a line that does not count. The writers check their arguments first, then hand a
 * change function to rewrite, which holds the lock while it reads the text, runs the change and
 * gives the result to replaceFile. A change that returns an errno leaves the file as it was.
 */
#include "servicesfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace win {

namespace {

// The carriage return counts as a blank, so that the last word of a line ending in CRLF compares
// without it.
constexpr std::string_view kBlanks = " \t\r";

// Cuts the next blank-separated word off the front of line.
std::string_view nextWord(std::string_view& line) {
    const std::size_t start = line.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    // A word that runs to the end of the line gives npos here; the minimum turns it into the
    // line's length, since remove_prefix must not cut more than there is.
    const std::size_t end = std::min(line.find_first_of(kBlanks), line.size());
    const std::string_view word = line.substr(0, end);
    line.remove_prefix(end);
    return word;
}

// The port of "port/protocol"; 0 when the field is malformed or names
// another protocol than `protocol` (empty: any).
unsigned parsePort(std::string_view field, std::string_view protocol) {
    const std::size_t slash = field.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == field.size()) return 0;
    if (!protocol.empty() && field.substr(slash + 1) != protocol) return 0;
    unsigned port = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + slash, port);
    // The number must end exactly at the slash: "x1/tcp" and "1x/tcp" both give 0, and so does
    // "70000/tcp" by its range.
    if (ec != std::errc() || end != field.data() + slash || port > 65535) return 0;
    return port;
}

// The name of a line's entry, and its port and protocol; an empty name
// for a blank, comment or malformed line.
std::string_view entryOf(std::string_view line, unsigned& port, std::string_view& protocol) {
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::string_view service = nextWord(line);
    const std::string_view field = nextWord(line);
    port = parsePort(field, {});
    if (port == 0) return {};
    // parsePort has accepted the field, so a slash with text after it is there. The views handed
    // back point into the caller's line and last no longer than it does.
    protocol = field.substr(field.find('/') + 1);
    return service;
}

// Guards the writers: a name such as "a\nb 2/tcp" would otherwise put a second entry into the
// file.
bool plainWord(std::string_view word) {
    return !word.empty() && word.find_first_of(" \t\r\n#") == std::string_view::npos;
}

// Writes the file's new content beside it and renames it over the file.
int replaceFile(const std::string& path, const std::string& content) {
    struct stat st {};
    // mkstemp makes its file with mode 0600, so the old file's bits have to be set on it by
    // fchmod, which the umask does not alter.
    const mode_t mode = stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    // The temporary file lies in the same folder, because rename replaces a file in one step only
    // within one file system.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return errno;
    bool written = fchmod(fd, mode) == 0;
    for (std::size_t done = 0; written && done < content.size();) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        // An interrupted write is tried again from the same offset; a short one moves done on by
        // n, and the loop writes the rest.
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
    // The error is taken before close, which may change errno; EIO stands in for an errno of 0, so
    // that a failure is not returned as success.
    const int error = written && fsync(fd) == 0 ? 0 : (errno ? errno : EIO);
    close(fd);
    if (error || rename(temporary.c_str(), path.c_str()) != 0) {
        const int failed = error ? error : errno;
        unlink(temporary.c_str());
        return failed;
    }
    return 0;
}

// Runs `change` on the file's content under the writer's lock and writes
// the result; the change's errno (0: write) decides.
template <class Change>
int rewrite(Change change) {
    const std::string path = servicesFilePath();
    // The lock is on a file of its own because the rename puts a new inode at path: a lock on the
    // services file itself would stay with the old one.
    const int lock = open((path + ".lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (lock < 0) return errno;
    int rc = flock(lock, LOCK_EX) == 0 ? 0 : errno;
    if (rc == 0) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        std::string text = content.str();
        rc = change(text);
        if (rc == 0) rc = replaceFile(path, text);
    }
    // Closing releases the lock, and only after the rename, so the next writer reads the finished
    // text.
    close(lock);
    return rc;
}

// The port of one line when its name or an alias is the name; 0 otherwise.
unsigned matchLine(std::string_view line, std::string_view name, std::string_view protocol) {
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
        line = line.substr(0, hash);
    const std::string_view service = nextWord(line);
    const unsigned port = parsePort(nextWord(line), protocol);
    if (port == 0) return 0;
    if (service == name) return port;
    // nextWord returns an empty word at the end of the line, which ends the loop. In "vwkernel
    // 11000/tcp kernel vwserver" the name "vwserver" matches on the second turn.
    for (std::string_view alias = nextWord(line); !alias.empty(); alias = nextWord(line))
        if (alias == name) return port;
    return 0;
}

}  // namespace

std::string servicesFilePath() {
    const char* path = std::getenv("ZQS_SERVICES");
    return path && *path ? path : "/etc/services";
}

bool lookupService(std::string_view name, unsigned& port) { return lookupService(name, port, {}); }

bool lookupService(std::string_view name, unsigned& port, std::string_view protocol) {
    if (name.empty()) return false;
    std::ifstream in(servicesFilePath());
    for (std::string line; std::getline(in, line);) {
        if (const unsigned found = matchLine(line, name, protocol)) {
            port = found;
            return true;
        }
    }
    return false;
}

std::string serviceOfPort(unsigned port, std::string_view protocol) {
    std::ifstream in(servicesFilePath());
    for (std::string line; std::getline(in, line);) {
        unsigned found = 0;
        std::string_view lineProtocol;
        const std::string_view name = entryOf(line, found, lineProtocol);
        if (!name.empty() && found == port && (protocol.empty() || lineProtocol == protocol)) return std::string(name);
    }
    return {};
}

int addService(std::string_view name, unsigned port, std::string_view protocol) {
    if (!plainWord(name) || !plainWord(protocol) || port == 0 || port > 65535) return EINVAL;
    return rewrite([&](std::string& text) {
        // Without this an unfinished last line "last 7/tcp" would run together with the new entry.
        if (!text.empty() && text.back() != '\n') text += '\n';
        text.append(name).append("\t").append(std::to_string(port)).append("/").append(protocol).append("\n");
        return 0;
    });
}

int addServiceOnce(std::string_view name, unsigned port, std::string_view protocol, std::size_t nameWidth) {
    if (!plainWord(name) || !plainWord(protocol) || port == 0 || port > 65535) return EINVAL;
    return rewrite([&](std::string& text) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (matchLine(line, name, {}) != 0) return EEXIST;
        if (!text.empty() && text.back() != '\n') text += '\n';
        // With width 16 "zqkernel" (8 letters) gets max(16, 9) - 8 = 8 blanks, and a name of 16
        // letters gets max(16, 17) - 16 = 1.
        text.append(name).append(std::max<std::size_t>(nameWidth, name.size() + 1) - name.size(), ' ');
        text.append(std::to_string(port)).append("/").append(protocol).append("\n");
        return 0;
    });
}

int removeService(std::string_view name) {
    // entryOf returns an empty name for blank, comment and malformed lines, so an empty name would
    // match and remove them all.
    if (name.empty()) return ENOENT;
    return rewrite([&](std::string& text) {
        std::string kept;
        bool removed = false;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            unsigned port = 0;
            std::string_view protocol;
            if (entryOf(line, port, protocol) == name) {
                removed = true;
                continue;
            }
            // getline takes off only the "\n"; a "\r" stays in the line and is written back with
            // it. A last line without a line end gains one.
            kept += line + "\n";
        }
        if (!removed) return ENOENT;
        text = kept;
        return 0;
    });
}

}  // namespace win
