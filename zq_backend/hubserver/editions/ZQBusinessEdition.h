// ZQBusinessEdition: one edition, one run (past, present or planned) of a
// step or of a whole process, as the server holds its row of the control
// table prefix.edition. An edition of a process has bvType 6, stepgrouptype
// 17, the process's name in processname and no step fields. The table
// prefix.editionrel links an edition to the edition it was started for; its
// rows go with either edition (ON DELETE CASCADE).
//
// The record is a plain value: copies carry every field, those that live
// in memory only (rerunFlag, savedStatus, the rows and bytes its run moved)
// included. The server reads and
// writes 22 of the table's columns, in the order of kSelectList; the column
// returncode is never touched. Times are stored as the server's local time.
//
// Every operation on the tables runs in one ControlWork (a read holds the
// lock, a write is a unit that commits or leaves nothing behind) and
// returns its failure with "ZQBusinessEdition::<operation>" as comment.
// Status changes go through ChangeStatus, which keeps the kernel's scheduler
// in step with status 1; the announcing ChangeStatus() tells the registered
// work-in-progress clients. Neither runs while the table's lock is held.
//
// The run states: an edition is planned (Schedule, status 1), its run
// starts (2), ends (4, 5, 6, 11 or 12), may wait to be tried again (3), and
// an old one is purged (10, then deleted). Each change of status goes
// through one core: the hook, the row, then the announcement; a row that
// cannot be written takes the record back to what it was (and the scheduler
// with it), and nothing is announced. A schedule keeps going through the
// follow-up edition: in mode 1 planned when a run starts (or ends without
// having started) for the schedule's next time after this one, in mode 2
// (continuous) when a run ends for its next time after that moment.
//
// Where it lives: the record and its row buffer here and in
// ZQBusinessEdition.cpp, the table's operations in editiontable.cpp, the
// numbering in editionnumber.cpp, the checks and the list of editions in
// progress in editionchecks.cpp, the status hooks in editionstatus.cpp, the
// run states in editionrunstates.cpp, the follow-up editions in
// editionfollowup.cpp, the lists of scheduled and old editions in
// editionlists.cpp.
#pragma once

#include <sql.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "TimeStamp.h"
#include "ZQLIST.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "textbinding.h"

class BVSchedule;
class BusinessView;
class Process;
class ZQOdbcCursor;

// A result column of a number column: NULL reads as 0.
template <class T>
struct NumberColumn {
    T value{};
    SQLLEN indicator = SQL_NULL_DATA;
    T get() const { return indicator == SQL_NULL_DATA ? T{} : value; }
};

// A result column of a time-stamp column.
struct StampColumn {
    TIMESTAMP_STRUCT value{};
    SQLLEN indicator = SQL_NULL_DATA;
};

// The row buffer into which a fetch of the 22 columns lands, in column order.
struct EditionBuffer {
    FixedTextColumn<80> businessview;
    FixedTextColumn<10> businessViewId;
    NumberColumn<SQLINTEGER> editionnumber;
    NumberColumn<SQLSMALLINT> status;
    StampColumn schedulets;
    FixedTextColumn<10> scheduleid;
    NumberColumn<SQLSMALLINT> reschedule;
    StampColumn completedts;
    FixedTextColumn<80> sourceirname;
    NumberColumn<SQLSMALLINT> sourceirtype;
    FixedTextColumn<80> targetirname;
    NumberColumn<SQLSMALLINT> targetirtype;
    NumberColumn<SQLINTEGER> numberofretries;
    NumberColumn<SQLINTEGER> retrydelay;
    NumberColumn<SQLSMALLINT> retries;
    FixedTextColumn<200> agentsitename;
    FixedTextColumn<80> targetirqmdname;
    NumberColumn<SQLINTEGER> bvType;
    NumberColumn<SQLINTEGER> stepgrouptype;
    FixedTextColumn<80> processname;
    FixedTextColumn<10> targetTableID;
    NumberColumn<SQLINTEGER> editionprocess;
};

