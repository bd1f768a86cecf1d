// The entries through which the server's job threads reach a step's target
// statements and sorted maps: each runs its plain member under
// DIRBase::semaphore, never without it (a lock that cannot be taken gives
// the empty result and its failure in rc), and gives the lock back on
// every way out.
#include "BusinessView.h"
#include "Map.h"

void BusinessView::sync_alterTableSuccessful() {
    syncQuiet([&] { alterTableSuccessful(); });
}

void BusinessView::sync_createTableSuccessful() {
    syncQuiet([&] { createTableSuccessful(); });
}

ZQSTRING BusinessView::sync_getAlterTableStmt(ZQRC& rc) {
    return sync("BusinessView::sync_getAlterTableStmt", rc, [&] { return getAlterTableStmt(rc); });
}

ZQSTRING BusinessView::sync_getCreateStmt(ZQRC& rc) {
    return sync("BusinessView::sync_getCreateStmt", rc, [&] { return getCreateStmt(rc); });
}

ZQLIST<ZQSTRING> BusinessView::sync_getGrantStatementList(ZQRC& rc) {
    // The list is built by value inside the lock: the caller's own copy.
    return sync("BusinessView::sync_getGrantStatementList", rc, [&] { return getGrantStatementList(rc); });
}

ZQPSORTEDLIST<Map>* BusinessView::sync_getSortedMapList(ZQRC& rc) {
    return sync({"BusinessView::sync_getSortedMapList", "- Release", "- Acquire"}, rc,
                [&] { return getSortedMapList(rc); });
}
