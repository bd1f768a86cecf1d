// The bind of the CLI packages that the server's definition test asks for
// when the remote server lacks them. The bind itself comes with the package
// bind of the bind files; until then the server is refused, never accepted
// untested.
#include "drdaerror.h"
#include "drdatrace.h"
#include "drdawrap.h"
#include "sqlqg.h"

using namespace drda;

int bind_package(sqlqg_drda_connection*, DRDA_Statement*) {
    Trace trace(kFnBindPackage);
    sqlqgError("bind_package", -805, 1, -1, "package bind not available");
    return trace.result(kErrorRaised);
}
