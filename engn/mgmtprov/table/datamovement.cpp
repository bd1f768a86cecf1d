// Import and export of a table's rows (requests 25 and 26, the utilities
// sqluimpr_api and sqluexpr_api on the provider's connection) and the
// column descriptor that they and Load share. Parameter errors stop a
// routine before any request. Every file a client names lies inside the
// file roots (fileroots.h); a text too long for its field is refused by
// its property's name, never read as empty; the action text is built from
// names that pass the identifier check, so it names what the client meant.
#include "datamovement.h"

#include <cstring>
#include <optional>

#include "comref.h"
#include "connection.h"
#include "fileroots.h"
#include "namedvalues.h"
#include "oleauto.h"
#include "properties.h"
#include "statementtext.h"
#include "tableddl.h"
#include "tablespace.h"
#include "textparameter.h"
#include "wmitrace.h"
#include "catalogobject.h"

namespace {

using kvt::wbem::ComRef;
using mgmtprov::wmiTrace;

// 0x1BC000B0 to B8 are the table class's own handlers and readers; data
// movement traces under ids of its own.
constexpr uint32_t kTraceImport = 0x1BC00211;
constexpr uint32_t kTraceExport = 0x1BC00212;
constexpr uint32_t kTraceLoad = 0x1BC00213;
constexpr uint32_t kTraceDescriptor = 0x1BC00214;
constexpr uint32_t kTraceResultPut = 0x1BC000F0;

constexpr size_t kFileBytes = 256, kFileTypeBytes = 10, kModifierBytes = 255, kSelectBytes = 65536;
constexpr size_t kNameBytes = 129;
constexpr size_t kMaxColumns = 35, kMaxNullIndicators = 32, kDatalinkRoom = 255;
constexpr size_t kActionRoom = 65535;

int16_t importWorker(void*, void* data, struct sqlca* ca, wmiErrorRecord*) {
    const auto& r = *static_cast<wmiImportRequest*>(data);
    return int16_t(sqluimpr_api(r.dataFile, r.lobPaths, r.columns, r.action, r.fileType, r.modifier, r.messageFile,
                                int16_t(r.callerAction), r.input, r.output, r.nullIndicators, nullptr, ca));
}

int16_t exportWorker(void*, void* data, struct sqlca* ca, wmiErrorRecord*) {
    const auto& r = *static_cast<wmiExportRequest*>(data);
    return int16_t(sqluexpr_api(r.dataFile, r.lobPaths, r.lobFiles, r.columns, r.action, r.fileType, r.modifier,
                                r.messageFile, int16_t(r.callerAction), r.output, nullptr, ca));
}

int16_t loadWorker(void*, void* data, struct sqlca* ca, wmiErrorRecord*) {
    const auto& r = *static_cast<wmiLoadRequest*>(data);
    return int16_t(sqluload_api(r.source, r.lobPaths, r.columns, r.action, r.fileType, r.modifier, r.localMessageFile,
                                r.remoteMessagePath, int16_t(r.callerAction), r.input, r.output, r.workDirectories,
                                r.copyTarget, r.nullIndicators, nullptr, ca));
}

const bool workersSet = [] {
    wmiSetRequestWorker(kImportRequest, importWorker);
    wmiSetRequestWorker(kExportRequest, exportWorker);
    wmiSetRequestWorker(kLoadRequest, loadWorker);
    return true;
}();

// Whether the routine goes on: S_OK and nothing recorded.
bool goesOn(HRESULT hr, const wmiErrorRecord& err) { return hr == S_OK && !wmiHoldsError(err); }

// A text property of `room` bytes; false after a refusal (absent and
// required, or too long). `path`: a file the utility opens, confined.
bool readText(IWbemClassObject* o, const char16_t* property, size_t room, bool required, bool path,
              const char16_t* op, std::string& out, bool& present, struct sqlca& ca, wmiErrorRecord& err) {
    std::string buffer(room, '\0');
    bool refused = false;
    const char* got = wmiReadTextParameter(o, property, buffer.data(), buffer.size(), op, ca, err, &refused);
    present = got != nullptr;
    if (refused) return false;
    if (!got) {
        if (required) wmiRecordMissingProperty(err, ca, op, property);
        return !required;
    }
    out = got;
    return !path || wmiCheckClientPath(out.c_str(), op, property, ca, err);
}

// The LOB path list ('L', paths inside the roots) or LOB file list ('C',
// names inside those paths): S_OK, S_FALSE after a refusal, or the failing
// call's HRESULT.
HRESULT lobList(IWbemClassObject* o, const char16_t* property, char type, const char16_t* op, wmiMediaList& list,
                bool& given, struct sqlca& ca, wmiErrorRecord& err) {
    SAFEARRAY* array = nullptr;
    given = wmiGetArrayProperty(o, property, &array) != 0;
    if (!given) return S_OK;
    LONG lower = 0;
    uint16_t count = 0;
    HRESULT hr = wmiArrayBounds(array, lower, count);
    if (SUCCEEDED(hr)) list.make(type, count);
    for (uint16_t i = 0; hr == S_OK && i < count; ++i) {
        hr = wmiArrayText(array, lower + i, list.field(i), list.room());
        if (hr != S_OK) break;
        const char* text = list.field(i);
        const bool fine = type == 'L' ? wmiPathInsideRoots(text, wmiFileRoots())
                                      : (text[0] && !std::strchr(text, '/') && std::strcmp(text, "..") != 0);
        if (!fine) hr = S_FALSE;
    }
    SafeArrayDestroy(array);
    if (hr == S_FALSE || hr == WBEM_E_TYPE_MISMATCH) {
        wmiRecordParameterError(err, ca, op, property);
        return S_FALSE;
    }
    return hr;
}

// The names of a string array, each an identifier of at most 128 bytes,
// at most `most` of them; S_FALSE after a refusal naming `property`.
HRESULT arrayNames(SAFEARRAY* array, size_t most, const char16_t* op, const char16_t* property,
                   std::vector<std::string>& names, struct sqlca& ca, wmiErrorRecord& err) {
    LONG lower = 0;
    uint16_t count = 0;
    HRESULT hr = wmiArrayBounds(array, lower, count);
    if (SUCCEEDED(hr) && count > most) hr = S_FALSE;
    for (uint16_t i = 0; hr == S_OK && i < count; ++i) {
        char text[kNameBytes];
        hr = wmiArrayText(array, lower + i, text, sizeof text);
        const std::optional<std::string> name = hr == S_OK ? wmiSqlName(text) : std::nullopt;
        if (hr == S_OK && !name) hr = S_FALSE;
        if (hr == S_OK) names.push_back(*name);
    }
    if (hr == S_FALSE || hr == WBEM_E_TYPE_MISMATCH) {
        wmiRecordParameterError(err, ca, op, property);
        return S_FALSE;
    }
    return hr;
}

// The target of import and load: the insert mode's format with the table,
// the column list and the DATALINK clause.
HRESULT targetText(const char* format, const std::string& table, IWbemClassObject* setting, const char16_t* op,
                   std::string& action, struct sqlca& ca, wmiErrorRecord& err) {
    action = std::string(format) + " " + table;
    SAFEARRAY* columns = nullptr;
    HRESULT hr = S_OK;
    if (wmiGetArrayProperty(setting, u"ColumnName", &columns)) {
        std::vector<std::string> names;
        hr = arrayNames(columns, kMaxColumns, op, u"ColumnName", names, ca, err);
        SafeArrayDestroy(columns);
        if (hr != S_OK) return hr == S_FALSE ? S_OK : hr;
        for (size_t i = 0; i < names.size(); ++i) action += (i ? "," : "(") + names[i];
        if (!names.empty()) action += ")";
    }
    SAFEARRAY* datalinks = nullptr;
    if (wmiGetArrayProperty(setting, u"DatalinkSetting", &datalinks)) {
        std::string clause;
        hr = wmiBuildDatalinkSpecification(datalinks, clause, op, ca, err);
        SafeArrayDestroy(datalinks);
        if (!goesOn(hr, err)) return hr;
        if (clause.size() > kDatalinkRoom) {
            wmiRecordParameterError(err, ca, op, u"DatalinkSetting");
            return S_OK;
        }
        action += clause;
    }
    return S_OK;
}

// The null-indicator array: at most 32 integers; passed when it holds one.
HRESULT nullIndicators(IWbemClassObject* setting, const char16_t* op, std::vector<int32_t>& out, struct sqlca& ca,
                       wmiErrorRecord& err) {
    SAFEARRAY* array = nullptr;
    if (!wmiGetArrayProperty(setting, u"NullIndicators", &array)) return S_OK;
    LONG lower = 0;
    uint16_t count = 0;
    HRESULT hr = wmiArrayBounds(array, lower, count);
    if (SUCCEEDED(hr) && count > kMaxNullIndicators) hr = S_FALSE;
    for (uint16_t i = 0; hr == S_OK && i < count; ++i) {
        LONG value = 0;
        hr = wmiArrayInt(array, lower + i, value);
        if (hr == S_OK) out.push_back(int32_t(value));
    }
    SafeArrayDestroy(array);
    if (hr == S_FALSE || hr == WBEM_E_TYPE_MISMATCH) {
        wmiRecordParameterError(err, ca, op, u"NullIndicators");
        return S_OK;
    }
    return hr;
}

// The descriptor object of a setting, when given.
HRESULT descriptorOf(IWbemClassObject* setting, wmiColumnDescriptor& out, struct sqlca& ca, wmiErrorRecord& err) {
    ComRef<IWbemClassObject> descriptor;
    if (!wmiGetObjectProperty(setting, u"DataDescriptor", descriptor.out())) return S_OK;
    return wmiProcessDataDescriptor(descriptor.get(), out, ca, err);
}

// The method's table name as the action writes it.
bool tableName(const char* table, const char16_t* op, std::string& out, struct sqlca& ca, wmiErrorRecord& err) {
    const std::optional<std::string> name = wmiSqlQualifiedName(table ? table : "");
    if (!name) {
        wmiRecordParameterError(err, ca, op, u"Name");
        return false;
    }
    out = *name;
    return true;
}

// The message file: the client's (inside the roots) or the utilities' own.
bool messageFile(IWbemClassObject* setting, const char16_t* property, const char16_t* op, std::string& out,
                 struct sqlca& ca, wmiErrorRecord& err) {
    bool present = false;
    if (!readText(setting, property, kFileBytes, false, true, op, out, present, ca, err)) return false;
    if (!present) {
        char path[kFileBytes] = {};
        wmiGetMessageFilePath(path);
        out = path;
    }
    return true;
}

// A utility's outcome: a non-zero SQLCODE that the hand-off did not record itself.
void recordUtility(const char16_t* utility, struct sqlca& ca, wmiErrorRecord& err) {
    if (ca.sqlcode != 0 && !wmiHoldsError(err)) wmiRecordEngineError(err, utility, nullptr, ca);
}

HRESULT putCounts(IWbemClassObject* result, std::initializer_list<std::pair<const char16_t*, uint32_t>> counts,
                  IWbemClassObject* out, const char16_t* parameter, const wmiTrace& trace) {
    for (const auto& [name, value] : counts) {
        const HRESULT hr = wmiPutNumber(result, name, LONG(value));
        if (FAILED(hr)) {
            wmiTrace(kTraceResultPut).error(1, hr);
            return hr;
        }
    }
    if (!out) return S_OK;
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_UNKNOWN;
    V_UNKNOWN(&v) = result;
    const HRESULT hr = out->Put(parameter, 0, &v, 0);
    if (FAILED(hr)) trace.error(90, hr);
    return hr;
}

// The settings both import and export read after their own.
struct CommonSettings {
    std::string fileType, modifierText, message;
    bool modifierGiven = false;
    SHORT callerAction = 0;
    wmiCountedText modifier;
};

bool commonSettings(IWbemClassObject* setting, const char16_t* op, CommonSettings& s, struct sqlca& ca,
                    wmiErrorRecord& err) {
    if (!readText(setting, u"FileTypeMod", kModifierBytes + 1, false, false, op, s.modifierText, s.modifierGiven, ca,
                  err))
        return false;
    if (s.modifierGiven) s.modifier.assign(s.modifierText);
    if (!messageFile(setting, u"MessageFileName", op, s.message, ca, err)) return false;
    (void)wmiGetShortProperty(setting, u"CallerAction", &s.callerAction);
    return true;
}

}  // namespace

