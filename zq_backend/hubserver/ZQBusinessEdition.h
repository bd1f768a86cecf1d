// ZQBusinessEdition: one edition, one run (past, present or planned) of a
// step or of a whole process, as the server holds its row of the control
// table prefix.edition. An edition of a process has bvType 6, stepgrouptype
// 17, the process's name in processname and no step fields.
//
// The record is a plain value: copies carry every field, the two that live
// in memory only (rerunFlag, savedStatus) included. The server reads and
// writes 22 of the table's columns, in the order of kSelectList; the column
// returncode is never touched.
//
// So far the record and its read by number; the statements that write the
// table and the run states come with the edition table's owner.
#pragma once

#include <sql.h>

#include <cstdint>

#include "TimeStamp.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "textbinding.h"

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

    // The tag of the read that reports nothing (Retrieve).
    struct Quietly {};
    static constexpr Quietly quietly{};

    // Reads the edition of the number; every stored field is replaced,
    // rerunFlag and savedStatus stay. A missing edition is 7900, the other
    // failures those of the read, each with the comment
    // "ZQBusinessEdition::Retrieve"; nothing is reported, so that the
    // server's error reporter can read the edition it names.
    ZQRC Retrieve(std::int32_t number, Quietly);

    // Binds the 22 columns of a prepared select to the buffer, in order.
    static ZQRC BindForPopulate(ZQOdbcCursor& cursor, EditionBuffer& buffer);
    // Takes the fetched row; NULL numbers read as 0 and a NULL time leaves
    // the field as it was. Always code 0.
    ZQRC Populate(const EditionBuffer& buffer);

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
    std::int32_t getStepGroupType() const { return stepgrouptype; }
    void setStepGroupType(std::int32_t type) { stepgrouptype = type; }
    const ZQSTRING& getProcessName() const { return processname; }
    void setProcessName(const ZQSTRING& name) { processname = name; }
    const ZQSTRING& getTargetTableID() const { return targetTableID; }
    void setTargetTableID(const ZQSTRING& id) { targetTableID = id; }
    std::int32_t getEditionProcess() const { return editionprocess; }
    void setEditionProcess(std::int32_t number) { editionprocess = number; }

private:
    ZQSTRING businessview;    // the step; empty for an edition of a process
    ZQSTRING businessViewId;  // the step's object id
    std::int32_t editionnumber = 0;
    std::int32_t status = 0;  // stored as SMALLINT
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
    std::int32_t stepgrouptype = 0;
    ZQSTRING processname;
    ZQSTRING targetTableID;
    std::int32_t editionprocess = 0;
};
