// The edition record's rows: create, read, update, delete, the deletions of
// many editions and the parent link, each in one ControlWork.
#include "BusinessView.h"
#include "ControlWork.h"
#include "Process.h"
#include "ZQBusinessEdition.h"
#include "editionsql.h"
#include "failure.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "sqlerrors.h"

namespace {

// How often Create tries a new number when another writer took the one it had.
constexpr int kNumberAttempts = 20;

const ZQSTRING kInsert =
    ZQSTRING(" (businessview, businessviewid, editionnumber, status, ") +
    "schedulets, scheduleid, reschedule, completedts, sourceirname, " +
    "sourceirtype, targetirname, targetirtype, numberofretries, " +
    "retrydelay, retries, agentsitename, targetirqmdname, bvType, " +
    "stepGroupType, processName, targetTableID, editionprocess) " +
    "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

const ZQSTRING kUpdate = ZQSTRING(" SET businessView = ?, businessViewId = ?, status = ?,") +
                         " schedulets = ?, scheduleid = ?, reschedule = ?," +
                         " completedts = ?, sourceirname = ?, sourceirtype = ?," +
                         " targetirname = ?, targetirtype = ?," +
                         " numberofretries = ?, retrydelay = ?, retries = ?," +
                         " agentsitename = ?, targetirqmdname = ?, bvType = ?," +
                         " stepGroupType = ?, processName = ?, targetTableID = ?, " + " editionprocess = ?" +
                         " WHERE editionnumber = ?";

constexpr const char* kByNumber = " WHERE editionnumber = ?";
constexpr const char* kScheduledOfStep = " WHERE businessViewId = ? AND status = 1";
constexpr const char* kAllOfStep = " WHERE businessViewId = ?";
constexpr const char* kScheduledOfProcess =
    " WHERE PROCESSNAME = ? AND BVTYPE = 6 AND STEPGROUPTYPE = 17 AND status = 1";

// The columns in statement order; the number third when the insert writes it.
void addColumns(EditionSql& sql, const ZQBusinessEdition& e, const std::int32_t* insertNumber) {
    sql.text(e.getBusinessView()).text(e.getBusinessViewId());
    if (insertNumber) sql.number(*insertNumber);
    sql.smallNumber(e.getStatus())
        .stamp(e.getScheduleTS())
        .text(e.getScheduleId())
        .smallNumber(e.getReschedule())
        .stamp(e.getCompletedTS())
        .text(e.getSourceIRName())
        .smallNumber(e.getSourceIRType())
        .text(e.getTargetIRName())
        .smallNumber(e.getTargetIRType())
        .number(e.getNumberOfRetries())
        .number(e.getRetryDelay())
        .smallNumber(e.getRetries())
        .text(e.getAgentSiteName())
        .text(e.getTargetIRQMDName())
        .number(e.getBVType())
        .number(e.getStepGroupType())
        .text(e.getProcessName())
        .text(e.getTargetTableID())
        .number(e.getEditionProcess());
}

bool isDuplicateKey(const ZQRC& rc) { return rc.GetSecondaryCode() == kSqlDuplicateKey; }

// One write statement as a unit of its own.
ZQRC writeUnit(EditionSql& sql, bool noRowIsSuccess = false) {
    ControlWork work;
    ZQRC rc = work.start();
    if (rc == 0) rc = sql.execute(noRowIsSuccess);
    if (rc == 0) rc = work.commit();
    return rc;
}

// The deletions of many editions: the rows that `where` selects (with key
// as its parameter) are read and deleted in one unit; then each takes the
// status 8 and is announced, outside the table's lock.
ZQRC deleteRows(const char* method, const char* where, const ZQSTRING& key, ZQLIST<ZQBusinessEdition>& deleted) {
    KernelTrace trace(method);
    ControlWork work;
    ZQRC rc = work.start();
    if (rc == 0) rc = EditionSql(ZQBusinessEdition::kSelectList, "edition", where).text(key).select(deleted);
    if (rc == 0) rc = EditionSql("DELETE FROM ", "edition", where).text(key).execute(true);
    if (rc == 0) rc = work.commit();
    return rc != 0 ? rc.AddComment(method) : rc;
}

ZQRC deleteMany(const char* method, const char* where, const ZQSTRING& key) {
    ZQLIST<ZQBusinessEdition> deleted;
    ZQRC rc = deleteRows(method, where, key, deleted);
    if (rc == 0) ZQBusinessEdition::AnnounceDeleted(deleted);
    return rc;
}

// The row of the number into `found`, when there is one.
ZQRC readRow(std::int32_t number, ZQLIST<ZQBusinessEdition>& found) {
    ControlWork work(ControlWork::LockOnly);
    ZQRC rc = work.start();
    if (rc == 0) rc = EditionSql(ZQBusinessEdition::kSelectList, "edition", kByNumber).number(number).select(found, 1);
    return rc;
}

}  // namespace