void wmiCountedText::assign(const std::string& text) {
    storage_.assign(1 + (text.size() + 2) / 2, 0);
    auto* counted = reinterpret_cast<sqlchar*>(storage_.data());
    counted->length = uint16_t(text.size());
    std::memcpy(counted->data, text.data(), text.size());
}

void wmiColumnDescriptor::clear() {
    block_.reset();
    names.clear();
    pairs.clear();
}

void wmiColumnDescriptor::make(char method, uint16_t count) {
    const size_t bytes = offsetof(sqldcol, dcolname) + sizeof(sqldcoln) * (count ? count : 1);
    block_ = std::make_unique<unsigned char[]>(bytes);  // zeroed
    get()->dcolmeth = int16_t(method);
    get()->dcolnum = int16_t(count);
}

HRESULT wmiProcessDataDescriptor(IWbemClassObject* descriptor, wmiColumnDescriptor& out, struct sqlca& ca,
                                 wmiErrorRecord& err) {
    wmiTrace trace(kTraceDescriptor);
    // The operation is "Import" for export and load as well.
    const char16_t* const op = u"Import";
    out.clear();
    BYTE method = 0;
    if (!wmiGetByteProperty(descriptor, u"ColumnMethod", &method)) {
        wmiRecordMissingProperty(err, ca, op, u"ColumnMethod");
        return trace.result(S_OK);
    }
    const char16_t* property = method == 'N'   ? u"ColumnName"
                               : method == 'P' ? u"ColummPosition"
                               : method == 'L' ? u"ColummLocation"
                                               : nullptr;
    if (!property) {
        if (method != 'D') wmiRecordParameterError(err, ca, op, std::u16string(u"ColumnMethod=") + char16_t(method));
        return trace.result(S_OK);
    }
    SAFEARRAY* array = nullptr;
    if (!wmiGetArrayProperty(descriptor, property, &array)) return trace.result(S_OK);
    LONG lower = 0;
    uint16_t count = 0;
    HRESULT hr = wmiArrayBounds(array, lower, count);
    // The count is a signed 16-bit field.
    if (SUCCEEDED(hr) && count > 0x7FFF) hr = S_FALSE;
    if (SUCCEEDED(hr)) out.make(char(method), count);
    if (SUCCEEDED(hr) && method == 'L') {
        out.pairs.assign(size_t(count) * 2, 0);
        if (count) out.entry(0).dcolnptr = reinterpret_cast<char*>(out.pairs.data());
    }
    for (uint16_t i = 0; hr == S_OK && i < count; ++i) {
        if (method == 'N') {
            char name[kNameBytes];
            hr = wmiArrayText(array, lower + i, name, sizeof name);
            if (hr != S_OK) break;
            const size_t n = std::strlen(name) + 1;  // with its terminator
            out.names.push_back(std::make_unique<char[]>(n));
            std::memcpy(out.names.back().get(), name, n);
            out.entry(i).dcolnlen = int16_t(n);
            out.entry(i).dcolnptr = out.names.back().get();
        } else if (method == 'P') {
            LONG position = 0;
            hr = wmiArrayInt(array, lower + i, position);
            out.entry(i).dcolnlen = int16_t(position);
        } else {
            ComRef<IWbemClassObject> location;
            hr = wmiArrayObject(array, lower + i, location);
            if (hr != S_OK) break;
            SHORT begin = 0, end = 0;
            (void)wmiGetShortProperty(location.get(), u"Begin", &begin);
            (void)wmiGetShortProperty(location.get(), u"End", &end);
            out.pairs[size_t(i) * 2] = begin;
            out.pairs[size_t(i) * 2 + 1] = end;
        }
    }
    SafeArrayDestroy(array);
    if (hr == S_FALSE || hr == WBEM_E_TYPE_MISMATCH) {
        // A name past 128 bytes, or too many entries: refused, never cut.
        wmiRecordParameterError(err, ca, op, property);
        hr = S_OK;
    }
    if (hr != S_OK || wmiHoldsError(err)) out.clear();
    return trace.result(hr);
}

