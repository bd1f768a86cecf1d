// The migration of a history file of an older release into the current
// format. The old file is first moved to "kvtrhist.mg6", a new history file
// is built from it entry by entry, and only a completed conversion empties
// "kvtrhist.mg6": absent, no migration began; not empty, one was cut off
// (the next call converts again, into a fresh file); empty, it is done.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlt.h"
#include "sqluhio.h"
#include "sqluhist.h"
#include "sqluhtext.h"
#include "sqlumigr.h"
#include "sqlutextutil.h"

using namespace kvt::history;

namespace {

constexpr uint32_t kMigrateFunction = 50;
// Longer commands are cut to this many characters by convertText.
constexpr uint32_t kTextCommandLimit = 65535;
// Limits the names kept for one old entry; convertOldEntry still reads the records beyond it.
constexpr uint32_t kKeptTablespaces = 4096;
// Compared with bits 8 to 11 of the release passed to sqlumigr: 0x0900 selects convertText and
// 0x0600 selects convertRecords.
constexpr int kTextRelease = 9, kRecordRelease = 6;

// The result of the logging call is dropped, so a message that cannot be written does not stop the
// migration.
void progress(const char* text, int rc = 0, bool withCode = false) {
    std::string line = text;
    if (withCode) line += std::to_string(rc);
    (void)sqlt_logerr_str(SQLUH_COMPONENT, kMigrateFunction, 1, line.c_str(), nullptr, 0, withCode ? 1 : 4);
}

// ------------------------------------------------------------- old records

// A decimal field of the old layout: digits, blanks around them allowed.
bool decimalField(const char* p, size_t width, int64_t& value, bool signedField = false) {
    size_t i = 0;
    while (i < width && p[i] == ' ') ++i;
    bool negative = false;
    if (signedField && i < width && (p[i] == '-' || p[i] == '+')) negative = p[i++] == '-';
    size_t digits = 0;
    value = 0;
    for (; i < width && p[i] >= '0' && p[i] <= '9'; ++i, ++digits) value = value * 10 + (p[i] - '0');
    while (i < width && p[i] == ' ') ++i;
    // Anything left over fails the field: "  12 " gives 12, while "1 2" stops at the second digit
    // and is refused.
    if (i != width) return false;
    if (negative) value = -value;
    // A blank unsigned field counts as 0, but a signed one needs at least one digit.
    return digits > 0 || !signedField;
}

// Cuts the field to outSize - 1 characters so that the terminator fits. outSize must not be 0.
void textField(char* out, size_t outSize, const char* p, size_t width) {
    const size_t n = std::min(width, outSize - 1);
    std::memcpy(out, p, n);
    out[n] = 0;
    (void)sqluStripTrailingBlanks(out);
    if (out[0] == ' ') out[0] = 0;  // an all-blank field is empty
}

// Reads fixed columns. With an extension count of 0 the columns from 378 on are not looked at.
// With another count they give the end time, the status, the error mark and the command length,
// which tell convertOldEntry what records follow.
bool unpackMain(const char* p, SQLUM_OLD_RECORD& r) {
    int64_t count = 0, extensions = 0, command = 0;
    if (!decimalField(p + 85, 5, count) || !decimalField(p + 375, 3, extensions)) return false;
    r.operation = p[0];
    r.object = p[1];
    r.operationType = p[19];
    r.deviceType = p[20];
    textField(r.objectPart, sizeof r.objectPart, p + 2, 17);
    textField(r.firstLog, sizeof r.firstLog, p + 21, 12);
    textField(r.lastLog, sizeof r.lastLog, p + 33, 12);
    textField(r.identifier, sizeof r.identifier, p + 45, 14);
    textField(r.qualifier, sizeof r.qualifier, p + 59, 8);
    textField(r.tableName, sizeof r.tableName, p + 67, 18);
    textField(r.location, sizeof r.location, p + 90, 255);
    textField(r.comment, sizeof r.comment, p + 345, 30);
    r.tablespaceCount = uint32_t(count);
    r.extensionCount = uint32_t(extensions);
    // The caller reuses one record for all entries, so without these resets an entry lacking
    // extensions would take over the end time, status, error mark and command length of the one
    // before.
    r.endTime[0] = 0;
    r.status = 0;
    r.hasError = 0;
    r.commandLength = 0;
    if (extensions == 0) return true;
    if (!decimalField(p + 418, 7, command)) return false;
    textField(r.endTime, sizeof r.endTime, p + 378, 14);
    r.status = p[416];
    r.hasError = p[417] == 'Y';
    r.commandLength = uint32_t(command);
    return true;
}

// Unlike the current error line, the token length takes five decimal digits here and not four hex
// ones, so every field from the tokens on stands one column further right. The limit of 70 also
// bounds the copy of the tokens.
bool unpackError(const char* p, sqlca& ca) {
    int64_t bytes = 0, code = 0, tokens = 0;
    if (!decimalField(p + 8, 10, bytes) || !decimalField(p + 18, 11, code, true) || !decimalField(p + 29, 5, tokens) ||
        code < INT32_MIN || code > INT32_MAX || tokens > 70)
        return false;
    ca = sqlca{};
    std::memcpy(ca.sqlcaid, p, 8);
    ca.sqlcabc = int32_t(bytes);
    ca.sqlcode = int32_t(code);
    ca.sqlerrml = int16_t(tokens);
    std::memcpy(ca.sqlerrmc, p + 34, size_t(tokens));
    std::memcpy(ca.sqlerrp, p + 104, 8);
    for (int i = 0; i < 6; ++i) {
        int64_t word = 0;
        if (!decimalField(p + 112 + 11 * i, 11, word, true) || word < INT32_MIN || word > INT32_MAX) return false;
        ca.sqlerrd[i] = int32_t(word);
    }
    std::memcpy(ca.sqlwarn, p + 178, 11);
    std::memcpy(ca.sqlstate, p + 189, 5);
    return true;
}

// A short read counts as damage. A code from sqloread goes up unchanged, which lets
// SQLO_END_OF_FILE reach the record loop.
int readExactly(SQLO_FHANDLE file, char* buffer, size_t length) {
    size_t got = 0;
    if (int rc = sqloread(file, buffer, length, &got)) return rc;
    return got < length ? SQLUH_RC_FILE_UNUSABLE : 0;
}

}  // namespace

