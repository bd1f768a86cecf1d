// The command's record as the back end's utility commands read and fill it
// (bprecord.h).
#include "bprecord.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "clprecords.h"
#include "sqlo.h"

namespace kvtpeers::record {

namespace {

// The folder's text begins three bytes into its block, after the drive.
constexpr uint32_t kFolderText = 3, kFolderWidth = 261;
constexpr uint32_t kMethodRoom = 1012, kMethodEntry = 8;
// Bounds the joined tokens in setTokens before they are copied into sqlerrmc.
constexpr size_t kTokenRoom = 70;

// Lets paths written with backslashes work here: "a\b" becomes "a/b".
std::string slashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

}  // namespace

uint8_t* parms(BpOutput& out) { return out.cmdcb() + CLPF_cmd_parms.offset; }

// Assembles the value from its lowest byte up, so neither alignment nor the host's byte order
// matters: the bytes 0x34 0x12 give 0x1234. The width may be 8 at most, and the caller must keep
// the offset inside the record.
uint64_t get(BpOutput& out, uint32_t offset, uint32_t width) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(parms(out)[offset + i]) << (8 * i);
    return v;
}

// The mirror of get. Bytes of the value above the width are dropped.
void put(BpOutput& out, uint32_t offset, uint32_t width, uint64_t value) {
    for (uint32_t i = 0; i < width; ++i) parms(out)[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string text(BpOutput& out, uint32_t offset, uint32_t width) {
    const char* start = reinterpret_cast<const char*>(parms(out) + offset);
    return std::string(start, strnlen(start, width));
}

void putText(BpOutput& out, uint32_t offset, uint32_t width, const std::string& value) {
    // Without this test, width - 1 would wrap round to a huge number.
    if (width == 0) return;
    const size_t n = std::min<size_t>(value.size(), width - 1);
    std::memcpy(parms(out) + offset, value.data(), n);
    // Clears the rest of the field, so the text is terminated and nothing of an older, longer one
    // remains: "abcdef" in a width of 4 leaves "abc" and a zero.
    std::memset(parms(out) + offset + n, 0, width - n);
}

std::string countedText(BpOutput& out, uint32_t lengthOffset, uint32_t room) {
    // No space for even the two length bytes, so there is no text.
    if (lengthOffset + 2 > CLPF_cmd_parms.width) return {};
    // A length past the field, or past the record, is cut to what is there.
    const size_t end = std::min<size_t>(CLPF_cmd_parms.width - lengthOffset - 2, room);
    // With a room of 256 well inside the record, a stated length of 300 gives 256 bytes.
    const size_t length = std::min<size_t>(static_cast<size_t>(get(out, lengthOffset, 2)), end);
    return std::string(reinterpret_cast<const char*>(parms(out) + lengthOffset + 2), length);
}

std::vector<char> counted(const std::string& text) {
    // Two length bytes, the text and one zero byte, which the length does not count: "ab" takes
    // five bytes. The length has 16 bits, so a text must not exceed 65535 bytes, a limit that
    // countedText's results keep.
    std::vector<char> area(sizeof(uint16_t) + text.size() + 1);
    const uint16_t length = static_cast<uint16_t>(text.size());
    std::memcpy(area.data(), &length, sizeof length);
    std::memcpy(area.data() + sizeof length, text.data(), text.size());
    return area;
}

std::string frontEndFolder(BpOutput& out, uint32_t block, uint32_t refusalAt) {
    const std::string folder = slashes(text(out, block + kFolderText, kFolderWidth));
    struct stat st {};
    // An empty name, a failed stat and anything that is not a directory are all refused alike. The
    // caller sees an empty string, and the record carries the flag.
    if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        put(out, block + refusalAt, 2, 1);
        return {};
    }
    return folder;
}

std::string inFolder(const std::string& folder, const std::string& name) {
    const std::string file = slashes(name);
    // An absolute name stands on its own. Slashes are turned first, so "\x" counts as absolute
    // too. Otherwise "/home" and "f.del" give "/home/f.del".
    if (file.empty() || file[0] == '/' || folder.empty()) return file;
    return folder.back() == '/' ? folder + file : folder + "/" + file;
}

// The result points into this object, which must outlive the call that takes it. Null means that
// the record counts no entries.
sqlu_media_list* MediaList::of(BpOutput& out, char type, uint32_t countOffset, int slot, uint32_t entryWidth,
                               const std::string& folder) {
    const uint32_t count = static_cast<uint32_t>(get(out, countOffset, 4));
    list.media_type = type;
    const bool located = type == SQLU_SERVER_LOCATION || type == SQLU_CLIENT_LOCATION;
    if (type != SQLU_LOCAL_MEDIA && !located) {
        // Sessions of a storage manager or a library: no entries travel.
        list.sessions = static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX));
        return &list;
    }
    if (count == 0) return nullptr;
    const std::string block = out.attached(slot);
    // The count is not trusted beyond the attached block: with entries of 220 bytes and a block of
    // 500, only two are read.
    for (uint32_t i = 0; i < count && (i + 1) * entryWidth <= block.size(); ++i) {
        // The name starts after the entry's first four bytes.
        const char* name = block.data() + i * entryWidth + 4;
        std::string path(name, strnlen(name, entryWidth - 4));
        if (!folder.empty()) path = inFolder(folder, path);
        if (located) {
            sqlu_location_entry e{};
            // A path as long as the field leaves no room for the terminator. It is stored cut, and
            // tooLong tells the caller so.
            if (path.size() >= sizeof e.location_entry) tooLong = true;
            std::memcpy(e.location_entry, path.data(), std::min(path.size(), sizeof e.location_entry - 1));
            locations.push_back(e);
        } else {
            sqlu_media_entry e{};
            if (path.size() >= sizeof e.media_entry) tooLong = true;
            std::memcpy(e.media_entry, path.data(), std::min(path.size(), sizeof e.media_entry - 1));
            entries.push_back(e);
        }
    }
    // The pointers are taken only after the loop, because push_back may move the vector's storage.
    if (located) {
        list.sessions = static_cast<int32_t>(locations.size());
        list.target.location = locations.data();
    } else {
        list.sessions = static_cast<int32_t>(entries.size());
        list.target.media = entries.data();
    }
    return &list;
}

