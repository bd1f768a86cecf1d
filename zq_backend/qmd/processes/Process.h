// Process: a warehouse process, a named group of steps and tables that is
// scheduled and run as a whole, one row of the control table prefix.Process
// (object kind 29), registered for retrieval by kind. It carries the GUI's
// graphics data and process-modeler layout as long values, read on first
// use after each load, and names the steps and processes that follow its
// runs (its cascades).
//
//   record    Process.cpp: fields, collections, long values, isInUse,
//             validateTimeStamp, validateAttributes
//   store     processstore.cpp: create, update (a rename follows into the
//             run history: the edition, log and statistics tables), destroyId,
//             the loads by id, by name and by process type
//   lists     processlists.cpp: listFirst and listNext, which continues every
//             list opened on the object
//   cascades  processcascades.cpp: the inserts, the removes and the lists of
//             the processes that follow a run
//   members   processmembers.cpp: its steps, tables, schedules and security
//             groups, the lists of processes by member, the user's access
//   searches  processsearches.cpp: the processes that hold the steps,
//             tables or columns a find query found
//
// update, destroyId, addBusinessView and updateProcessNameEditions are all
// or nothing, inside the caller's unit of work (a savepoint scope). Nothing
// commits. No sync_ forms: a threaded caller holds DIRBase::semaphore
// around each call, listNext and listNextByStepFind included.
#pragma once

#include <initializer_list>
#include <memory>

#include "DIRBase.h"
#include "DIRBinary.h"
#include "DIRString.h"
#include "RelationCollection.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "failure.h"
#include "rowlist.h"

class BusinessView;
class BVSchedule;
class DataResource;
class SearchCondition;
class SecurityGroup;
class Subject;
struct ProcessTableColumns;  // processcolumns.h

class Process : public DIRBase {
public:
    static constexpr std::size_t kContactUnits = 64;
    // Process types: an ordinary process; the two built-in ones that the
    // set-up program creates, which listFirst leaves out.
    enum { Ordinary = 1, BuiltInFirst = 2, BuiltInSecond = 3 };

    Process();
    ~Process() override;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // --- record (Process.cpp) --------------------------------------------------------
    ZQRC setSubjectName(const ZQSTRING& input);
    ZQSTRING getSubjectName() const { return subjectName; }
    // At most 64 characters, else 3110 and the contact stays.
    ZQRC setContact(const ZQSTRING& input);
    ZQSTRING getContact() const { return contact; }
    ZQRC setProcessType(long input);
    long getProcessType() const { return processType; }
    // Stored as a smallint: its low 16 bits.
    ZQRC setScheduleActivated(int input);
    int getScheduleActivated() const { return scheduleActivated; }
    int isValid() const { return stored; }

    // The long values, read on first use after a load (rc: the read's
    // result) and written by the next create or update.
    ZQRC setGraphicsData(long length, const void* newGraphicsData);
    long getGraphicsDataLength(ZQRC& rc);
    // The bytes, kept by the process; null when none or when the read fails.
    const void* getGraphicsData(ZQRC& rc);
    // An empty text leaves the positions as they are.
    void setGUIPositions(const ZQSTRING& positions) { guiPositions.setValue(positions); }
    ZQSTRING getGUIPositions(ZQRC& rc) { return guiPositions.getValue(rc); }

    // 0 without steps, 3836 with one or more; 3104 while not stored.
    ZQRC isInUse();
    // 1 when the stored row still carries the object's update time stamp.
    int validateTimeStamp();

    RelationCollection<Subject>* getSubjectList() { return &subjectRel; }
    RelationCollection<BusinessView>* getBusinessViewList() { return &stepRel; }
    RelationCollection<DataResource>* getDataResourceList() { return &tableRel; }
    RelationCollection<BVSchedule>* getBVScheduleList() { return &scheduleRel; }
    RelationCollection<SecurityGroup>* getSecurityGroupList() { return &groupRel; }

    // --- store (processstore.cpp) ----------------------------------------------------
    // isNew 1 takes a new id; 3105 when the name (or with isNew 0 the id) is taken.
    ZQRC create(int isNew);
    // 3104 while not stored; 3119 when another writer changed the row since
    // it was read. A change of name is written into the process-name
    // columns of the edition, log and statistics tables; any failure undoes
    // all of it, and the object can try again.
    ZQRC update();
    // With destroyRel: 3142 for an unknown id, 3836 while the process has
    // steps; its long values and relationship rows go first. The process's
    // own run editions go with it in either case; any failure undoes all of it.
    static ZQRC destroyId(DIRId& ID, int destroyRel);
    // 3142 when there is none; the other loads then leave the object as it was.
    ZQRC retrieveId(DIRId& ID);
    ZQRC retrieve(const ZQSTRING& name);
    ZQRC retrieve(const ZQSTRING& SubjectName, const ZQSTRING& name);
    ZQRC retrieveByProcessType(long iprocessType);

