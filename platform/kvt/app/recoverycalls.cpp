// Backup, restore and roll-forward of a database by its alias. A page-store
// database's call becomes its route-in's request block in one UTILITY frame
// on a connection of the caller to the database in node 0; the outputs come
// back into the caller's buffers, each bounded by its size. An SQL store
// keeps no image or log of ours: these calls are refused there, nothing
// done.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "kvtchannel.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "pagestores.h"
#include "recordtext.h"
#include "sqlt.h"
#include "sqlu.h"
#include "utilitychannel.h"
#include "utilityrequests.h"
#include "utilityrouting.h"
#include "utilitytrace.h"

namespace kvt::app {

namespace {

constexpr size_t kLocation = sizeof(sqlu_location_entry::location_entry);
// The node replies a roll-forward answer holds: an answer is one frame.
constexpr uint32_t kMaxReplyRoom = 256;
constexpr uint32_t kRollforwardVersion = 7, kRollforwardRunVersion = 5;
constexpr uint16_t kNodeListGiven = 0, kNodeListAll = 1;
constexpr size_t kNodeBitmap = 125;
constexpr uint16_t kArchiveLogTriplets = 10;

// The entries of a table-space list as they travel: 4 zero bytes and the
// 20-byte name field, terminated.
Outcome tablespaceBytes(const sqlu_tablespace_bkrst_list* list, std::vector<unsigned char>& bytes, uint32_t& count) {
    count = 0;
    bytes.clear();
    if (!list) return Outcome();
    if (list->num_entry > 0 && !list->tablespace) return badParameter("tablespaces");
    // The names travel in one frame with the rest of the request.
    if (list->num_entry > KVT_CHANNEL_MAX_BODY / sizeof(sqlu_tablespace_entry)) return badParameter("tablespaces");
    count = list->num_entry;
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = list->tablespace[i].tablespace_entry;
        const size_t length = strnlen(name, SQLU_TABLESPACE_NAME_SIZE);
        if (length == 0 || length == SQLU_TABLESPACE_NAME_SIZE) return badParameter("tablespace_entry");
        unsigned char entry[sizeof(sqlu_tablespace_entry)] = {};
        std::memcpy(entry + 4, name, length);
        bytes.insert(bytes.end(), entry, entry + sizeof entry);
    }
    return Outcome();
}

// The target's connection as the caller (null user: the process's own
// account), or the store's refusal of `call`.
Outcome pageTarget(const char* call, const char* alias, const char* user, const char* password,
                   std::optional<UtilityTarget>& target, UtilityConnection& connection) {
    if (Outcome found = utilityTarget(alias, target); found.failed()) return found;
    if (target->store() != StoreKind::Page) return storeRefusal(call, target->store());
    return connection.open(target->current, target->alias, user, password);
}

struct BackupCall {
    const char* alias;
    uint32_t bufferSize, backupMode, backupType, callerAction;
    char* applicationId;
    char* timestamp;
    uint32_t numBuffers;
    sqlu_tablespace_bkrst_list* tablespaces;
    sqlu_media_list* media;
    const char* user;
    const char* password;
    uint32_t parallelism;
    uint32_t* backupSize;
};

Outcome backup(const BackupCall& call) {
    std::vector<unsigned char> spaces, targets;
    uint32_t spaceCount = 0, sessions = 0;
    char mediaType = 0;
    if (Outcome bad = tablespaceBytes(call.backupType == SQLUB_TABLESPACE ? call.tablespaces : nullptr, spaces, spaceCount);
        bad.failed())
        return bad;
    if (Outcome bad = mediaBytes(call.media, mediaType, sessions, targets); bad.failed()) return bad;
    std::optional<UtilityTarget> target;
    UtilityConnection connection;
    if (Outcome opened = pageTarget("sqlubkp", call.alias, call.user, call.password, target, connection);
        opened.failed())
        return opened;
    RequestBlock request(SQLE_REQUEST_BACKUP, kBackupTriplets);
    request.text(2, accessModeText(call.backupMode == SQLUB_ONLINE), 4);
    request.text(4, target->database.name.c_str(), 8);
    request.value32(7, call.callerAction);
    request.value32(8, call.bufferSize);
    request.value32(9, call.backupType);
    request.value32(10, call.numBuffers);
    request.value32(11, spaceCount);
    request.bytes(12, spaces.data(), spaces.size());
    request.bytes(13, &mediaType, 1);
    request.value32(14, sessions);
    request.bytes(15, targets.data(), targets.size());
    backupOutputs(request);
    request.text(20, target->alias.c_str(), 8);
    request.value32(21, call.parallelism);
    Outcome outcome = connection.run(request);
    if (!outcome.failed()) readBackupAnswer(request, call.applicationId, call.timestamp, call.backupSize);
    return outcome;
}

struct RestoreCall {
    const char* sourceAlias;
    const char* targetAlias;
    uint32_t bufferSize, rollforwardMode, datalinkMode, restoreType, restoreMode, callerAction;
    char* applicationId;
    const char* timestamp;
    const char* targetPath;
    uint32_t numBuffers;
    const char* reportFile;
    sqlu_tablespace_bkrst_list* tablespaces;
    sqlu_media_list* media;
    const char* user;
    const char* password;
    uint32_t parallelism;
};

// The table spaces and media of a restore as they travel.
struct RestoreInputs {
    std::vector<unsigned char> spaces, sources;
    uint32_t spaceCount = 0, sessions = 0;
    char mediaType = 0;
};

Outcome restoreInto(const RestoreCall& call, const UtilityTarget& target, const RestoreInputs& in) {
    UtilityConnection connection;
    if (Outcome opened = connection.open(target.current, target.alias, call.user, call.password); opened.failed())
        return opened;
    const std::optional<std::string> source = directoryName(call.sourceAlias);
    RequestBlock request(SQLE_REQUEST_RESTORE, kRestoreTriplets);
    request.value32(1, 3);  // the request's full form
    request.text(2, accessModeText(call.restoreMode == SQLUB_ONLINE), 4);
    request.text(4, target.alias.c_str(), 8);
    request.value32(7, call.callerAction);
    // The image's database: the source alias as the directory spells it
    // (a dropped one as given), else the target's.
    const char* imageOf = source ? source->c_str() : call.sourceAlias && *call.sourceAlias ? call.sourceAlias
                                                                                          : target.alias.c_str();
    request.text(8, imageOf, 8);
    request.text(9, call.targetPath, kLocation);
    request.value32(10, call.bufferSize);
    request.value32(11, call.numBuffers);
    request.value32(12, call.restoreType);
    request.text(13, call.timestamp, 14);
    restoreOutputs(request);
    if (in.spaceCount) {
        request.value32(17, in.spaceCount);
        request.bytes(18, in.spaces.data(), in.spaces.size());
    }
    request.bytes(19, &in.mediaType, 1);
    request.value32(20, in.sessions);
    request.bytes(21, in.sources.data(), in.sources.size());
    request.value32(24, call.rollforwardMode);
    request.text(25, target.alias.c_str(), 8);
    request.value32(26, call.parallelism);
    request.value32(28, call.restoreMode == SQLUB_ONLINE ? 1 : 0);
    request.text(31, call.reportFile, kLocation);
    request.value32(32, call.datalinkMode);
    Outcome outcome = connection.run(request);
    if (!outcome.failed()) readRestoreAnswer(request, call.applicationId);
    return outcome;
}

Outcome restore(const RestoreCall& call) {
    RestoreInputs in;
    if (Outcome bad = tablespaceBytes(call.tablespaces, in.spaces, in.spaceCount); bad.failed()) return bad;
    if (Outcome bad = mediaBytes(call.media, in.mediaType, in.sessions, in.sources); bad.failed()) return bad;
    // The database restored into: the target alias when given, else the source's.
    const char* into = call.targetAlias && *call.targetAlias ? call.targetAlias : call.sourceAlias;
    std::optional<UtilityTarget> target;
    Outcome found = utilityTarget(into, target);
    // A page-store database whose folder is gone (wiped while the node was
    // down) takes no connection: its entries go, and the restore makes it
    // again as it makes a dropped one.
    std::error_code error;
    if (!found.failed() && target->store() == StoreKind::Page &&
        !std::filesystem::exists(target->database.folder(), error) && !error) {
        if (Outcome dropped = dropPageStoreDatabase(into); dropped.failed()) return dropped;
        found = Outcome(SQLE_RC_ALIAS_NOT_FOUND, {into});
    }
    // A restore into an alias no directory names (its database was
    // dropped) makes that page-store database first, and drops it again
    // when the restore does not complete.
    bool made = false;
    if (found.code == SQLE_RC_ALIAS_NOT_FOUND && into && *into) {
        if (Outcome created = createPageStoreDatabase(into); created.failed()) return created;
        made = true;
        found = utilityTarget(into, target);
    }
    if (!found.failed() && target->store() != StoreKind::Page) found = storeRefusal("sqlurestore", target->store());
    Outcome outcome = found.failed() ? found : restoreInto(call, *target, in);
    if (made && outcome.failed()) (void)dropPageStoreDatabase(into);
    return outcome;
}

// The node bitmap of a node list: node n is bit (7 - n mod 8) of byte n / 8.
Outcome nodeBitmap(bool allNodes, uint16_t numNodes, const int16_t* nodeList, std::vector<unsigned char>& bitmap) {
    bitmap.assign(kNodeBitmap, 0);
    if (allNodes) return Outcome();
    if (numNodes > 0 && !nodeList) return badParameter("pNodeList");
    for (uint16_t i = 0; i < numNodes; ++i) {
        const int16_t node = nodeList[i];
        if (node < 0 || size_t(node) >= kNodeBitmap * 8) return badParameter("pNodeList");
        bitmap[size_t(node) / 8] |= uint8_t(0x80u >> (node % 8));
    }
    return Outcome();
}

// The changed overflow log paths as they travel, each bounded.
Outcome changedPathBytes(const sqlurf_input* in, std::vector<unsigned char>& paths) {
    for (uint16_t i = 0; i < in->numChngLgOvrflw; ++i) {
        const sqlurf_newlogpath& p = in->chngLogOvrflw[i];
        if (p.pathlen >= sizeof p.logpath) return badParameter("pChngLogOvrflw");
        sqlurf_newlogpath copy{};
        copy.nodenum = p.nodenum;
        copy.pathlen = p.pathlen;
        std::memcpy(copy.logpath, p.logpath, p.pathlen);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&copy);
        paths.insert(paths.end(), bytes, bytes + sizeof copy);
    }
    return Outcome();
}

