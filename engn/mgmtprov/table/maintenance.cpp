// SET INTEGRITY and the maintenance utilities of a table. The table and
// exception-table names are written as given when they are names (an
// ordinary or delimited identifier, or schema.name); anything else is a
// parameter error and nothing runs. More than 32 index names for the
// statistics are refused by name, never cut to the first 32.
#include "maintenance.h"

#include <cstring>
#include <optional>
#include <string>

#include "comref.h"
#include "connection.h"
#include "instances.h"
#include "namedvalues.h"
#include "properties.h"
#include "sqlu.h"
#include "statementtext.h"
#include "tableddl.h"
#include "tablespace.h"
#include "textparameter.h"
#include "wmitrace.h"

namespace {

using kvt::wbem::ComRef;
using mgmtprov::wmiTrace;

// 0x1BC000C0 and C1 are the table's statement builders; statistics and
// SET INTEGRITY trace under ids of their own.
constexpr uint32_t kTraceQuiesce = 0x1BC000BD;
constexpr uint32_t kTraceReorganize = 0x1BC000BF;
constexpr uint32_t kTraceStatistics = 0x1BC00215;
constexpr uint32_t kTraceIntegrity = 0x1BC00216;

static_assert(kIndexNameBytes == SQLU_INDEX_NAME_SIZE && kMaxStatisticsIndexes == SQLU_MAX_INDEX_NAMES);

int16_t quiesceWorker(void*, void* data, struct sqlca* ca, wmiErrorRecord*) {
    const auto& r = *static_cast<wmiQuiesceTableSpacesRequest*>(data);
    return int16_t(sqluvqdp_api(r.table, r.mode, nullptr, ca));
}

int16_t reorganizeWorker(void*, void* data, struct sqlca* ca, wmiErrorRecord*) {
    const auto& r = *static_cast<wmiReorganizeRequest*>(data);
    return int16_t(sqlureot_api(r.table, r.index, r.tableSpace, ca));
}

int16_t statisticsWorker(void*, void* data, struct sqlca* ca, wmiErrorRecord*) {
    const auto& r = *static_cast<wmiRunStatisticsRequest*>(data);
    return int16_t(sqlustat_api(r.table, r.indexCount, r.indexes[0], r.statsOption, r.shareLevel, ca));
}

const bool workersSet = [] {
    wmiSetRequestWorker(kQuiesceTableSpacesRequest, quiesceWorker);
    wmiSetRequestWorker(kReorganizeRequest, reorganizeWorker);
    wmiSetRequestWorker(kRunStatisticsRequest, statisticsWorker);
    return true;
}();

// A name of the routine's in-parameters as the call writes it; false
// after a refusal naming `property` (too long, or no name).
bool nameOf(IWbemClassObject* o, const char16_t* property, const char16_t* op, std::string& out, bool& present,
            struct sqlca& ca, wmiErrorRecord& err) {
    char buffer[kIndexNameBytes] = {};
    bool refused = false;
    const char* got = wmiReadTextParameter(o, property, buffer, sizeof buffer, op, ca, err, &refused);
    present = got != nullptr;
    if (refused) return false;
    if (!got) return true;
    const std::optional<std::string> name = wmiSqlQualifiedName(got);
    if (!name) {
        wmiRecordParameterError(err, ca, op, property);
        return false;
    }
    out = *name;
    return true;
}

bool tableName(const char* table, const char16_t* op, std::string& out, struct sqlca& ca, wmiErrorRecord& err) {
    const std::optional<std::string> name = wmiSqlQualifiedName(table ? table : "");
    if (!name) {
        wmiRecordParameterError(err, ca, op, u"Name");
        return false;
    }
    out = *name;
    return true;
}

void recordUtility(const char16_t* utility, struct sqlca& ca, wmiErrorRecord& err) {
    if (ca.sqlcode != 0 && !wmiHoldsError(err)) wmiRecordEngineError(err, utility, nullptr, ca);
}

bool flag(IWbemClassObject* o, const char16_t* property) {
    LONG value = 0;
    return wmiGetBoolProperty(o, property, &value) && value;
}

}  // namespace