    // --- lists (processlists.cpp) ------------------------------------------------------
    // Every process but the built-in ones, by name; 3142 when there is none.
    ZQRC listFirst();
    // The next row of any list opened on the object; 3142 at the end (the
    // object keeps the last process), 3116 without an open list, 3712
    // while a search is open (listNextByStepFind goes on with it).
    ZQRC listNext();

    // --- cascades (processcascades.cpp) --------------------------------------------------
    // A cascade is a relationship row from this process to the step or the
    // process that follows its run on success (..POSTCAS), on failure
    // (..POSTCAF), or unconditionally (both rows). A step follows at most
    // one process each way: linking it takes it from the other. 3104 while
    // not stored, 3106 for a null target; a cascade that exists is success.
    ZQRC insertPostCascadeToBV(BusinessView* pcBVP);
    ZQRC insertPostCascadeToBVFail(BusinessView* pcBVP);
    ZQRC insertPostCascadeToBVUnconditional(BusinessView* pcBVP);
    ZQRC insertPostCascadeToPR(Process* pc);
    ZQRC insertPostCascadeToPRFail(Process* pc);
    ZQRC insertPostCascadeToPRUnconditional(Process* pc);
    // A missing row is success; 3104 while not stored, 3106 for a null target.
    ZQRC removePostCascadeToBV(BusinessView* pcBVP);
    ZQRC removePostCascadeToBVFail(BusinessView* pcBVP);
    ZQRC removePostCascadeToBVUnconditional(BusinessView* pcBVP);
    ZQRC removePostCascadeToPR(Process* pc);
    ZQRC removePostCascadeToPRFail(Process* pc);
    ZQRC removePostCascadeToPRUnconditional(Process* pc);
    // The server's lists: the processes with an activated schedule that
    // parentPR cascades to on success (failure), unconditional ones included.
    ZQRC listFirstByPostCascade(Process* parentPR);
    ZQRC listFirstByPostCascadeFail(Process* parentPR);
    // The GUI's lists, the three kinds apart: those parentPR cascades to, and
    // those that cascade to parentPR. Continued by listNext; 3142 when none.
    ZQRC listFirstByPostCascadeGUI(Process* parentPR);
    ZQRC listFirstByPostCascadeFailGUI(Process* parentPR);
    ZQRC listFirstByPostCascadeUnconditionalGUI(Process* parentPR);
    ZQRC listFirstByPostCascadeFromGUI(Process* parentPR);
    ZQRC listFirstByPostCascadeFromFailGUI(Process* parentPR);
    ZQRC listFirstByPostCascadeFromUnconditionalGUI(Process* parentPR);

    // --- members (processmembers.cpp) ---------------------------------------------------
    // The processes, by name, of the subject; that hold the step; that hold
    // a table of the source or target (each process once); linked to the
    // security group. Continued by listNext; 3142 when there is none.
    ZQRC listFirstBySubject(DIRId& subjectID);
    ZQRC listFirstByBV(DIRId& bvId);
    ZQRC listFirstByIR(DIRId& irID);
    ZQRC listFirstBySG(DIRId& sgID);
    // 3104 while the process, or the member, is not stored (or none is
    // given); 3102 for a step or group linked already, 3103 for one without
    // an id. A step leaves its former process; one in test or production
    // takes this process's name into its run history (updateProcessNameEditions),
    // all or nothing: a failed rename leaves the step where it was.
    // Removing a link that does not exist succeeds.
    ZQRC addBusinessView(BusinessView* ibv);
    ZQRC removeBusinessView(BusinessView* ibv);
    // A table linked already is success.
    ZQRC addDataResource(DataResource* idr);
    // Refused while a step of the process uses the table, the first step by
    // name deciding: 3839 when the step fills it, 3838 when it reads it or
    // its program manages it (the link stays).
    ZQRC removeDataResource(DataResource* idr);
    // Stores newSchedule under a new id and links it; 3104 while the process
    // is not stored, or without a schedule.
    ZQRC createBVSchedule(BVSchedule* newSchedule);
    // Deletes the schedule's row and relationship rows (3142 when it is
    // gone); the object stays the caller's.
    ZQRC deleteBVSchedule(BVSchedule* oldSchedule);
    ZQRC addSecurityGroup(SecurityGroup* isg);
    ZQRC removeSecurityGroup(SecurityGroup* isg);
    // accessFlag 1 when the logged-on user is a member of one of the
    // process's security groups, else 0 (a process without groups is closed
    // to all); 3834 (flag untouched) while nobody is logged on.
    ZQRC checkUserAccess(int& accessFlag);
    // The number of tables linked to the process, read anew; a failed read
    // goes to rc, and the count is then what the collection held before.
    int getDRCount(ZQRC& rc);

