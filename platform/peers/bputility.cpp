// The utility commands through the utility interface of the administration
// API: BACKUP, RESTORE, ROLLFORWARD and LIST HISTORY by the record's alias,
// LOAD, QUERY LOAD and QUIESCE TABLESPACES FOR TABLE on the back end's current
// connection. Each turns the record's fields, as the front end's actions
// filled them, into the call's arguments, and the call's outputs back into
// the record and message lines. Every name the person typed is taken in the
// folder the front end ran in; the files of a load are this process's to
// read (the interface streams them to the node), so the node never opens a
// path that was typed. An interrupt during a call reaches the node through
// the interface (cancel()), and the call ends with the node's code.
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bprecord.h"
#include "bpsql.h"
#include "clprecords.h"
#include "sqleapp.h"
#include "sqlo.h"
#include "sqloinst.h"
#include "sqlomsg.h"
#include "sqlu.h"

namespace kvtpeers {

using namespace record;

namespace {

// The answer for a request the interface has no form for. It goes out before an interface call is
// made, so nothing has been started on the node when it is seen.
constexpr int32_t kNotSupported = -1297;
constexpr int32_t kInterrupted = -952;
constexpr int32_t kUtilityFile = -3508;  // %1 kind, %2 reason, %3 path
// Widths in bytes of text fields that several records share. They match the gaps between the
// offsets below: in BackupRecord the user starts at 0x9, and 0x9 + 1025 = 0x40a is where the
// password starts.
constexpr uint32_t kUserWidth = 1025, kPasswordWidth = 19, kAliasWidth = 9, kPathWidth = 261;
constexpr uint32_t kMediaEntry = 220, kLocationEntry = 260;
constexpr uint16_t kHistorySlots = 1000;  // table-space names an entry may bring
constexpr uint32_t kNodeReplies = SQLU_MAX_NODE_INFO;

// Turns an optional field that was left empty into a null argument. The pointer borrows the
// string's buffer, so the string has to stay alive and unchanged until the interface call has
// returned.
const char* orNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// A media list whose paths did not fit: the interface's file error.
sqlca pathTooLong(const MediaList& media) { return codeSqlca(kUtilityFile, {"path", "1", media.lastPath()}); }

// Reads a fixed-width field that may fill its whole width without a terminating NUL: the length
// stops at the first NUL or at width, whichever comes first.
std::string field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// ------------------------------------------------------------ BACKUP

struct BackupRecord {
    // Byte offsets into the request's record, to be used with the width that get() or text() is
    // given. A wrong offset still compiles and silently reads a neighbouring field, so change one
    // only together with the side that fills the record.
    static constexpr uint32_t alias = 0x0, user = 0x9, password = 0x40a, bufferSize = 0x420, online = 0x424,
                              kind = 0x428, answer = 0x42c, timestamp = 0x451, buffers = 0x460, spaceCount = 0x464,
                              media = 0x46c, targets = 0x470, parallelism = 0x788, compress = 0x78c,
                              directory = 0xc98;
    // Slots are the numbers of the blocks attached to the request. The record holds the counts
    // (spaceCount, targets), while the entries themselves arrive in these blocks.
    static constexpr int spaceSlot = 0, targetSlot = 1;
    // The room for the returned timestamp: 0x451 + 15 = 0x460, where buffers begins, so a larger
    // width would overwrite that field.
    static constexpr uint32_t timestampWidth = 15;
};

// ------------------------------------------------------------ RESTORE

struct RestoreRecord {
    static constexpr uint32_t alias = 0x0, into = 0x9, user = 0x12, password = 0x413, bufferSize = 0x428,
                              withoutRollforward = 0x42c, withoutLinks = 0x430, kind = 0x434, online = 0x438,
                              answer = 0x440, timestamp = 0x465, targetPath = 0x474, report = 0x54c,
                              buffers = 0x64c, spaceCount = 0x758, media = 0x760, sources = 0x764,
                              parallelism = 0xa7c, directory = 0xc8c;
    // The reverse of the backup's numbering: here the media come in slot 0 and the table spaces in
    // slot 1.
    static constexpr int spaceSlot = 1, sourceSlot = 0;
    static constexpr uint32_t timestampWidth = 27, reportWidth = 256;
};

// ------------------------------------------------------------ ROLLFORWARD

struct RollforwardRecord {
    // The offsets are not listed in record order: directory (0x574) lies before droppedTable
    // (0x67e) and exportFolder (0x69e).
    static constexpr uint32_t alias = 0x0, action = 0x14, stopTime = 0x18, user = 0x33, password = 0x434,
                              overflow = 0x447, logPathCount = 0x548, online = 0x550, spaceCount = 0x554,
                              droppedTable = 0x67e, exportFolder = 0x69e, directory = 0x574;
    static constexpr int logPathSlot = 1, spaceSlot = 0;
    // The stop time fills 0x18 to 0x33, where user starts, and droppedWidth comes to 32 bytes, the
    // gap up to exportFolder.
    static constexpr uint32_t stopTimeWidth = 27, overflowWidth = 256, droppedWidth = 0x69e - 0x67e;
};

// ------------------------------------------------------------ LIST HISTORY

struct HistoryRecord {
    static constexpr uint32_t alias = 0x0, since = 0x13, object = 0x2e, filter = 0x174;
    // The since field runs from 0x13 up to object at 0x2e, which is 27 bytes. The object field has
    // 0x142 = 322 bytes, the same room that QUERY LOAD and QUIESCE give a table name.
    static constexpr uint32_t sinceWidth = 27, objectWidth = 0x170 - 0x2e;
};

// ------------------------------------------------------------ LOAD

struct LoadRecord {
    static constexpr uint32_t sourceKind = 0x0, sourceCount = 0x4, lobType = 0xc, lobCount = 0x10, method = 0x18,
                              action = 0x1fbc, fileType = 0x1aa1c, modifiers = 0x1aa2c, messageFile = 0x1ab34,
                              remoteFile = 0x1ac39, answer = 0x1ad3e, rowCount = 0x1ad40, restartCount = 0x1ad48,
                              saveCount = 0x1ad54, dataBuffer = 0x1ad58, sortBuffer = 0x1ad5c,
                              warningCount = 0x1ad60, holdQuiesce = 0x1ad64, cpu = 0x1ad66, disk = 0x1ad68,
                              nonrecoverable = 0x1ad6a, indexing = 0x1ad6c, restartPhase = 0x1ad74,
                              statistics = 0x1ad75, counters = 0x1ad78, workType = 0x1ada8, workCount = 0x1adac,
                              copyType = 0x1adb4, copyCount = 0x1adb8, nullCount = 0x1afc8, nulls = 0x1afcc,
                              directory = 0x1bfb7, refusalAt = 0x109;
    // Four attached blocks, one for each media list of the call. The entries of the source block
    // are kLocationEntry bytes wide, those of the other three kMediaEntry.
    static constexpr int sourceSlot = 0, lobSlot = 1, workSlot = 2, copySlot = 3;
    // The null indicators are 4 bytes each, so 1012 of them fill 0x1afcc to 0x1bf9c and end before
    // directory at 0x1bfb7. nullRoom is the bound that keeps a larger count from reading on into
    // the fields behind them.
    static constexpr uint32_t fileTypeWidth = 16, nullRoom = 1012, modifierRoom = 256;
};

// ------------------------------------------------------------ QUERY LOAD

struct QueryLoadRecord {
    // The counters are twelve 4-byte values: 0x500 + 48 = 0x530, exactly where state begins. A
    // thirteenth would overwrite it.
    static constexpr uint32_t namesFile = 0x0, messageFile = 0x4, directory = 0x20e, table = 0x318,
                              tableWidth = 0x45a - 0x318, summary = 0x4fc, counters = 0x500, state = 0x530,
                              isFile = 0x534, delta = 0x53c;
};

// ------------------------------------------------------------ ARCHIVE LOG

struct ArchiveRecord {
    static constexpr uint32_t alias = 0x0, user = 0x13, password = 0x414, scope = 0x428, count = 0x42a;
    static constexpr int listSlot = 0;
    // The two values of scope that archiveLog() takes. Another value is refused there.
    static constexpr uint16_t listed = 0, all = 1;
};

// ------------------------------------------------------------ QUIESCE TABLESPACES FOR TABLE

struct QuiesceRecord {
    // The table name fills the record up to mode, so its width and the offset of mode are the same
    // number and have to change together.
    static constexpr uint32_t table = 0x0, tableWidth = 0x142, mode = 0x142;
};

// The lines of one history entry, in the columns of the header.
std::string historyLine(const sqluhinfo& e) {
    // snprintf cuts a line that would be longer than this buffer, so long names shorten the line
    // and do not overrun it.
    char line[600];
    // A table with a qualifier is shown as "S.T"; without one the name stands alone, with no
    // leading dot.
    const std::string table = field(e.tableQualifier, sizeof e.tableQualifier).empty()
                                  ? field(e.tableName, sizeof e.tableName)
                                  : field(e.tableQualifier, sizeof e.tableQualifier) + "." +
                                        field(e.tableName, sizeof e.tableName);
    // The column widths here have to agree with the two header lines that listHistory() sends. The
    // values come from fields that may lack a terminator, hence field() around each; the codes are
    // cut to two characters.
    std::snprintf(line, sizeof line, " %-2s %-3s %-18s %-4s %-3s %-12s %-12s %s", field(e.operation, 2).c_str(),
                  field(e.object, 2).c_str(), field(e.objectPart, sizeof e.objectPart).c_str(),
                  field(e.operationType, 2).c_str(), field(e.deviceType, 2).c_str(),
                  field(e.firstLog, sizeof e.firstLog).c_str(), field(e.lastLog, sizeof e.lastLog).c_str(),
                  table.c_str());
    // An entry without a table ends in the padding of the columns before it. The loop below strips
    // it, so an entry with nothing but operation "B" becomes " B".
    std::string text = line;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

// Marks a utility call under way, for the interrupt's canceller.
class BpSql::UtilityRun {
public:
    // The flag is set for the lifetime of this object, so the callers open an inner block around
    // nothing but the interface call. An interrupt that comes while arguments are prepared or an
    // answer is written is then not sent to the node.
    explicit UtilityRun(BpSql& sql) : m_sql(sql) { m_sql.m_utilityRunning = true; }
    // The flag is cleared, not counted: nesting two of these would clear it while the outer call
    // is still running.
    ~UtilityRun() { m_sql.m_utilityRunning = false; }
    UtilityRun(const UtilityRun&) = delete;
    UtilityRun& operator=(const UtilityRun&) = delete;

private:
    BpSql& m_sql;
};

// This list and the switch in runUtility() have to stay in step. An id added here alone would be
// accepted and then answered with kNotSupported.
bool BpSql::servesUtility(int32_t id) {
    switch (id) {
    case kUtilityBackup: case kUtilityListHistory: case kUtilityLoad: case kUtilityQuiesce: case kUtilityRestore:
    case kUtilityRollforward: case kUtilityArchiveLog: case kUtilityQueryLoad:
        return true;
    default:
        return false;
    }
}

void BpSql::runUtility(int32_t id, BpOutput& out) {
    // An interrupt that came before the call started ends the command here.
    if (m_cancelled) return out.block(codeSqlca(kInterrupted));
    switch (id) {
    case kUtilityBackup: return backup(out);
    case kUtilityRestore: return restore(out);
    case kUtilityRollforward: return rollforward(out);
    case kUtilityListHistory: return listHistory(out);
    case kUtilityLoad: return load(out);
    case kUtilityQueryLoad: return queryLoad(out);
    case kUtilityQuiesce: return quiesce(out);
    case kUtilityArchiveLog: return archiveLog(out);
    default: return out.block(codeSqlca(kNotSupported));
    }
}

void BpSql::backup(BpOutput& out) {
    using R = BackupRecord;
    // Relative names are resolved against this folder, so it is read first. When it comes back
    // empty the command ends before a path is built or the interface is called.
    const std::string folder = frontEndFolder(out, R::directory);
    if (folder.empty()) return out.block(freshSqlca());
    // The interface takes no compression: an image asked to be compressed
    // is not taken uncompressed in its stead.
    if (get(out, R::compress, 2) != 0) return out.block(codeSqlca(kNotSupported));
    MediaList media;
    const char type = static_cast<char>(get(out, R::media, 1));
    // A media type of zero in the record means local files. The list is obtained from media, which
    // therefore stays in scope until the call is over.
    sqlu_media_list* list = media.of(out, type ? type : SQLU_LOCAL_MEDIA, R::targets, R::targetSlot, kMediaEntry, folder);
    if (media.tooLong) return out.block(pathTooLong(media));
    Tablespaces spaces;
    const std::string alias = text(out, R::alias, kAliasWidth), user = text(out, R::user, kUserWidth);
    std::string password = text(out, R::password, kPasswordWidth);
    // Zeroed so that a call that fails before filling them leaves empty strings, not stray bytes,
    // for the record.
    char applicationId[SQLU_APPLICATION_ID_SIZE] = {}, timestamp[SQLU_TIME_STAMP_SIZE] = {};
    uint32_t size = 0;
    sqlca ca = freshSqlca();
    {
        UtilityRun running(*this);
        sqlubkp(alias.c_str(), static_cast<uint32_t>(get(out, R::bufferSize, 4)),
                get(out, R::online, 4) ? SQLUB_ONLINE : SQLUB_OFFLINE, static_cast<uint32_t>(get(out, R::kind, 4)),
                static_cast<uint32_t>(get(out, R::answer, 4)), applicationId, timestamp,
                static_cast<uint32_t>(get(out, R::buffers, 4)), spaces.of(out, R::spaceCount, R::spaceSlot), list,
                orNull(user), orNull(password), nullptr, nullptr, nullptr,
                static_cast<uint32_t>(get(out, R::parallelism, 4)), &size, nullptr, nullptr, &ca);
    }
    // The password is held in a string that is not const so that this copy can be overwritten once
    // the call is done. It must not move above the call, which reads the same buffer.
    std::fill(password.begin(), password.end(), '\0');
    // Put into the record before block() answers. This happens on failure too, where the zeroed
    // buffer gives an empty timestamp unless the call had already set one.
    putText(out, R::timestamp, R::timestampWidth, field(timestamp, sizeof timestamp));
    out.block(ca);
}

void BpSql::restore(BpOutput& out) {
    using R = RestoreRecord;
    const std::string folder = frontEndFolder(out, R::directory);
    if (folder.empty()) return out.block(freshSqlca());
    MediaList media;
    const char type = static_cast<char>(get(out, R::media, 1));
    sqlu_media_list* list = media.of(out, type ? type : SQLU_LOCAL_MEDIA, R::sources, R::sourceSlot, kMediaEntry, folder);
    if (media.tooLong) return out.block(pathTooLong(media));
    Tablespaces spaces;
    const std::string alias = text(out, R::alias, kAliasWidth), into = text(out, R::into, kAliasWidth);
    const std::string user = text(out, R::user, kUserWidth);
    std::string password = text(out, R::password, kPasswordWidth);
    const std::string timestamp = text(out, R::timestamp, R::timestampWidth);
    const std::string targetPath = text(out, R::targetPath, kPathWidth);
    const std::string report = text(out, R::report, R::reportWidth);
    // An omitted path stays empty and reaches the interface as null. Passing it through inFolder()
    // would turn "not given" into a path.
    const std::string path = targetPath.empty() ? "" : inFolder(folder, targetPath);
    const std::string reportFile = report.empty() ? "" : inFolder(folder, report);
    char applicationId[SQLU_APPLICATION_ID_SIZE] = {};
    sqlca ca = freshSqlca();
    {
        UtilityRun running(*this);
        // The arguments are positional and many share a type, so the compiler does not notice two
        // that are swapped. The optional texts go through orNull(), while the alias is passed even
        // when it is empty.
        sqlurestore(alias.c_str(), orNull(into), static_cast<uint32_t>(get(out, R::bufferSize, 4)),
                    static_cast<uint32_t>(get(out, R::withoutRollforward, 4)),
                    static_cast<uint32_t>(get(out, R::withoutLinks, 4)), static_cast<uint32_t>(get(out, R::kind, 4)),
                    get(out, R::online, 4) ? SQLUB_ONLINE : SQLUB_OFFLINE, static_cast<uint32_t>(get(out, R::answer, 4)),
                    applicationId, orNull(timestamp), orNull(path), static_cast<uint32_t>(get(out, R::buffers, 4)),
                    orNull(reportFile), spaces.of(out, R::spaceCount, R::spaceSlot), list, orNull(user),
                    orNull(password), nullptr, nullptr, nullptr, static_cast<uint32_t>(get(out, R::parallelism, 4)),
                    nullptr, nullptr, nullptr, &ca);
    }
    std::fill(password.begin(), password.end(), '\0');
    out.block(ca);
}

void BpSql::rollforward(BpOutput& out) {
    using R = RollforwardRecord;
    const std::string folder = frontEndFolder(out, R::directory);
    if (folder.empty()) return out.block(freshSqlca());
    const std::string alias = text(out, R::alias, kAliasWidth), user = text(out, R::user, kUserWidth);
    std::string password = text(out, R::password, kPasswordWidth);
    char stopTime[R::stopTimeWidth] = {};
    // Keeps at most 26 characters and the NUL. Unlike the optional names below, the stop time is
    // passed as a buffer even when it is empty, so the interface then gets "" and not null.
    std::snprintf(stopTime, sizeof stopTime, "%s", text(out, R::stopTime, R::stopTimeWidth).c_str());
    const std::string overflow = text(out, R::overflow, R::overflowWidth);
    const std::string overflowPath = overflow.empty() ? "" : inFolder(folder, overflow);
    const std::string dropped = text(out, R::droppedTable, R::droppedWidth);
    const std::string exportFolder = text(out, R::exportFolder, kPathWidth);
    const std::string exportPath = exportFolder.empty() ? "" : inFolder(folder, exportFolder);
    // The further log paths travel as the record holds them (260-byte
    // entries: node, length, path).
    std::vector<sqlurf_newlogpath> logPaths;
    const std::string block = out.attached(R::logPathSlot);
    // The record's count is not relied on alone: the loop also stops at the last whole entry in
    // the block. A count of 5 with a block of three entries gives three paths, and a slot that
    // brought nothing gives none.
    for (uint32_t i = 0; i < get(out, R::logPathCount, 4) && (i + 1) * sizeof(sqlurf_newlogpath) <= block.size(); ++i) {
        // Copied out with memcpy because the bytes of a string need not be aligned for the
        // structure.
        sqlurf_newlogpath p{};
        std::memcpy(&p, block.data() + i * sizeof p, sizeof p);
        // Forces a terminator and then measures the path again, so the length handed on agrees
        // with the text even when the entry's own length did not.
        p.logpath[sizeof p.logpath - 1] = 0;
        p.pathlen = static_cast<uint16_t>(strnlen(p.logpath, sizeof p.logpath));
        logPaths.push_back(p);
    }
    Tablespaces spaces;
    // The structure holds pointers into the local strings and vectors above. They have to outlive
    // sqluroll_api() and must not be changed between here and the call.
    sqlurf_input input{};
    input.version = SQLU_RFWD_VERSION;
    input.dbAlias = alias.c_str();
    input.callerAction = static_cast<uint16_t>(get(out, R::action, 4));
    input.stopTime = stopTime;
    input.userName = orNull(user);
    input.password = orNull(password);
    input.overflowLogPath = orNull(overflowPath);
    // The count comes from the entries actually taken, not from the record, since the loop may
    // have stopped early.
    input.numChngLgOvrflw = static_cast<uint16_t>(logPaths.size());
    input.chngLogOvrflw = logPaths.empty() ? nullptr : logPaths.data();
    input.connectMode = static_cast<uint16_t>(get(out, R::online, 4));
    input.allNodeFlag = 1;
    // Tells the interface how many replies fit. It has to equal the size of the nodes vector
    // below.
    input.numNodeInfo = kNodeReplies;
    input.droppedTblId = orNull(dropped);
    input.exportDir = orNull(exportPath);
    input.tablespaces = spaces.of(out, R::spaceCount, R::spaceSlot);
    char applicationId[SQLU_APPLICATION_ID_SIZE] = {};
    int32_t replies = 0;
    std::vector<sqlurf_info> nodes(kNodeReplies);
    sqlurf_output output{applicationId, &replies, nodes.data()};
    sqlca ca = freshSqlca();
    {
        UtilityRun running(*this);
        sqluroll_api(&input, &output, &ca);
    }
    std::fill(password.begin(), password.end(), '\0');
    out.block(ca);
    // Only a code of exactly zero is followed by the report: with a warning as with an error, the
    // block is the whole answer.
    if (ca.sqlcode != 0) return;
    // The status of each node that answered.
    out.line("");
    out.line("                                 Rollforward Status");
    out.line("");
    out.line(" Input database alias                   = " + alias);
    out.line(" Number of nodes have returned status   = " + std::to_string(replies));
    // The number of replies comes from the interface, so it is also bounded by the room in nodes.
    // The count printed above is the reported one and may exceed the nodes listed.
    for (int32_t i = 0; i < replies && i < static_cast<int32_t>(kNodeReplies); ++i) {
        const sqlurf_info& n = nodes[static_cast<size_t>(i)];
        out.line("");
        out.line(" Node number                            = " + std::to_string(n.nodenum));
        out.line(" Rollforward status                     = " + std::to_string(n.state));
        out.line(" Next log file to be read               = " + field(n.nextarclog, sizeof n.nextarclog));
        out.line(" Log files processed                    = " + field(n.firstarcdel, sizeof n.firstarcdel) + " - " +
                 field(n.lastarcdel, sizeof n.lastarcdel));
        out.line(" Last committed transaction             = " + field(n.lastcommit, sizeof n.lastcommit));
    }
    out.line("");
    out.last();
}

void BpSql::listHistory(BpOutput& out) {
    using R = HistoryRecord;
    const std::string alias = text(out, R::alias, kAliasWidth), since = text(out, R::since, R::sinceWidth);
    const std::string object = text(out, R::object, R::objectWidth);
    uint16_t count = 0, handle = 0;
    sqlca ca = freshSqlca();
    {
        UtilityRun running(*this);
        // Opens a scan of the history: count says how many entries to read, and handle ties the
        // reads and the close below to this scan.
        sqluhops(alias.c_str(), orNull(since), orNull(object), &count, &handle,
                 static_cast<uint16_t>(get(out, R::filter, 2)), nullptr, &ca);
    }
    // Only a negative code stops here, with no scan to close. After a warning the entries are
    // still read and the handle is closed.
    if (ca.sqlcode < 0) return out.block(ca);
    // One buffer for all entries, with space for kHistorySlots table-space names behind the fixed
    // part. It is bytes, not a sqluhinfo, because the entry is longer than its declared type.
    std::vector<uint8_t> room(SQLUH_INFO_SIZE + (kHistorySlots - 1u) * SQLU_TABLESPACE_NAME_SIZE + 64, 0);
    std::vector<std::string> lines;
    sqlca entryCa = freshSqlca();
    for (uint16_t i = 0; i < count; ++i) {
        // Cleared before each read, so that a short entry does not show leftovers of the one
        // before it.
        std::fill(room.begin(), room.end(), 0);
        auto* entry = reinterpret_cast<sqluhinfo*>(room.data());
        std::memcpy(entry->eyeCatcher, "SQLUHINF", 8);
        // Has to agree with the size of room: a larger value would let the interface write past
        // the buffer.
        entry->tablespaceCapacity = kHistorySlots;
        entryCa = freshSqlca();
        sqluhgne(handle, nullptr, entry, &entryCa);
        // An error and a warning both end the loop; the sign of the code decides below whether the
        // command failed.
        if (entryCa.sqlcode != 0) break;
        // The entry becomes text at once, because the next round reuses the buffer.
        lines.push_back(historyLine(*entry));
    }
    // The close has its own sqlca, so its outcome replaces neither that of the open nor that of a
    // read. It comes before the answers, so the handle is released on the failure path too.
    sqlca closed = freshSqlca();
    sqluhcls(handle, nullptr, &closed);
    // A failed read of an entry is the command's outcome; the end of the
    // scan is not.
    if (entryCa.sqlcode < 0) return out.block(entryCa);
    out.block(ca);
    if (ca.sqlcode != 0) return;
    out.line("");
    out.line("                    List History File for " + alias);
    out.line("");
    // Counts the entries read, which can be fewer than count when the loop ended early.
    out.line("Number of matching file entries = " + std::to_string(lines.size()));
    out.line("");
    out.line(" Op Obj Timestamp+Sequence Type Dev Earliest Log Current Log  Table");
    out.line(" -- --- ------------------ ---- --- ------------ ------------ ------------------");
    for (const std::string& line : lines) out.line(line);
    out.line("");
    out.last();
    // The front end reads the final answer after the lines.
    out.block(ca);
}

void BpSql::load(BpOutput& out) {
    using R = LoadRecord;
    // LOAD works on the CLI's current connection and not on an alias from the record, so that
    // connection has to be made current before anything else.
    if (!useCurrent()) return out.block(noConnection());
    const std::string folder = frontEndFolder(out, R::directory, R::refusalAt);
    if (folder.empty()) return out.block(freshSqlca());
    // Rows of a cursor are the server's to read: not this back end's.
    if (get(out, R::sourceKind, 1) == 'Q') return out.block(codeSqlca(kNotSupported));
    // The files named (LOAD FROM and LOAD CLIENT alike) are read by this
    // process, as the person may read them, and the interface streams them
    // to the node as client media: the node never opens a typed path.
    MediaList sources, lobs, work, copy;
    sqlu_media_list* source =
        sources.of(out, SQLU_LOCAL_MEDIA, R::sourceCount, R::sourceSlot, kLocationEntry, folder);
    sqlu_media_list* lobPaths = lobs.of(out, SQLU_LOCAL_MEDIA, R::lobCount, R::lobSlot, kMediaEntry, folder);
    sqlu_media_list* workPaths = work.of(out, SQLU_LOCAL_MEDIA, R::workCount, R::workSlot, kMediaEntry, folder);
    const char copyType = static_cast<char>(get(out, R::copyType, 1));
    // Without a copy count there is no copy target: the call gets null and the type byte is not
    // used. Otherwise the type is passed as it stands, with no default.
    sqlu_media_list* copyTarget = get(out, R::copyCount, 4) == 0
                                      ? nullptr
                                      : copy.of(out, copyType, R::copyCount, R::copySlot, kMediaEntry, folder);
    for (const MediaList* m : {&sources, &lobs, &work, &copy})
        if (m->tooLong) return out.block(pathTooLong(*m));
    Columns columns;
    // The action and modifier texts stay in named vectors because the call takes pointers to them.
    // Whether modifiers were given is judged by the plain text, not by its counted form.
    std::vector<char> action = counted(countedText(out, R::action, R::fileType - R::action - 2));
    const std::string modifierText = countedText(out, R::modifiers, R::modifierRoom);
    std::vector<char> modifiers = counted(modifierText);
    const std::string type = text(out, R::fileType, R::fileTypeWidth);
    const std::string messages = text(out, R::messageFile, kPathWidth);
    const std::string messageFile = messages.empty() ? "" : inFolder(folder, messages);
    const std::string remote = text(out, R::remoteFile, kPathWidth);
    sqluload_in input{};
    input.sizeOfStruct = sizeof input;
    input.savecnt = static_cast<uint32_t>(get(out, R::saveCount, 4));
    // The record has 8 bytes for this count and the interface 4, so larger values are held at the
    // maximum. A plain cast would turn 5,000,000,000 into 705,032,704; this gives 4,294,967,295.
    // The row count below is treated alike.
    input.restartcnt = static_cast<uint32_t>(std::min<uint64_t>(get(out, R::restartCount, 8), UINT32_MAX));
    input.rowcnt = static_cast<uint32_t>(std::min<uint64_t>(get(out, R::rowCount, 8), UINT32_MAX));
    input.warningcnt = static_cast<uint32_t>(get(out, R::warningCount, 4));
    input.data_buffer_size = static_cast<uint32_t>(get(out, R::dataBuffer, 4));
    input.sort_buffer_size = static_cast<uint32_t>(get(out, R::sortBuffer, 4));
    input.hold_quiesce = static_cast<uint16_t>(get(out, R::holdQuiesce, 2));
    input.restartphase = static_cast<char>(get(out, R::restartPhase, 1));
    input.statsopt = static_cast<char>(get(out, R::statistics, 1));
    input.cpu_parallelism = static_cast<uint16_t>(get(out, R::cpu, 2));
    input.disk_parallelism = static_cast<uint16_t>(get(out, R::disk, 2));
    input.non_recoverable = static_cast<uint16_t>(get(out, R::nonrecoverable, 2));
    input.indexing_mode = static_cast<uint16_t>(get(out, R::indexing, 2));
    // The record's count is capped at the room for indicators, 1012. Zero leaves the vector empty,
    // and the call then gets null.
    std::vector<int32_t> nulls(std::min<uint32_t>(static_cast<uint32_t>(get(out, R::nullCount, 2)), R::nullRoom));
    for (size_t i = 0; i < nulls.size(); ++i) nulls[i] = static_cast<int32_t>(get(out, R::nulls + 4 * uint32_t(i), 4));
    sqluload_out output{};
    output.sizeOfStruct = sizeof output;
    sqlca ca = freshSqlca();
    {
        UtilityRun running(*this);
        sqluload_api(source, lobPaths, columns.of(out, R::method), asSqlchar(action), type.c_str(),
                     modifierText.empty() ? nullptr : asSqlchar(modifiers), orNull(messageFile), orNull(remote),
                     static_cast<int16_t>(get(out, R::answer, 2)), &input, &output, workPaths, copyTarget,
                     nulls.empty() ? nullptr : nulls.data(), nullptr, &ca);
    }
    // The order of the record's counters, which is not that of QUERY LOAD: there the committed
    // rows come before the loaded ones.
    const uint32_t counters[] = {output.rowsRead,     output.rowsSkipped, output.rowsLoaded,
                                 output.rowsRejected, output.rowsDeleted, output.rowsCommitted};
    // Each 32-bit count goes into an 8-byte field. They are written whatever the outcome; counts
    // that the call did not set are zero, since output started zeroed.
    for (uint32_t i = 0; i < 6; ++i) put(out, R::counters + 8 * i, 8, counters[i]);
    out.block(ca);
}

// The load's messages as the message file shows them: one text each.
struct QueryMessages {
    std::FILE* file = nullptr;
    // A static function, so that its address can serve as the interface's callback; context brings
    // back the QueryMessages object that queryLoad() passed along.
    static void add(void* context, const sqlca* message) {
        auto* self = static_cast<QueryMessages*>(context);
        // Without an open file the message is dropped, while the query itself goes on and still
        // returns its counters.
        if (!self->file) return;
        char text[4096] = {};
        (void)sqlaintp_api(text, sizeof text, 0, "kvtsql.mo", message);
        std::fputs(text, self->file);
        // Ends the text with one newline whether or not it brought its own; the next line then
        // adds a blank line between messages. The test for an empty text comes first, as the index
        // would otherwise lie before the buffer.
        if (!*text || text[std::strlen(text) - 1] != '\n') std::fputc('\n', self->file);
        std::fputc('\n', self->file);
    }
};

void BpSql::queryLoad(BpOutput& out) {
    using R = QueryLoadRecord;
    if (!useCurrent()) return out.block(noConnection());
    const std::string folder = frontEndFolder(out, R::directory);
    if (folder.empty()) return out.block(freshSqlca());
    // A message file of an earlier load names no table the node can look up.
    if (get(out, R::isFile, 4) == 1) return out.block(codeSqlca(kNotSupported));
    const std::string table = text(out, R::table, R::tableWidth);
    const std::string messages = text(out, R::messageFile, kPathWidth);
    QueryMessages sink;
    // Opened before the call, because the messages arrive through the callback while it runs. Mode
    // "a" keeps what the file already holds.
    if (!messages.empty()) sink.file = std::fopen(inFolder(folder, messages).c_str(), "a");
    const uint32_t delta = static_cast<uint32_t>(get(out, R::delta, 4));
    // 1 asks for no messages and 2 for those that are new; any other value, zero included, asks
    // for all of them.
    const int32_t mode = delta == 1 ? SQLU_LOADQUERY_NO_MESSAGES
                         : delta == 2 ? SQLU_LOADQUERY_NEW_MESSAGES
                                      : SQLU_LOADQUERY_ALL_MESSAGES;
    sqluloadqry_out output{};
    output.sizeOfStruct = sizeof output;
    sqlca ca = freshSqlca();
    {
        UtilityRun running(*this);
        sqluqload_api(table.c_str(), SQLU_LOADQUERY_TABLE, mode, &QueryMessages::add, &sink, &output, &ca);
    }
    // Closed after the call, when no more messages can arrive. The test is needed because fclose()
    // does not take a null pointer.
    if (sink.file) std::fclose(sink.file);
    // The positions are the record's layout: entry i goes to 0x500 + 4 * i, so phase, at index 9,
    // lands at 0x524. Reordering this list would mislabel the values.
    const uint32_t counters[] = {output.rowsRead,        output.rowsSkipped,  output.rowsCommitted, output.rowsLoaded,
                                 output.rowsRejected,    output.rowsDeleted,  output.currentIndex,  output.totalIndexes,
                                 output.restarted,       output.phase,        output.warnings,      output.rowsPartitioned};
    for (uint32_t i = 0; i < 12; ++i) put(out, R::counters + 4 * i, 4, counters[i]);
    put(out, R::state, 4, output.tableState);
    out.block(ca);
}

void BpSql::quiesce(BpOutput& out) {
    using R = QuiesceRecord;
    if (!useCurrent()) return out.block(noConnection());
    const std::string table = text(out, R::table, R::tableWidth);
    sqlca ca = freshSqlca();
    {
        UtilityRun running(*this);
        sqluvqdp_api(table.c_str(), static_cast<int32_t>(get(out, R::mode, 2)), nullptr, &ca);
    }
    out.block(ca);
}

void BpSql::archiveLog(BpOutput& out) {
    using R = ArchiveRecord;
    const uint16_t scope = static_cast<uint16_t>(get(out, R::scope, 2));
    // The interface names the nodes to archive on; "all but these" is not
    // one of its forms.
    if (scope != R::listed && scope != R::all) return out.block(codeSqlca(kNotSupported));
    std::vector<int16_t> nodes;
    // For "all" the attached list is not read: the call gets a count of zero, a null list and the
    // flag 1.
    if (scope == R::listed) {
        const std::string block = out.attached(R::listSlot);
        const uint32_t count = static_cast<uint32_t>(get(out, R::count, 2));
        // Bounded by the count and by the whole entries in the block: a count of 4 with a block of
        // 6 bytes gives three nodes.
        for (uint32_t i = 0; i < count && (i + 1) * sizeof(int16_t) <= block.size(); ++i) {
            int16_t node = 0;
            std::memcpy(&node, block.data() + i * sizeof node, sizeof node);
            nodes.push_back(node);
        }
    }
    const std::string alias = text(out, R::alias, kAliasWidth), user = text(out, R::user, kUserWidth);
    std::string password = text(out, R::password, kPasswordWidth);
    sqlca ca = freshSqlca();
    {
        UtilityRun running(*this);
        sqluarchlog_api(alias.c_str(), orNull(user), orNull(password), scope == R::all ? 1 : 0,
                        static_cast<uint16_t>(nodes.size()), nodes.empty() ? nullptr : nodes.data(), &ca);
    }
    std::fill(password.begin(), password.end(), '\0');
    out.block(ca);
}

void BpSql::interruptUtility() {
    // Runs on the canceller's thread, which is why the flag is atomic. With no utility call under
    // way it does nothing; an interrupt that came before the call is caught by the m_cancelled
    // test in runUtility().
    if (m_utilityRunning) sqleintr_api();
}

}  // namespace kvtpeers