HRESULT wmiTableImport(const char* table, IWbemClassObject* in, IWbemClassObject* out, IWbemContext* context,
                       IWbemServices* ns, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceImport);
    const char16_t* const op = u"Import";
    ComRef<IWbemClassObject> result;
    HRESULT hr = wmiSpawnInstance(ns, u"JQZKVT_ImportResult", context, result.out());
    if (FAILED(hr)) return trace.result(hr);
    ComRef<IWbemClassObject> setting;
    if (!wmiGetObjectProperty(in, u"ImportSetting", setting.out())) {
        wmiRecordMissingProperty(err, ca, op, u"ImportSetting");
        return trace.result(S_OK);
    }
    std::string dataFile, fileType, name;
    bool present = false;
    if (!readText(setting.get(), u"DataFileName", kFileBytes, true, true, op, dataFile, present, ca, err) ||
        !readText(setting.get(), u"DataFileType", kFileTypeBytes, true, false, op, fileType, present, ca, err))
        return trace.result(S_OK);
    wmiMediaList lobs;
    bool lobsGiven = false;
    hr = lobList(setting.get(), u"LobPaths", 'L', op, lobs, lobsGiven, ca, err);
    wmiColumnDescriptor columns;
    if (hr == S_OK) hr = descriptorOf(setting.get(), columns, ca, err);
    if (!goesOn(hr, err)) return trace.result(hr == S_FALSE ? S_OK : hr);
    BYTE mode = 0;
    if (!wmiGetByteProperty(setting.get(), u"InsertMode", &mode)) {
        wmiRecordMissingProperty(err, ca, op, u"InsertMode");
        return trace.result(S_OK);
    }
    const char* format = (mode == 'I' || mode == 'i')   ? "INSERT INTO"
                         : (mode == 'U' || mode == 'u') ? "INSERT_UPDATE INTO"
                         : (mode == 'R' || mode == 'r') ? "REPLACE INTO"
                                                        : nullptr;
    if (!format) {
        wmiRecordParameterError(err, ca, op, std::u16string(u"InsertMode=") + char16_t(mode));
        return trace.result(S_OK);
    }
    std::string target;
    if (!tableName(table, op, name, ca, err)) return trace.result(S_OK);
    hr = targetText(format, name, setting.get(), op, target, ca, err);
    if (!goesOn(hr, err)) return trace.result(hr);
    wmiCountedText action;
    action.assign(target);
    CommonSettings common;
    if (!commonSettings(setting.get(), op, common, ca, err)) return trace.result(S_OK);
    LONG commit = 0, restart = 0;
    (void)wmiGetIntProperty(setting.get(), u"CommitCount", &commit);
    (void)wmiGetIntProperty(setting.get(), u"RestartCount", &restart);
    sqluimpt_in input{sizeof(sqluimpt_in), uint32_t(commit), uint32_t(restart)};
    std::vector<int32_t> indicators;
    hr = nullIndicators(setting.get(), op, indicators, ca, err);
    if (!goesOn(hr, err)) return trace.result(hr);

    sqluimpt_out output{};
    output.sizeOfStruct = sizeof output;
    wmiImportRequest request{dataFile.c_str(), lobsGiven ? &lobs.list : nullptr, columns.get(), action.get(),
                             fileType.c_str(), common.modifierGiven ? common.modifier.get() : nullptr,
                             common.message.c_str(), common.callerAction,
                             commit || restart ? &input : nullptr, &output,
                             indicators.empty() ? nullptr : indicators.data()};
    (void)DB_SendRequest(kImportRequest, &request, &ca, &err);
    recordUtility(u"sqluimpr_api", ca, err);
    if (ca.sqlcode < 0) return trace.result(S_OK);
    return trace.result(putCounts(result.get(),
                                  {{u"RowsRead", output.rowsRead},
                                   {u"RowsSkipped", output.rowsSkipped},
                                   {u"RowsInserted", output.rowsInserted},
                                   {u"RowsUpdated", output.rowsUpdated},
                                   {u"RowsRejected", output.rowsRejected},
                                   {u"RowsCommitted", output.rowsCommitted}},
                                  out, u"ImportResult", trace));
}

