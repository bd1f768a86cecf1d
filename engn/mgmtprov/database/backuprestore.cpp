// Backup, restore and roll-forward of the database class, and the media
// list that they and the table's Load read from a media object. The
// locations a client names are opened by the utilities with the
// provider's rights, so each must lie inside the file roots.
#include "backuprestore.h"

#include <cstring>
#include <memory>
#include <string>

#include "catalogobject.h"
#include "comref.h"
#include "configitems.h"
#include "fileroots.h"
#include "oleauto.h"
#include "textparameter.h"
#include "namedvalues.h"
#include "properties.h"
#include "tablespace.h"
#include "wmitrace.h"

namespace {

using kvt::wbem::ComRef;
using mgmtprov::wmiTrace;

constexpr uint32_t kTraceMedia = 0x1BC000E8;
constexpr uint32_t kTraceBackup = 0x1BC00046;
constexpr uint32_t kTraceRestore = 0x1BC00057;
constexpr uint32_t kTraceRollForward = 0x1BC00058;
constexpr uint32_t kTraceTableSpaceList = 0x1BC00052;
constexpr const char16_t* kMediaOperation = u"wmiProcessMediaObject";
// Texts of the settings: at most 255 bytes (a log path of a node 254).
constexpr size_t kTextBytes = 256, kAliasBytes = 9, kTimeStampBytes = 15, kStopTimeBytes = 27;
constexpr size_t kLogPathBytes = 255, kDroppedTableBytes = 32, kRollForwardIdBytes = 33;

// The log-on of a setting object; the password is wiped at the end.
struct Logon {
    char user[kTextBytes] = {};
    char password[kTextBytes] = {};
    const char* userOrNull = nullptr;
    const char* passwordOrNull = nullptr;
    bool read(IWbemClassObject* o, const char16_t* op, struct sqlca& ca, wmiErrorRecord& err) {
        bool refused = false;
        userOrNull = wmiReadTextParameter(o, u"UserName", user, sizeof user, op, ca, err, &refused);
        if (!refused) passwordOrNull = wmiReadTextParameter(o, u"Password", password, sizeof password, op, ca, err, &refused);
        return !refused;
    }
    ~Logon() {
        volatile char* p = password;
        for (size_t i = 0; i < sizeof password; ++i) p[i] = 0;
    }
};

// A text of a setting: null when absent; false after a refusal (too long,
// or a path outside the file roots), named by its property.
bool settingText(IWbemClassObject* o, const char16_t* property, char* buffer, size_t size, bool path,
                 const char16_t* op, const char*& out, struct sqlca& ca, wmiErrorRecord& err) {
    bool refused = false;
    out = wmiReadTextParameter(o, property, buffer, size, op, ca, err, &refused);
    if (refused) return false;
    if (out && path && !wmiCheckClientPath(out, op, property, ca, err)) return false;
    return true;
}

// The setting's TableSpaceList, when given; false after a refusal.
HRESULT tableSpaces(IWbemClassObject* setting, const char16_t* op, wmiTableSpaceList& list, bool& given,
                    struct sqlca& ca, wmiErrorRecord& err) {
    SAFEARRAY* names = nullptr;
    given = setting && wmiGetArrayProperty(setting, u"TableSpaceList", &names);
    if (!given) return S_OK;
    const HRESULT hr = wmiBuildTableSpaceList(names, list);
    SafeArrayDestroy(names);
    if (hr == S_FALSE || hr == WBEM_E_TYPE_MISMATCH) {
        wmiRecordParameterError(err, ca, op, u"TableSpaceList");
        return S_FALSE;
    }
    return hr;
}

HRESULT putObjectParameter(IWbemClassObject* out, const char16_t* name, IWbemClassObject* object) {
    if (!out) return S_OK;
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_UNKNOWN;
    V_UNKNOWN(&v) = object;
    return out->Put(name, 0, &v, 0);
}

void recordUtility(const char16_t* utility, struct sqlca& ca, wmiErrorRecord& err) {
    if (ca.sqlcode != 0 && !wmiHoldsError(err)) wmiRecordEngineError(err, utility, nullptr, ca);
}

LONG intOr(IWbemClassObject* o, const char16_t* property, LONG otherwise) {
    LONG value = otherwise;
    if (o) (void)wmiGetIntProperty(o, property, &value);
    return value;
}

}  // namespace

void wmiMediaList::make(char type, uint16_t count) {
    list.media_type = type;
    list.sessions = count;
    media.clear();
    locations.clear();
    if (type == 'L') {
        media.assign(count, sqlu_media_entry{});
        list.target.media = count ? media.data() : nullptr;
    } else {
        locations.assign(count, sqlu_location_entry{});
        list.target.location = count ? locations.data() : nullptr;
    }
}

