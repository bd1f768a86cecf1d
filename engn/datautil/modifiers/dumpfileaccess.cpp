// sqluCheckDumpFileAccess: how the load opens its dump file.
#include "sqluFileTMod.h"
#include "sqluint.h"
#include "sqlz.h"

extern "C" int32_t sqluCheckDumpFileAccess(const sqluFileTModOptions* options, int32_t hasSelect, uint32_t* openFlags,
                                           uint32_t* mode, sqlca* ca) {
    if (options->dumpFileAccessAll && !hasSelect) {
        sqluReportErrToDiag("DUMPFILEACCESSALL set when user does not have SELECT Priviledges",
                            options->dumpFileAccessAll, 0, 1024, "sqluFileTMod");
        const char* tokens[] = {"DUMPFILEACCESSALL", "10"};
        const uint16_t lengths[] = {17, 2};
        sqlegsca(SQLU_SQLCODE_DUMPFILEACCESSALL, 2, lengths, tokens, ca);
        return SQLU_SQLCODE_DUMPFILEACCESSALL;
    }
    // Rejected rows are the table's data: only a user who may read the
    // table anyway lets everyone read them.
    *openFlags = SQLU_DUMPFILE_OPEN_FLAGS;
    *mode = options->dumpFileAccessAll ? SQLU_DUMPFILE_MODE_ALL : SQLU_DUMPFILE_MODE;
    return 0;
}
