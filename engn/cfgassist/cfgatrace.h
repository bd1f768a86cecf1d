// The library's trace and diagnostic log: entry and exit records of its
// operations under component 6904 (flag word 248, the component's low
// byte), and the lines that some failures write to the diagnostic log
// (component 95). Neither ever holds a password.
#pragma once

#include <cstdint>

#include "sqlt.h"

namespace cfga {

inline constexpr uint32_t kTraceComponent = 6904;
inline constexpr int kTraceWord = kTraceComponent & 0xFF;
inline constexpr uint32_t kLogComponent = 95;

// The function numbers of the traced operations.
enum TraceFunction : uint32_t {
    kTraceEntry = 1,
    kTraceSetErrorStatus,
    kTraceStartSession,
    kTraceInit,
    kTraceEndSession,
    kTraceLdapLogOn,
    kTraceLdapLogOff,
    kTraceEnvironment,
    kTraceForward,
    kTraceSwitchInstance,
    kTraceCurrentInstance,
    kTraceReadInstances,
    kTraceCopyInstances,
    kTraceValidParms,
    kTraceConnect,
    kTraceListBindFiles,
    kTraceBind,
    kTraceDisconnect,
    kTraceChangePassword,
    kTraceTestList,
    kTraceRelease,
    kTraceReadDbm,
    kTraceResetDbm,
    // The node, administration node and database directories.
    kTraceResetNode,
    kTraceReadNode,
    kTraceAddNode,
    kTraceDeleteNode,
    kTraceChangeNode,
    kTraceCopyNodes,
    kTraceMatchNodes,
    kTraceResetDb,
    kTraceReadDb,
    kTraceCopyDb,
    kTraceReadDbAtPath,
    kTraceDeleteDb,
    kTraceAddDb,
    kTraceChangeDb,
    kTraceReadDbOfInstance,
    // LDAP registration.
    kTraceLdapAddNode,
    kTraceLdapDeleteNode,
    kTraceLdapChangeNode,
    kTraceLdapAddDb,
    kTraceLdapDeleteDb,
    kTraceLdapChangeDb,
    // The configuration parameters.
    kTraceAttach,
    kTraceCopyDbm,
    kTraceChangeDbm,
    kTraceDbmInfo,
    kTraceReadDbmList,
    kTraceLoadDbc,
    kTraceCopyDbc,
    kTraceReadDbcList,
    kTraceChangeDbc,
    kTraceDbcInfo,
    // The registry variables.
    kTraceLoadRegistry,
    kTraceCopyRegistry,
    kTraceSetRegistry,
    kTraceChangeRegistry,
    kTraceDeleteRegistry,
    kTraceDeleteAllRegistry,
    kTraceRegistryNames,
    // The CLI/ODBC settings.
    kTraceReadCli,
    kTraceResetCli,
    kTraceListCli,
    kTraceAddCli,
    kTraceRemoveCli,
    kTraceChangeCli,
    kTraceGetCli,
    kTraceCopyCli,
    kTraceOptimizeCli,
    // The local protocols.
    kTraceReadProtocol,
    kTraceGetProtocol,
    kTraceProtocolCall,
    kTraceSaveProtocol,
    kTraceNetbiosNames,
    kTraceNetbiosCheck,
    // The alias deletion and the reload.
    kTraceDeleteAlias,
    kTraceReload,
    // The DCS directory, the ODBC data sources, the profile entries and the
    // generated names, by their own numbers.
    kTraceReadDcs = 210,
    kTraceCopyDcs = 231,
    kTraceChangeDcs = 232,
    kTraceAddDcs = 233,
    kTraceDeleteDcs = 234,
    kTraceResetDcs = 577,
    kTraceReadOdbc = 269,
    kTraceCopyOdbc = 270,
    kTraceAddOdbc = 271,
    kTraceRemoveOdbc = 272,
    kTraceResetOdbc = 273,
    kTraceGetOdbc = 274,
    kTraceRenameOdbc = 275,
    kTraceProfileCli = 278,
    kTraceProfileOdbc = 280,
    kTraceProfileDcs = 281,
    kTraceProfileDb = 282,
    kTraceUniqueName = 285,
    kTraceImportClient = 276,
    kTraceReadCommonOdbc = 279,
    kTraceCollectNodeSections = 286,
    kTraceImportServer = 287,
    // The profile export, read, contents, catalogue and discovery.
    kTraceExport = 290,
    kTraceAppend,
    kTraceReadProfile,
    kTraceProfileContents,
    kTraceCatalogProfile,
    kTraceProfileNode,
    kTraceProfileInstance,
    kTraceReadDiscovered,
    kTraceCopyDiscovered,
    kTraceDiscoverSystem,
    kTraceDiscoveredInstance,
};

static_assert(kTraceReload < kTraceReadDcs, "the numbered sequence stays below the numbers of their own");

// Entry at construction, exit with the result given to `result`.
class Trace {
public:
    explicit Trace(TraceFunction function) : m_id(kTraceComponent << 16 | function) {
        if (SQLT_WANTS_ENTRY(kTraceWord)) sqltEntry(m_id);
    }
    ~Trace() {
        if (SQLT_WANTS_EXIT(kTraceWord)) sqltExit(m_id, m_result);
    }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;
    int result(int rc) {
        m_result = rc;
        return rc;
    }
    // A data record of the operation: `length` bytes at `data`.
    void data(uint32_t probe, uint64_t length, const void* data) const {
        if (SQLT_WANTS_DATA(kTraceWord)) sqltData(m_id, probe, length, data);
    }

private:
    uint32_t m_id;
    int64_t m_result = 0;
};

// A diagnostic log line of a failure: the text followed by the failing
// value ("sqlogmblk: rc = " and the code).
void logFailure(TraceFunction function, uint32_t probe, const char* text, int64_t value);
// The line "File: " and the path.
void logFile(TraceFunction function, uint32_t probe, const char* path);

}  // namespace cfga
