// The command's record in the answer's control block, as the back end's
// utility commands read and fill it: cmd_parms fields by offset, counted
// texts, the front end's folder of the record's directory block, and the
// record's attached lists turned into the utility interface's lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bpsql.h"
#include "sqlu.h"

namespace kvtpeers::record {

uint8_t* parms(BpOutput& out);
uint64_t get(BpOutput& out, uint32_t offset, uint32_t width);
void put(BpOutput& out, uint32_t offset, uint32_t width, uint64_t value);
// A text of the record, read within its width.
std::string text(BpOutput& out, uint32_t offset, uint32_t width);
// Writes `value` terminated into a field of `width` bytes (cut to fit).
void putText(BpOutput& out, uint32_t offset, uint32_t width, const std::string& value);
// A 16-bit length at `lengthOffset` and the text after it, within the
// text's `room` bytes and the record.
std::string countedText(BpOutput& out, uint32_t lengthOffset, uint32_t room);
// A counted text as the calls take it (struct sqlchar).
std::vector<char> counted(const std::string& text);
inline sqlchar* asSqlchar(std::vector<char>& area) { return reinterpret_cast<sqlchar*>(area.data()); }

// The directory block at `block` (the drive, 3 bytes, then the folder, 261
// bytes) and its refusal flag at block + `refusalAt`: the folder the front
// end ran in, with forward slashes; empty, the flag set to 1, when that
// folder cannot be used.
std::string frontEndFolder(BpOutput& out, uint32_t block, uint32_t refusalAt = 0x108);
// A name the person typed, taken in `folder` unless it is absolute.
std::string inFolder(const std::string& folder, const std::string& name);

// An attached list of entries (its slot's block) as a media list of type
// `type` (its count at `countOffset`): each entry's name, from byte 4 of an
// entry of `entryWidth` bytes, taken in `folder` when one is given; local
// media ('L') as 216-byte paths, server and client locations ('S', 'C') as
// 256-byte ones, other types as their sessions only. A name that does not
// fit makes `tooLong` true.
struct MediaList {
    std::vector<sqlu_media_entry> entries;
    std::vector<sqlu_location_entry> locations;
    sqlu_media_list list{};
    bool tooLong = false;
    sqlu_media_list* of(BpOutput& out, char type, uint32_t countOffset, int slot, uint32_t entryWidth,
                        const std::string& folder = "");
    std::string lastPath() const;
};

// A table-space list of the record (count at `countOffset`, 24-byte
// entries in block `slot`, the name at byte 4, terminated).
struct Tablespaces {
    std::vector<sqlu_tablespace_entry> entries;
    sqlu_tablespace_bkrst_list list{};
    sqlu_tablespace_bkrst_list* of(BpOutput& out, uint32_t countOffset, int slot);
};

// The column method record at `base` (method, count, entries of 8 bytes
// from +4) as the calls take it; null for the default method.
struct Columns {
    std::vector<char> area;
    sqldcol* of(BpOutput& out, uint32_t base);
};

sqlca freshSqlca();
// The tokens of an sqlca, 0xFF between them, within its 70 bytes.
void setTokens(sqlca& ca, const std::vector<std::string>& tokens);
// An sqlca of `code` and its tokens, its state from the code's table row.
sqlca codeSqlca(int32_t code, const std::vector<std::string>& tokens = {});

}  // namespace kvtpeers::record
