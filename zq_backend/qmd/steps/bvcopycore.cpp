// What every deep copy of a step shares (commonCopy), the step's own create
// statement for the import program, and its program-definition id.
#include "BusinessView.h"
#include "qmdtrace.h"

ZQSTRING BusinessView::getCreateStmtBVOnly(ZQRC& rc) {
    rc = ZQRC();
    if (getAutoGenCreateStmtBVOnly()) {
        // Generated afresh into the long text, in memory only; a failed
        // generation leaves the stored text to be returned.
        const ZQSTRING generated = genAutoCreateStmt(rc);
        if (rc == 0) createStmt.setValue(generated);
    }
    ZQRC read;
    const ZQSTRING text = createStmt.getValue(read);
    if (rc == 0) rc = read;
    return text;
}
