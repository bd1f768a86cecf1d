// The ODBC data sources of this machine, which the front end handles
// itself: CATALOG and UNCATALOG [USER | SYSTEM] ODBC DATA SOURCE through the
// installer's SQLConfigDataSource (the product's driver entry and its setup
// library do the writing), and LIST [USER | SYSTEM] ODBC DATA SOURCES
// through the driver manager, both loaded by their Windows names.
#include <sql.h>

#include <cstdio>
#include <string>

#include "clpfront.h"
#include "clphandlers.h"
#include "clptrace.h"
#include "sqlomod.h"

namespace {

// The name field holds 32 characters and a terminating zero.
constexpr uint32_t kScope = 0x0, kDsn = 0x4, kDsnWidth = 33;
constexpr uint32_t kSystemScope = 2;
constexpr const char* kDriver = "JQZ KVT ODBC DRIVER";
constexpr int32_t kMsgFailed = 1036, kMsgNoSources = 1037, kMsgUserHeader = 4660, kMsgSystemHeader = 4661,
                  kMsgColumns = 4662, kMsgRule = 4663;
// The installer's requests.
constexpr uint16_t kAddUser = 1, kRemoveUser = 3, kAddSystem = 4, kRemoveSystem = 6;
// The driver manager's directions.
constexpr SQLUSMALLINT kFirstUser = 31, kFirstSystem = 32, kNext = 1;

// Callers compare the result with kSystemScope only, so every other value is handled as the user
// scope.
uint32_t scope() {
    uint32_t v = 0;
    kvtGet32(cmdcb, sizeof cmdcb, clp_parm_field(kScope, 4), &v);
    return v;
}

// A library of the system loaded by its Windows name, kept loaded, and one
// of its functions: 0, or the layer's code.
template <typename Function>
int resolve(SQLO_MODULE& module, const char* name, const char* function, Function*& out) {
    // The handle doubles as the mark that the library is loaded, so later calls only look up the
    // function. The record is cleared and named afresh before each load, which leaves nothing
    // behind from an attempt that failed.
    if (!module.handle) {
        module = SQLO_MODULE{};
        std::snprintf(module.name, sizeof module.name, "%s", name);
        if (int rc = sqloLoadModule(&module, nullptr, 0)) return rc;
    }
    void* address = nullptr;
    if (int rc = sqloResolveAddress(0, &module, function, &address)) return rc;
    // The compiler cannot check this cast: the Function type named by the caller must match the
    // signature that the library really exports.
    out = reinterpret_cast<Function*>(address);
    return 0;
}

// One record per library, shared by all the commands here, so a second command in the same process
// finds its library already loaded.
SQLO_MODULE g_installer{}, g_manager{};

void printMessage(int32_t number, bool wrap, std::initializer_list<std::string> tokens = {}) {
    const sqlca ca = clp_message_sqlca(number, tokens);
    clp_print(CLP_NORMAL, nullptr, kClpCatalogue, &ca, wrap ? 1 : 0);
}

using ConfigDataSource = int(void*, uint16_t, const char*, const char*);

int configSource(bool catalog) {
    ClpTrace trace(CLP_TRACE_HANDLER);
    const bool system = scope() == kSystemScope;
    // The system forms replace the command's name because the completion and failure messages
    // below insert cmd_name. It points to a literal, so it stays valid after the handler returns.
    if (system) cmd_name = catalog ? "CATALOG SYSTEM ODBC DATA SOURCE" : "UNCATALOG SYSTEM ODBC DATA SOURCE";
    // "DSN=" and the name, then an empty attribute that ends the list.
    std::string attributes = "DSN=" + clp_cmdcb_text(clp_parm_field(kDsn, kDsnWidth));
    attributes.append(2, '\0');
    const uint16_t request = catalog ? (system ? kAddSystem : kAddUser) : (system ? kRemoveSystem : kRemoveUser);
    ConfigDataSource* config = nullptr;
    int result = resolve(g_installer, "odbccp32.dll", "SQLConfigDataSource", config);
    if (result == 0) {
        // The flag is up only while the installer works and is lowered before any message is
        // printed.
        clp_request_active = 1;
        result = config(nullptr, request, kDriver, attributes.data());
        clp_request_active = 0;
    }
    const std::string name = cmd_name ? cmd_name : "";
    // The installer answers 1 for success, the reverse of the handler's own result, where 0 is
    // success and 1 failure.
    if (result == 1) {
        printMessage(CLP_MSG_COMPLETED, true, {name});
        return trace.result(0);
    }
    printMessage(kMsgFailed, true, {name});
    // The numeric result goes to the trace only; the user sees the general failure message with
    // the command's name.
    clp_trace_text(1, ("SQLConfigDataSource: " + std::to_string(result)).c_str());
    return trace.result(1);
}

int catalogOdbc() { return configSource(true); }
int uncatalogOdbc() { return configSource(false); }

using AllocEnv = SQLRETURN(SQLHENV*);
using DataSources = SQLRETURN(SQLHENV, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLCHAR*, SQLSMALLINT,
                              SQLSMALLINT*);
using GetDiagRec = SQLRETURN(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,
                             SQLSMALLINT*);
using FreeHandle = SQLRETURN(SQLSMALLINT, SQLHANDLE);

// Filled by loadManager, which stops at the first function it cannot resolve. The pointers may be
// called only after it has returned 0, since the later ones are still null otherwise.
struct Manager {
    AllocEnv* allocEnv = nullptr;
    DataSources* dataSources = nullptr;
    GetDiagRec* getDiagRec = nullptr;
    FreeHandle* freeHandle = nullptr;
};

int loadManager(Manager& m) {
    if (int rc = resolve(g_manager, "odbc32.dll", "SQLAllocEnv", m.allocEnv)) return rc;
    if (int rc = resolve(g_manager, "odbc32.dll", "SQLDataSources", m.dataSources)) return rc;
    if (int rc = resolve(g_manager, "odbc32.dll", "SQLGetDiagRec", m.getDiagRec)) return rc;
    return resolve(g_manager, "odbc32.dll", "SQLFreeHandle", m.freeHandle);
}

// One call of the driver manager while a request is under way.
template <typename Call>
SQLRETURN asRequest(Call call) {
    clp_request_active = 1;
    const SQLRETURN rc = call();
    clp_request_active = 0;
    return rc;
}

// False covers both the end of the list and a real failure, so callers still have to test for
// SQL_NO_DATA.
bool gotSource(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

void printSource(const SQLCHAR* name, const SQLCHAR* description) {
    // Large enough for the fullest line: 32 characters of name, a blank, 255 of description, the
    // newline and the terminating zero make 290 of the 292 bytes.
    char line[33 + 1 + 256 + 2];
    std::snprintf(line, sizeof line, "%-32s %s\n", reinterpret_cast<const char*>(name),
                  reinterpret_cast<const char*>(description));
    clp_print(CLP_NORMAL, line, nullptr, nullptr, 0);
}

// The sources one by one after the first: 0, or 1 after a failure.
int listRest(const Manager& m, SQLHENV env, SQLCHAR* name, SQLCHAR* description, SQLRETURN& last) {
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    // Prints before it fetches, so name and description must already hold a source on entry. With
    // two sources it prints the first, fetches and prints the second, then gets SQL_NO_DATA and
    // returns 0. The last return code goes back to the caller, which needs it to decide on a
    // diagnostic.
    for (;;) {
        printSource(name, description);
        last = asRequest([&] { return m.dataSources(env, kNext, name, 33, &nameLength, description, 256, &descriptionLength); });
        if (!gotSource(last)) return last == SQL_NO_DATA ? 0 : 1;
    }
}

// The driver manager's diagnostic and its SQLSTATE, both through the
// message output: 0, or 1 when there is none.
int printDiagnostic(const Manager& m, SQLHENV env) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    char* text = clp_message_text();
    // Only the first diagnostic record is read. The text lands in the shared message buffer and is
    // copied below together with its newline before it is printed.
    if (m.getDiagRec(SQL_HANDLE_ENV, env, 1, state, &native, reinterpret_cast<SQLCHAR*>(text), 1024, &length) != SQL_SUCCESS)
        return 1;
    const std::string diagnostic = std::string(text) + "\n";
    clp_print(CLP_NORMAL, diagnostic.c_str(), nullptr, nullptr, 0);
    const std::string stateLine = "  SQLSTATE= " + std::string(reinterpret_cast<const char*>(state), 5) + "\n";
    clp_print(CLP_NORMAL, stateLine.c_str(), nullptr, nullptr, 0);
    return 0;
}

// Two values run through the whole handler: result decides on the failure message and the return
// value, while last keeps the latest return code of the allocation or the listing, which decides
// on the diagnostic.
int listOdbcSources() {
    ClpTrace trace(CLP_TRACE_HANDLER);
    const bool system = scope() == kSystemScope;
    if (system) cmd_name = "LIST SYSTEM ODBC DATA SOURCES";
    Manager m;
    if (int rc = loadManager(m)) return trace.result(rc);
    int result = 0;
    SQLHENV env = SQL_NULL_HENV;
    SQLRETURN last = asRequest([&] { return m.allocEnv(&env); });
    if (last != SQL_SUCCESS) result = 1;
    if (result == 0) {
        SQLCHAR name[33] = {}, description[256] = {};
        SQLSMALLINT nameLength = 0, descriptionLength = 0;
        // The first source is fetched here and not in listRest, so that the headings appear only
        // when there is something to list. An empty list gets its own message and still counts as
        // success.
        last = asRequest([&] {
            return m.dataSources(env, system ? kFirstSystem : kFirstUser, name, 33, &nameLength, description, 256,
                                 &descriptionLength);
        });
        if (gotSource(last)) {
            printMessage(system ? kMsgSystemHeader : kMsgUserHeader, false);
            clp_print(CLP_NORMAL, "\r\n", nullptr, nullptr, 0);
            printMessage(kMsgColumns, false);
            printMessage(kMsgRule, false);
            result = listRest(m, env, name, description, last);
        } else if (last == SQL_NO_DATA) {
            printMessage(kMsgNoSources, true);
        } else {
            result = 1;
        }
    }
    // The diagnostic is read from the environment handle, so this has to come before the handle is
    // freed.
    if (last == SQL_ERROR && printDiagnostic(m, env) != 0) result = 1;
    if (env != SQL_NULL_HENV) {
        // The return code is kept apart from last, which still describes the listing. A failed
        // release makes the command fail even when the sources were listed.
        const SQLRETURN freed = asRequest([&] { return m.freeHandle(SQL_HANDLE_ENV, env); });
        if (!gotSource(freed)) result = 1;
    }
    if (result == 1) printMessage(kMsgFailed, true, {cmd_name ? cmd_name : ""});
    return trace.result(result);
}

}  // namespace

// A const object at namespace scope has internal linkage by default; extern makes the table
// visible to other source files.
extern const ClpHandlerEntry clp_odbc_handlers[] = {
    {CLP_CMD_CATALOG_ODBC, catalogOdbc},
    {CLP_CMD_UNCATALOG_ODBC, uncatalogOdbc},
    {CLP_CMD_LIST_ODBC, listOdbcSources},
};
// The count is taken here, where the array's size is known, so it follows the table when an entry
// is added.
extern const size_t clp_odbc_handler_count = std::size(clp_odbc_handlers);