char* wmiMediaList::field(uint16_t i) {
    return list.media_type == 'L' ? media[i].media_entry : locations[i].location_entry;
}

HRESULT wmiProcessMediaObject(IWbemClassObject* media, wmiMediaList& out, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceMedia);
    out = wmiMediaList{};
    if (!media) return trace.result(S_OK);
    BYTE type = 'L';
    LONG sessions = 0;
    (void)wmiGetByteProperty(media, u"Type", &type);
    (void)wmiGetIntProperty(media, u"Sessions", &sessions);
    if (type != 'L' && type != 'C' && type != 'S') {
        wmiRecordParameterError(err, ca, kMediaOperation, std::u16string(u"Type=") + char16_t(type));
        return trace.result(S_OK);
    }
    out.list.media_type = char(type);
    out.list.sessions = sessions;
    SAFEARRAY* locations = nullptr;
    if (!wmiGetArrayProperty(media, u"Location", &locations)) return trace.result(S_OK);
    LONG lower = 0;
    uint16_t count = 0;
    HRESULT hr = wmiArrayBounds(locations, lower, count);
    if (SUCCEEDED(hr)) out.make(char(type), count);
    for (uint16_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
        // A location that does not fit its field is refused, never left empty.
        hr = wmiArrayText(locations, lower + i, out.field(i), out.room());
        if (hr == S_FALSE || (hr == S_OK && !wmiCheckClientPath(out.field(i), kMediaOperation, u"Location", ca, err))) {
            if (hr == S_FALSE) wmiRecordParameterError(err, ca, kMediaOperation, u"Location");
            hr = S_OK;
            out = wmiMediaList{};
            break;
        }
    }
    SafeArrayDestroy(locations);
    if (FAILED(hr)) out = wmiMediaList{};
    return trace.result(hr);
}

HRESULT wmiBuildTableSpaceList(SAFEARRAY* names, wmiTableSpaceList& out) {
    wmiTrace trace(kTraceTableSpaceList);
    out = wmiTableSpaceList{};
    LONG lower = 0;
    uint16_t count = 0;
    HRESULT hr = wmiArrayBounds(names, lower, count);
    if (FAILED(hr)) return trace.result(hr);
    out.entries.assign(count, sqlu_tablespace_entry{});
    for (uint16_t i = 0; hr == S_OK && i < count; ++i)
        hr = wmiArrayText(names, lower + i, out.entries[i].tablespace_entry, sizeof out.entries[i].tablespace_entry);
    if (hr != S_OK) {
        out = wmiTableSpaceList{};
        return trace.result(hr);
    }
    out.list.num_entry = count;
    out.list.tablespace = count ? out.entries.data() : nullptr;
    return trace.result(S_OK);
}

HRESULT wmiBackupDatabase(IWbemServices* ns, IWbemClassObject* in, IWbemClassObject* out, IWbemContext* context,
                          const char* alias, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceBackup);
    const char16_t* const op = u"BackupDatabase";
    ComRef<IWbemClassObject> output;
    HRESULT hr = wmiSpawnInstance(ns, u"JQZKVT_BackupOutput", context, output.out());
    if (FAILED(hr)) return trace.result(hr);
    ca = sqlca{};
    ComRef<IWbemClassObject> setting, target;
    (void)wmiGetObjectProperty(in, u"BackupSetting", setting.out());
    Logon logon;
    wmiTableSpaceList list;
    bool listGiven = false;
    if (setting && !logon.read(setting.get(), op, ca, err)) return trace.result(putObjectParameter(out, u"BackupOutput", output.get()));
    hr = tableSpaces(setting.get(), op, list, listGiven, ca, err);
    if (FAILED(hr)) {
        wmiRecordParameterError(err, ca, op, u"TableSpaceList");
        return trace.result(hr);
    }
    wmiMediaList media;
    if (hr == S_OK && wmiGetObjectProperty(in, u"TargetMedia", target.out())) hr = wmiProcessMediaObject(target.get(), media, ca, err);
    if (FAILED(hr)) return trace.result(hr);
    if (!wmiHoldsError(err)) {
        if (logon.userOrNull) trace.data(2, std::strlen(logon.userOrNull), logon.userOrNull);
        char applicationId[SQLU_APPLICATION_ID_SIZE] = {}, timestamp[SQLU_TIME_STAMP_SIZE] = {};
        uint32_t size = 0;
        (void)sqlubkp(alias, uint32_t(intOr(setting.get(), u"BufferSize", 0)), uint32_t(intOr(setting.get(), u"BackupMode", 0)),
                      listGiven ? SQLUB_TABLESPACE : SQLUB_FULL, uint32_t(intOr(setting.get(), u"CallerAction", 3)),
                      applicationId, timestamp, uint32_t(intOr(setting.get(), u"NumBuffers", 0)),
                      listGiven ? &list.list : nullptr, &media.list, logon.userOrNull, logon.passwordOrNull, nullptr,
                      nullptr, nullptr, uint32_t(intOr(setting.get(), u"Parallelism", 0)), &size, nullptr, nullptr, &ca);
        if (ca.sqlcode >= 0) {
            hr = wmiPutEngineText(output.get(), u"TimeStamp", timestamp, sizeof timestamp);
            if (SUCCEEDED(hr)) hr = wmiPutNumber(output.get(), u"BackupSize", LONG(size));
            if (SUCCEEDED(hr)) hr = wmiPutEngineText(output.get(), u"ApplicationId", applicationId, sizeof applicationId);
            if (FAILED(hr)) return trace.result(hr);
        }
        // A warning is recorded too.
        recordUtility(u"sqlubkp", ca, err);
    }
    return trace.result(putObjectParameter(out, u"BackupOutput", output.get()));
}

