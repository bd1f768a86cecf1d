// The table class's maintenance: SetIntegrity builds its statement and
// runs it as request 1; RunStatistics, Reorganize and QuiesceTableSpaces
// hand request blocks 30, 29 and 28 to the connection thread, which makes
// the one utility call. Each routine answers S_OK when it reached its end
// (the engine's outcome stands in err), or the failing array call's
// HRESULT.
#pragma once

#include <cstdint>
#include <string>

#include "sqlca.h"
#include "wbemcli.h"
#include "wmiErrorRecord.h"

inline constexpr int32_t kQuiesceTableSpacesRequest = 28, kReorganizeRequest = 29, kRunStatisticsRequest = 30;
inline constexpr uint16_t kMaxStatisticsIndexes = 32;
inline constexpr size_t kIndexNameBytes = 129;

// Request 28: sqluvqdp's table and mode (the 16-bit mode with its sign).
struct wmiQuiesceTableSpacesRequest {
    const char* table;
    int32_t mode;
};
// Request 29: sqlureot_api's table, index or null, table space or null.
struct wmiReorganizeRequest {
    const char* table;
    const char* index;
    const char* tableSpace;
};
// Request 30: sqlustat_api's table, the number of index names, the list
// of 32 entries of 129 bytes, the statistics option and the share level.
struct wmiRunStatisticsRequest {
    const char* table;
    uint16_t indexCount;
    char (*indexes)[kIndexNameBytes];
    uint8_t statsOption;
    uint8_t shareLevel;
};

// The SET INTEGRITY statement of the in-parameters, or false after a
// parameter error (operation "SetIntegrity").
bool wmiBuildSetIntegrity(const char* table, IWbemClassObject* in, std::string& statement, struct sqlca& ca,
                          wmiErrorRecord& err);
HRESULT wmiTableSetIntegrity(const char* table, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiTableRunStatistics(const char* table, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiTableReorganize(const char* table, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiTableQuiesceTableSpaces(const char* table, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err);
