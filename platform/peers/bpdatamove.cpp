// IMPORT and EXPORT on the back end's current connection through the
// administration interface's import and export calls: the record's file
// name is taken in the folder that the front end sent, and the calls'
// counters go back into the record.
#include <cstring>
#include <string>
#include <vector>

#include "bprecord.h"
#include "bpsql.h"
#include "clprecords.h"
#include "sqlu.h"

namespace kvtpeers {

using namespace record;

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
constexpr uint32_t kFileWidth = 261, kTypeWidth = 16, kModifierRoom = 256;
constexpr uint32_t kImportRestart = 0x1bc08, kImportCommitSlot = 1, kImportCommitAddress = 0x1bc18;
constexpr uint32_t kImportCounters = 0x1bd2c, kExportRows = 0x19d74, kLobEntry = 220;

// The file name in the folder the front end ran in; empty (the refusal
// flag set) when that folder cannot be used.
std::string fileInFolder(BpOutput& out, const Record& r) {
    const std::string folder = frontEndFolder(out, r.folder);
    return folder.empty() ? folder : inFolder(folder, text(out, r.file, kFileWidth));
}

// The LOB path list of the record, as the calls take it (they refuse it).
sqlu_media_list* lobPaths(MediaList& list, BpOutput& out, const Record& r) {
    return list.of(out, SQLU_LOCAL_MEDIA, r.lobCount, static_cast<int>(r.lobSlot), kLobEntry);
}

}  // namespace

void BpSql::importData(BpOutput& out) {
    if (!useCurrent()) return out.block(noConnection());
    const std::string file = fileInFolder(out, kImport);
    sqlca ca = freshSqlca();
    if (file.empty()) return out.block(ca);
    std::vector<char> action = counted(countedText(out, kImport.action, kImport.type - kImport.action - 2));
    const std::string modifierText = countedText(out, kImport.modifiers, kModifierRoom);
    std::vector<char> modifiers = counted(modifierText);
    sqluimpt_in input{sizeof input, 0, static_cast<uint32_t>(get(out, kImportRestart, 4))};
    const std::string commit = get(out, kImportCommitAddress, 4) ? out.attached(kImportCommitSlot) : std::string();
    if (commit.size() >= 4) std::memcpy(&input.commitcnt, commit.data(), 4);
    sqluimpt_out output{sizeof output, 0, 0, 0, 0, 0, 0};
    MediaList lobs;
    Columns columns;
    const std::string type = text(out, kImport.type, kTypeWidth), messages = text(out, kImport.messages, kFileWidth);
    sqluimpr_api(file.c_str(), lobPaths(lobs, out, kImport), columns.of(out, 0), asSqlchar(action), type.c_str(),
                 modifierText.empty() ? nullptr : asSqlchar(modifiers), messages.empty() ? nullptr : messages.c_str(),
                 0, &input, &output, nullptr, nullptr, &ca);
    const uint32_t counters[] = {output.rowsRead,     output.rowsSkipped,  output.rowsInserted,
                                 output.rowsUpdated,  output.rowsRejected, output.rowsCommitted};
    for (uint32_t i = 0; i < 6; ++i) put(out, kImportCounters + 8 * i, 8, counters[i]);
    out.block(ca);
}

void BpSql::exportData(BpOutput& out) {
    if (!useCurrent()) return out.block(noConnection());
    const std::string file = fileInFolder(out, kExport);
    sqlca ca = freshSqlca();
    if (file.empty()) return out.block(ca);
    std::vector<char> action = counted(countedText(out, kExport.action, kExport.type - kExport.action - 2));
    const std::string modifierText = countedText(out, kExport.modifiers, kModifierRoom);
    std::vector<char> modifiers = counted(modifierText);
    const std::string type = text(out, kExport.type, kTypeWidth), messages = text(out, kExport.messages, kFileWidth);
    sqluexpt_out output{sizeof output, 0};
    MediaList lobs;
    sqluexpr_api(file.c_str(), lobPaths(lobs, out, kExport), nullptr, nullptr, asSqlchar(action), type.c_str(),
                 modifierText.empty() ? nullptr : asSqlchar(modifiers), messages.empty() ? nullptr : messages.c_str(),
                 0, &output, nullptr, &ca);
    put(out, kExportRows, 4, output.rowsExported);
    out.block(ca);
}

}  // namespace kvtpeers