class ZQBusinessEdition {
public:
    // The bvType and stepgrouptype of an edition of a process.
    static constexpr std::int32_t kProcessBVType = 6;
    static constexpr std::int32_t kProcessStepGroupType = 17;
    // The head of every select of the 22 columns; the table follows it.
    static constexpr const char* kSelectList =
        "SELECT businessview, businessViewId, editionnumber, status, schedulets, scheduleid, reschedule, "
        "completedts, sourceirname, sourceirtype, targetirname, targetirtype, numberofretries, retrydelay, "
        "retries, agentsitename, targetirqmdname, bvType, stepgrouptype, processname, targetTableID, "
        "editionprocess FROM ";

    // The statuses of the table (the in-memory 8 included).
    enum Status : std::int32_t {
        kNew = 0,  // never scheduled or started: an invalid row
        kScheduled = 1,
        kPopulating = 2,
        kRetryPending = 3,
        kSuccessful = 4,
        kFailed = 5,
        kCancelled = 6,
        kDeleted = 8,  // in memory only, once the row has gone
        kCancelRequested = 9,
        kPurging = 10,
        kInterrupted = 11,
        kWarning = 12,
    };
    // The status's name for people ("Populating"); "Status <n>" for a
    // number outside the table.
    static std::string statusName(std::int32_t status);

    // The tag of the read that reports nothing (Retrieve).
    struct Quietly {};
    static constexpr Quietly quietly{};

    // Writes the record as a new row. With editionnumber 0 the row takes a
    // new number (GetNewEditionNumber), stored in editionnumber once the row
    // is in; a number that another writer took meanwhile (duplicate key) is
    // replaced by one above the table's highest, a few times at most. A
    // number already set is written as it is. On failure editionnumber
    // keeps its former value.
    ZQRC Create();
    // Reads the edition of the number; every stored field is replaced,
    // rerunFlag and savedStatus stay. A missing edition is 7900, reported
    // once (logKernelError, which only traces it); the other failures are
    // those of the read. The record is unchanged on any failure.
    ZQRC Retrieve(std::int32_t number);
    // As Retrieve, without the report: for the server's error reporter,
    // which reads the edition it names.
    ZQRC Retrieve(std::int32_t number, Quietly);
    // Writes the 21 other columns of the row of editionnumber; 2011 with
    // secondary code 100 when there is no such row.
    ZQRC Update();
    // Deletes the row (and its editionrel rows), then takes the status 8
    // and announces it; a scheduled edition leaves the scheduler. 2011 with
    // secondary code 100, and nothing announced, when there is no such row.
    ZQRC Delete();
    // The deletions of many rows: the step's scheduled editions, all of the
    // step's editions, the process's scheduled editions (by its name). The
    // rows are read and deleted in one unit, then each edition takes the
    // status 8 and is announced, in the order read. No row is success.
    static ZQRC DeleteAllScheduledForBV(const BusinessView& step);
    static ZQRC DeleteAllForBV(const BusinessView& step);
    static ZQRC DeleteAllScheduledForProc(const Process& process);
    // All of the step's editions deleted inside the caller's unit, which
    // commits them: the deleted editions are appended to `deleted`, to be
    // announced (AnnounceDeleted) once that unit has committed and given the
    // lock back.
    static ZQRC DeleteAllForBV(const BusinessView& step, ZQLIST<ZQBusinessEdition>& deleted);
    // Each edition takes the status 8 and is announced, in order.
    static void AnnounceDeleted(ZQLIST<ZQBusinessEdition>& deleted);
    // Deletes the rows in status 0; nothing is announced.
    static ZQRC DeleteInvalidEditions();
    // Links this edition to the edition it was started for; both must exist.
    ZQRC SetParentEdition(std::int32_t parentNumber);
    // The step's name and object id; nothing else changes.
    void SetBusinessView(const BusinessView& step);

    // Binds the 22 columns of a prepared select to the buffer, in order.
    static ZQRC BindForPopulate(ZQOdbcCursor& cursor, EditionBuffer& buffer);
    // Takes the fetched row; NULL numbers read as 0 and a NULL time leaves
    // the field as it was. Always code 0.
    ZQRC Populate(const EditionBuffer& buffer);

