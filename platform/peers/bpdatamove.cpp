// IMPORT and EXPORT on the back end's current connection through the
// administration interface's import and export calls: the record's file
// name is taken in the folder that the front end sent, and the calls'
// counters go back into the record.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "bpsql.h"
#include "clprecords.h"
#include "sqlu.h"

namespace kvtpeers {

namespace {

// The parts of the two records that the calls take.
struct Record {
    uint32_t folder;  // the drive (3 bytes), then the folder (261 bytes); the refusal flag at +0x108
    uint32_t file, lobCount, lobSlot, action, type, modifiers, messages;
};
constexpr Record kImport = {.folder = 0x1bd60, .file = 0x1fa4, .lobCount = 0x9b3c, .lobSlot = 0, .action = 0xab14,
                            .type = 0x1ab18, .modifiers = 0x1ab28, .messages = 0x1bc24};
constexpr Record kExport = {.folder = 0x19d7e, .file = 0x1fa4, .lobCount = 0x20b0, .lobSlot = 0, .action = 0x9b50,
                            .type = 0x19b54, .modifiers = 0x19b64, .messages = 0x19c68};
constexpr uint32_t kFolderText = 3, kFolderWidth = 261, kRefused = 0x108, kFileWidth = 261, kTypeWidth = 16;
constexpr uint32_t kImportRestart = 0x1bc08, kImportCommitSlot = 1, kImportCommitAddress = 0x1bc18;
constexpr uint32_t kImportCounters = 0x1bd2c, kExportRows = 0x19d74, kLobEntry = 220;
constexpr uint32_t kMethodRoom = 1012, kMethodEntry = 8;

uint8_t* parms(BpOutput& out) { return out.cmdcb() + CLPF_cmd_parms.offset; }

uint64_t get(BpOutput& out, uint32_t offset, uint32_t width) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(parms(out)[offset + i]) << (8 * i);
    return v;
}

void put(BpOutput& out, uint32_t offset, uint32_t width, uint64_t value) {
    for (uint32_t i = 0; i < width; ++i) parms(out)[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string text(BpOutput& out, uint32_t offset, uint32_t width) {
    const char* start = reinterpret_cast<const char*>(parms(out) + offset);
    return std::string(start, strnlen(start, width));
}

std::string slashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// The file name in the folder the front end ran in; empty (the refusal
// flag set) when that folder cannot be used.
std::string inFolder(BpOutput& out, const Record& r) {
    const std::string folder = slashes(text(out, r.folder + kFolderText, kFolderWidth));
    struct stat st {};
    if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        put(out, r.folder + kRefused, 2, 1);
        return {};
    }
    const std::string file = slashes(text(out, r.file, kFileWidth));
    return file.empty() || file[0] == '/' ? file : folder + "/" + file;
}

// A counted text for the calls.
std::vector<char> counted(const std::string& text) {
    std::vector<char> area(sizeof(uint16_t) + text.size() + 1);
    const uint16_t length = static_cast<uint16_t>(text.size());
    std::memcpy(area.data(), &length, sizeof length);
    std::memcpy(area.data() + sizeof length, text.data(), text.size());
    return area;
}

std::string countedText(BpOutput& out, uint32_t lengthOffset) {
    const size_t length = static_cast<size_t>(get(out, lengthOffset, 2));
    return std::string(reinterpret_cast<const char*>(parms(out) + lengthOffset + 2), length);
}

// The LOB path list of the record, as the calls take it (they refuse it).
struct LobPaths {
    std::vector<sqlu_media_entry> entries;
    sqlu_media_list list{};
    sqlu_media_list* of(BpOutput& out, const Record& r) {
        const uint32_t count = static_cast<uint32_t>(get(out, r.lobCount, 4));
        if (count == 0) return nullptr;
        const std::string block = out.attached(static_cast<int>(r.lobSlot));
        for (uint32_t i = 0; i < count && (i + 1) * kLobEntry <= block.size(); ++i) {
            sqlu_media_entry e{};
            std::memcpy(&e, block.data() + i * kLobEntry, kLobEntry);
            e.media_entry[sizeof e.media_entry - 1] = 0;
            entries.push_back(e);
        }
        list.media_type = 'L';
        list.sessions = static_cast<int32_t>(entries.size());
        list.target.media = entries.data();
        return &list;
    }
};

// The import's column method: the default, or the positions of METHOD P
// (other methods go to the call, which refuses them).
struct Columns {
    std::vector<char> area;
    sqldcol* of(BpOutput& out) {
        const uint16_t method = static_cast<uint16_t>(get(out, 0, 2));
        const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(get(out, 2, 2)), kMethodRoom);
        if (method == SQL_METH_D) return nullptr;
        area.assign(sizeof(sqldcol) + sizeof(sqldcoln) * (count ? count : 1), 0);
        sqldcol* columns = reinterpret_cast<sqldcol*>(area.data());
        columns->dcolmeth = static_cast<int16_t>(method);
        columns->dcolnum = static_cast<int16_t>(count);
        for (uint32_t i = 0; i < count; ++i)
            columns->dcolname[i].dcolnlen = static_cast<int16_t>(get(out, 4 + i * kMethodEntry, 2));
        return columns;
    }
};

sqlca freshSqlca() {
    sqlca ca{};
    std::memcpy(ca.sqlcaid, "SQLCA   ", 8);
    ca.sqlcabc = sizeof(sqlca);
    return ca;
}

}  // namespace

