/*
 * The constructor traces a utility call's start and result() its end, each event only when the
 * trace asks for it.
 */
#include "utilitytrace.h"

#include <cstring>

#include "sqlt.h"

namespace kvt::app {

UtilityTrace::UtilityTrace(uint32_t id, const char* name, const char* user) : m_id(id) {
    if (SQLT_WANTS_ENTRY(kUtilityTraceWord)) sqltEntry(id);
    if (!SQLT_WANTS_DATA(kUtilityTraceWord)) return;
    if (name) sqltData(id, 1, strnlen(name, 256), name);
    if (user) sqltData(id, 2, strnlen(user, 256), user);
}

int UtilityTrace::result(int rc, const sqlca* ca) {
    if (ca && ca->sqlcode < 0 && SQLT_WANTS_ERROR(kUtilityTraceWord))
        sqltError(m_id, 1, sizeof ca->sqlcode, &ca->sqlcode);
    // A call that returned 0 still shows its SQL code, such as a warning.
    if (SQLT_WANTS_EXIT(kUtilityTraceWord)) sqltExit(m_id, rc == 0 && ca ? ca->sqlcode : rc);
    return rc;
}

}  // namespace kvt::app