// The entry as stored, so a path that was cut comes back cut.
std::string MediaList::lastPath() const {
    if (!locations.empty()) return field(locations.back().location_entry, sizeof locations.back().location_entry);
    if (!entries.empty()) return field(entries.back().media_entry, sizeof entries.back().media_entry);
    return "";
}

sqlu_tablespace_bkrst_list* Tablespaces::of(BpOutput& out, uint32_t countOffset, int slot) {
    const uint32_t count = static_cast<uint32_t>(get(out, countOffset, 4));
    if (count == 0) return nullptr;
    const std::string block = out.attached(slot);
    // As with the media entries, reading ends with the count or the block, whichever comes first,
    // so num_entry can be lower than the record's count.
    for (uint32_t i = 0; i < count && (i + 1) * sizeof(sqlu_tablespace_entry) <= block.size(); ++i) {
        sqlu_tablespace_entry e{};
        // The last byte is left out of the copy and stays zero, which terminates the name.
        std::memcpy(e.tablespace_entry, block.data() + i * sizeof e + 4, sizeof e.tablespace_entry - 1);
        entries.push_back(e);
    }
    list.num_entry = static_cast<uint32_t>(entries.size());
    list.tablespace = entries.data();
    return &list;
}

sqldcol* Columns::of(BpOutput& out, uint32_t base) {
    const uint16_t method = static_cast<uint16_t>(get(out, base, 2));
    // Limits the count to the entries that the record has room for.
    const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(get(out, base + 2, 2)), kMethodRoom);
    if (method == SQL_METH_D) return nullptr;
    // The column array trails the structure in one zeroed area owned by this object, so the result
    // is valid only while the object lives and is not filled again.
    area.assign(sizeof(sqldcol) + sizeof(sqldcoln) * (count ? count : 1), 0);
    sqldcol* columns = reinterpret_cast<sqldcol*>(area.data());
    columns->dcolmeth = static_cast<int16_t>(method);
    columns->dcolnum = static_cast<int16_t>(count);
    // Entries lie eight bytes apart after the two leading numbers: the third is at base + 20. Only
    // dcolnlen is filled, and the rest stays zero.
    for (uint32_t i = 0; i < count; ++i)
        columns->dcolname[i].dcolnlen = static_cast<int16_t>(get(out, base + 4 + i * kMethodEntry, 2));
    return columns;
}

// Its code is 0. The import and export commands send it unchanged when the folder is refused, so
// that refusal shows in the record's flag and not in the code.
sqlca freshSqlca() {
    sqlca ca{};
    std::memcpy(ca.sqlcaid, "SQLCA   ", 8);
    ca.sqlcabc = sizeof(sqlca);
    return ca;
}

void setTokens(sqlca& ca, const std::vector<std::string>& tokens) {
    std::string joined;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0) joined += static_cast<char>(SQLCA_TOKEN_SEPARATOR);
        joined += tokens[i];
    }
    // The cut is made on the joined text, so the last tokens may be shortened or lost.
    joined.resize(std::min(joined.size(), kTokenRoom));
    std::memset(ca.sqlerrmc, 0, sizeof ca.sqlerrmc);
    std::memcpy(ca.sqlerrmc, joined.data(), joined.size());
    ca.sqlerrml = static_cast<int16_t>(joined.size());
}

sqlca codeSqlca(int32_t code, const std::vector<std::string>& tokens) {
    sqlca ca = freshSqlca();
    ca.sqlcode = code;
    setTokens(ca, tokens);
    // Blanks, not zeros, fill these character fields before sqlofica gets the block, with the code
    // and tokens already in place. Code 0 skips that call and gets its state directly.
    std::memset(ca.sqlerrp, ' ', sizeof ca.sqlerrp);
    std::memset(ca.sqlwarn, ' ', sizeof ca.sqlwarn);
    std::memset(ca.sqlstate, ' ', sizeof ca.sqlstate);
    if (code != 0) sqlofica(&ca);
    else std::memcpy(ca.sqlstate, "00000", 5);
    return ca;
}

}  // namespace kvtpeers::record