HRESULT wmiTableExport(const char*, IWbemClassObject* in, IWbemClassObject* out, IWbemContext* context,
                       IWbemServices* ns, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceExport);
    const char16_t* const op = u"Export";
    ComRef<IWbemClassObject> result;
    HRESULT hr = wmiSpawnInstance(ns, u"JQZKVT_ExportResult", context, result.out());
    if (FAILED(hr)) return trace.result(hr);
    ComRef<IWbemClassObject> setting;
    if (!wmiGetObjectProperty(in, u"ExportSetting", setting.out())) {
        wmiRecordMissingProperty(err, ca, op, u"ExportSetting");
        return trace.result(S_OK);
    }
    std::string dataFile, fileType, select;
    bool present = false;
    if (!readText(setting.get(), u"DataFileName", kFileBytes, true, true, op, dataFile, present, ca, err) ||
        !readText(setting.get(), u"DataFileType", kFileTypeBytes, true, false, op, fileType, present, ca, err) ||
        !readText(setting.get(), u"FullSelect", kSelectBytes, true, false, op, select, present, ca, err))
        return trace.result(S_OK);
    // The rows come from the full select alone; it must stay one statement.
    if (select.size() > kActionRoom || !wmiSqlOneClause(select)) {
        wmiRecordParameterError(err, ca, op, u"FullSelect");
        return trace.result(S_OK);
    }
    wmiCountedText action;
    action.assign(select);
    wmiMediaList lobPaths, lobFiles;
    bool pathsGiven = false, filesGiven = false;
    hr = lobList(setting.get(), u"LobPaths", 'L', op, lobPaths, pathsGiven, ca, err);
    if (hr == S_OK) hr = lobList(setting.get(), u"LobFiles", 'C', op, lobFiles, filesGiven, ca, err);
    wmiColumnDescriptor columns;
    if (hr == S_OK) hr = descriptorOf(setting.get(), columns, ca, err);
    if (!goesOn(hr, err)) return trace.result(hr == S_FALSE ? S_OK : hr);
    CommonSettings common;
    if (!commonSettings(setting.get(), op, common, ca, err)) return trace.result(S_OK);

    sqluexpt_out output{sizeof(sqluexpt_out), 0};
    wmiExportRequest request{dataFile.c_str(), pathsGiven ? &lobPaths.list : nullptr,
                             filesGiven ? &lobFiles.list : nullptr, columns.get(), action.get(), fileType.c_str(),
                             common.modifierGiven ? common.modifier.get() : nullptr, common.message.c_str(),
                             common.callerAction, &output};
    (void)DB_SendRequest(kExportRequest, &request, &ca, &err);
    recordUtility(u"sqluexpr_api", ca, err);
    if (ca.sqlcode < 0) return trace.result(S_OK);
    return trace.result(putCounts(result.get(), {{u"RowsExported", output.rowsExported}}, out, u"ExportResult", trace));
}