// The statement of SetIntegrity, or false after a parameter error.
bool wmiBuildSetIntegrity(const char* table, IWbemClassObject* in, std::string& statement, struct sqlca& ca,
                          wmiErrorRecord& err) {
    const char16_t* const op = u"SetIntegrity";
    ComRef<IWbemClassObject> setting;
    if (!wmiGetObjectProperty(in, u"IntegritySetting", setting.out())) {
        wmiRecordMissingProperty(err, ca, op, u"IntegritySetting");
        return false;
    }
    SHORT mode = 0;
    if (!wmiGetShortProperty(setting.get(), u"IntegrityMode", &mode)) {
        wmiRecordParameterError(err, ca, op, u"IntegritySetting.IntegrityMode=(null)");
        return false;
    }
    std::string name;
    if (!tableName(table, op, name, ca, err)) return false;
    statement = "SET INTEGRITY FOR " + name + " ";
    switch (mode) {
        case 0: {
            const std::pair<const char16_t*, const char*> checks[] = {{u"ForeignKeyCheck", "FOREIGN KEY"},
                                                                      {u"ConstraintCheck", "CHECK"},
                                                                      {u"DataLinkCheck", "DATALINK RECONCILE PENDING"},
                                                                      {u"SummaryCheck", "SUMMARY"},
                                                                      {u"GeneratedColumn", "GENERATED COLUMN"}};
            bool first = true;
            for (const auto& [property, keyword] : checks) {
                if (!flag(setting.get(), property)) continue;
                statement += std::string(first ? "" : ",") + keyword;
                first = false;
            }
            statement += " IMMEDIATE UNCHECKED";
            break;
        }
        case 1: {
            statement += "IMMEDIATE CHECKED";
            if (flag(setting.get(), u"ForceGenerated")) statement += " FORCE GENERATED";
            std::string exception;
            bool present = false;
            if (!nameOf(setting.get(), u"ExceptionTableName", op, exception, present, ca, err)) return false;
            if (present) statement += " FOR EXCEPTION IN " + name + " USE " + exception;
            break;
        }
        case 2: statement += "OFF"; break;
        case 3: statement += "TO DATALINK RECONCILE PENDING"; break;
        default:
            wmiRecordParameterError(err, ca, op,
                                    u"IntegritySetting.IntegrityMode=" + wmiWide(std::to_string(int(mode))));
            return false;
    }
    return true;
}

HRESULT wmiTableSetIntegrity(const char* table, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceIntegrity);
    std::string statement;
    if (wmiBuildSetIntegrity(table, in, statement, ca, err))
        wmiRunTableStatement(statement, u"SetIntegrity", u"IntegritySetting", ca, err);
    return trace.result(S_OK);
}

HRESULT wmiTableRunStatistics(const char* table, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceStatistics);
    const char16_t* const op = u"RunStatistics";
    BYTE option = 'T', share = 'R';
    (void)wmiGetByteProperty(in, u"RunStatOption", &option);
    (void)wmiGetByteProperty(in, u"ShareOption", &share);
    char indexes[kMaxStatisticsIndexes][kIndexNameBytes] = {};
    uint16_t count = 0;
    SAFEARRAY* names = nullptr;
    if (wmiGetArrayProperty(in, u"IndexName", &names)) {
        LONG lower = 0;
        HRESULT hr = wmiArrayBounds(names, lower, count);
        if (SUCCEEDED(hr) && count > kMaxStatisticsIndexes) hr = S_FALSE;
        for (uint16_t i = 0; hr == S_OK && i < count; ++i) {
            hr = wmiArrayText(names, lower + i, indexes[i], kIndexNameBytes);
            if (hr == S_OK && !wmiSqlQualifiedName(indexes[i])) hr = S_FALSE;
        }
        SafeArrayDestroy(names);
        if (hr == S_FALSE || hr == WBEM_E_TYPE_MISMATCH) {
            wmiRecordParameterError(err, ca, op, u"IndexName");
            return trace.result(S_OK);
        }
        if (FAILED(hr)) return trace.result(hr);
    }
    std::string name;
    if (!tableName(table, op, name, ca, err)) return trace.result(S_OK);
    wmiRunStatisticsRequest request{name.c_str(), count, indexes, option, share};
    (void)DB_SendRequest(kRunStatisticsRequest, &request, &ca, &err);
    recordUtility(u"sqlustat_api", ca, err);
    return trace.result(S_OK);
}

HRESULT wmiTableReorganize(const char* table, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceReorganize);
    const char16_t* const op = u"Reorganize";
    std::string name, tableSpace, index;
    bool spaceGiven = false, indexGiven = false;
    if (!tableName(table, op, name, ca, err) ||
        !nameOf(in, u"TableSpaceName", op, tableSpace, spaceGiven, ca, err) ||
        !nameOf(in, u"IndexName", op, index, indexGiven, ca, err))
        return trace.result(S_OK);
    wmiReorganizeRequest request{name.c_str(), indexGiven ? index.c_str() : nullptr,
                                 spaceGiven ? tableSpace.c_str() : nullptr};
    (void)DB_SendRequest(kReorganizeRequest, &request, &ca, &err);
    recordUtility(u"sqlureot_api", ca, err);
    return trace.result(S_OK);
}

HRESULT wmiTableQuiesceTableSpaces(const char* table, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceQuiesce);
    const char16_t* const op = u"QuiesceTableSpaces";
    SHORT mode = 0;
    if (!wmiGetShortProperty(in, u"QuiesceMode", &mode)) {
        wmiRecordMissingProperty(err, ca, op, u"QuiesceMode");
        return trace.result(S_OK);
    }
    std::string name;
    if (!tableName(table, op, name, ca, err)) return trace.result(S_OK);
    wmiQuiesceTableSpacesRequest request{name.c_str(), int32_t(mode)};
    (void)DB_SendRequest(kQuiesceTableSpacesRequest, &request, &ca, &err);
    recordUtility(u"sqluvqdp", ca, err);
    return trace.result(S_OK);
}
