// The generated column data formatter. First slice: the thread's
// registration; running a section answers -2038 with its name, so that a
// load that needs expression-generated values ends with a clear error.
#include "sqluGenDataFormatter.h"

#include "sqlca.h"
#include "sqloedu.h"
#include "sqlucatutil.h"
#include "sqluint.h"

namespace {

constexpr const char* kProbe = "SQLUGENC";

int notThere(struct sqlca* ca, const char* name) {
    if (ca && ca->sqlcode >= 0) sqluCatSqlca(ca, SQLU_SQLCODE_INTERNAL, kProbe, {name});
    sqluReportErrToDiag("not served by this build", SQLU_SQLCODE_INTERNAL, 0, __LINE__, "sqluGenDataFormatter");
    return SQLU_SQLCODE_INTERNAL;
}

}  // namespace

void sqluGenDataFormatterSetCurrent(sqluGenDataFormatter* f) {
    if (SQLO_STATIC_DATA* s = sqlo_get_static_data()) s->dataFormatter = f;
}

sqluGenDataFormatter* sqluGenDataFormatterCurrent() {
    SQLO_STATIC_DATA* s = sqlo_get_static_data();
    return s ? static_cast<sqluGenDataFormatter*>(s->dataFormatter) : nullptr;
}

int sqluGenDataFormatterLoadSection(sqluCGenColSection*, sqle_agent_privatecb*, LdReqDesc*, int32_t, int32_t,
                                    struct sqlca* ca) {
    return notThere(ca, "sqluGenSectionLoadAtNode");
}

int sqluGenDataFormatter::init(SQLO_MEM_POOL p, sqle_agent_privatecb*, sqlz_value* v, sqluTableInfo* info,
                               sqluCGenColDefs* d, const sqluFileTModOptions*, LdReqDesc*, int32_t, struct sqlca* ca) {
    pool = p;
    values = v;
    catalogInfo = info;
    defs = d;
    return notThere(ca, "sqluGenDataFormatter");
}

int sqluGenDataFormatter::term(sqle_agent_privatecb*) {
    initialised = 0;
    return 0;
}

int sqluGenDataFormatter::run(sqle_agent_privatecb*) { return notThere(nullptr, "sqluGenDataFormatter::run"); }