extern "C" int sqlumigrReadRecord(SQLO_FHANDLE file, SQLUM_OLD_RECORD* r, int kind) {
    // Shared by the three kinds of fixed size, so the main record must stay the largest of them.
    char buffer[SQLUM_MAIN_RECORD];
    switch (kind) {
    case SQLUM_RECORD_MAIN:
        if (int rc = readExactly(file, buffer, SQLUM_MAIN_RECORD)) return rc;
        return unpackMain(buffer, *r) ? 0 : SQLUH_RC_FILE_UNUSABLE;
    case SQLUM_RECORD_TABLESPACE:
        if (int rc = readExactly(file, buffer, SQLUM_TABLESPACE_RECORD)) return rc;
        textField(r->tablespace, sizeof r->tablespace, buffer, 18);
        return 0;
    case SQLUM_RECORD_ERROR:
        if (int rc = readExactly(file, buffer, SQLUM_ERROR_RECORD)) return rc;
        return unpackError(buffer, r->error) ? 0 : SQLUH_RC_FILE_UNUSABLE;
    case SQLUM_RECORD_COMMAND: {
        // Never more than the file still holds, whatever the length says.
        uint64_t at = 0, size = 0;
        if (int rc = position(file, at)) return rc;
        if (int rc = fileSize(file, size)) return rc;
        // Two more bytes follow the text in the file. They are read to reach the next record and
        // dropped by the resize below: a length of 100 reads 102 bytes and keeps 100.
        const uint64_t length = uint64_t(r->commandLength) + 2;
        if (at >= size) return SQLO_END_OF_FILE;
        if (length > size - at) return SQLUH_RC_FILE_UNUSABLE;
        r->command.assign(size_t(length), 0);
        if (int rc = readExactly(file, r->command.data(), size_t(length))) return rc;
        r->command.resize(r->commandLength);
        return 0;
    }
    default:
        return SQLO_CALL_FAILED;
    }
}