// A roll-forward of the database that runs (every action but the query):
// version 5 of the request, which the node's worker carries out. Each
// request starts the conversation again (load-copy position -1): the node
// replays up to a load copy still to restore and restores it then.
Outcome rollforwardRun(sqlurf_input* in, sqlurf_output* out, const std::vector<unsigned char>& bitmap) {
    std::vector<unsigned char> paths;
    if (Outcome bad = changedPathBytes(in, paths); bad.failed()) return bad;
    std::optional<UtilityTarget> target;
    UtilityConnection connection;
    if (Outcome opened = pageTarget("sqluroll_api", in->dbAlias, in->userName, in->password, target, connection);
        opened.failed())
        return opened;
    RequestBlock request(SQLE_REQUEST_ROLLFORWARD, kRollforwardRunTriplets);
    request.value32(1, kRollforwardRunVersion);
    request.text(2, in->connectMode ? "SQLS" : "SQLN", 4);
    request.text(4, target->alias.c_str(), 8);
    request.value16(7, 0);  // the database
    request.text(8, in->stopTime ? in->stopTime : SQLU_RFWD_END_OF_LOGS, 26);
    const int32_t position = -1;
    request.inout(14, &position, sizeof position);
    request.value16(15, in->callerAction);
    request.text(16, in->overflowLogPath, 255);
    request.value16(17, in->numChngLgOvrflw);
    request.bytes(18, paths.data(), paths.size());
    request.bytes(19, bitmap.data(), bitmap.size());
    rollforwardRunOutputs(request);
    request.text(27, in->droppedTblId, 31);
    request.text(28, in->exportDir, 255);
    Outcome outcome = connection.run(request);
    if (outcome.failed()) return outcome;
    if (Outcome bad = readRollforwardRunAnswer(request, in->numNodeInfo, out); bad.failed()) return bad;
    return outcome;
}