    // A new edition number, above every number handed out in this process
    // and, at the first call, above the table's highest. Serialised by the
    // process-wide mutex "BV_EDITION"; when it cannot be taken 7400, when it
    // cannot be given back 7401 (each reported, token 1 "BV_EDITION"), and
    // then the number is not to be used.
    std::int32_t GetNewEditionNumber(ZQRC& rc);
    // The table's highest edition number into *target; 0 for no row, and
    // *target unchanged for an empty table (a NULL maximum).
    ZQRC GetMaxEditionNumber(std::int32_t* target);

    // Whether the table that the source step writes is current for a run
    // of the dependent step (its name, the run's edition number): 0 when it
    // is; 7902 to 7905 for another step's edition that is due, populating,
    // waiting to retry or purging on the table; with the dependent step's
    // dependency flag 1, 7906 when the latest completion by another step
    // failed or was cancelled, 7907 when there was none; 7000 when the
    // dependent step cannot be read. Each of these is reported.
    static ZQRC isCurrent(BusinessView* source, ZQSTRING dependentStep, int dependentEdition);
    // Whether an edition of the step (of the process: bvType 6, stepgrouptype
    // 17, by name) is populating (7903) or purging (7905), reported; else 0.
    static ZQRC isBVConflict(BusinessView* step);
    static ZQRC isProcessConflict(Process* process);
    // Appends the editions in status 2, 10, 3 and 9, as the table gives them,
    // then deletes the rows in status 0 (its result not examined). A failed
    // read keeps what was appended and deletes nothing.
    static ZQRC GetInProgressEditions(ZQLIST<ZQBusinessEdition>& editions);

    // Takes the status: entering 1 schedules a copy with the kernel (which
    // carries the previous status), leaving 1 takes it out; the status is
    // stored last, in memory only. The same status does nothing.
    void ChangeStatus(int value);
    // Announces the edition as it stands to the registered work-in-progress
    // clients.
    void ChangeStatus() const;

    // --- run states -------------------------------------------------------------
    // Plans the edition for `when` under the schedule: the follow-up mode
    // from its type (followUpMode), its id, then status 1.
    ZQRC Schedule(const TimeStamp& when, const BVSchedule& schedule);
    // A step's run starts: status 2. An edition that had ended (4, 5, 6,
    // 11, 12) is a re-run (rerunFlag 1, savedStatus the ended status), which
    // plans nothing; otherwise mode 1 without retries plans the follow-up.
    ZQRC StartPopulation();
    // A process's run starts: status 2; mode 1 without retries plans the follow-up.
    ZQRC StartPopulationProcess();
    // A step's run ends with 4, 5, 6, 11 or 12 (else 7901, reported,
    // nothing changes). A re-run that did not succeed (neither 4 nor 12)
    // goes back to savedStatus and keeps its completion time; else the
    // status and completedts now. Without retries the follow-up is planned
    // in mode 2 (not for a re-run), or in mode 1 when the run never started.
    ZQRC CompletePopulation(int ending);
    // A process's run ends with 4 or 5 (else 7901); completedts now; mode 1
    // without retries plans the follow-up when the run never started.
    ZQRC CompletePopulationProcess(int ending);
    // The follow-up edition of a step in production (another status: 0,
    // nothing made): a copy of the run's fields, created, then scheduled for
    // the schedule's next time. 7000 (reported) when the step cannot be
    // read; a schedule past its end date (3104) is 0 and leaves the new row
    // in status 0 for DeleteInvalidEditions, as any failure after Create.
    ZQRC Reschedule();
    // The same for a process: no step to read.
    ZQRC RescheduleProcess();
    // Status 3 with one more retry; a cancelled edition (6) is 7500,
    // reported, and nothing changes. The caller compares retries with
    // numberofretries.
    ZQRC Retry();
    // A purge starts: savedStatus = status, then status 10.
    ZQRC StartPurge();
    // A purge failed: back to the status given (the savedStatus StartPurge kept).
    ZQRC HandlePurgeFailure(int previous);
    // The follow-up mode of a schedule type: 0 none (0 and 1, one run), 2
    // continuous (7), else 1 (a type below 0 too).
    static std::int32_t followUpMode(int scheduleType);

