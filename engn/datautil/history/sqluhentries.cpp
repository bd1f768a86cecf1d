// Entries of an open history file: append, find, rewrite in place, and the
// one-shot insert and update of the exported services.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqlotime.h"
#include "sqlr.h"
#include "sqlt.h"
#include "sqluhio.h"
#include "sqluhist.h"
#include "sqluhnotes.h"
#include "sqluhtext.h"
#include "sqluint.h"
#include "sqlz.h"
#include "sqlzkrcb.h"

using namespace kvt::history;

namespace {

// Reads and writes entries at the current position of an open file and keeps the header's
// counters, offsets and maxima in step with them. An insert numbers the entry from the header,
// appends it and only then updates the header; an update finds the entry, changes the record in
// memory and writes it back over the same bytes. Reads leave the position behind the entry, and
// stepping back by the entry's size is how it is read again or overwritten. The single-shot
// services wrap one such operation in an open and a close that commits only on success.
constexpr uint32_t kInsertFunction = 10, kUpdateFunction = 11;
constexpr uint32_t kAuthorityRequest = 195;
constexpr int32_t kUpdateAuditEvent = 70;

// A length of 0 in the descriptor is taken from the text, capped.
uint32_t lengthOf(uint32_t given, const SQLUH_TEXT& text, uint32_t cap) {
    // The cap also applies to a length the caller gave, so a descriptor cannot announce more than
    // the field's maximum.
    const uint32_t length = given ? given : uint32_t(textOf(text).size());
    return std::min(length, cap);
}

// Completes the caller's own record, so after sqluhInsert the caller can read the assigned EID
// from it. A status that is 0 or blank becomes 'A'; any other is kept.
void prepareInsert(SQLUH_ENTRY& e, const SQLUH_FILE_HEADER& header) {
    SQLUH_ENTRY_DATA& d = *e.data;
    std::memcpy(d.eyeCatcher, SQLUH_EYECATCHER, sizeof d.eyeCatcher);
    e.commentLength = lengthOf(e.commentLength, d.comment, SQLUH_MAX_COMMENT);
    e.locationLength = lengthOf(e.locationLength, d.location, SQLUH_MAX_LOCATION);
    e.qualifierLength = lengthOf(e.qualifierLength, d.tableQualifier, SQLUH_MAX_QUALIFIER);
    e.tableNameLength = lengthOf(e.tableNameLength, d.tableName, SQLUH_MAX_TABLE_NAME);
    e.commandLength = lengthOf(e.commandLength, d.commandText, UINT32_MAX);
    if (d.status == 0 || d.status == ' ') d.status = 'A';
    e.errorLineLength = d.errorSqlca && d.errorSqlca->sqlcode != 0 ? SQLUH_ERROR_LINE : 0;
    // Only the number is taken here; sqluhInsert advances nextSeq after the write, so a failed
    // insert uses up no sequence number.
    d.eid = {header.partition, header.nextSeq};
}

void logInsertFailure(char operation) {
    const char tokens[] = {operation, char(0xFF), char(0xFF), 0};
    (void)sqlt_logadmin(SQLUH_COMPONENT, kInsertFunction, SQLUH_MSG_INSERT_FAILED, tokens, 1);
}

// A given object part wins and the EID is then ignored. It is compared as a prefix: 20240310120000
// matches 20240310120000001, and an empty string matches any entry.
bool matches(const SQLUH_ENTRY_DATA& d, kvtHistoryEID eid, const char* objectPart) {
    if (objectPart) return textOf(d.objectPart).starts_with(std::string_view(objectPart));
    return d.eid.partition == eid.partition && d.eid.sequence == eid.sequence;
}

int readNext(SQLUH_HANDLE& h, SQLUH_ENTRY& entry) {
    uint32_t flags = 0;
    return sqluhReadEntry(h.file, &entry, &h.read, nullptr, nullptr, nullptr, nullptr, &flags);
}

// A failure in the caller's sqlca, with the probe of the routine.
void putFailure(sqlca* ca, int rc, const char* probe) {
    // Success leaves the sqlca untouched, so a warning already in it survives.
    if (!ca || rc == 0) return;
    if (rc == SQLO_DEVICE_FULL) rc = SQLUH_RC_DISK_FULL;
    if (isReasonCodeOf(rc)) {
        sqlzRcToSqlca(rc, ca);
    } else {
        ca->sqlcode = rc;
        ca->sqlerrml = 0;
    }
    // The field has a fixed width and gets no terminator when the probe fills it, as the eight
    // letters of "sqluhupd" do.
    std::memcpy(ca->sqlerrp, probe, std::min<size_t>(std::strlen(probe), sizeof ca->sqlerrp));
}

// Works only directly after the entry was read, when the position is its end: at 5000 with a size
// of 320, the second read starts at 4680.
int readAgain(SQLUH_HANDLE& h, SQLUH_ENTRY& entry, uint32_t size) {
    uint64_t at = 0;
    if (int rc = position(h.file, at)) return rc;
    if (int rc = seekTo(h.file, at - size)) return rc;
    return readNext(h, entry);
}

// Finds the entry of the update, from the entry just read or the
// position, wrapping once to the first entry.
int findForUpdate(SQLUH_HANDLE& h, SQLUH_ENTRY& entry, const SQLUH_ENTRY* justRead, kvtHistoryEID eid,
                  const char* objectPart) {
    if (justRead) {
        uint64_t at = 0;
        if (int rc = position(h.file, at)) return rc;
        // Stepping back makes the entry just read the first candidate, so an update during a walk
        // does not scan the file.
        if (int rc = seekTo(h.file, at - justRead->size)) return rc;
    }
    uint64_t read = 0;
    bool wrapped = false;
    for (;;) {
        const int rc = readNext(h, entry);
        if (rc == SQLO_END_OF_FILE) {
            // The second end of file means that every entry has been seen. With five entries and a
            // start behind the third, the loop reads 4 and 5, rewinds, reads 1 to 5 and then gives
            // up.
            if (wrapped || read > h.header.entryCount) return SQLUH_RC_NOT_FOUND;
            wrapped = true;
            if (int rc = sqluhRewind(h.file)) return rc;
            continue;
        }
        if (rc != 0 && rc != SQLUH_RC_TS_TRUNCATED) return rc;
        ++read;
        // May return SQLUH_RC_TS_TRUNCATED for a match, which tells sqluhUpdate to read the entry
        // again with more room.
        if (matches(*entry.data, eid, objectPart)) return rc;
    }
}

void changeText(SQLUH_TEXT& text, const char* value, uint32_t cap) {
    if (value) setText(text, value, std::min<size_t>(std::strlen(value), cap));
}

// A null pointer means unchanged, and so does a blank or 0 in the two letters. An empty string is
// a real value and clears the text, except for the location.
struct Changes {
    const char *location, *comment, *firstLog, *lastLog, *endTime;
    char deviceType, status;
    const uint8_t* lsn;
};

// The new values, kept to the entry's size: a location only where there
// is one (never emptied, which would drop its line).
void applyChanges(SQLUH_ENTRY& e, const Changes& c) {
    SQLUH_ENTRY_DATA& d = *e.data;
    if (c.location && e.locationLength) {
        changeText(d.location, *c.location ? c.location : " ", SQLUH_MAX_LOCATION);
        e.locationLength = uint32_t(textOf(d.location).size());
    }
    if (c.comment) {
        changeText(d.comment, c.comment, SQLUH_MAX_COMMENT);
        e.commentLength = uint32_t(textOf(d.comment).size());
    }
    changeText(d.firstLog, c.firstLog, 12);
    changeText(d.lastLog, c.lastLog, 12);
    changeText(d.endTime, c.endTime, 14);
    // The device type is changed only for an entry that has a location, like the location itself.
    if (c.deviceType != ' ' && c.deviceType != 0 && e.locationLength) d.deviceType = c.deviceType;
    if (c.status != ' ' && c.status != 0) d.status = c.status;
    if (c.lsn) std::memcpy(d.lsn, c.lsn, sizeof d.lsn);
}


}  // namespace