Outcome rollforward(sqlurf_input* in, sqlurf_output* out) {
    if (!in) return badParameter("input");
    if (in->version != SQLU_RFWD_VERSION) return badParameter("version");
    if (in->numNodeInfo > SQLU_MAX_NODE_INFO) return badParameter("NumNodeInfo");
    if (out && in->numNodeInfo > 0 && (!out->nodeInfo || !out->numReplies)) return badParameter("output");
    if (in->numChngLgOvrflw > 0 && !in->chngLogOvrflw) return badParameter("pChngLogOvrflw");
    const size_t stopLength = in->stopTime ? strnlen(in->stopTime, 27) : 0;
    if (stopLength == 27) return badParameter("pStopTime");
    std::vector<unsigned char> spaces, bitmap;
    uint32_t spaceCount = 0;
    if (Outcome bad = tablespaceBytes(in->tablespaces, spaces, spaceCount); bad.failed()) return bad;
    if (Outcome bad = nodeBitmap(in->allNodeFlag, in->numNodes, in->nodeList, bitmap); bad.failed()) return bad;
    // Version 7 only asks for the status (and carries a table-space list
    // by name); the database's roll-forward runs in version 5.
    if (in->callerAction != SQLUM_QUERY && spaceCount == 0) return rollforwardRun(in, out, bitmap);
    std::optional<UtilityTarget> target;
    UtilityConnection connection;
    if (Outcome opened = pageTarget("sqluroll_api", in->dbAlias, in->userName, in->password, target, connection);
        opened.failed())
        return opened;
    const uint32_t room = std::min<uint32_t>(in->numNodeInfo, kMaxReplyRoom);
    RequestBlock request(SQLE_REQUEST_ROLLFORWARD, kRollforwardTriplets);
    request.value32(1, kRollforwardVersion);
    request.text(2, in->connectMode ? "SQLS" : "SQLN", 4);
    request.text(4, target->alias.c_str(), 8);
    rollforwardOutputs(request, room);
    request.value16(12, in->callerAction);
    request.text(13, in->overflowLogPath, 255);
    request.text(14, nullptr, 0);
    request.value16(15, in->allNodeFlag ? kNodeListAll : kNodeListGiven);
    request.bytes(16, bitmap.data(), bitmap.size());
    request.value16(17, uint16_t(room));
    request.value32(20, spaceCount);
    request.bytes(21, spaces.data(), spaces.size());
    request.value16(22, spaceCount ? 1 : 0);
    request.text(23, in->stopTime ? in->stopTime : SQLU_RFWD_END_OF_LOGS, 26);
    // Ours behind the triplets of the request's form: the changed log
    // paths, the dropped table's id and the export folder.
    std::vector<unsigned char> paths;
    if (Outcome bad = changedPathBytes(in, paths); bad.failed()) return bad;
    request.value16(24, in->numChngLgOvrflw);
    request.bytes(25, paths.data(), paths.size());
    request.text(26, in->droppedTblId, 31);
    request.text(27, in->exportDir, 255);
    Outcome outcome = connection.run(request);
    if (outcome.failed()) return outcome;
    if (Outcome bad = readRollforwardAnswer(request, in->numNodeInfo, out); bad.failed()) return bad;
    return outcome;
}