    // --- lists -------------------------------------------------------------------
    // Appends the completed editions (4, 12) beyond the newest `keep`
    // (schedulets, newest first): of the step itself when its bvType is 3,
    // else of its target table, whichever step wrote them (the code of
    // sync_getTargetResource, list unchanged, when it has none). keep 0 or
    // below appends all. Failures keep what was appended.
    static ZQRC GetOldestEditions(BusinessView& step, int keep, ZQLIST<ZQBusinessEdition>& editions);
    // The same for the editions of the process of that name.
    static ZQRC GetOldestEditionsProcess(ZQSTRING process, int keep, ZQLIST<ZQBusinessEdition>& editions);
    // Appends every edition in status 1, earliest schedule first.
    static ZQRC GetScheduledEditions(ZQLIST<ZQBusinessEdition>& editions);

    // For tests only: the numbering starts afresh, as in a new process (no
    // mutex, counter 0). Call it while no thread takes numbers.
    static void resetEditionNumbersForTests();

    const ZQSTRING& getBusinessView() const { return businessview; }
    void setBusinessView(const ZQSTRING& name) { businessview = name; }
    const ZQSTRING& getBusinessViewId() const { return businessViewId; }
    void setBusinessViewId(const ZQSTRING& id) { businessViewId = id; }
    std::int32_t getEditionNumber() const { return editionnumber; }
    void setEditionNumber(std::int32_t number) { editionnumber = number; }
    std::int32_t getStatus() const { return status; }
    void setStatus(std::int32_t value) { status = value; }
    const TimeStamp& getScheduleTS() const { return schedulets; }
    void setScheduleTS(const TimeStamp& stamp) { schedulets = stamp; }
    const ZQSTRING& getScheduleId() const { return scheduleid; }
    void setScheduleId(const ZQSTRING& id) { scheduleid = id; }
    std::int32_t getReschedule() const { return reschedule; }
    void setReschedule(std::int32_t mode) { reschedule = mode; }
    const TimeStamp& getCompletedTS() const { return completedts; }
    void setCompletedTS(const TimeStamp& stamp) { completedts = stamp; }
    const ZQSTRING& getSourceIRName() const { return sourceirname; }
    void setSourceIRName(const ZQSTRING& name) { sourceirname = name; }
    std::int32_t getSourceIRType() const { return sourceirtype; }
    void setSourceIRType(std::int32_t type) { sourceirtype = type; }
    const ZQSTRING& getTargetIRName() const { return targetirname; }
    void setTargetIRName(const ZQSTRING& name) { targetirname = name; }
    std::int32_t getTargetIRType() const { return targetirtype; }
    void setTargetIRType(std::int32_t type) { targetirtype = type; }
    std::int32_t getNumberOfRetries() const { return numberofretries; }
    void setNumberOfRetries(std::int32_t count) { numberofretries = count; }
    std::int32_t getRetryDelay() const { return retrydelay; }
    void setRetryDelay(std::int32_t minutes) { retrydelay = minutes; }
    std::int16_t getRetries() const { return retries; }
    void setRetries(std::int16_t count) { retries = count; }
    const ZQSTRING& getAgentSiteName() const { return agentsitename; }
    void setAgentSiteName(const ZQSTRING& name) { agentsitename = name; }
    const ZQSTRING& getTargetIRQMDName() const { return targetirqmdname; }
    void setTargetIRQMDName(const ZQSTRING& name) { targetirqmdname = name; }
    std::int32_t getBVType() const { return bvType; }
    void setBVType(std::int32_t type) { bvType = type; }
    std::int32_t getRerunFlag() const { return rerunFlag; }
    void setRerunFlag(std::int32_t flag) { rerunFlag = flag; }
    std::int32_t getSavedStatus() const { return savedStatus; }
    void setSavedStatus(std::int32_t value) { savedStatus = value; }
    // The rows and bytes the run has moved so far, as its agent counted
    // them; what the work-in-progress messages carry.
    std::int32_t getRowsMoved() const { return rowsMoved; }
    std::int32_t getBytesMoved() const { return bytesMoved; }
    void setMoved(std::int32_t rows, std::int32_t bytes) {
        rowsMoved = rows;
        bytesMoved = bytes;
    }
    std::int32_t getStepGroupType() const { return stepgrouptype; }
    void setStepGroupType(std::int32_t type) { stepgrouptype = type; }
    const ZQSTRING& getProcessName() const { return processname; }
    void setProcessName(const ZQSTRING& name) { processname = name; }
    const ZQSTRING& getTargetTableID() const { return targetTableID; }
    void setTargetTableID(const ZQSTRING& id) { targetTableID = id; }
    std::int32_t getEditionProcess() const { return editionprocess; }
    void setEditionProcess(std::int32_t number) { editionprocess = number; }
    // The fields of a new process edition of the process: bvType 6, step
    // group type 17, the name, no process run of its own and no resource
    // types (0, as a process reads and writes no resource itself).
    void makeProcessEdition(const ZQSTRING& process) {
        bvType = kProcessBVType;
        stepgrouptype = kProcessStepGroupType;
        processname = process;
        editionprocess = 0;
        sourceirtype = 0;
        targetirtype = 0;
    }

private:
    // A new number once the counter has risen to the table's highest number
    // plus skip (Create, after another writer took its number).
    static std::int32_t takeNumberAboveTable(ZQRC& rc, std::int32_t skip);
    // The status-change core: the status (through the hook), the row, the
    // announcement. `before` is the record as it was before the operation
    // changed any field: a row that cannot be written brings it back.
    ZQRC moveTo(int value, ZQBusinessEdition before);
    // The follow-up edition `next`, made from this one's fields: created,
    // then scheduled under this edition's schedule.
    ZQRC planFollowUp(ZQBusinessEdition& next) const;
    // Retrieve, reporting a missing edition or not.
    ZQRC retrieve(std::int32_t number, bool report);