    // --- searches (processsearches.cpp) -----------------------------------------------
    // One row per pair (found object, process that holds it), in the order
    // of the find query beside it (steps by name, then id; tables and
    // columns by id), over the steps, tables or columns (a column through
    // its table) that the condition selects. The condition is the one the
    // object's find query built (findcondition.h): its marker takes the id
    // of its object, and a search within a subject (a column search within
    // a process) keeps the subject's processes (that process) only. The
    // processes of one found object come by id. Loads the first process;
    // 3142 when none.
    ZQRC listFirstByStepFind(const SearchCondition& condition);
    ZQRC listFirstByDRFind(const SearchCondition& condition);
    ZQRC listFirstByAttributeFind(const SearchCondition& condition);
    // The next process of the search; 3142 at its end (tokens "Process" and
    // the name held), 3116 without one open.
    ZQRC listNextByStepFind();

protected:
    // Sets the process name of every edition, log and statistics row of
    // the steps named StepName to newName; all or nothing.
    ZQRC updateProcessNameEditions(const ZQSTRING& newName, const ZQSTRING& StepName);
    // 3820 when the name is empty.
    ZQRC validateAttributes();
    ZQRC addColumnsSelect(DIRSelect& sparm, ProcessTableColumns& data);
    void populateProxy(const ProcessTableColumns& data);

private:
    struct CascadeList;  // processcascades.cpp
    struct MemberList;   // processmembers.cpp
    enum class Found;    // processsearches.cpp

    // The values of a fetched row into the object, which then holds a
    // stored process whose long values are read anew on first use.
    void takeRow(const ProcessTableColumns& data);
    // Fetches the first row of a prepared select; found tells whether one came.
    ZQRC loadFirst(DIRSelect& select, ZQOdbcCursor& cursor, ProcessTableColumns& data,
                   bool& found);
    // A select of one process on a statement of its own; 3142 (method,
    // tokens "Process" and notFoundToken) when there is none.
    ZQRC loadWhere(DIRSelect& select, const char* method, const ZQSTRING& notFoundToken);
    // Runs update's statements; the caller's savepoint undoes them on a failure.
    ZQRC writeBack();
    // Opens a list of the select on the object and loads its first row.
    ZQRC openList(std::unique_ptr<DIRSelect> select, const char* method, const ZQSTRING& comment);
    // Opens a list of the processes that share the member of the id.
    ZQRC listByMember(const MemberList& list, DIRId& ID);
    // The next row of the open list or search; 3142 (method, endTokens) at its end.
    ZQRC nextListed(const char* method, const FailureTokens& endTokens);
    // After a fetch: the row into the object, or at the end the list
    // closed and 3142 (method, tokens); a failure as it came.
    ZQRC takeListed(bool fetched, const ZQRC& rc, const char* method, const FailureTokens& tokens);
    void closeList();
    // Opens a search of the processes that hold what the condition finds.
    ZQRC openSearch(Found found, const SearchCondition& condition, const char* method);
    // The step of the process that uses the table first, by name; 3838 or 3839.
    ZQRC checkTableUse(DataResource& table);

    // A cascade per relation given, in order; the first failure stops.
    ZQRC insertCascades(std::initializer_list<RelationCollectionBase*> rels, DIRBase* target,
                        const char* method, const char* operation);
    ZQRC removeCascades(std::initializer_list<RelationCollectionBase*> rels, DIRBase* target,
                        const char* method, const char* operation);
    ZQRC listCascades(const CascadeList& list, Process* parentPR);

    ZQSTRING subjectName;
    ZQSTRING contact;
    DIRBinary graphicsData;
    DIRString guiPositions;
    long processType = Ordinary;
    int scheduleActivated = 0;
    int nameChange = 0;  // 1 while update carries a new name into the run history
    int stored = 0;

    // The eleven collections, in the order they register.
    RelationCollection<Subject> subjectRel;
    RelationCollection<BusinessView> stepRel;
    RelationCollection<DataResource> tableRel;
    RelationCollection<BusinessView> stepSuccessRel;
    RelationCollection<BusinessView> stepFailureRel;
    RelationCollection<BVSchedule> scheduleRel;
    RelationCollection<SecurityGroup> groupRel;
    RelationCollection<Process> processSuccessRel;
    RelationCollection<Process> processFailureRel;
    RelationCollection<Process> followedOnFailureRel;
    RelationCollection<Process> followedOnSuccessRel;

    // The open list: its row buffer and the id its parameters are bound to
    // outlive the statement, which the list holds.
    std::unique_ptr<ProcessTableColumns> listRow;
    DIRId listParm;
    RowList list;
    // An open search instead: its statement and the select that collects the
    // columns and holds the common ones. One of the two is open at a time.
    std::unique_ptr<ZQOdbcCursor> searchCursor;
    std::unique_ptr<DIRSelect> searchSelect;
};