// The archive of the current log file: the node-list kind and the node
// bitmap, where the route-in reads them.
Outcome archiveLog(const char* alias, const char* user, const char* password, uint16_t allNodeFlag,
                   uint16_t numNodes, const int16_t* nodeList) {
    std::vector<unsigned char> bitmap;
    if (Outcome bad = nodeBitmap(allNodeFlag, numNodes, nodeList, bitmap); bad.failed()) return bad;
    std::optional<UtilityTarget> target;
    UtilityConnection connection;
    if (Outcome opened = pageTarget("sqluarchlog_api", alias, user, password, target, connection); opened.failed())
        return opened;
    RequestBlock request(SQLE_REQUEST_ARCHIVE_LOG, kArchiveLogTriplets);
    request.text(4, target->alias.c_str(), 8);
    request.value16(7, allNodeFlag ? kNodeListAll : kNodeListGiven);
    request.bytes(9, bitmap.data(), bitmap.size());
    return connection.run(request);
}

}  // namespace

}  // namespace kvt::app

using namespace kvt::app;

extern "C" KVT_EXPORT int sqlubkp(const char* alias, uint32_t bufferSize, uint32_t backupMode, uint32_t backupType,
                                  uint32_t callerAction, char* applicationId, char* timestamp, uint32_t numBuffers,
                                  struct sqlu_tablespace_bkrst_list* tablespaces, struct sqlu_media_list* media,
                                  const char* user, const char* password, void*, void*, void*, uint32_t parallelism,
                                  uint32_t* backupSize, void*, void*, struct sqlca* ca) {
    UtilityTrace trace(kTraceBackup, alias, user);
    if (applicationId) applicationId[0] = '\0';
    if (timestamp) timestamp[0] = '\0';
    if (backupSize) *backupSize = 0;
    return trace.result(report(ca, [&] {
        return backup({alias, bufferSize, backupMode, backupType, callerAction, applicationId, timestamp, numBuffers,
                       tablespaces, media, user, password, parallelism, backupSize});
    }), ca);
}