void BpSql::importData(BpOutput& out) {
    if (!useCurrent()) return out.block(noConnection());
    const std::string file = inFolder(out, kImport);
    sqlca ca = freshSqlca();
    if (file.empty()) return out.block(ca);
    const std::vector<char> action = counted(countedText(out, kImport.action));
    const std::string modifierText = countedText(out, kImport.modifiers);
    const std::vector<char> modifiers = counted(modifierText);
    sqluimpt_in input{sizeof input, 0, static_cast<uint32_t>(get(out, kImportRestart, 4))};
    const std::string commit = get(out, kImportCommitAddress, 4) ? out.attached(kImportCommitSlot) : std::string();
    if (commit.size() >= 4) std::memcpy(&input.commitcnt, commit.data(), 4);
    sqluimpt_out output{sizeof output, 0, 0, 0, 0, 0, 0};
    LobPaths lobs;
    Columns columns;
    const std::string type = text(out, kImport.type, kTypeWidth), messages = text(out, kImport.messages, kFileWidth);
    sqluimpr_api(file.c_str(), lobs.of(out, kImport), columns.of(out),
                 reinterpret_cast<sqlchar*>(const_cast<char*>(action.data())), type.c_str(),
                 modifierText.empty() ? nullptr : reinterpret_cast<sqlchar*>(const_cast<char*>(modifiers.data())),
                 messages.empty() ? nullptr : messages.c_str(), 0, &input, &output, nullptr, nullptr, &ca);
    const uint32_t counters[] = {output.rowsRead,     output.rowsSkipped,  output.rowsInserted,
                                 output.rowsUpdated,  output.rowsRejected, output.rowsCommitted};
    for (uint32_t i = 0; i < 6; ++i) put(out, kImportCounters + 8 * i, 8, counters[i]);
    out.block(ca);
}

void BpSql::exportData(BpOutput& out) {
    if (!useCurrent()) return out.block(noConnection());
    const std::string file = inFolder(out, kExport);
    sqlca ca = freshSqlca();
    if (file.empty()) return out.block(ca);
    const std::vector<char> action = counted(countedText(out, kExport.action));
    const std::string modifierText = countedText(out, kExport.modifiers);
    const std::vector<char> modifiers = counted(modifierText);
    const std::string type = text(out, kExport.type, kTypeWidth), messages = text(out, kExport.messages, kFileWidth);
    sqluexpt_out output{sizeof output, 0};
    LobPaths lobs;
    sqluexpr_api(file.c_str(), lobs.of(out, kExport), nullptr, nullptr,
                 reinterpret_cast<sqlchar*>(const_cast<char*>(action.data())), type.c_str(),
                 modifierText.empty() ? nullptr : reinterpret_cast<sqlchar*>(const_cast<char*>(modifiers.data())),
                 messages.empty() ? nullptr : messages.c_str(), 0, &output, nullptr, &ca);
    put(out, kExportRows, 4, output.rowsExported);
    out.block(ca);
}

}  // namespace kvtpeers