HRESULT wmiRestoreDatabase(IWbemServices* ns, IWbemClassObject* in, IWbemClassObject* out, IWbemContext* context,
                           const char* alias, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceRestore);
    const char16_t* const op = u"RestoreDatabase";
    ComRef<IWbemClassObject> output;
    HRESULT hr = wmiSpawnInstance(ns, u"JQZKVT_RestoreOutput", context, output.out());
    if (FAILED(hr)) return trace.result(hr);
    ca = sqlca{};
    ComRef<IWbemClassObject> setting, source;
    (void)wmiGetObjectProperty(in, u"RestoreSetting", setting.out());
    Logon logon;
    char sourceAlias[kAliasBytes] = {}, targetAlias[kAliasBytes] = {}, targetPath[kTextBytes] = {};
    char timestamp[kTimeStampBytes] = {}, report[kTextBytes] = {};
    const char *sourceOrNull = alias && alias[0] ? alias : nullptr, *targetOrNull = nullptr, *pathOrNull = nullptr;
    const char *timestampOrNull = nullptr, *reportOrNull = nullptr;
    wmiTableSpaceList list;
    bool listGiven = false;
    bool fine = true;
    if (setting) {
        fine = logon.read(setting.get(), op, ca, err) &&
               (sourceOrNull || settingText(setting.get(), u"SourceDbAlias", sourceAlias, sizeof sourceAlias, false, op,
                                            sourceOrNull, ca, err)) &&
               settingText(setting.get(), u"TargetDbAlias", targetAlias, sizeof targetAlias, false, op, targetOrNull, ca,
                           err) &&
               settingText(setting.get(), u"TargetPath", targetPath, sizeof targetPath, true, op, pathOrNull, ca, err) &&
               settingText(setting.get(), u"TimeStamp", timestamp, sizeof timestamp, false, op, timestampOrNull, ca,
                           err) &&
               settingText(setting.get(), u"ReportFile", report, sizeof report, true, op, reportOrNull, ca, err);
        if (fine) {
            hr = tableSpaces(setting.get(), op, list, listGiven, ca, err);
            if (FAILED(hr)) return trace.result(hr);
        }
    }
    wmiMediaList media;
    if (fine && !wmiHoldsError(err) && wmiGetObjectProperty(in, u"SourceMedia", source.out()))
        hr = wmiProcessMediaObject(source.get(), media, ca, err);
    if (FAILED(hr)) return trace.result(hr);
    if (!wmiHoldsError(err)) {
        const LONG mode = intOr(setting.get(), u"RestoreMode", 0);
        const uint32_t type = !listGiven ? 0 : mode == 1 ? 3 : 4;
        char applicationId[SQLU_APPLICATION_ID_SIZE] = {};
        (void)sqlurestore(sourceOrNull, targetOrNull, uint32_t(intOr(setting.get(), u"BufferSize", 0)),
                          uint32_t(intOr(setting.get(), u"RollforwardMode", 0)),
                          uint32_t(intOr(setting.get(), u"DatalinkMode", 0)), type, uint32_t(mode),
                          uint32_t(intOr(setting.get(), u"CallerAction", 3)), applicationId, timestampOrNull, pathOrNull,
                          uint32_t(intOr(setting.get(), u"NumBuffers", 0)), reportOrNull, listGiven ? &list.list : nullptr,
                          &media.list, logon.userOrNull, logon.passwordOrNull, nullptr, nullptr, nullptr,
                          uint32_t(intOr(setting.get(), u"Parallelism", 0)), nullptr, nullptr, nullptr, &ca);
        recordUtility(u"sqlurestore", ca, err);
        if (ca.sqlcode >= 0) {
            hr = wmiPutEngineText(output.get(), u"ApplicationId", applicationId, sizeof applicationId);
            if (FAILED(hr)) return trace.result(hr);
        }
    }
    return trace.result(putObjectParameter(out, u"RestoreOutput", output.get()));
}