extern "C" KVT_EXPORT int sqlurestore(const char* sourceAlias, const char* targetAlias, uint32_t bufferSize,
                                      uint32_t rollforwardMode, uint32_t datalinkMode, uint32_t restoreType,
                                      uint32_t restoreMode, uint32_t callerAction, char* applicationId,
                                      const char* timestamp, const char* targetPath, uint32_t numBuffers,
                                      const char* reportFile, struct sqlu_tablespace_bkrst_list* tablespaces,
                                      struct sqlu_media_list* media, const char* user, const char* password, void*,
                                      void*, void*, uint32_t parallelism, void*, void*, void*, struct sqlca* ca) {
    UtilityTrace trace(kTraceRestore, sourceAlias, user);
    if (applicationId) applicationId[0] = '\0';
    return trace.result(report(ca, [&] {
        return restore({sourceAlias, targetAlias, bufferSize, rollforwardMode, datalinkMode, restoreType,
                        restoreMode, callerAction, applicationId, timestamp, targetPath, numBuffers, reportFile,
                        tablespaces, media, user, password, parallelism});
    }), ca);
}

extern "C" KVT_EXPORT int sqluroll_api(struct sqlurf_input* input, struct sqlurf_output* output, struct sqlca* ca) {
    UtilityTrace trace(kTraceRollforward, input ? input->dbAlias : nullptr, input ? input->userName : nullptr);
    if (output && output->applicationId) output->applicationId[0] = '\0';
    if (output && output->numReplies) *output->numReplies = 0;
    return trace.result(report(ca, [&] { return rollforward(input, output); }), ca);
}

extern "C" KVT_EXPORT int sqluarchlog_api(const char* alias, const char* user, const char* password,
                                          uint16_t allNodeFlag, uint16_t numNodes, const int16_t* nodeList,
                                          struct sqlca* ca) {
    UtilityTrace trace(kTraceArchiveLog, alias, user);
    return trace.result(report(ca, [&] { return archiveLog(alias, user, password, allNodeFlag, numNodes, nodeList); }),
                        ca);
}
