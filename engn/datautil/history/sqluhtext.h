// The history file's text, without files: the header and entries written
// to bytes and read back at their fixed columns. The file routines, the
// tests and the fuzz target share these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sqluhist.h"

namespace kvt::history {

// The header's 1028 bytes (its checksum member as it stands) and its
// 96-byte image.
std::string headerText(const SQLUH_FILE_HEADER& header);
void headerImage(const SQLUH_FILE_HEADER& header, uint8_t image[SQLUH_HEADER_IMAGE_SIZE]);
// Stamps the version and the checksum into `header`.
void sealHeader(SQLUH_FILE_HEADER& header);

// What decodeHeader leaves to the file reader for an older version.
struct HeaderGaps {
    bool scanCommandLength = false;    // no longest-command field: scan the entries
    bool backupTimeFromEntry = false;  // take it from the newest-backup entry
    uint32_t fileVersion = 0;
};
// Reads 1028 header bytes into `header` (zeroed first): 0 or -2161.
int decodeHeader(const char* bytes, SQLUH_FILE_HEADER& header, HeaderGaps& gaps);

// The bytes a command text of n characters takes.
uint64_t commandBytes(uint64_t n);

// Formats the entry (lengths and version as the descriptor holds them, its
// size computed and stored, the checksum stamped): 0 or -2161 when the
// produced text is not the size its fields give.
int encodeEntry(SQLUH_ENTRY& entry, std::string& text);

// The first two lines of an entry, read at their columns.
struct EntryHead {
    uint32_t checksum = 0;
    int16_t partition = 0;
    uint32_t sequence = 0;
    uint32_t size = 0;
    uint32_t version = 0;
    char status = 0;
    uint32_t commentLength = 0, locationLength = 0, qualifierLength = 0, tableNameLength = 0;
    uint32_t tablespaceCount = 0, errorLineLength = 0, commandLength = 0;
    uint64_t leastSize = 0;            // what its fields need at least
};
constexpr size_t kEntryHeadBytes = 2 * SQLUH_LINE;
// 0 or -2161.
int decodeEntryHead(const char* bytes, EntryHead& head);

struct EntryFilters {
    const char* time = nullptr;
    const char* qualifier = nullptr;
    const char* name = nullptr;
    const char* tablespace = nullptr;
};
// Reads a whole entry of head.size bytes into `entry`: 0, 2165 or -2161.
int decodeEntry(const char* bytes, const EntryHead& head, SQLUH_ENTRY& entry, const EntryFilters& filters,
                uint32_t& matchFlags);

// Copies `value` into a text: at most capacity - 1 characters, terminated;
// the length is the value's full length.
void setText(SQLUH_TEXT& text, const char* value, size_t length);
// A text's value: its buffer up to the terminator (at most its capacity
// when it has one); empty for no buffer.
std::string_view textOf(const SQLUH_TEXT& text);

}  // namespace kvt::history