namespace kvt::history {

// Applies only to calls that bring a sqlca on a thread with an agent; internal callers such as the
// status walks pass null and get 0. A refusal returns the code left in the sqlca, or
// SQLUH_RC_BAD_PARAMETER if none was set.
int checkAuthority(sqlca* ca) {
    sqle_agent_privatecb* agent = kvtAgentOfThread();
    if (!ca || !agent) return 0;
    sqlca scratch{};
    const int32_t answer = sqlex_get_user_authinfo(agent, 0, 0, 0, kAuthorityRequest, 0, ca, &scratch);
    return (uint32_t(answer) & SQLEX_AUTH_REFUSED) ? (ca->sqlcode ? ca->sqlcode : SQLUH_RC_BAD_PARAMETER) : 0;
}

int reportOutcome(sqlca* ca, int rc, const char* probe, int32_t event) {
    if (!ca) return rc;
    // Must come before the audit test, which looks at the sqlcode stored here.
    putFailure(ca, rc, probe);
    if (!sqluAuditWanted(ca->sqlcode)) return rc;
    uint32_t status = 0;
    (void)sqlex_aud_rec_func(0, ca->sqlcode, 0, event, nullptr, &status, ca);
    // A failed audit record replaces the result, even that of a successful operation.
    return (status & SQLEX_AUDIT_FAILED) ? ca->sqlcode : rc;
}

// Call once per entry, in file order, with the offset at which the entry starts. The maxima kept
// here size the records that later readers allocate.
void noteEntry(SQLUH_FILE_HEADER& header, const SQLUH_ENTRY& e, uint64_t offset) {
    const SQLUH_ENTRY_DATA& d = *e.data;
    header.lastSeq = d.eid.sequence;
    header.lastEntryOffset = offset;
    // Tested before the count goes up, so only the first entry sets firstSeq.
    if (header.entryCount == 0) header.firstSeq = d.eid.sequence;
    ++header.entryCount;
    header.maxTablespaces = std::max(header.maxTablespaces, d.tablespaceCount);
    header.maxCommandLength = std::max(header.maxCommandLength, e.commandLength);
    if (d.eid.sequence == 0) header.seqZeroOffset = offset;
    const std::string_view part = textOf(d.objectPart);
    const bool fullBackup = d.operation == 'B' && d.object == 'D' && (d.operationType == 'F' || d.operationType == 'N');
    const bool sound = !d.errorSqlca || d.errorSqlca->sqlcode >= 0;
    // The object part holds a 14-digit timestamp and a three-digit number, so 20240310120000001
    // qualifies and 20240310120000002 does not. The size test must come first, because substr
    // throws when it starts beyond the end. With equal timestamps the later entry wins.
    if (fullBackup && sound && part.size() >= 17 && part.substr(14, 3) == "001" &&
        std::memcmp(part.data(), header.backupTime, 14) >= 0) {
        header.backupOffset = offset;
        std::memcpy(header.backupTime, part.data(), 14);
    }
}

}  // namespace kvt::history

