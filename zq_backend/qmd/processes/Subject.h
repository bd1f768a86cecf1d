// Subject: a subject area that holds processes, may hold steps directly and
// names the security groups whose members may work with it; one row of the
// control table prefix.Subject (object kind 26), registered for retrieval
// by kind. Its links are relationship rows with the subject as source:
// "COLL_TO_SG", "COLL_TO_BV" and "COLL_TO_Process" (a process is in at most
// one subject).
//
//   record   Subject.cpp: the contact, create, update, the loads, destroyId,
//            isInUse
//   lists    subjectlists.cpp: a listFirst... call opens a list and loads
//            its first subject, listNext the next; 3142 ends it
//   members  subjectmembers.cpp: add and remove groups, steps and processes,
//            checkUserAccess, createProcess, retrieveProcess
//
// Nothing commits: the unit of work is the caller's. No sync_ forms: a
// threaded caller holds DIRBase::semaphore around each call.
#pragma once

#include <memory>

#include "DIRBase.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class BusinessView;
class Process;
class SecurityGroup;
struct SubjectTableColumns;  // subjectcolumns.h

class Subject : public DIRBase {
public:
    static constexpr std::size_t kContactUnits = 64;

    Subject();
    ~Subject() override;
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    // --- record (Subject.cpp) ----------------------------------------------------------
    ZQSTRING getContact() const { return contact; }
    // At most 64 characters, else 3110 and the contact stays.
    ZQRC setContact(const ZQSTRING& input);
    int isValid() const { return stored; }

    // isNew 1 takes a new id; 3105 when the name (or with isNew 0 the id) is taken.
    ZQRC create(int isNew);
    // 3104 while not stored; 3119 when changed since read.
    ZQRC update();
    // 3142 when there is none; retrieve then leaves the object as it was.
    ZQRC retrieveId(DIRId& ID);
    ZQRC retrieve(const ZQSTRING& name);
    // With destroyRel: 3142 for an unknown id, the checks of isInUse, then
    // the subject's relationship rows; the row itself in either case.
    static ZQRC destroyId(DIRId& ID, int destroyRel);
    // 3781 while it holds steps, else 3835 while it holds processes; a
    // relation that cannot be read is returned at once. 3104 while not stored.
    ZQRC isInUse();

    RelationCollection<SecurityGroup>* getSecurityGroupList() { return &groupRel; }
    RelationCollection<BusinessView>* getBusinessViewList() { return &stepRel; }
    RelationCollection<Process>* getProcessList() { return &processRel; }

    // --- lists (subjectlists.cpp) ------------------------------------------------------
    // All subjects by name; those linked to the group, holding the step,
    // holding the process, with a process that uses a table of the source;
    // those the logged-on user reaches through his groups (3834 without one).
    ZQRC listFirst();
    ZQRC listFirstBySG(DIRId& securityGroupId);
    ZQRC listFirstByBV(DIRId& bvId);
    ZQRC listFirstByProcess(DIRId& processID);
    ZQRC listFirstByIR(DIRId& sourceIRId);
    ZQRC listFirstAccess();
    // 3142 at the end (the list closes), 3116 without an open list.
    ZQRC listNext();

    // --- members (subjectmembers.cpp) ----------------------------------------------------
    // 3104 while the subject, or the object given, is not stored (or none is
    // given); 3102 for an object linked already. Adding a process takes it
    // from its former subject. Removing a link that does not exist succeeds.
    ZQRC addSecurityGroup(SecurityGroup* secGrp);
    ZQRC removeSecurityGroup(SecurityGroup* secGrp);
    ZQRC addBusinessView(BusinessView* ibv);
    ZQRC removeBusinessView(BusinessView* ibv);
    ZQRC addProcess(Process* process);
    ZQRC removeProcess(Process* process);
    // accessFlag 1 when the logged-on user is a member of one of the
    // subject's groups, else 0; 3834 (flag untouched) without a logged-on user.
    ZQRC checkUserAccess(int& accessFlag);
    // Creates newProcess (under a new id) in this subject and links it;
    // 3104 while the subject is not stored, or without a process.
    ZQRC createProcess(Process* newProcess);
    // Loads the process of the name into process (whichever subject holds
    // it); 3104 while the subject is not stored, or without a process.
    ZQRC retrieveProcess(const ZQSTRING& processName, Process* process);

protected:
    // 3820 when the name is empty.
    ZQRC validateAttributes();
    ZQRC addColumnsSelect(DIRSelect& sparm, SubjectTableColumns& data);
    void populateProxy(const SubjectTableColumns& data);

private:
    struct ListQuery;  // subjectlists.cpp

    // The values of a fetched row into the object, which then holds a stored subject.
    void takeRow(const SubjectTableColumns& data);
    ZQRC openList(const ListQuery& query);
    void closeList();
    // The member operations: a link of rel to member, written or deleted.
    ZQRC change(RelationCollectionBase& rel, DIRBase* member, bool memberStored, bool add,
                const char* method);

    ZQSTRING contact;
    int stored = 0;

    // The three collections, in the order they register.
    RelationCollection<SecurityGroup> groupRel;
    RelationCollection<BusinessView> stepRel;
    RelationCollection<Process> processRel;

    // The open list: its row buffer and the id its parameter is bound to
    // outlive the statement, which the list holds.
    std::unique_ptr<SubjectTableColumns> listRow;
    DIRId listParm;
    qmd::ListCursor list;
};