namespace {

// The new log paths of ChngLogOvrflw: S_OK, S_FALSE after a refusal.
HRESULT newLogPaths(IWbemClassObject* setting, const char16_t* op, std::vector<sqlurf_newlogpath>& paths,
                    struct sqlca& ca, wmiErrorRecord& err) {
    SAFEARRAY* array = nullptr;
    if (!wmiGetArrayProperty(setting, u"ChngLogOvrflw", &array)) return S_OK;
    LONG lower = 0;
    uint16_t count = 0;
    HRESULT hr = wmiArrayBounds(array, lower, count);
    if (SUCCEEDED(hr)) paths.assign(count, sqlurf_newlogpath{});
    for (uint16_t i = 0; hr == S_OK && i < count; ++i) {
        ComRef<IWbemClassObject> element;
        if (FAILED(hr = wmiArrayObject(array, lower + i, element))) break;
        SHORT node = 0;
        (void)wmiGetShortProperty(element.get(), u"NodeNum", &node);
        paths[i].nodenum = node;
        char path[kLogPathBytes] = {};
        const char* given = nullptr;
        if (!settingText(element.get(), u"LogPath", path, sizeof path, true, op, given, ca, err)) {
            hr = S_FALSE;
            break;
        }
        if (given) {
            paths[i].pathlen = uint16_t(std::strlen(given));
            std::memcpy(paths[i].logpath, given, paths[i].pathlen + 1);
        }
    }
    SafeArrayDestroy(array);
    return hr;
}

// The node list; S_FALSE for more nodes than the block counts.
HRESULT nodeList(IWbemClassObject* setting, std::vector<int16_t>& nodes, bool& given) {
    SAFEARRAY* array = nullptr;
    given = wmiGetArrayProperty(setting, u"NodeList", &array) != 0;
    if (!given) return S_OK;
    LONG lower = 0;
    uint16_t count = 0;
    HRESULT hr = wmiArrayBounds(array, lower, count);
    for (uint16_t i = 0; hr == S_OK && i < count; ++i) {
        LONG node = 0;
        hr = wmiArrayInt(array, lower + i, node);
        nodes.push_back(int16_t(node));
    }
    SafeArrayDestroy(array);
    return hr;
}

HRESULT nodeInfo(IWbemServices* ns, IWbemContext* context, const sqlurf_info* replies, int32_t count,
                 IWbemClassObject* output) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, ULONG(count));
    if (!array) return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    for (LONG i = 0; SUCCEEDED(hr) && i < count; ++i) {
        const sqlurf_info& r = replies[i];
        ComRef<IWbemClassObject> o;
        hr = wmiSpawnInstance(ns, u"JQZKVT_RollForwardNodeInfo", context, o.out());
        if (SUCCEEDED(hr)) hr = wmiPutNumber(o.get(), u"NodeNum", r.nodenum);
        if (SUCCEEDED(hr)) hr = wmiPutNumber(o.get(), u"State", r.state);
        if (SUCCEEDED(hr)) hr = wmiPutEngineText(o.get(), u"NextArchiveLog", r.nextarclog, sizeof r.nextarclog);
        if (SUCCEEDED(hr)) hr = wmiPutEngineText(o.get(), u"FirstArchiveDelete", r.firstarcdel, sizeof r.firstarcdel);
        if (SUCCEEDED(hr)) hr = wmiPutEngineText(o.get(), u"LastArchiveDelete", r.lastarcdel, sizeof r.lastarcdel);
        if (SUCCEEDED(hr)) hr = wmiPutEngineText(o.get(), u"LastCommitTimeStamp", r.lastcommit, sizeof r.lastcommit);
        if (SUCCEEDED(hr)) hr = SafeArrayPutElement(array, &i, o.get());
    }
    if (SUCCEEDED(hr)) {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_ARRAY | VT_UNKNOWN;
        V_ARRAY(&v) = array;
        hr = output->Put(u"NodeInfo", 0, &v, 0);
    }
    SafeArrayDestroy(array);
    return hr;
}

}  // namespace

