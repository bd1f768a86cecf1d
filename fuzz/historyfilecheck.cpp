// The history file reader's checks (see historyfilecheck.h).
#include "historyfilecheck.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "kvtnumbers.h"
#include "sqluhist.h"
#include "sqluhtext.h"
#include "sqlumigr.h"

namespace {

using kvt::history::textOf;

// The bytes as a file of their own, in memory.
class MemoryFile {
public:
    // After a failed or short write the descriptor is closed and set to -1, so fd() also tells
    // whether the file can be used. Empty input skips the write and gives an empty file.
    MemoryFile(const std::uint8_t* data, std::size_t size) : fd_(memfd_create("kvtrhist.asc", MFD_CLOEXEC)) {
        if (fd_ >= 0 && size > 0 && write(fd_, data, size) != ssize_t(size)) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~MemoryFile() {
        if (fd_ >= 0) close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

// These are the normal ends of reading arbitrary bytes; any other code is reported as a failure.
bool allowed(int rc) {
    return rc == 0 || rc == SQLUH_RC_TS_TRUNCATED || rc == SQLO_END_OF_FILE || rc == SQLUH_RC_FILE_UNUSABLE;
}

// Flattens an entry into one string, so that two entries can be compared and the first difference
// located. Each text in the first list has its length before it, which keeps a '|' inside a text
// from passing for a separator.
std::string fieldsOf(const SQLUH_ENTRY& e) {
    const SQLUH_ENTRY_DATA& d = *e.data;
    std::string out;
    for (const SQLUH_TEXT* t : {&d.objectPart, &d.endTime, &d.firstLog, &d.lastLog, &d.identifier, &d.tableQualifier,
                                &d.tableName, &d.location, &d.comment, &d.commandText}) {
        out += std::to_string(t->length) + ":";
        out += textOf(*t);
        out += '|';
    }
    // The count can be larger than the room for tablespaces, so only those within the capacity are
    // read. The full count is still added below and compared.
    for (uint32_t i = 0; i < std::min(d.tablespaceCount, d.tablespaceCapacity); ++i) {
        out += textOf(d.tablespaces[i]);
        out += '|';
    }
    out += std::to_string(d.tablespaceCount) + ":" + std::to_string(d.eid.partition) + ":" +
           std::to_string(d.eid.sequence) + ":" + std::to_string(e.errorLineLength) + ":" +
           std::to_string(d.errorSqlca ? d.errorSqlca->sqlcode : 0);
    // Starting with a string makes each + append a character; adding the bare char fields would
    // sum them as numbers.
    out += std::string(1, d.operation) + d.object + d.operationType + d.status + d.deviceType;
    out.append(reinterpret_cast<const char*>(d.lsn), sizeof d.lsn);
    return out;
}

// An entry read whole, written again, reads back to the same fields.
std::string checkRewrite(SQLUH_ENTRY& entry, uint32_t room) {
    const std::string before = fieldsOf(entry);
    std::string text;
    if (kvt::history::encodeEntry(entry, text) != 0) return "an entry read whole cannot be written again";
    SQLUH_ENTRY_DATA* data = nullptr;
    // Allocated with the same room and the entry's own command length, so that a difference found
    // later comes from writing or decoding and not from a smaller buffer.
    if (sqluhAllocEntryData(&data, nullptr, room, 1, entry.commandLength) != 0) return "no memory";
    SQLUH_ENTRY again{};
    again.data = data;
    kvt::history::EntryHead head;
    uint32_t flags = 0;
    std::string failure;
    // The order matters: the size test makes sure that the head's bytes are there, and decodeEntry
    // needs the head decoded just before it.
    if (text.size() < kvt::history::kEntryHeadBytes || kvt::history::decodeEntryHead(text.data(), head) != 0 ||
        kvt::history::decodeEntry(text.data(), head, again, {}, flags) != 0)
        failure = "an entry written again does not read back";
    else if (const std::string after = fieldsOf(again); after != before) {
        size_t at = 0;
        while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
        failure = "an entry written again reads back to other fields (from field byte " + std::to_string(at) + ": \"" +
                  before.substr(at, 24) + "\" became \"" + after.substr(at, 24) + "\")";
    }
    sqluhFreeEntryData(&data);
    return failure;
}

// Reads entries one after another into the same entry data and read buffer, and frees both at the
// end whatever happened. `accepted` is set but not cleared here, so an acceptance by the header
// reader is kept.
std::string readEntries(int fd, uint32_t room, std::size_t size, bool& accepted) {
    SQLUH_ENTRY_DATA* data = nullptr;
    if (sqluhAllocEntryData(&data, nullptr, room, 1, 70000) != 0) return "no memory";
    SQLUH_READ_BUFFER buffer{};
    std::string failure;
    (void)sqluhRewind(fd);
    for (int n = 0; n < 10000 && failure.empty(); ++n) {
        SQLUH_ENTRY entry{};
        entry.data = data;
        uint32_t flags = 0;
        const int rc = sqluhReadEntry(fd, &entry, &buffer, "20260101000000", "Q", "T", "TS", &flags);
        if (!allowed(rc)) failure = "the entry reader answered " + std::to_string(rc);
        else if (buffer.capacity > std::max<std::size_t>(size, SQLUH_READ_BUFFER_START))
            failure = "the read buffer grew past the file";
        // A cut tablespace list is still an entry, so reading goes on; any other nonzero answer
        // ends the file.
        if (rc != 0 && rc != SQLUH_RC_TS_TRUNCATED) break;
        accepted = true;
        // Rewriting needs a whole entry, so it is left out when the tablespace list was cut or
        // when the command reaches the 70000 bytes the data was allocated with.
        if (failure.empty() && rc == 0 && entry.commandLength < 70000) failure = checkRewrite(entry, room);
    }
    sqluhFreeReadBuffer(&buffer);
    sqluhFreeEntryData(&data);
    return failure;
}

// The bytes as a file of the old record layout: main records and what
// follows each, as the migration reads them.
std::string readOldRecords(int fd, std::size_t size, bool& accepted) {
    // Starts behind the old header. Seeking past the end of a short file succeeds, and the end
    // then shows at the first read.
    if (lseek(fd, SQLUM_OLD_HEADER, SEEK_SET) < 0) return "";
    SQLUM_OLD_RECORD record{};
    for (int n = 0; n < 10000; ++n) {
        // The main record says what follows it, and the reads must keep this order: the
        // tablespaces, then an error record, then a command. Each step runs only while rc is 0, so
        // a huge tablespace count ends at the first read that fails.
        int rc = sqlumigrReadRecord(fd, &record, SQLUM_RECORD_MAIN);
        for (uint32_t i = 0; rc == 0 && i < record.tablespaceCount; ++i)
            rc = sqlumigrReadRecord(fd, &record, SQLUM_RECORD_TABLESPACE);
        if (rc == 0 && record.extensionCount && record.hasError) rc = sqlumigrReadRecord(fd, &record, SQLUM_RECORD_ERROR);
        if (rc == 0 && record.extensionCount && record.commandLength)
            rc = sqlumigrReadRecord(fd, &record, SQLUM_RECORD_COMMAND);
        if (rc != 0 && rc != SQLO_END_OF_FILE && rc != SQLUH_RC_FILE_UNUSABLE)
            return "the old record reader answered " + std::to_string(rc);
        // Tested before the stop below, so that a read which failed after enlarging the command is
        // caught too.
        if (record.command.size() > size) return "an old command record grew past the file";
        if (rc != 0) break;
        accepted = true;
    }
    return "";
}

}  // namespace

// Sends the same bytes through the header reader, the entry reader and the old record reader. A
// refused header does not stop the others, so each can be reached without a valid header. If no
// memory file can be made, the input passes unchecked.
HistoryFileCheck checkHistoryFileInput(const std::uint8_t* data, std::size_t size) {
    HistoryFileCheck result;
    MemoryFile file(data, size);
    if (file.fd() < 0) return result;
    SQLUH_FILE_HEADER header;
    const int rc = sqluhReadHeader(file.fd(), &header);
    if (!allowed(rc)) {
        result.failure = "the header reader answered " + std::to_string(rc);
        return result;
    }
    result.accepted = rc == 0;
    // The small room makes cut tablespace lists easier to reach, while the larger one lets more
    // entries be read whole and so go through checkRewrite.
    for (uint32_t room : {2u, 64u}) {
        result.failure = readEntries(file.fd(), room, size, result.accepted);
        if (!result.failure.empty()) return result;
    }
    result.failure = readOldRecords(file.fd(), size, result.accepted);
    return result;
}
