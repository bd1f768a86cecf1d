// The load of files into a page-store table on the thread's current CLI
// connection: the call becomes the load route-in's request (166 triplets:
// the table, the action, the load parameters from triplet 45 on, the row
// counters and the final sqlca) in one UTILITY frame on a connection of the
// process's account to the database in node 0. Server files (media 'S')
// are the node's to read; the caller's own files ('L', 'C') go as client
// media, which the caller streams to the node (loadclient/clientfeeder.h:
// 168 triplets, the stream's header and one chunk per call), never by
// their paths. An SQL store has no load of ours: it refuses the call.
// LOB paths (LOBS FROM) name folders of the node, as server files do.
// What the request cannot carry (column lists and descriptors, copy
// targets other than local folders, exception tables, non-recoverable
// loads, LOB paths of a load of the caller's own files) is refused, never
// dropped. The load's messages come back into the caller's local message
// file once the load has ended.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <memory>

#include "actiontext.h"
#include "clientfeeder.h"
#include "kvtchannel.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqlomsg.h"
#include "sqlu.h"
#include "utilitychannel.h"
#include "utilityfiles.h"
#include "utilityrequests.h"
#include "utilityrouting.h"
#include "utilitytables.h"
#include "utilitytrace.h"

namespace kvt::app {

namespace {

constexpr uint16_t kSchema = 1, kTable = 2, kAction = 3, kKind = 4;
constexpr uint32_t kKindTable = 5;
constexpr uint16_t kModeNew = 0, kModeRestart = 5;
// The load parameters: triplet kLoadParms + n.
constexpr uint16_t kMode = 1, kMediaType = 4, kMediaCount = 5, kMediaEntries = 6;
constexpr uint16_t kLobMediaType = 7, kLobMediaCount = 8, kLobMediaEntries = 9;
constexpr uint16_t kCopyType = 13, kCopyCount = 14, kCopyEntries = 15;  // COPY YES TO: the fourth media list
constexpr uint16_t kSaveCount = 17, kRestartCount = 18, kRowCount = 19, kWarningCount = 20, kDataBuffer = 21,
                   kSortBuffer = 22, kHoldQuiesce = 24, kRestartPhase = 25, kStatistics = 26, kModifiers = 47, kFileType = 48, kCpuParallelism = 57, kDiskParallelism = 58, kIndexing = 60;
constexpr size_t kSchemaWidth = 128, kTableWidth = 128;
constexpr size_t kLocationPath = sizeof(sqlu_location_entry::location_entry);
constexpr size_t kLocalPath = sizeof(sqlu_media_entry::media_entry);

uint16_t parm(uint16_t n) { return uint16_t(kLoadParms + n); }

Outcome fileTypeCode(const char* fileType, char& code) {
    std::string type(fileType ? fileType : "", fileType ? strnlen(fileType, 16) : 0);
    for (char& c : type) c = char(std::toupper(static_cast<unsigned char>(c)));
    code = type == "DEL" ? '1' : type == "IXF" ? '3' : type == "ASC" ? '4' : 0;
    return code ? Outcome() : Outcome(SQLU_RC_FILE_TYPE, {type});
}

// The source media as the request carries them: 260-byte entries (4 zero
// bytes and the location), the type 'S' for server files and 'C' for the
// caller's ('L' entries are 220 bytes: their paths move into the wider
// field).
Outcome sourceEntries(const sqlu_media_list* source, char& type, std::vector<unsigned char>& entries) {
    if (!source) return badParameter("source");
    type = source->media_type;
    if (type != SQLU_SERVER_LOCATION && type != SQLU_CLIENT_LOCATION && type != SQLU_LOCAL_MEDIA)
        return badParameter("media_type");
    if (source->sessions <= 0 || !source->target.other) return badParameter("sessions");
    // The entries travel in one frame with the rest of the request.
    if (size_t(source->sessions) > KVT_CHANNEL_MAX_BODY / (2 * sizeof(sqlu_location_entry)))
        return badParameter("sessions");
    entries.clear();
    for (int32_t i = 0; i < source->sessions; ++i) {
        const bool local = type == SQLU_LOCAL_MEDIA;
        const char* path = local ? source->target.media[i].media_entry : source->target.location[i].location_entry;
        const size_t width = local ? kLocalPath : kLocationPath;
        const size_t length = strnlen(path, width);
        if (length == 0 || length == width) return badParameter("media_entry");
        // A server file is named as the node finds it: by its whole path.
        if (type == SQLU_SERVER_LOCATION && path[0] != '/') return badParameter("media_entry");
        unsigned char entry[sizeof(sqlu_location_entry)] = {};
        std::memcpy(entry + 4, path, length);
        entries.insert(entries.end(), entry, entry + sizeof entry);
    }
    if (type == SQLU_LOCAL_MEDIA) type = SQLU_CLIENT_LOCATION;
    return Outcome();
}

// The LOB paths into the load parameters' second media list: the folders
// on the node where the readers find the LOB files the data names ('L':
// 220-byte entries, 'S': 260, each 4 zero bytes and the path). A folder is
// named as a server file is, by its whole path; nothing is made of it here
// or on the node, which only reads files in it. The caller's own files
// travel as a stream that has no room for LOB files: LOB paths with them
// are refused.
Outcome lobPathEntries(const sqlu_media_list* lobPaths, bool client, RequestBlock& request) {
    if (!lobPaths || lobPaths->sessions == 0) return Outcome();
    if (client) return Outcome(SQLU_RC_NOT_SUPPORTED, {"lobPaths"});
    const char type = lobPaths->media_type;
    if (type != SQLU_LOCAL_MEDIA && type != SQLU_SERVER_LOCATION) return badParameter("lobPaths");
    if (lobPaths->sessions < 0 || !lobPaths->target.other ||
        size_t(lobPaths->sessions) > KVT_CHANNEL_MAX_BODY / (2 * sizeof(sqlu_location_entry)))
        return badParameter("lobPaths");
    const bool local = type == SQLU_LOCAL_MEDIA;
    const size_t width = local ? kLocalPath : kLocationPath, stride = 4 + width;
    std::vector<unsigned char> entries(size_t(lobPaths->sessions) * stride);
    for (int32_t i = 0; i < lobPaths->sessions; ++i) {
        const char* path = local ? lobPaths->target.media[i].media_entry : lobPaths->target.location[i].location_entry;
        const size_t length = strnlen(path, width);
        if (length == 0 || length == width || path[0] != '/') return badParameter("lobPaths");
        std::memcpy(entries.data() + size_t(i) * stride + 4, path, length);
    }
    request.bytes(parm(kLobMediaType), &type, 1);
    request.value32(parm(kLobMediaCount), uint32_t(lobPaths->sessions));
    request.bytes(parm(kLobMediaEntries), entries.data(), entries.size());
    return Outcome();
}

// The caller's file names of client media, as the caller gave them.
std::vector<std::string> clientFiles(const sqlu_media_list* source) {
    std::vector<std::string> files;
    const bool local = source->media_type == SQLU_LOCAL_MEDIA;
    for (int32_t i = 0; i < source->sessions; ++i) {
        const char* path = local ? source->target.media[i].media_entry : source->target.location[i].location_entry;
        files.emplace_back(path, strnlen(path, local ? kLocalPath : kLocationPath));
    }
    return files;
}

struct LoadCall {
    sqlu_media_list* source;
    sqlu_media_list* lobPaths;
    sqldcol* columns;
    sqlchar* action;
    const char* fileType;
    sqlchar* modifiers;
    const char* localMessageFile;
    int16_t callerAction;
    sqluload_in* input;
    sqluload_out* output;
    sqlu_media_list* workDirectories;
    sqlu_media_list* copyTarget;
    int32_t* nullIndicators;
};

bool listed(const sqlu_media_list* list) { return list && list->sessions > 0; }

// What the load request has no place for: refused by name.
Outcome unsupported(const LoadCall& call, const LoadAction& action) {
    const char* what = nullptr;
    if (!action.columns.empty()) what = "columns";
    else if (!action.exceptionTable.empty()) what = "FOR EXCEPTION";
    else if (call.columns && call.columns->dcolmeth != SQL_METH_D) what = "sqldcol";
    else if (listed(call.workDirectories)) what = "workDirectories";
    else if (listed(call.copyTarget) && call.copyTarget->media_type != SQLU_LOCAL_MEDIA &&
             call.copyTarget->media_type != SQLU_VENDOR_MEDIA)
        what = "copyTarget";
    else if (call.nullIndicators) what = "nullIndicators";
    else if (call.input && call.input->non_recoverable) what = "non_recoverable";
    else if (call.callerAction != SQLU_CALLER_START && call.callerAction != SQLU_CALLER_NOINTERRUPT) what = "callerAction";
    return what ? Outcome(SQLU_RC_NOT_SUPPORTED, {what}) : Outcome();
}

void value64(RequestBlock& request, uint16_t index, uint64_t value) { request.bytes(index, &value, sizeof value); }

// The load input block's fields into their parameters; null: the defaults.
Outcome options(RequestBlock& request, const sqluload_in* in) {
    if (!in) return Outcome();
    if (in->sizeOfStruct != sizeof(sqluload_in)) return badParameter("sizeOfStruct");
    request.value32(parm(kSaveCount), in->savecnt);
    value64(request, parm(kRestartCount), in->restartcnt);
    value64(request, parm(kRowCount), in->rowcnt);
    request.value32(parm(kWarningCount), in->warningcnt);
    request.value32(parm(kDataBuffer), in->data_buffer_size);
    request.value32(parm(kSortBuffer), in->sort_buffer_size);
    request.value16(parm(kHoldQuiesce), in->hold_quiesce);
    if (in->restartphase) request.bytes(parm(kRestartPhase), &in->restartphase, 1);
    if (in->statsopt) request.bytes(parm(kStatistics), &in->statsopt, 1);
    request.value16(parm(kCpuParallelism), in->cpu_parallelism);
    request.value16(parm(kDiskParallelism), in->disk_parallelism);
    request.value16(parm(kIndexing), in->indexing_mode);
    return Outcome();
}

// COPY YES TO local folders: their entries as a backup's media go, each
// an absolute path the node opens without following links; TO a vendor
// library: its sessions' entries, the library named as the node loads it.
Outcome copyTarget(RequestBlock& request, const sqlu_media_list* copy) {
    if (!listed(copy)) return Outcome();
    char type = copy->media_type;
    uint32_t sessions = 0;
    std::vector<unsigned char> entries;
    if (Outcome bad = type == SQLU_VENDOR_MEDIA ? vendorBytes(copy, sessions, entries)
                                                : mediaBytes(copy, type, sessions, entries);
        bad.failed())
        return bad;
    request.bytes(parm(kCopyType), &type, 1);
    request.value32(parm(kCopyCount), sessions);
    request.bytes(parm(kCopyEntries), entries.data(), entries.size());
    return Outcome();
}

// The load's messages into the caller's own message file, created 0600 on
// this side: the node keeps them in the load's message file and gives them
// back through the load query, so that no path the caller names is ever
// sent to the node. A file that cannot be made or written leaves the
// load's outcome as it is: the rows are in.
struct MessageFile {
    OutputFile file;
    static void add(void* context, const sqlca* message) {
        auto* self = static_cast<MessageFile*>(context);
        char text[4096] = {};
        (void)sqlaintp_api(text, sizeof text, 0, "kvtsql.mo", message);
        std::string line(text);
        while (!line.empty() && line.back() == '\n') line.pop_back();
        if (self->file.line(line)) (void)self->file.line("");
    }
};

void copyMessages(const UtilityTarget& target, const std::string& table, const char* localFile) {
    if (!localFile || !*localFile) return;
    MessageFile sink;
    if (sink.file.open(localFile, true, 0600).failed()) return;
    UtilityConnection connection;
    if (connection.open(target.current, target.alias, nullptr, nullptr).failed()) return;
    (void)loadQuerySeries(connection, {table.c_str(), SQLU_LOADQUERY_TABLE, SQLU_LOADQUERY_ALL_MESSAGES, kQueryOwnLoad},
                          &MessageFile::add, &sink, nullptr);
}

Outcome load(const LoadCall& call) {
    // The store first: an SQL store refuses the call whatever it holds.
    SQLHDBC dbc = nullptr;
    std::optional<UtilityTarget> target;
    if (Outcome found = connectionTarget(dbc, target); found.failed()) return found;
    if (target->store() != StoreKind::Page) return storeRefusal("sqluload_api", target->store());
    if (!call.action || call.action->length == 0) return badParameter("action");
    LoadAction action;
    if (Outcome bad = parseLoadAction(std::string_view(call.action->data, call.action->length), action); bad.failed())
        return bad;
    TableName table;
    if (Outcome bad = parseTable(action.table.c_str(), table); bad.failed()) return bad;
    if (Outcome refused = unsupported(call, action); refused.failed()) return refused;
    char type = 0, fileType = 0;
    std::vector<unsigned char> entries;
    if (Outcome bad = fileTypeCode(call.fileType, fileType); bad.failed()) return bad;
    if (Outcome bad = sourceEntries(call.source, type, entries); bad.failed()) return bad;
    if (table.schema.empty()) table.schema = ownSchema();
    if (table.schema.size() > kSchemaWidth || table.name.size() > kTableWidth) return badParameter("table");
    // The caller's own files travel as a stream on the connection.
    const bool client = type == SQLU_CLIENT_LOCATION;
    auto block = std::make_unique<RequestBlock>(SQLE_REQUEST_LOAD, client ? load::kStreamTriplets : kLoadTriplets);
    RequestBlock& request = *block;
    request.text(kSchema, table.schema.c_str(), kSchemaWidth);
    request.text(kTable, table.name.c_str(), kTableWidth);
    request.bytes(kAction, &action.action, 1);
    request.value32(kKind, kKindTable);
    const bool restart = action.action == ' ' || action.action == 'T';
    request.value16(parm(kMode), restart ? kModeRestart : kModeNew);
    request.bytes(parm(kMediaType), &type, 1);
    request.value32(parm(kMediaCount), uint32_t(entries.size() / sizeof(sqlu_location_entry)));
    request.bytes(parm(kMediaEntries), entries.data(), entries.size());
    if (Outcome bad = lobPathEntries(call.lobPaths, client, request); bad.failed()) return bad;
    if (Outcome bad = copyTarget(request, call.copyTarget); bad.failed()) return bad;
    if (Outcome bad = options(request, call.input); bad.failed()) return bad;
    if (call.modifiers && call.modifiers->length) {
        // The modifiers travel as their 16-bit length and text.
        std::vector<unsigned char> text(sizeof call.modifiers->length + call.modifiers->length);
        std::memcpy(text.data(), &call.modifiers->length, sizeof call.modifiers->length);
        std::memcpy(text.data() + sizeof call.modifiers->length, call.modifiers->data, call.modifiers->length);
        request.bytes(parm(kModifiers), text.data(), text.size());
    }
    request.bytes(parm(kFileType), &fileType, 1);
    loadOutputs(request);
    UtilityConnection connection;
    if (Outcome opened = connection.open(target->current, target->alias, nullptr, nullptr); opened.failed())
        return opened;
    const std::string tableName = table.schema + "." + table.name;
    if (client) {
        load::ClientFeeder feeder(clientFiles(call.source), [](RequestBlock& next) { loadOutputs(next); });
        Outcome outcome = feeder.run(connection, std::move(block));
        if (outcome.code >= 0 && feeder.last()) readLoadAnswer(*feeder.last(), call.output);
        copyMessages(*target, tableName, call.localMessageFile);
        return outcome;
    }
    Outcome outcome = connection.run(request);
    if (outcome.code >= 0) readLoadAnswer(request, call.output);
    copyMessages(*target, tableName, call.localMessageFile);
    return outcome;
}

}  // namespace

}  // namespace kvt::app

using namespace kvt::app;

extern "C" KVT_EXPORT int sqluload_api(struct sqlu_media_list* source, struct sqlu_media_list* lobPaths,
                                       struct sqldcol* columns, struct sqlchar* action, const char* fileType,
                                       struct sqlchar* modifiers, const char* localMessageFile, const char*,
                                       int16_t callerAction,
                                       struct sqluload_in* input, struct sqluload_out* output,
                                       struct sqlu_media_list* workDirectories, struct sqlu_media_list* copyTarget,
                                       int32_t* nullIndicators, void*, struct sqlca* ca) {
    UtilityTrace trace(kTraceLoad, nullptr, nullptr);
    if (output) std::memset(reinterpret_cast<unsigned char*>(output) + 4, 0, sizeof *output - 4);
    return trace.result(report(ca, [&] {
        return load({source, lobPaths, columns, action, fileType, modifiers, localMessageFile, callerAction, input, output,
                     workDirectories, copyTarget, nullIndicators});
    }), ca);
}
