// The last logged error of an edition of the step, read back from the
// logger's log table for the return-code tokens of step programs, and the
// quoting of a name for an SQL literal.
#include "BusinessView.h"
#include "bvmodule.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "runhistory.h"

namespace {

// The log read's "no row" under the step's own method and tokens; any
// other failure (a prepare, a binding, a fetch) stays as it came.
ZQRC noLogRow(const ZQRC& rc, const char* method, const ZQSTRING& stepName) {
    if (rc != qmd::kNoEdition) return rc;
    return qmd::failure(qmd::kNoEdition, kBVModule, method, {stepName});
}

}  // namespace

long BusinessView::getRC2Logmsgs(long bvedtn, ZQRC& rc) {
    constexpr const char* kMethod = "BusinessView::getRC2Logmsgs";
    QmdTrace trace(kMethod);
    const long value = runhistory::logReturnCode(name, bvedtn, rc);
    rc = noLogRow(rc, kMethod, name);
    return rc == 0 ? value : 0;
}

ZQSTRING BusinessView::getRC2SystemMsgLogmsgs(long bvedtn, ZQRC& rc) {
    constexpr const char* kMethod = "BusinessView::getRC2SystemMsgLogmsgs";
    QmdTrace trace(kMethod);
    const ZQSTRING value = runhistory::logSystemMessage(name, bvedtn, rc);
    rc = noLogRow(rc, kMethod, name);
    return rc == 0 ? value : ZQSTRING();
}

ZQSTRING BusinessView::getNameSingleQALL(const ZQSTRING& text) {
    QmdTrace trace("BusinessView::getNameSingleQALL");
    // Every quote doubled, a pair too (unlike DIRBase::getNameSingleQ,
    // which takes a pair for one quote written already).
    ZQSTRING doubled;
    for (char16_t c : text) {
        doubled += c;
        if (c == u'\'') doubled += u'\'';
    }
    return doubled;
}