namespace {

// ------------------------------------------------------------- converters

struct Target {
    SQLUH_HANDLE* handle = nullptr;
    // Tells sqlumigr whether there is a handle to close, whichever converter failed and at what
    // point.
    bool opened = false;
};

int openTarget(const sqle_dbcb& db, Target& target) {
    if (int rc = sqluhct2(db.path)) return rc;
    const int rc = sqluhOpen(&target.handle, db.path);
    // Only negative codes are failures here; with a positive one the target counts as opened and 0
    // is returned.
    if (rc < 0) return rc;
    target.opened = true;
    return 0;
}

int insertMigrated(Target& target, SQLUH_ENTRY& entry) {
    // Both converters add their entries through this function, so the kill point follows every
    // successful insert.
    if (int rc = sqluhInsert(target.handle, &entry)) return rc;
    KVT_KILLPOINT("history.migrate");
    return 0;
}

int convertText(const sqle_dbcb& db, SQLO_FHANDLE old, Target& target) {
    SQLUH_FILE_HEADER header;
    if (int rc = sqluhReadHeader(old, &header)) return rc;
    SQLUH_ENTRY_DATA* data = nullptr;
    // One set of buffers serves all entries, with room for as many table spaces as the old header
    // names.
    if (int rc = sqluhAllocEntryData(&data, nullptr, header.maxTablespaces, 1, kTextCommandLimit)) {
        progress("Insufficient memory. rc = ", rc, true);
        return rc;
    }
    int rc = openTarget(db, target);
    SQLUH_READ_BUFFER buffer{};
    if (rc == 0) rc = sqluhRewind(old);
    // Ends by a code, never by a count: SQLO_END_OF_FILE is the normal end, and sqlumigr turns it
    // into 0. The loop breaks instead of returning so that the buffers below are freed on each
    // path.
    while (rc == 0) {
        SQLUH_ENTRY entry{};
        entry.data = data;
        uint32_t flags = 0;
        rc = sqluhReadEntry(old, &entry, &buffer, nullptr, nullptr, nullptr, nullptr, &flags);
        if (rc == SQLUH_RC_TS_TRUNCATED) rc = SQLUH_RC_FILE_UNUSABLE;  // more than its own header says
        if (rc) break;
        if (data->deviceType == 'F') data->deviceType = 'K';
        entry.commandLength = std::min(entry.commandLength, kTextCommandLimit);
        rc = insertMigrated(target, entry);
    }
    sqluhFreeReadBuffer(&buffer);
    sqluhFreeEntryData(&data);
    return rc;
}

void setOldText(SQLUH_TEXT& text, std::string& holder, const char* value) {
    // The text points into holder, so holder must stay alive and unchanged until the entry has
    // been inserted. The capacity counts the terminator.
    holder = value;
    text = {holder.data(), uint32_t(holder.size() + 1), 0};
}

// One old entry: its main record read, the rest of its records then.
int convertOldEntry(SQLO_FHANDLE old, SQLUM_OLD_RECORD& r, std::vector<std::string>& names, Target& target) {
    names.clear();
    for (uint32_t i = 0; i < r.tablespaceCount; ++i) {
        // The end of the file inside an entry is turned into damage. Passed on as it is, it would
        // look like the normal end to sqlumigr, which would then empty the old file with an entry
        // lost.
        if (int rc = sqlumigrReadRecord(old, &r, SQLUM_RECORD_TABLESPACE)) return rc == SQLO_END_OF_FILE ? SQLUH_RC_FILE_UNUSABLE : rc;
        // Blank names and those beyond the limit are dropped, but their records have been read, so
        // the file stands at the next record.
        if (r.tablespace[0] && names.size() < kKeptTablespaces) names.push_back(r.tablespace);
    }
    sqlca error{};
    bool hasError = false;
    // Clears the command of the previous entry, as r is reused and this entry may have none.
    r.command.clear();
    if (r.extensionCount != 0) {
        if (r.hasError) {
            if (int rc = sqlumigrReadRecord(old, &r, SQLUM_RECORD_ERROR)) return rc == SQLO_END_OF_FILE ? SQLUH_RC_FILE_UNUSABLE : rc;
            error = r.error;
            hasError = true;
        }
        if (r.commandLength)
            if (int rc = sqlumigrReadRecord(old, &r, SQLUM_RECORD_COMMAND)) return rc == SQLO_END_OF_FILE ? SQLUH_RC_FILE_UNUSABLE : rc;
    }
    std::string texts[10];
    SQLUH_ENTRY_DATA d{};
    std::memcpy(d.eyeCatcher, SQLUH_EYECATCHER, sizeof d.eyeCatcher);
    // For operations other than B, C, L and R the object part is cut to 14 characters:
    // "20010203040506001" becomes "20010203040506". The test for 0 is needed because strchr also
    // finds the terminator.
    if (!std::strchr("BCLR", r.operation) || r.operation == 0) r.objectPart[std::min<size_t>(14, std::strlen(r.objectPart))] = 0;
    setOldText(d.objectPart, texts[0], r.objectPart);
    setOldText(d.endTime, texts[1], r.endTime);
    setOldText(d.firstLog, texts[2], r.firstLog);
    setOldText(d.lastLog, texts[3], r.lastLog);
    setOldText(d.identifier, texts[4], r.identifier);
    setOldText(d.tableQualifier, texts[5], r.qualifier);
    setOldText(d.tableName, texts[6], r.tableName);
    setOldText(d.location, texts[7], r.location);
    setOldText(d.comment, texts[8], r.comment);
    setOldText(d.commandText, texts[9], r.command.c_str());
    std::vector<SQLUH_TEXT> tablespaces;
    // Pointers are taken once names is complete, since a growing vector could move its strings.
    // encodeEntry replaces the length of 0 by the name's size.
    for (std::string& name : names) tablespaces.push_back({name.data(), uint32_t(name.size() + 1), 0});
    d.tablespaces = tablespaces.data();
    d.tablespaceCapacity = d.tablespaceCount = uint32_t(tablespaces.size());
    d.errorSqlca = hasError ? &error : nullptr;
    d.operation = r.operation;
    d.object = r.object;
    d.operationType = r.operationType;
    d.deviceType = r.deviceType == 'F' ? 'K' : r.deviceType;
    d.status = r.status == 'Y' ? 'A' : r.status;
    SQLUH_ENTRY entry{};
    entry.data = &d;
    entry.commandLength = uint32_t(r.command.size());
    return insertMigrated(target, entry);
}

int convertRecords(const sqle_dbcb& db, SQLO_FHANDLE& old, const char* oldName, const char* history,
                   const char* copy, Target& target) {
    SQLUH_FILE_HEADER header;
    // A header that reads well means the file already has the text format, whatever release was
    // passed. It is then copied back under both names instead of being converted.
    if (sqluhReadHeader(old, &header) == 0) {
        progress("Up to date history file seen - No history migration required.");
        (void)sqloclose(old);
        // Cleared at once, so that a failed copy below does not make sqlumigr close the handle a
        // second time.
        old = -1;
        if (int rc = sqlocopy(oldName, history, 0)) return rc;
        if (int rc = sqlocopy(oldName, copy, 0)) return rc;
        // Opened again for writing because sqlumigr empties the file through this handle to mark
        // the migration done.
        return sqloopenp(oldName, SQLO_OPEN_READ | SQLO_OPEN_WRITE, 0, &old);
    }
    // The attempt to read a header has moved the file position, so it is set explicitly to the
    // first record.
    if (int rc = seekTo(old, SQLUM_OLD_HEADER)) return rc;
    if (int rc = openTarget(db, target)) return rc;
    SQLUM_OLD_RECORD record{};
    std::vector<std::string> names;
    // Left only through a return. The end of the file at a main record is the regular way out.
    for (;;) {
        if (int rc = sqlumigrReadRecord(old, &record, SQLUM_RECORD_MAIN)) return rc;
        if (int rc = convertOldEntry(old, record, names, target)) return rc;
    }
}

}  // namespace