ZQRC ZQBusinessEdition::Create() {
    static constexpr const char* kMethod = "ZQBusinessEdition::Create";
    KernelTrace trace(kMethod);
    const bool ownNumber = editionnumber == 0;
    ZQRC rc;
    std::int32_t number = ownNumber ? GetNewEditionNumber(rc) : editionnumber;
    // Each try is a unit of its own: a failed insert then leaves nothing
    // behind on either back end (on PostgreSQL, the driver does not undo a
    // failed first statement of a transaction alone, but with all of it).
    for (int attempt = 1; rc == 0; ++attempt) {
        EditionSql insert("INSERT INTO ", "edition", kInsert);
        addColumns(insert, *this, &number);
        rc = writeUnit(insert);
        if (!ownNumber || !isDuplicateKey(rc) || attempt == kNumberAttempts) break;
        // Another writer has the number: take one above the table's highest,
        // the further above it the more numbers were lost.
        rc = ZQRC();
        number = takeNumberAboveTable(rc, attempt - 1);
    }
    if (rc != 0) return rc.AddComment(kMethod);
    editionnumber = number;
    return rc;
}

ZQRC ZQBusinessEdition::Retrieve(std::int32_t number) { return retrieve(number, true); }

ZQRC ZQBusinessEdition::Retrieve(std::int32_t number, Quietly) { return retrieve(number, false); }

ZQRC ZQBusinessEdition::retrieve(std::int32_t number, bool report) {
    static constexpr const char* kMethod = "ZQBusinessEdition::Retrieve";
    KernelTrace trace(kMethod);
    ZQLIST<ZQBusinessEdition> found;
    ZQRC rc = readRow(number, found);
    if (rc == 0 && found.isEmpty()) {
        if (report)
            logKernelError(rc, kMethod, srvcode::kEditionNotFound, ZQSTRING(), number);
        else
            rc = makeFailure({.code = srvcode::kEditionNotFound, .method = kMethod});
    }
    if (rc != 0) return rc.AddComment(kMethod);
    // Every stored field; those that live in memory stay.
    const std::int32_t rerun = rerunFlag, saved = savedStatus, rows = rowsMoved, bytes = bytesMoved;
    *this = found[0];
    rerunFlag = rerun;
    savedStatus = saved;
    setMoved(rows, bytes);
    return rc;
}

ZQRC ZQBusinessEdition::Update() {
    static constexpr const char* kMethod = "ZQBusinessEdition::Update";
    KernelTrace trace(kMethod);
    EditionSql sql("UPDATE ", "edition", kUpdate);
    addColumns(sql, *this, nullptr);
    sql.number(editionnumber);
    ZQRC rc = writeUnit(sql);
    return rc != 0 ? rc.AddComment(kMethod) : rc;
}

ZQRC ZQBusinessEdition::Delete() {
    static constexpr const char* kMethod = "ZQBusinessEdition::Delete";
    KernelTrace trace(kMethod);
    EditionSql sql("DELETE FROM ", "edition", kByNumber);
    sql.number(editionnumber);
    if (ZQRC rc = writeUnit(sql); rc != 0) return rc.AddComment(kMethod);
    ChangeStatus(kDeleted);
    ChangeStatus();
    return ZQRC();
}

ZQRC ZQBusinessEdition::DeleteAllScheduledForBV(const BusinessView& step) {
    return deleteMany("ZQBusinessEdition::DeleteAllScheduledForBV", kScheduledOfStep, step.getDIRId().toString());
}

ZQRC ZQBusinessEdition::DeleteAllForBV(const BusinessView& step) {
    return deleteMany("ZQBusinessEdition::DeleteAllForBV", kAllOfStep, step.getDIRId().toString());
}

ZQRC ZQBusinessEdition::DeleteAllForBV(const BusinessView& step, ZQLIST<ZQBusinessEdition>& deleted) {
    return deleteRows("ZQBusinessEdition::DeleteAllForBV", kAllOfStep, step.getDIRId().toString(), deleted);
}

void ZQBusinessEdition::AnnounceDeleted(ZQLIST<ZQBusinessEdition>& deleted) {
    for (ZQBusinessEdition& edition : deleted) {
        edition.ChangeStatus(kDeleted);
        edition.ChangeStatus();
    }
}

ZQRC ZQBusinessEdition::DeleteAllScheduledForProc(const Process& process) {
    return deleteMany("ZQBusinessEdition::DeleteAllScheduledForProc", kScheduledOfProcess, process.getName());
}

ZQRC ZQBusinessEdition::DeleteInvalidEditions() {
    static constexpr const char* kMethod = "ZQBusinessEdition::DeleteInvalidEditions";
    KernelTrace trace(kMethod);
    EditionSql sql("DELETE FROM ", "edition", " WHERE status = 0");
    ZQRC rc = writeUnit(sql, true);
    return rc != 0 ? rc.AddComment(kMethod) : rc;
}

ZQRC ZQBusinessEdition::SetParentEdition(std::int32_t parentNumber) {
    static constexpr const char* kMethod = "ZQBusinessEdition::SetParentEdition";
    KernelTrace trace(kMethod);
    EditionSql sql("INSERT INTO ", "editionrel", " (childnumber, parentnumber) values (?, ?)");
    sql.number(editionnumber).number(parentNumber);
    ZQRC rc = writeUnit(sql);
    return rc != 0 ? rc.AddComment(kMethod) : rc;
}
