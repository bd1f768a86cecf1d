// BusinessView: a warehouse step, one row of the control table
// prefix.BUSINESSVIEW (object kind 1), registered for retrieval by kind.
// So far it loads its row by id with the step's status, which the tables
// that steps read and write ask for; the rest of the step comes with the
// steps' own family.
//
// Not thread-safe; threaded callers hold DIRBase::semaphore.
#pragma once

#include <cstdint>
#include <memory>

#include "BVScheduleList.h"
#include "DIRBase.h"
#include "RelationCollection.h"
#include "ZQRC.h"

class BVSchedule;
class DataResource;
class Process;
class Subject;
class DRCorrelation;

class BusinessView : public DIRBase {
public:
    // The state of a step, stored in the status column as "Development",
    // "Test" or "Production".
    enum statusEnum { Development = 1, Test = 2, Production = 3 };
    // The date tokens of step SQL, by value (enumeration domain 4 holds
    // their texts; 3, 15 and 18 have none, 2 and 16 two each).
    enum TOKENS : std::int32_t {
        cur_mm = 0,
        cur_month = 1,
        cur_dd = 2,
        cur_yy = 4,
        cur_yyyy = 5,
        cur_mmyy = 6,
        cur_qtryy = 7,
        cur_qtr = 8,
        cur_ddmmyy = 9,
        cur_mmddyy = 10,
        cur_edtn = 11,
        cur_yyyy_mm_dd = 12,
        cur_yyyymmdd = 13,
        cur_yy_mm_dd = 14,
        cur_mmddyyyy = 16,
        cur_ddmmyyyy = 17,
    };

    BusinessView();
    ~BusinessView() override;
    BusinessView(const BusinessView&) = delete;
    BusinessView& operator=(const BusinessView&) = delete;

    // The step of the id; 3142 when there is none. A status text that names
    // no state loads as 0.
    ZQRC retrieveId(DIRId& ID);

    // Recomputes the multiple-link flag from the step's correlations, in
    // its row and here: 1 exactly when a source table of the step has more
    // than one correlation in it (bvcorrelations.cpp).
    ZQRC adjustMultiDRLink();

    int isStored() const { return stored; }
    int getStatus() const { return status; }
    int getMultiDRLinkFlag() const { return multiDRLinkFlag; }
    // The step's schedules (relation "BV_TO_Schedule", the step as source).
    RelationCollection<BVSchedule>* getBVScheduleList() { return &scheduleList; }
    // The step's process, the processes it follows on success and on
    // failure (at most one each), and the subjects that hold it.
    RelationCollection<Process>* getProcessList() { return &processRel; }
    RelationCollection<Process>* getPostCascadeProcessList() { return &cascadeSuccessRel; }
    RelationCollection<Process>* getPostCascadeFailProcessList() { return &cascadeFailureRel; }
    RelationCollection<Subject>* getSubjectList() { return &subjectRel; }

    // The step's schedules in run order (bvscheduleorder.cpp), in a list
    // that the step keeps and owns, filled anew by each call; rc the read's
    // result (the schedules read before a failure stay in the list).
    ZQLIST<BVSchedule*>* getBVScheduleListOrdered(ZQRC& rc);
    // The same under DIRBase::semaphore, for the server.
    ZQLIST<BVSchedule*>* sync_getBVScheduleListOrdered(ZQRC& rc);

    // --- listings (bvlists.cpp) --------------------------------------------------------------
    // Each loads the first matching step into this object (3142 when none);
    // listNext loads the next (3142 ends the listing). By a column's id:
    // the steps owning a condition whose first (second) column it is, and
    // the steps whose output table has a foreign key with a pair whose
    // primary-key column it is. By a table the step reads and a column
    // name, matched literally and case-sensitively: the steps with a
    // condition's row expression, a map's expression or (without generated
    // SELECT) their own SELECT holding the name; 3104 without a table.
    ZQRC listFirstByJoinAttr1(DIRId& attrId);
    ZQRC listFirstByJoinAttr2(DIRId& attrId);
    ZQRC listFirstByForeignKey(DIRId& attrId);
    ZQRC listFirstBySourceDR(DataResource* srcDR, const ZQSTRING& attrName);
    ZQRC listFirstByMapLiteral(DataResource* srcDR, const ZQSTRING& attrName);
    ZQRC listFirstManualSelect(DataResource* srcDR, const ZQSTRING& attrName);
    ZQRC listNext();
    // The steps that write the table or manage it by program, in ascending
    // state (bvtablelists.cpp); 3142 when none.
    ZQRC listFirstByTargetUDP(DataResource* table);
    // text with every occurrence of the one-character text find replaced
    // by replacement.
    static ZQSTRING getNameReplaceString(const ZQSTRING& text, const ZQSTRING& find,
                                         const ZQSTRING& replacement);

private:
    // bvlists.cpp: the listing's select of step ids with its parameters
    // (an id, then the name when there is one); each step loaded by its id.
    struct StepListing;
    struct EndListing {
        void operator()(StepListing* l) const;
    };
    ZQRC openListing(const ZQSTRING& where, const DIRId& id, const ZQSTRING* attrName,
                     const char* method);
    ZQRC byName(const ZQSTRING& steps, DataResource* srcDR, const ZQSTRING& attrName,
                const char* method);
    int loadListed(ZQRC& rc);
    std::unique_ptr<StepListing, EndListing> listing;

    RelationCollection<BVSchedule> scheduleList{this, "BV_TO_Schedule", 0, BVScheduleType, 0};
    // The step's correlations (relation "BV_TO_Correlation", the step as source).
    RelationCollection<DRCorrelation> correlationList{this, "BV_TO_Correlation", 0, DRCorrelationType, 0};
    int stored = 0;
    int status = Development;
    // A step is in at most one process and follows at most one process each
    // way: linking it to another process takes it from the first.
    RelationCollection<Process> processRel{this, "Process_TO_BV", 1, ProcessType, 1};
    RelationCollection<Process> cascadeSuccessRel{this, "Process_TO_BVPOSTCAS", 1, ProcessType, 1};
    RelationCollection<Process> cascadeFailureRel{this, "Process_TO_BVPOSTCAF", 1, ProcessType, 1};
    RelationCollection<Subject> subjectRel{this, "COLL_TO_BV", 1, SubjectType, 0};
    BVScheduleList orderedSchedules;
    int multiDRLinkFlag = 0;
};
