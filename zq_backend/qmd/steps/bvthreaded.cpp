// The entries through which the server's threads reach a step: each holds
// DIRBase::semaphore for exactly one call of one plain member, never
// between two calls (a list read through sync_listNext is unlocked between
// its rows), and never runs the member without it. The lock is given back
// on every way out, and only when it was taken.
//
// By what the member returns:
//   a ZQRC          a failed Acquire is returned with the comment
//                   "BusinessView::sync_<member> - Acquire"; a failed
//                   Release replaces the member's result, with the comment
//                   "... - Release" (what the member did stays done);
//   a pointer or a number, with a ZQRC argument
//                   a failed Acquire sets the code of rc to the lock's and
//                   adds the Acquire comment, rc's other members as they
//                   were, and gives null or 0; a failed Release sets the
//                   code and adds the Release comment, the member's result
//                   still returned;
//   a number without a ZQRC
//                   a failed Acquire gives 0 (sync_isPersistent 1: a target
//                   counts as kept when nothing could be asked); a failed
//                   Release is not seen;
//   a statement     a failed Acquire is put in rc, with its comment, and the
//                   text is empty; a failed Release is not seen.
// The entries of the target's statements and maps, older than these, keep
// their own report (the whole lock failure into rc).
#include "BusinessView.h"
#include "Map.h"

namespace {

// The form of the entries with a ZQRC argument that return a pointer or a number.
DIRBase::SyncName settingCode(const char* wrapper) { return {wrapper, DIRBase::SyncName::SetCode}; }

// The form of the statement entries.
DIRBase::SyncName statement(const char* wrapper) { return {wrapper, DIRBase::SyncName::AcquireOnly}; }

}  // namespace

// --- members that return a ZQRC ----------------------------------------------------------------

ZQRC BusinessView::sync_getAuthority(const ZQSTRING& userId, int& readFlag, int& updateFlag) {
    return sync("BusinessView::sync_getAuthority", [&] { return getAuthority(userId, readFlag, updateFlag); });
}

ZQRC BusinessView::sync_listFirstByTargetDR(DataResource* targetDR) {
    return sync("BusinessView::sync_listFirstByTargetDR", [&] { return listFirstByTargetDR(targetDR); });
}

ZQRC BusinessView::sync_listFirstByPostCascade(BusinessView* parentBV) {
    return sync("BusinessView::sync_listFirstByPostCascade", [&] { return listFirstByPostCascade(parentBV); });
}

ZQRC BusinessView::sync_listFirstByPostCascadeFail(BusinessView* parentBV) {
    return sync("BusinessView::sync_listFirstByPostCascadeFail", [&] { return listFirstByPostCascadeFail(parentBV); });
}

ZQRC BusinessView::sync_listFirstByTriggeredList(TrigFunc* asscTrig) {
    return sync("BusinessView::sync_listFirstByTriggeredList", [&] { return listFirstByTriggeredList(asscTrig); });
}

ZQRC BusinessView::sync_listFirstByTriggeredListFail(TrigFunc* asscTrig) {
    return sync("BusinessView::sync_listFirstByTriggeredListFail",
                [&] { return listFirstByTriggeredListFail(asscTrig); });
}

ZQRC BusinessView::sync_listNext() {
    return sync("BusinessView::sync_listNext", [&] { return listNext(); });
}

ZQRC BusinessView::sync_retrieve(const ZQSTRING& wanted) {
    // The member reads a copy: the caller's text may be a member of this
    // step, which the load replaces.
    return sync("BusinessView::sync_retrieve", [&] {
        const ZQSTRING copy = wanted;
        return retrieve(copy);
    });
}

ZQRC BusinessView::sync_retrieveId(DIRId& ID) {
    return sync("BusinessView::sync_retrieveId", [&] { return retrieveId(ID); });
}

ZQRC BusinessView::sync_setStatus(statusEnum value) {
    return sync("BusinessView::sync_setStatus", [&] { return setStatus(value); });
}