HRESULT wmiRollForwardDatabase(IWbemServices* ns, IWbemClassObject* in, IWbemClassObject* out, IWbemContext* context,
                               const char* alias, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceRollForward);
    const char16_t* const op = u"RollForwardDatabase";
    ComRef<IWbemClassObject> output;
    HRESULT hr = wmiSpawnInstance(ns, u"JQZKVT_RollForwardOutput", context, output.out());
    if (FAILED(hr)) return trace.result(hr);
    ca = sqlca{};
    sqlurf_input input{};
    input.version = SQLU_RFWD_VERSION;
    input.dbAlias = alias;
    input.callerAction = 3;
    input.allNodeFlag = 1;
    input.numNodeInfo = SQLU_MAX_NODE_INFO;
    char stopTime[kStopTimeBytes] = {};
    std::memcpy(stopTime, SQLU_RFWD_END_OF_LOGS, sizeof SQLU_RFWD_END_OF_LOGS);
    input.stopTime = stopTime;
    ComRef<IWbemClassObject> setting;
    (void)wmiGetObjectProperty(in, u"RollForwardSetting", setting.out());
    Logon logon;
    char overflow[kTextBytes] = {}, dropped[kDroppedTableBytes] = {}, exportDir[kTextBytes] = {}, given[kStopTimeBytes] = {};
    std::vector<sqlurf_newlogpath> paths;
    std::vector<int16_t> nodes;
    wmiTableSpaceList list;
    bool listGiven = false, nodesGiven = false;
    if (setting) {
        const char* stop = nullptr;
        SHORT action = 3, connectMode = 0;
        bool fine = logon.read(setting.get(), op, ca, err) &&
                    settingText(setting.get(), u"StopTime", given, sizeof given, false, op, stop, ca, err) &&
                    settingText(setting.get(), u"OverflowLogPath", overflow, sizeof overflow, true, op,
                                input.overflowLogPath, ca, err);
        if (fine) hr = newLogPaths(setting.get(), op, paths, ca, err);
        if (fine && hr == S_OK) hr = nodeList(setting.get(), nodes, nodesGiven);
        fine = fine && hr == S_OK &&
               settingText(setting.get(), u"DroppedTblID", dropped, sizeof dropped, false, op, input.droppedTblId, ca,
                           err) &&
               settingText(setting.get(), u"ExportDir", exportDir, sizeof exportDir, true, op, input.exportDir, ca, err);
        if (fine) hr = tableSpaces(setting.get(), op, list, listGiven, ca, err);
        if (FAILED(hr)) return trace.result(hr);
        if (stop) std::memcpy(stopTime, stop, std::strlen(stop) + 1);
        (void)wmiGetShortProperty(setting.get(), u"CallerAction", &action);
        (void)wmiGetShortProperty(setting.get(), u"ConnectMode", &connectMode);
        input.callerAction = uint16_t(action);
        input.connectMode = uint16_t(connectMode);
        input.userName = logon.userOrNull;
        input.password = logon.passwordOrNull;
    }
    if (!wmiHoldsError(err)) {
        input.numChngLgOvrflw = uint16_t(paths.size());
        input.chngLogOvrflw = paths.empty() ? nullptr : paths.data();
        if (nodesGiven) {
            input.allNodeFlag = 0;
            input.numNodes = uint16_t(nodes.size());
            input.nodeList = nodes.empty() ? nullptr : nodes.data();
        }
        // The table-space list travels to the utility, never dropped.
        input.tablespaces = listGiven ? &list.list : nullptr;
        char applicationId[kRollForwardIdBytes] = {};
        int32_t replies = 0;
        auto info = std::make_unique<sqlurf_info[]>(SQLU_MAX_NODE_INFO);
        sqlurf_output result{applicationId, &replies, info.get()};
        (void)sqluroll_api(&input, &result, &ca);
        recordUtility(u"sqluroll_api", ca, err);
        if (ca.sqlcode >= 0) {
            hr = wmiPutEngineText(output.get(), u"ApplicationId", applicationId, sizeof applicationId);
            if (SUCCEEDED(hr) && replies > 0) hr = nodeInfo(ns, context, info.get(), std::min(replies, int32_t(SQLU_MAX_NODE_INFO)), output.get());
            if (FAILED(hr)) return trace.result(hr);
        }
    }
    return trace.result(putObjectParameter(out, u"RollForwardOutput", output.get()));
}