namespace {

// The load input block: each of the eleven properties that is given in its
// own field; `given` when at least one was.
void loadInput(IWbemClassObject* setting, sqluload_in& input, bool& given) {
    input = sqluload_in{};
    input.sizeOfStruct = sizeof input;
    given = false;
    const std::pair<const char16_t*, uint32_t*> counts[] = {{u"SaveCount", &input.savecnt},
                                                            {u"RestartCount", &input.restartcnt},
                                                            {u"RowCount", &input.rowcnt},
                                                            {u"WarningCount", &input.warningcnt},
                                                            {u"DataBufferSize", &input.data_buffer_size}};
    for (const auto& [property, field] : counts) {
        LONG value = 0;
        if (wmiGetIntProperty(setting, property, &value)) {
            *field = uint32_t(value);
            given = true;
        }
    }
    LONG hold = 0;
    if (wmiGetBoolProperty(setting, u"HoldQuiesce", &hold)) {
        input.hold_quiesce = hold ? 1 : 0;
        given = true;
    }
    BYTE statistics = 0;
    if (wmiGetByteProperty(setting, u"RunStatOption", &statistics)) {
        input.statsopt = char(statistics);
        given = true;
    }
    const std::pair<const char16_t*, uint16_t*> shorts[] = {{u"CPUParallelism", &input.cpu_parallelism},
                                                            {u"DiskParallelism", &input.disk_parallelism},
                                                            {u"NonRecoverable", &input.non_recoverable},
                                                            {u"IndexingMode", &input.indexing_mode}};
    for (const auto& [property, field] : shorts) {
        SHORT value = 0;
        if (wmiGetShortProperty(setting, property, &value)) {
            *field = uint16_t(value);
            given = true;
        }
    }
}

// A media object of the setting into its list; false when the routine stops.
bool mediaOf(IWbemClassObject* setting, const char16_t* property, wmiMediaList& list, bool& given, HRESULT& hr,
             struct sqlca& ca, wmiErrorRecord& err) {
    ComRef<IWbemClassObject> media;
    given = wmiGetObjectProperty(setting, property, media.out()) != 0;
    if (!given) return true;
    hr = wmiProcessMediaObject(media.get(), list, ca, err);
    return goesOn(hr, err);
}

}  // namespace

