// The end of the data: the last page buffer completed, the TOTALFREESPACE
// pages added behind the last row, the load's last consistency point, and
// the index build's hook for the end of the data.
#include <algorithm>
#include <cmath>

#include "sqlt.h"
#include "sqluloadindex.h"
#include "sqlulpage.h"
#include "sqlulpipe.h"

namespace {
constexpr const char* kModule = "sqlulrid.C";
}  // namespace

extern "C" uint32_t sqlulFreeSpacePages(int32_t percent, uint32_t e, uint32_t extentSize, int32_t dms) {
    if (percent <= 0) return 0;
    int64_t s = int64_t(std::trunc(double(percent) * 0.01 * double(uint64_t(e) + 1)));
    const int64_t total = int64_t(e) + 1 + s, g = extentSize;
    if (dms && g > 0 && total > g && total % g != 0) s = g * ((g + total) / g) - int64_t(e) - 1;
    return uint32_t(s);
}

extern "C" int sqluRidderAddFreeSpacePages(sqlucacb* c, SQLU_PAGE_STATE* ps) {
    const uint32_t s = sqlulFreeSpacePages(ps->totalFreePercent, ps->currentPageNumber, ps->extentSize,
                                           ps->dataObj.poolType == SQLB_POOL_DMS);
    if (s == 0) return 0;
    if (SQLT_WANTS_DATA(SQLU_COMPONENT)) sqltData(SQLU_COMPONENT, __LINE__, sizeof s, &s);  // "Current page total and num adding"
    ps->addingPages = 1;
    int rc = 0;
    for (uint32_t i = 0; i < s && rc == 0; ++i)
        if ((rc = sqluCreateAndInitPage(c, ps)) != 0) sqluReportErrToDiag("sqluCreateAndInitPage failed", rc, 0, __LINE__, kModule);
    if (ps->currentBuf) ps->currentBuf->bufClass = SQLU_TBUF_CLASS_PAGES;
    ps->addingPages = 0;
    return rc;
}

extern "C" int sqlulReleaseExtentsAhead(SQLU_PAGE_STATE* ps) {
    if (!ps->extentMode || ps->extentSize == 0 || (!ps->aheadTaken && !ps->resumed)) return 0;
    const auto whole = [ps](uint64_t pages) { return (pages + ps->extentSize - 1) / ps->extentSize * ps->extentSize; };
    // A RESTART keeps the pages before its start and those it placed; the
    // extents a killed attempt took ahead past them go back as well.
    const uint64_t floor = ps->resumed ? whole(ps->startPage) : ps->pagesBeforeAhead;
    const uint32_t keep = uint32_t(std::max<uint64_t>(whole(ps->pagesUsed), floor));
    uint32_t pages = 0;
    int rc = sqlbGetObjSize(ps->globals, &ps->dataObj, ps->pageSize, &pages);
    if (rc == 0 && pages > keep) rc = sqlbTruncateObject(&ps->dataObj, keep, ps->globals, SQLB_TRUNCATE_RELEASE);
    if (rc != 0) sqluReportErrToDiag("sqlbTruncateObject()", rc, int32_t(keep), __LINE__, kModule);
    ps->aheadTaken = 0;
    ps->aheadPages = 0;
    return rc;
}

extern "C" int32_t sqluRidderFinalExtent(sqlucacb* c, SQLU_PAGE_STATE* ps, int32_t endKind) {
    sqlulacb* acb = c->pLoadACB;
    if (acb->loadMode == 'A') return 0;
    int rc = c->mdcTable ? sqlulStartBlockMapAfresh(c, ps) : 0;
    if (rc == 0 && c->mdcTable) rc = sqluMDCRidderEnd(c, ps);
    if (rc == 0 && ps->currentPage) {
        if (ps->currentBuf) ps->currentBuf->bufClass = SQLU_TBUF_CLASS_PAGES;
        rc = sqluRidderAddFreeSpacePages(c, ps);
    }
    if (rc == 0) rc = sqlulReleaseExtentsAhead(ps);
    if (rc == 0) {
        ps->rowsAtBoundary = acb->stats.rowsLoaded;
        ps->boundaryPage = ps->nextPage;
        rc = sqlulpcrPutBuf(c, ps, endKind == SQLU_CP_END_DEFERRED ? SQLU_CP_END_DEFERRED : SQLU_CP_END_OF_DATA, 1);
        if (rc != 0) sqluReportErrToDiag("sqlulpcrPutBuf", rc, 0, __LINE__, kModule);
    }
    // The data is complete and on disk: the index build's part that runs
    // while the pipeline does (a REBUILD's rows of the table before the load).
    if (rc == 0 && endKind == SQLU_CP_END_OF_DATA && acb->dataComplete) rc = acb->dataComplete(c, ps);
    // A RESTART's copy still owed the pages before its first (no REBUILD scanned them).
    if (rc == 0 && endKind == SQLU_CP_END_OF_DATA) rc = sqlulScanOwedCopyPages(c, ps);
    if (rc < 0 && rc != SQLU_RC_DEFERRED_TERMINATE && ps->ca) {
        if (ps->ca->sqlcode >= 0) (void)sqlulErrToSqlca(c, ps->ca, "SQLULDAT", rc);
        rc = ps->ca->sqlcode < 0 ? ps->ca->sqlcode : rc;
    }
    return rc;
}