extern "C" int sqluhInsert(SQLUH_HANDLE* h, SQLUH_ENTRY* e) {
    int64_t end = 0;
    // Moves to the end of the file; the offset obtained is where the new entry will start, and
    // noteEntry records it.
    int rc = sqlochgfileptr(h->file, 0, 0, 2, &end);
    if (rc == 0) {
        prepareInsert(*e, h->header);
        rc = sqluhWriteEntry(h->file, e);
    }
    if (rc != 0) {
        logInsertFailure(e->data->operation);
        return rc;
    }
    KVT_KILLPOINT("history.entry");
    // The header moves on only after the entry is written completely, so a failed write leaves its
    // counters as they were.
    ++h->header.insertCount;
    ++h->header.nextSeq;
    noteEntry(h->header, *e, uint64_t(end));
    return 0;
}

extern "C" KVT_EXPORT int sqluhInsertSingle(sqle_dbcb* db, SQLUH_ENTRY* e) {
    SQLUH_HANDLE* h = nullptr;
    int rc = sqluhOpen(&h, db->path);
    if (rc < 0) return rc;
    rc = sqluhInsert(h, e);
    const int closed = sqluhClose(&h, rc == 0);
    return rc ? rc : closed;
}

extern "C" KVT_EXPORT int sqluhUpdate(SQLUH_HANDLE* h, SQLUH_ENTRY* justRead, sqlca* ca, kvtHistoryEID eid, const char* objectPart,
                           const char* location, const char* comment, const char* firstLog, const char* lastLog,
                           const char* endTime, char deviceType, char status, const uint8_t* lsn) {
    // A refusal returns before anything is allocated or read, and without the audit call in
    // reportOutcome.
    if (int rc = checkAuthority(ca)) return rc;
    SQLUH_ENTRY_DATA* data = nullptr;
    int rc = sqluhAllocEntryData(&data, nullptr, h->header.maxTablespaces, 1, h->header.maxCommandLength);
    SQLUH_ENTRY entry{};
    entry.data = data;
    if (rc == 0) rc = findForUpdate(*h, entry, justRead, eid, objectPart);
    // Room for every table space, so that the rewrite keeps them all.
    if (rc == SQLUH_RC_TS_TRUNCATED) {
        // Both values are saved first: the count lives in the record about to be freed, and the
        // size is needed to step back to the entry's start.
        const uint32_t count = data->tablespaceCount, size = entry.size;
        sqluhFreeEntryData(&data);
        rc = sqluhAllocEntryData(&data, nullptr, count, 1, std::max(h->header.maxCommandLength, entry.commandLength));
        entry.data = data;
        if (rc == 0) rc = readAgain(*h, entry, size);
    }
    if (rc == 0) {
        const uint32_t size = entry.size;
        applyChanges(entry, {location, comment, firstLog, lastLog, endTime, deviceType, status, lsn});
        // The rewrite keeps the entry's size, or it is not written: more
        // bytes would run into the next entry.
        std::string text;
        // Encoding and comparing before the seek means that a size mismatch is refused with the
        // file's bytes still untouched.
        rc = encodeEntry(entry, text);
        if (rc == 0 && text.size() != size) rc = SQLUH_RC_FILE_UNUSABLE;
        uint64_t at = 0;
        if (rc == 0) rc = position(h->file, at);
        // The position is still the entry's end, so going back by its size lands on its first
        // byte. Writing the same number of bytes restores the position, which the walks rely on.
        if (rc == 0) rc = seekTo(h->file, at - size);
        if (rc == 0) rc = writeAll(h->file, text.data(), text.size(), kUpdateFunction);
        if (rc == 0) ++h->header.updateCount;
    }
    sqluhFreeEntryData(&data);
    return reportOutcome(ca, rc, "sqluhupd", kUpdateAuditEvent);
}