HRESULT wmiTableLoad(const char* table, IWbemClassObject* in, IWbemClassObject* out, IWbemContext* context,
                     IWbemServices* ns, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceLoad);
    const char16_t* const op = u"Load";
    ComRef<IWbemClassObject> result;
    HRESULT hr = wmiSpawnInstance(ns, u"JQZKVT_LoadResult", context, result.out());
    if (FAILED(hr)) return trace.result(hr);
    ComRef<IWbemClassObject> setting;
    if (!wmiGetObjectProperty(in, u"LoadSetting", setting.out())) {
        wmiRecordMissingProperty(err, ca, op, u"LoadSetting");
        return trace.result(S_OK);
    }
    wmiMediaList source, copyTarget, lobs;
    bool sourceGiven = false, copyGiven = false, lobsGiven = false;
    if (!mediaOf(setting.get(), u"SourceMedia", source, sourceGiven, hr, ca, err)) return trace.result(hr);
    if (!sourceGiven) {
        wmiRecordMissingProperty(err, ca, op, u"SourceMedia");
        return trace.result(S_OK);
    }
    std::string fileType, name, exception;
    bool present = false;
    if (!readText(setting.get(), u"DataFileType", kFileTypeBytes, true, false, op, fileType, present, ca, err))
        return trace.result(S_OK);
    hr = lobList(setting.get(), u"LobPaths", 'L', op, lobs, lobsGiven, ca, err);
    wmiColumnDescriptor columns;
    if (hr == S_OK) hr = descriptorOf(setting.get(), columns, ca, err);
    if (!goesOn(hr, err)) return trace.result(hr == S_FALSE ? S_OK : hr);
    BYTE mode = 0;
    if (!wmiGetByteProperty(setting.get(), u"InsertMode", &mode)) {
        wmiRecordMissingProperty(err, ca, op, u"InsertMode");
        return trace.result(S_OK);
    }
    const char* format = (mode == 'I' || mode == 'i')   ? "INSERT INTO"
                         : (mode == 'R' || mode == 'r') ? "REPLACE INTO"
                         : (mode == 'S' || mode == 's') ? "RESTART INTO"
                         : (mode == 'T' || mode == 't') ? "TERMINATE INTO"
                                                        : nullptr;
    if (!format) {
        wmiRecordParameterError(err, ca, op, std::u16string(u"InsertMode=") + char16_t(mode));
        return trace.result(S_OK);
    }
    std::string target;
    if (!tableName(table, op, name, ca, err)) return trace.result(S_OK);
    hr = targetText(format, name, setting.get(), op, target, ca, err);
    if (!goesOn(hr, err)) return trace.result(hr);
    if (!readText(setting.get(), u"ExceptionTableName", kFileBytes, false, false, op, exception, present, ca, err))
        return trace.result(S_OK);
    if (present) {
        const std::optional<std::string> e = wmiSqlQualifiedName(exception);
        if (!e) {
            wmiRecordParameterError(err, ca, op, u"ExceptionTableName");
            return trace.result(S_OK);
        }
        target += " FOR EXCEPTION " + *e;
    }
    wmiCountedText action;
    action.assign(target);
    std::string modifierText, local, remote;
    bool modifierGiven = false, remoteGiven = false;
    if (!readText(setting.get(), u"FileTypeMod", kModifierBytes + 1, false, false, op, modifierText, modifierGiven, ca,
                  err) ||
        !messageFile(setting.get(), u"LocalMessageFileName", op, local, ca, err) ||
        !readText(setting.get(), u"RemoteMessagePath", kFileBytes, false, true, op, remote, remoteGiven, ca, err))
        return trace.result(S_OK);
    if (!remoteGiven) remote = ".";
    wmiCountedText modifier;
    if (modifierGiven) modifier.assign(modifierText);
    SHORT callerAction = 0;
    (void)wmiGetShortProperty(setting.get(), u"CallerAction", &callerAction);
    sqluload_in input{};
    bool inputGiven = false;
    loadInput(setting.get(), input, inputGiven);
    if (!mediaOf(setting.get(), u"CopyTarget", copyTarget, copyGiven, hr, ca, err)) return trace.result(hr);
    std::vector<int32_t> indicators;
    hr = nullIndicators(setting.get(), op, indicators, ca, err);
    if (!goesOn(hr, err)) return trace.result(hr);

    sqluload_out output{};
    output.sizeOfStruct = sizeof output;
    wmiLoadRequest request{&source.list, lobsGiven ? &lobs.list : nullptr, columns.get(), action.get(),
                           fileType.c_str(), modifierGiven ? modifier.get() : nullptr, local.c_str(), remote.c_str(),
                           callerAction, inputGiven ? &input : nullptr, &output, nullptr,
                           copyGiven ? &copyTarget.list : nullptr, indicators.empty() ? nullptr : indicators.data()};
    (void)DB_SendRequest(kLoadRequest, &request, &ca, &err);
    recordUtility(u"sqluload_api", ca, err);
    if (ca.sqlcode < 0) return trace.result(S_OK);
    return trace.result(putCounts(result.get(),
                                  {{u"RowsRead", output.rowsRead},
                                   {u"RowsSkipped", output.rowsSkipped},
                                   {u"RowsLoaded", output.rowsLoaded},
                                   {u"RowsRejected", output.rowsRejected},
                                   {u"RowsDeleted", output.rowsDeleted},
                                   {u"RowsCommitted", output.rowsCommitted}},
                                  out, u"LoadResult", trace));
}