ZQRC BusinessView::sync_update() {
    return sync("BusinessView::sync_update", [&] { return update(); });
}

// --- pointers and numbers reported through rc ------------------------------------------------

AgentSite* BusinessView::sync_getAgentSite(ZQRC& rc) {
    return sync(settingCode("BusinessView::sync_getAgentSite"), rc, [&] { return getAgentSite(rc); });
}

ZQLIST<BVSchedule*>* BusinessView::sync_getBVScheduleListOrdered(ZQRC& rc) {
    return sync(settingCode("BusinessView::sync_getBVScheduleListOrdered"), rc,
                [&] { return getBVScheduleListOrdered(rc); });
}

long BusinessView::sync_getRetryCount(ZQRC& rc) {
    return sync(settingCode("BusinessView::sync_getRetryCount"), rc, [&] { return getRetryCount(rc); });
}

long BusinessView::sync_getRetryInterval(ZQRC& rc) {
    return sync(settingCode("BusinessView::sync_getRetryInterval"), rc, [&] { return getRetryInterval(rc); });
}

InformationResource* BusinessView::sync_getSourceIR(ZQRC& rc) {
    return sync(settingCode("BusinessView::sync_getSourceIR"), rc, [&] { return getSourceIR(rc); });
}

InformationResource* BusinessView::sync_getTargetIR(ZQRC& rc) {
    return sync(settingCode("BusinessView::sync_getTargetIR"), rc, [&] { return getTargetIR(rc); });
}

DataResource* BusinessView::sync_getTargetResource(ZQRC& rc) {
    return sync(settingCode("BusinessView::sync_getTargetResource"), rc, [&] { return getTargetResource(rc); });
}

AggreFunc* BusinessView::sync_getAggreFunc(ZQRC& rc) {
    return sync(settingCode("BusinessView::sync_getAggreFunc"), rc, [&] { return getAggreFunc(rc); });
}

// --- numbers without a ZQRC --------------------------------------------------------------------

std::uint32_t BusinessView::sync_getBVTypeKernel() {
    return syncQuiet([&] { return getBVTypeKernel(); });
}

int BusinessView::sync_getCreateTarTab() {
    return syncQuiet([&] { return getCreateTarTab(); });
}

int BusinessView::sync_getMaxEditions() {
    return syncQuiet([&] { return getMaxEditions(); });
}

int BusinessView::sync_isPersistent() {
    return syncQuiet([&] { return isPersistent(); }, 1);
}

// --- the tokenized statements --------------------------------------------------------------------

ZQSTRING BusinessView::sync_getTokenizedDeleteStmt(const TimeStamp& tokenTS, std::int32_t bvEdtn, ZQRC& rc) {
    return sync(statement("BusinessView::sync_getTokenizedDeleteStmt"), rc,
                [&] { return getTokenizedDeleteStmt(tokenTS, bvEdtn, rc); });
}

ZQSTRING BusinessView::sync_getTokenizedInsertStmt(const TimeStamp& tokenTS, std::int32_t bvEdtn, ZQRC& rc) {
    return sync(statement("BusinessView::sync_getTokenizedInsertStmt"), rc,
                [&] { return getTokenizedInsertStmt(tokenTS, bvEdtn, rc); });
}

ZQSTRING BusinessView::sync_getTokenizedSelectStmt(const TimeStamp& tokenTS, std::int32_t bvEdtn, ZQRC& rc) {
    return sync(statement("BusinessView::sync_getTokenizedSelectStmt"), rc,
                [&] { return getTokenizedSelectStmt(tokenTS, bvEdtn, rc); });
}

ZQSTRING BusinessView::sync_getTokenizedSelectViewingStmt(const ZQSTRING& inputSelectStmt, ZQRC& rc) {
    return sync(statement("BusinessView::sync_getTokenizedSelectViewingStmt"), rc,
                [&] { return getTokenizedSelectViewingStmt(inputSelectStmt, rc); });
}

// --- the target's statements and maps ----------------------------------------------------------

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
