// Reading and writing the history file's header and entries at the file's
// position, and the entry records. Every length read from the file is
// bounded by the bytes the file still holds before anything is allocated.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "kvtnumbers.h"
#include "sqluhio.h"
#include "sqluhtext.h"
#include "sqlomem.h"
#include "sqlt.h"
#include "sqlz.h"

using namespace kvt::history;

namespace {

constexpr uint32_t kReadHeaderFunction = 1, kWriteHeaderFunction = 2, kReadEntryFunction = 3,
                   kWriteEntryFunction = 4;

}  // namespace

namespace kvt::history {

int writeAll(SQLO_FHANDLE file, const void* bytes, size_t length, uint32_t function) {
    size_t written = 0;
    const int rc = sqlowrite(file, bytes, length, &written);
    if (rc == 0 && written == length) return 0;
    if (rc == SQLO_DEVICE_FULL) (void)sqlt_logadmin(SQLUH_COMPONENT, function, SQLUH_MSG_WRITE_FAILED, "", 1);
    return rc ? rc : SQLO_DEVICE_FULL;
}

int seekTo(SQLO_FHANDLE file, uint64_t offset) {
    return sqlochgfileptr(file, uint32_t(offset), int32_t(offset >> 32), 0, nullptr);
}

int position(SQLO_FHANDLE file, uint64_t& at) {
    int64_t where = 0;
    const int rc = sqlochgfileptr(file, 0, 0, 1, &where);
    at = uint64_t(where);
    return rc;
}

int fileSize(SQLO_FHANDLE file, uint64_t& size) {
    uint32_t high = 0, low = 0, modified = 0, permissions = 0;
    const int rc = sqloFileStats(file, &high, &low, &modified, &permissions);
    size = uint64_t(high) << 32 | low;
    return rc;
}

bool growBuffer(SQLUH_READ_BUFFER& buffer, uint32_t size) {
    if (buffer.capacity >= size) return true;
    const uint32_t capacity = std::max<uint32_t>(size, SQLUH_READ_BUFFER_START);
    void* bytes = std::realloc(buffer.bytes, capacity);
    if (!bytes) return false;
    buffer.bytes = static_cast<char*>(bytes);
    buffer.capacity = capacity;
    return true;
}

}  // namespace kvt::history

extern "C" int sqluhWriteHeader(SQLO_FHANDLE file, SQLUH_FILE_HEADER* header) {
    sealHeader(*header);
    const std::string text = headerText(*header);
    if (text.size() != SQLUH_HEADER_SIZE) return SQLUH_RC_FILE_UNUSABLE;
    if (int rc = seekTo(file, 0)) return rc;
    return writeAll(file, text.data(), text.size(), kWriteHeaderFunction);
}

namespace {

void reportReadFailure(uint32_t function, const char* text) {
    (void)sqlt_logadmin(SQLUH_COMPONENT, function, SQLUH_MSG_READ_FAILED, "", 1);
    (void)sqlt_logerr_str(SQLUH_COMPONENT, function, 1, text, nullptr, 0, 1);
}

// The longest command text of the entries, for a header without the field.
int scanCommandLength(SQLO_FHANDLE file, uint32_t& longest) {
    SQLUH_READ_BUFFER buffer{};
    SQLUH_ENTRY_DATA data{};
    SQLUH_ENTRY entry{};
    entry.data = &data;
    longest = 0;
    int rc = seekTo(file, SQLUH_FIRST_ENTRY);
    while (rc == 0) {
        uint32_t flags = 0;
        rc = sqluhReadEntry(file, &entry, &buffer, nullptr, nullptr, nullptr, nullptr, &flags);
        if (rc == SQLUH_RC_TS_TRUNCATED) rc = 0;
        if (rc == 0) longest = std::max(longest, entry.commandLength);
    }
    sqluhFreeReadBuffer(&buffer);
    if (rc != SQLO_END_OF_FILE) return SQLUH_RC_FILE_UNUSABLE;
    return seekTo(file, SQLUH_FIRST_ENTRY) ? SQLUH_RC_FILE_UNUSABLE : 0;
}

// The newest-backup time stamp of an older header, from its entry.
int backupTimeFromEntry(SQLO_FHANDLE file, SQLUH_FILE_HEADER& header) {
    char objectPart[SQLUH_OBJECT_PART_SIZE] = {};
    SQLUH_READ_BUFFER buffer{};
    SQLUH_ENTRY_DATA data{};
    data.objectPart = {objectPart, sizeof objectPart, 0};
    SQLUH_ENTRY entry{};
    entry.data = &data;
    uint32_t flags = 0;
    int rc = seekTo(file, header.backupOffset);
    if (rc == 0) rc = sqluhReadEntry(file, &entry, &buffer, nullptr, nullptr, nullptr, nullptr, &flags);
    sqluhFreeReadBuffer(&buffer);
    if (rc != 0 && rc != SQLUH_RC_TS_TRUNCATED) return SQLUH_RC_FILE_UNUSABLE;
    std::memset(header.backupTime, ' ', sizeof header.backupTime);
    std::memcpy(header.backupTime, objectPart, std::min<size_t>(strnlen(objectPart, 14), 14));
    return seekTo(file, SQLUH_FIRST_ENTRY) ? SQLUH_RC_FILE_UNUSABLE : 0;
}

}  // namespace