extern "C" KVT_EXPORT int sqluhUpdateSingle(sqle_dbcb* db, sqlca* ca, kvtHistoryEID eid, const char* objectPart,
                                 const char* location, const char* comment, const char* firstLog, const char* lastLog,
                                 char deviceType, char status) {
    SQLUH_HANDLE* h = nullptr;
    int rc = sqluhOpen(&h, db->path);
    if (rc < 0) return rc;
    // With no entry just read, the search starts wherever the open left the position and wraps if
    // needed.
    rc = sqluhUpdate(h, nullptr, ca, eid, objectPart, location, comment, firstLog, lastLog, nullptr, deviceType,
                     status, nullptr);
    const int closed = sqluhClose(&h, rc == 0);
    return rc ? rc : closed;
}

namespace {

// Counts one linked-file server's confirmation into the comment: true
// when every server has answered.
bool countConfirmation(std::string& comment, int server) {
    if (comment.starts_with("MISSING DLM ")) {
        char number[16];
        std::snprintf(number, sizeof number, " %3d", server);
        // The search starts at the blank that ends the prefix, as it is also the first number's
        // leading blank. In "MISSING DLM   3  12", server 3 blanks its four characters and 12
        // remains, so the result is false; server 12 then removes the last digits and gets true.
        // Blanking keeps the comment's length.
        if (size_t at = comment.find(number, 11); at != std::string::npos) comment.replace(at, std::strlen(number), std::strlen(number), ' ');
        return comment.find_first_of("0123456789", 12) == std::string::npos;
    }
    constexpr std::string_view kStill = "DLMS STILL TO PROCESS:";
    if (comment.starts_with(kStill)) {
        const long left = std::strtol(comment.c_str() + kStill.size(), nullptr, 10);
        // The last outstanding answer, or a count that cannot be parsed, ends the wait.
        if (left <= 1) return true;
        char number[16];
        std::snprintf(number, sizeof number, "%3d", int(left - 1));
        // The padded number overwrites the old one in place: " 10" becomes "  9", leaving no stray
        // digit behind.
        comment.replace(kStill.size(), std::min(comment.size() - kStill.size(), std::strlen(number)), number);
        return false;
    }
    // For any other comment nothing is counted, so the caller leaves both text and status as they
    // are.
    return false;
}

}  // namespace

