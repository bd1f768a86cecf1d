// Connection tests and the password change: the class library's test
// objects connect; a failure's texts, from the engine's catalogues first,
// go into the session's buffers and onto the object.
#include <string.h>

#include <string>

#include "cfgaops.h"
#include "cfgastatus.h"
#include "cfgatrace.h"
#include "cfgica.h"
#include "cfgtests.h"
#include "sqloinst.h"

namespace cfga {

namespace {

void formatFailure(cfgSession& session, const sqlca& ca) {
    formatMessageText(session.messageBuffer, session.helpArea, true, ca);
}

// The list of the caller's list variable, or null when there is none.
template <class T>
cfgList<T>* testList(void* data) {
    auto** variable = static_cast<cfgList<T>**>(data);
    cfgList<T>* list = variable ? *variable : nullptr;
    return list && list->count > 0 ? list : nullptr;
}

}  // namespace

int connectTest(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceConnect);
    auto& test = *static_cast<cfgCLItest*>(data);
    if (!*session.bindMessageFile) {
        char path[SQLO_PATH_SIZE] = {};
        const bool known = sqloInstancePath(SQLO_THIS_INSTANCE, path) == 0;
        const std::string file = inFolder(path, CFG_BIND_MESSAGE_FILE);
        if (!known || file.size() >= sizeof session.bindMessageFile) {
            setErrorStatus(kNoInstancePath, &ca, CFGICA_RC_INTERNAL, "cfgConn");
            return trace.result(CFGICA_RC_INTERNAL);
        }
        cfgSetText(session.bindMessageFile, sizeof session.bindMessageFile, file.c_str());
    }
    const int rc = test.Connect(&ca);
    if (ca.sqlcode != 0) {
        formatFailure(session, ca);
        test.setmsgString(session.messageBuffer);
    }
    return trace.result(rc);
}

int changePassword(cfgSession&, void* data, int, sqlca& ca) {
    Trace trace(kTraceChangePassword);
    auto& test = *static_cast<cfgCLItest*>(data);
    const int rc = test.Connect(&ca);
    // The call's sqlca keeps the connection's outcome.
    if (test.connection != 0) {
        sqlca own{};
        test.Disconnect(&own);
    }
    return trace.result(rc);
}

int testCliList(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceTestList);
    cfgList<cfgCLItest>* list = testList<cfgCLItest>(data);
    if (!list) return trace.result(0);
    int rc = 0;
    for (cfgCLItest* test = list->first(); test; test = list->next()) {
        rc = test->Connect(&ca);
        if (ca.sqlcode != 0) {
            formatFailure(session, ca);
            test->setmsgString(session.messageBuffer);
            test->setmsgExpln(session.helpArea);
        }
    }
    for (cfgCLItest* test = list->first(); test; test = list->next())
        if (test->connection != 0) test->Disconnect(&ca);
    return trace.result(rc);
}

int testClpList(cfgSession&, void* data, int, sqlca& ca) {
    Trace trace(kTraceTestList);
    cfgList<cfgCLPtest>* list = testList<cfgCLPtest>(data);
    if (!list) return trace.result(0);
    int rc = 0;
    for (cfgCLPtest* test = list->first(); test; test = list->next()) rc = test->Connect(&ca);
    for (cfgCLPtest* test = list->first(); test; test = list->next()) test->Disconnect(&ca);
    return trace.result(rc);
}

int testOdbcList(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceTestList);
    cfgList<cfgbODBC>* list = testList<cfgbODBC>(data);
    if (!list) return trace.result(0);
    int rc = 0;
    for (cfgbODBC* test = list->first(); test; test = list->next()) {
        rc = test->doTestConnect(&ca);
        if (session.messageBuffer)
            cfgSetText(session.messageBuffer, static_cast<size_t>(session.messageBufferSize), test->msgText);
    }
    return trace.result(rc);
}

int testAdoList(cfgSession&, void* data, int, sqlca&) {
    Trace trace(kTraceTestList);
    cfgList<cfgbADO>* list = testList<cfgbADO>(data);
    if (!list) return trace.result(0);
    int rc = 0;
    for (cfgbADO* test = list->first(); test; test = list->next()) rc = test->doTestConnect();
    return trace.result(rc);
}

int testOledbList(cfgSession&, void* data, int, sqlca& ca) {
    Trace trace(kTraceTestList);
    cfgList<cfgbOLEDB>* list = testList<cfgbOLEDB>(data);
    if (!list) return trace.result(0);
    for (cfgbOLEDB* test = list->first(); test; test = list->next())
        if (const int rc = test->doTestConnect(&ca)) return trace.result(rc);
    return trace.result(0);
}

}  // namespace cfga
