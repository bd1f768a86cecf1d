#include "EventSource.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

#include "RegistryKey.h"
#include "catalogue.h"
#include "logdir.h"

namespace {

// Longest message text of a record, as the event log keeps it.
constexpr std::size_t kMaxEventText = 32766;

// The message catalogue the source registered; empty when it registered none.
std::string registeredCatalogue(const ZQSTRING& source) {
    zqwin::RegistryKey key;
    if (key.open(std::u16string(kEventSourceKey) + source) != 0) return {};
    char16_t name[1024] = {};
    std::size_t size = sizeof name - sizeof name[0];  // keeps a terminating zero
    if (key.queryValue(u"EventMessageFile", nullptr, name, &size) != 0) return {};
    return ZQSTRING(name).toAscii();
}

const char* typeName(EventType type) {
    switch (type) {
        case EventType::Error: return "error";
        case EventType::Warning: return "warning";
        case EventType::Information: return "information";
        case EventType::AuditSuccess: return "audit-success";
        case EventType::AuditFailure: return "audit-failure";
    }
    return "unknown";
}

int syslogPriority(EventType type) {
    switch (type) {
        case EventType::Error: return LOG_ERR;
        case EventType::Warning: return LOG_WARNING;
        case EventType::Information: return LOG_INFO;
        default: return LOG_NOTICE;
    }
}

// Appends text in double quotes, escaped so that the record stays one line.
void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
                    out += hex;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

std::string localTime() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &tm);
    return buf;
}

bool forwardToSyslog() {
    const char* value = std::getenv("ZQ_EVENTLOG_SYSLOG");
    return value && *value && std::string_view(value) != "0";
}

int lockFile(int fd) {
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Whether the path no longer names the file open on fd: another process
// moved it aside while this one waited for the lock.
bool movedAway(int fd, const std::string& path) {
    struct stat opened {}, named {};
    return fstat(fd, &opened) != 0 || stat(path.c_str(), &named) != 0 || opened.st_ino != named.st_ino ||
           opened.st_dev != named.st_dev;
}

// Opens the log and locks it: the descriptor, or -1 with err set. A full
// log is moved aside first (logdir.h), under the lock, so that the writers of
// every process move it once.
int openLocked(const std::string& path, int& err) {
    for (int attempt = 0;; ++attempt) {
        const int fd = openLogFileForAppend(path);
        if (fd < 0) {
            err = errno;
            return -1;
        }
        if ((err = lockFile(fd)) != 0) {
            close(fd);
            return -1;
        }
        // Three turns at most: a writer that finds it moved yet again writes where it is.
        if (attempt == 2 || (!movedAway(fd, path) && !rotateWhenFull(fd, path))) return fd;
        close(fd);
    }
}

// Writes the whole line with one append under an exclusive lock, so records
// of several processes never interleave.
int appendLine(const std::string& path, const std::string& line) {
    int err = 0;
    const int fd = openLocked(path, err);
    if (fd < 0) return err;
    std::string_view rest(line);
    while (!err && !rest.empty()) {
        const ssize_t n = write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        else rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (close(fd) != 0 && !err) err = errno;
    return err;
}

}  // namespace

EventSource::EventSource(ZQSTRING source, std::string catalogue, std::string path)
    : source_(std::move(source)), catalogue_(std::move(catalogue)), path_(std::move(path)) {}

int EventSource::open(const ZQSTRING& source, std::unique_ptr<EventSource>& opened) {
    if (source.empty()) return EINVAL;
    std::string path = setupLogDir().toAscii();
    path += "event.log";
    opened.reset(new EventSource(source, registeredCatalogue(source), std::move(path)));
    return 0;
}

int EventSource::report(EventType type, std::uint16_t category, std::uint32_t id,
                        std::span<const ZQSTRING> strings) const {
    std::vector<std::string> utf8;
    for (const ZQSTRING& s : strings) utf8.emplace_back(s.toAscii());
    const std::vector<std::string_view> inserts(utf8.begin(), utf8.end());
    const std::string text =
        kvt::formatMessage(catalogue_, static_cast<int>(id), inserts, kMaxEventText);
    const std::string source = source_.toAscii();

    std::string line = localTime() + " source=";
    appendQuoted(line, source);
    line += " type=" + std::string(typeName(type)) + " id=" + std::to_string(id) +
            " category=" + std::to_string(category) + " text=";
    appendQuoted(line, text);
    line += " strings=[";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (i) line += ", ";
        appendQuoted(line, utf8[i]);
    }
    line += "]\n";

    if (forwardToSyslog()) {
        syslog(LOG_USER | syslogPriority(type), "%s[%u]: %s", source.c_str(), id, text.c_str());
    }
    return appendLine(path_, line);
}