extern "C" int sqluhReadHeader(SQLO_FHANDLE file, SQLUH_FILE_HEADER* header) {
    *header = SQLUH_FILE_HEADER{};
    char bytes[SQLUH_HEADER_SIZE];
    size_t got = 0;
    int rc = seekTo(file, 0);
    if (rc == 0) rc = sqloread(file, bytes, sizeof bytes, &got);
    if (rc == SQLO_END_OF_FILE) return rc;
    if (rc == 0 && got < sizeof bytes) rc = SQLUH_RC_FILE_UNUSABLE;
    HeaderGaps gaps;
    if (rc == 0) rc = decodeHeader(bytes, *header, gaps);
    if (rc == 0 && gaps.scanCommandLength) rc = scanCommandLength(file, header->maxCommandLength);
    if (rc == 0 && gaps.backupTimeFromEntry) rc = backupTimeFromEntry(file, *header);
    if (rc != 0) reportReadFailure(kReadHeaderFunction, "Failed to read from history file.\n");
    return rc;
}

extern "C" int sqluhWriteEntry(SQLO_FHANDLE file, SQLUH_ENTRY* entry) {
    std::string text;
    if (int rc = encodeEntry(*entry, text)) {
        char line[96];
        std::snprintf(line, sizeof line, "Actual entry size: %d   Size field: %d.\n", int(text.size()), int(entry->size));
        (void)sqlt_logerr_str(SQLUH_COMPONENT, kWriteEntryFunction, 1, line, nullptr, 0, 1);
        (void)sqlt_logerr_dump(SQLUH_COMPONENT, kWriteEntryFunction, 2, "History File Entry", text.data(), text.size(), 1);
        return rc;
    }
    return writeAll(file, text.data(), text.size(), kWriteEntryFunction);
}

namespace {

int readEntryBytes(SQLO_FHANDLE file, SQLUH_READ_BUFFER& buffer, EntryHead& head, uint64_t& offset) {
    char first[kEntryHeadBytes];
    size_t got = 0;
    uint64_t size = 0;
    if (int rc = position(file, offset)) return rc;
    if (int rc = sqloread(file, first, sizeof first, &got)) return rc;
    if (got < sizeof first) return SQLUH_RC_FILE_UNUSABLE;
    if (int rc = decodeEntryHead(first, head)) return rc;
    if (int rc = fileSize(file, size)) return rc;
    // Never more than the file still holds, whatever the size field says.
    if (head.size > size - offset) return SQLUH_RC_FILE_UNUSABLE;
    if (!growBuffer(buffer, head.size)) return SQLO_NO_MEMORY;
    std::memcpy(buffer.bytes, first, sizeof first);
    const size_t rest = head.size - sizeof first;
    if (rest == 0) return 0;
    if (int rc = sqloread(file, buffer.bytes + sizeof first, rest, &got)) return rc == SQLO_END_OF_FILE ? SQLUH_RC_FILE_UNUSABLE : rc;
    return got < rest ? SQLUH_RC_FILE_UNUSABLE : 0;
}

void reportEntryFailure(uint64_t offset, const SQLUH_READ_BUFFER& buffer, uint32_t size) {
    char line[96];
    std::snprintf(line, sizeof line, "History file entry offset: %lld.\n", static_cast<long long>(offset));
    reportReadFailure(kReadEntryFunction, line);
    if (buffer.bytes)
        (void)sqlt_logerr_dump(SQLUH_COMPONENT, kReadEntryFunction, 2, "History File Entry", buffer.bytes,
                               std::min(size, buffer.capacity), 1);
}

}  // namespace

