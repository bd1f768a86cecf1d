// The bind of the CLI packages that the server's definition test asks for
// when the remote server lacks them: the list "@kvtcli.lst" of the
// product's bnd folder, bound through sqlabndx on the definition's
// connection, its messages in "vxbind.out" of the diagnostic folder.
#include <cstdio>

#include "drdaerror.h"
#include "drdatrace.h"
#include "drdawrap.h"
#include "sqla.h"
#include "sqle.h"
#include "sqloinst.h"
#include "sqlt.h"

using namespace drda;

namespace {

constexpr size_t kListNameSize = 256;
constexpr size_t kMessageNameSize = 260;

// 0, or kErrorRaised for any failure of the bind, the bind's own warnings
// included (sqlabndx answers 0 when the bind ran, its outcome in the sqlca).
int bind_package_files(sqlqg_drda_connection* connection) {
    char product[SQLO_PATH_SIZE] = {};
    if (sqledflt(nullptr, product) != 0) {
        sqlqgError("bind_package", -805, 1, -1, "@kvtcli.lst");
        return kErrorRaised;
    }
    char list[kListNameSize];
    if (std::snprintf(list, sizeof list, "%s%c%s%c%s", product, '\\', "bnd", '\\', "@kvtcli.lst") >=
        static_cast<int>(sizeof list))
        return kErrorRaised;
    // Without a diagnostic folder the messages go nowhere rather than into
    // the process's current folder.
    char diag[SQLT_DIAG_PATH_SIZE] = {};
    char messages[kMessageNameSize] = {};
    if (sqltGetDiagPath(diag, 1) == 0 && diag[0] != '\0' &&
        std::snprintf(messages, sizeof messages, "%s%s", diag, "vxbind.out") >= static_cast<int>(sizeof messages))
        messages[0] = '\0';
    const sqla_bind_options options{0, 0, {}};
    sqlca ca{};
    // The bind runs on the thread's current CLI connection: the remote
    // server's, for the bind's length.
    const SQLHDBC previous = kvtcliCurrentConnection();
    kvtcliSetConnection(connection->connection_handle);
    const int rc = sqlabndx(list, messages[0] ? messages : nullptr, &options, &ca);
    if (previous && previous != connection->connection_handle) kvtcliSetConnection(previous);
    if (rc == 0 && ca.sqlcode == 0) return 0;
    // The refused definition says why: the bind's own error, else the
    // packages that are still missing.
    if (ca.sqlcode < 0)
        sqlqgError("bind_package", ca.sqlcode, 1, static_cast<int>(ca.sqlerrml), ca.sqlerrmc);
    else
        sqlqgError("bind_package", -805, 1, -1, "@kvtcli.lst");
    return kErrorRaised;
}

}  // namespace

int bind_package(sqlqg_drda_connection* connection, DRDA_Statement*) {
    Trace trace(kFnBindPackage);
    return trace.result(connection ? bind_package_files(connection) : kErrorRaised);
}