    ZQSTRING businessview;    // the step; empty for an edition of a process
    ZQSTRING businessViewId;  // the step's object id
    std::int32_t editionnumber = 0;
    // The one field another thread reads while the owner changes it (a
    // job's conflict check reads a running job's status): a relaxed atomic
    // that copies by value.
    class SharedStatus {
    public:
        SharedStatus(std::int32_t value = 0) : value_(value) {}
        SharedStatus(const SharedStatus& other) : value_(other) {}
        SharedStatus& operator=(const SharedStatus& other) { return *this = static_cast<std::int32_t>(other); }
        SharedStatus& operator=(std::int32_t value) {
            value_.store(value, std::memory_order_relaxed);
            return *this;
        }
        operator std::int32_t() const { return value_.load(std::memory_order_relaxed); }

    private:
        std::atomic<std::int32_t> value_;
    };
    SharedStatus status = 0;  // stored as SMALLINT
    TimeStamp schedulets;     // when the run is planned for
    ZQSTRING scheduleid;      // the schedule that planned it, if one did
    std::int32_t reschedule = 0;
    TimeStamp completedts;
    ZQSTRING sourceirname;
    std::int32_t sourceirtype = 11;
    ZQSTRING targetirname;
    std::int32_t targetirtype = 11;
    std::int32_t numberofretries = 0;
    std::int32_t retrydelay = 0;  // minutes
    std::int16_t retries = 0;
    ZQSTRING agentsitename;
    ZQSTRING targetirqmdname;
    std::int32_t bvType = 0;
    std::int32_t rerunFlag = 0;    // in memory only
    std::int32_t savedStatus = 0;  // in memory only
    std::int32_t rowsMoved = 0;    // in memory only
    std::int32_t bytesMoved = 0;   // in memory only
    std::int32_t stepgrouptype = 0;
    ZQSTRING processname;
    ZQSTRING targetTableID;
    std::int32_t editionprocess = 0;
};
