#include "progtyperule.h"

#include "DIRBase.h"
#include "sqlerrors.h"

namespace qmd {

ZQRC keepProgType(const ProgTypeRow& row, ProgType& type) {
    ZQRC rc = type.setProgramType(row.programType);
    if (rc == 0) rc = type.setProgNum(row.progNum);
    if (rc == 0) rc = type.setDelimiter(row.delimiter);
    if (rc != 0) return rc;
    // Looked for on an object of its own, so that type keeps the row's values.
    ProgType stored;
    rc = stored.retrieveProgramNum(row.progNum);
    if (rc == 0) return type.retrieveProgramNum(row.progNum);
    if (!DIRBase::isNotFound(rc)) return rc;
    rc = type.create(1);
    return rc.GetSecondaryCode() == kSqlDuplicateKey ? ZQRC() : rc;
}

}  // namespace qmd