extern "C" int sqluhReadEntry(SQLO_FHANDLE file, SQLUH_ENTRY* entry, SQLUH_READ_BUFFER* buffer, const char* timeFilter,
                              const char* qualifierFilter, const char* nameFilter, const char* tablespaceFilter,
                              uint32_t* matchFlags) {
    EntryHead head;
    uint64_t offset = 0;
    uint32_t flags = 0;
    int rc = readEntryBytes(file, *buffer, head, offset);
    if (rc == 0)
        rc = decodeEntry(buffer->bytes, head, *entry, {timeFilter, qualifierFilter, nameFilter, tablespaceFilter}, flags);
    if (matchFlags) *matchFlags = flags;
    if (rc != 0 && rc != SQLUH_RC_TS_TRUNCATED && rc != SQLO_END_OF_FILE) reportEntryFailure(offset, *buffer, head.size);
    return rc;
}

extern "C" void sqluhFreeReadBuffer(SQLUH_READ_BUFFER* buffer) {
    std::free(buffer->bytes);
    *buffer = SQLUH_READ_BUFFER{};
}

// ------------------------------------------------------------- entry records

namespace {

// The block: the record, its sqlca, the table-space triples and names,
// the text buffers, then the command buffer.
struct Layout {
    size_t sqlcaAt, triplesAt, namesAt, textsAt, commandAt, total;
};

constexpr uint32_t kTextSizes[] = {SQLUH_OBJECT_PART_SIZE, SQLUH_END_TIME_SIZE, SQLUH_LOG_NAME_SIZE,
                                   SQLUH_LOG_NAME_SIZE, SQLUH_IDENTIFIER_SIZE, SQLUH_QUALIFIER_SIZE,
                                   SQLUH_TABLE_NAME_SIZE, SQLUH_LOCATION_SIZE, SQLUH_COMMENT_SIZE};

size_t alignUp(size_t n) { return (n + 7) & ~size_t(7); }

Layout layoutOf(uint32_t tablespaces, size_t command) {
    Layout l{};
    l.sqlcaAt = alignUp(sizeof(SQLUH_ENTRY_DATA));
    l.triplesAt = alignUp(l.sqlcaAt + sizeof(sqlca));
    l.namesAt = l.triplesAt + sizeof(SQLUH_TEXT) * tablespaces;
    l.textsAt = l.namesAt + size_t(SQLUH_TS_NAME_SIZE) * tablespaces;
    size_t texts = 0;
    for (uint32_t size : kTextSizes) texts += size;
    l.commandAt = l.textsAt + texts;
    l.total = l.commandAt + command;
    return l;
}

}  // namespace

extern "C" int sqluhAllocEntryData(SQLUH_ENTRY_DATA** out, void* pool, uint32_t tablespaces, int withCommand,
                                   uint32_t commandLength) {
    *out = nullptr;
    const size_t command = withCommand ? size_t(commandLength) + 1 : 0;
    const Layout l = layoutOf(tablespaces, command);
    void* memory = nullptr;
    if (int rc = sqlogmblk(static_cast<SQLO_MEM_POOL>(pool), l.total, SQLO_MEM_CLEAR, &memory)) return rc;
    char* block = static_cast<char*>(memory);
    auto* d = new (block) SQLUH_ENTRY_DATA{};
    d->errorSqlca = new (block + l.sqlcaAt) sqlca{};
    d->tablespaces = reinterpret_cast<SQLUH_TEXT*>(block + l.triplesAt);
    d->tablespaceCapacity = tablespaces;
    for (uint32_t i = 0; i < tablespaces; ++i)
        d->tablespaces[i] = {block + l.namesAt + size_t(SQLUH_TS_NAME_SIZE) * i, SQLUH_TS_NAME_SIZE, 0};
    SQLUH_TEXT* texts[] = {&d->objectPart, &d->endTime, &d->firstLog, &d->lastLog, &d->identifier,
                           &d->tableQualifier, &d->tableName, &d->location, &d->comment};
    char* at = block + l.textsAt;
    for (size_t i = 0; i < std::size(texts); ++i) {
        *texts[i] = {at, kTextSizes[i], 0};
        at += kTextSizes[i];
    }
    if (withCommand) d->commandText = {block + l.commandAt, uint32_t(command), 0};
    *out = d;
    return 0;
}

extern "C" void sqluhFreeEntryData(SQLUH_ENTRY_DATA** data) {
    if (*data) (void)sqlofmblkEx(*data);
    *data = nullptr;
}