// The comment is input and output: the buffer must have room for SQLUH_MAX_COMMENT characters and
// a terminator, as the final text may be longer than the one passed in.
extern "C" KVT_EXPORT int sqluhUpdateBackupStatus(sqle_dbcb* db, sqlca* ca, SQLUH_ENTRY*, kvtHistoryEID eid, char* comment,
                                       const char* alias, char operationType, char status, int server) {
    std::string text(comment);
    char newStatus = ' ';
    if (countConfirmation(text, server)) {
        const bool online = operationType == 'N' || operationType == 'O' || operationType == 'E';
        text = std::string("KVT BACKUP ") + alias + (online ? " ONLINE" : " OFFLINE");
        // The last confirmation turns 'a' into 'A' and 'i' into 'I'. Until then newStatus stays
        // blank, which the update takes as no change.
        newStatus = status == 'a' ? 'A' : status == 'i' ? 'I' : status;
    }
    text.resize(std::min<size_t>(text.size(), SQLUH_MAX_COMMENT));
    std::memcpy(comment, text.c_str(), text.size() + 1);
    return sqluhUpdateSingle(db, ca, eid, nullptr, nullptr, comment, nullptr, nullptr, ' ', newStatus);
}

extern "C" KVT_EXPORT int sqluhFindEntry(SQLUH_HANDLE* h, kvtHistoryEID eid, const char* objectPart, SQLUH_ENTRY* entry) {
    if (int rc = sqluhRewind(h->file)) return rc;
    char part[15] = {};
    // Only the timestamp part is compared, so the first entry with that timestamp is found
    // whatever number follows it. sqluhUpdate, in contrast, compares the whole text it is given.
    if (objectPart) std::memcpy(part, objectPart, strnlen(objectPart, 14));
    for (;;) {
        const int rc = readNext(*h, *entry);
        if (rc == SQLO_END_OF_FILE) return SQLUH_RC_NOT_FOUND;
        if (rc != 0 && rc != SQLUH_RC_TS_TRUNCATED) return rc;
        if (matches(*entry->data, eid, objectPart ? part : nullptr)) return rc;
    }
}

extern "C" int sqluhNextRecoveryEntry(SQLUH_HANDLE* h, SQLUH_ENTRY* entry) {
    for (;;) {
        const int rc = readNext(*h, *entry);
        if (rc == SQLO_END_OF_FILE) return SQLUH_RC_NOT_FOUND;
        if (rc != 0 && rc != SQLUH_RC_TS_TRUNCATED) return rc;
        const SQLUH_ENTRY_DATA& d = *entry->data;
        // The separate test for 0 is needed because strchr also finds the string's terminator.
        // Entries with status 'N' are passed over.
        if (std::strchr("BCFR", d.operation) && d.operation && d.status != 'N') return rc;
    }
}

extern "C" KVT_EXPORT void sqluh_build_warning(sqlca* ca) {
    char token[16];
    // The old code must be turned into text before sqlcode is replaced below: -2048 becomes the
    // token "-2048" with length 5.
    const int n = std::snprintf(token, sizeof token, "%d", ca->sqlcode);
    std::memset(ca->sqlerrmc, 0, sizeof ca->sqlerrmc);
    std::memcpy(ca->sqlerrmc, token, size_t(n));
    ca->sqlerrml = int16_t(n);
    ca->sqlcode = SQLUH_RC_WARNING;
}

// Writes 14 digits of local time and a terminator, so the buffer needs 15 bytes. A time of 0
// stands for now; 9:05:07 on 10 March 2024 gives 20240310090507.
extern "C" KVT_EXPORT void sqluh_gen_timestamp(char* buffer, uint32_t time) {
    uint32_t now = time;
    if (now == 0) (void)sqlogmt(&now);
    const std::time_t t = std::time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::memcpy(buffer, text, 14);
    buffer[14] = 0;
}