// Returns 0 both for a finished migration and for one finished earlier. After a failure the work
// file keeps its content, which makes the next call start over from it.
extern "C" KVT_EXPORT int sqlumigr(sqle_dbcb* db, uint16_t release) {
    char history[SQLUH_NAME_SIZE], copy[SQLUH_NAME_SIZE], work[SQLUH_NAME_SIZE];
    if (int rc = sqluhBuildFileNames(db, history, copy, work)) return rc;
    SQLO_FHANDLE old = -1;
    int rc = sqloopenp(work, SQLO_OPEN_READ, 0, &old);
    if (rc == 0) {
        uint64_t size = 0;
        rc = fileSize(old, size);
        (void)sqloclose(old);
        if (rc == 0 && size == 0) {
            progress("History file is already current. No migration required.");
            return 0;
        }
        progress("Restarting an incomplete migration.");
        // The history file may hold part of the entries from the run that was cut off, and
        // converting on top of them would store those twice. A file that does not exist is fine.
        if (int deleted = sqlodelete(history, 0); deleted && deleted != SQLO_NOT_FOUND) rc = deleted;
    } else if (rc == SQLO_NOT_FOUND) {
        progress("Starting history file migration.");
        rc = sqlomove(history, work, 0);
        // Makes the rename durable before a new history file is created under the old name.
        if (rc == 0) rc = sqlofsyncFolder(db->path);
    } else {
        progress("Failed to open existing migration file.            Possible file corruption. rc = ", rc, true);
        return rc;
    }
    if (rc == 0) {
        if (int deleted = sqlodelete(copy, 0); deleted && deleted != SQLO_NOT_FOUND) rc = deleted;
    }
    if (rc == 0) rc = sqloopenp(work, SQLO_OPEN_READ | SQLO_OPEN_WRITE, 0, &old);
    Target target;
    if (rc == 0) {
        const int kind = (release >> 8) & 0xF;
        rc = kind == kTextRelease     ? convertText(*db, old, target)
             : kind == kRecordRelease ? convertRecords(*db, old, work, history, copy, target)
                                      : SQLO_CALL_FAILED;
        if (rc == SQLO_END_OF_FILE) rc = 0;
    }
    if (target.opened) {
        // Closed before the old file is emptied, and told whether the conversion succeeded. A
        // close that fails becomes the result if there was no earlier error, which keeps the old
        // file intact.
        const int closed = sqluhClose(&target.handle, rc == 0);
        if (closed) progress("History transaction not completed.                rc = ", closed, true);
        if (rc == 0) rc = closed;
    }
    // Only a completed conversion marks the migration done.
    if (rc == 0 && old >= 0) {
        // Comes last because it destroys the only source for another attempt: up to here a stopped
        // run can be repeated. The sync makes the empty size durable before success is reported.
        rc = sqlonewsize(old, 0, 0);
        if (rc == 0) rc = sqlofsync(old);
    }
    if (old >= 0) (void)sqloclose(old);
    if (rc == 0) progress("History file migration completed.");
    else progress("History file migration terminated.            rc = ", rc, true);
    return rc;
}
