// SecurityGroup: a named, stored set of warehouse users, one row of the
// control table prefix.SECURITYGROUP (object kind 7), registered for
// retrieval by kind. Through a group its users hold user functions, may read
// the sources and write the targets linked to it, and are admitted to
// subjects and processes; every membership is a RELATIONSHIP row.
//
//   record   the default mark, the contact, and whether the object holds a
//            stored group (isValid: after a successful create or a load).
//   store    create, update, retrieve (by name), retrieveDefault,
//            retrieveId, destroyId (refused while the group is in use).
//   members  add/remove users, user functions, sources and targets. The
//            logged-on user cannot take the administration right
//            ("UFAdministration") away from himself: leaving, or withdrawing
//            the right from, a group needs another group that holds both him
//            and the right (3501, 3503); without a logged-on user both
//            removals are refused (3834).
//   queries  checkBVUpdate, checkSGSourceUse, isInUse, and the lists: a
//            listFirst... call opens a list and loads its first group (each
//            group once, in name order), listNext the next; 3142 ends it.
//            The lists of the logged-on user's groups need one (3834).
//
// Nothing commits: the unit of work is the caller's. Not thread-safe; one
// thread at a time.
#pragma once

#include <memory>

#include "DIRBase.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "failure.h"

class BusinessView;
class BVSecurity;
class InformationResource;
class Process;
class Subject;
class UserFunction;
class ZQUser;
struct SGCols;
namespace rowcol {
class RowBuffer;
}

class SecurityGroup : public DIRBase {
public:
    static constexpr std::size_t kContactUnits = 64;

    SecurityGroup();
    ~SecurityGroup() override;
    SecurityGroup(const SecurityGroup&) = delete;
    SecurityGroup& operator=(const SecurityGroup&) = delete;

    // --- record (SecurityGroup.cpp) ----------------------------------------------
    // At most 64 UTF-16 units, else 3110 and the contact stays.
    ZQRC setContact(const ZQSTRING& newContact);
    ZQRC setZQdefault(int value);
    ZQSTRING getContact() const { return contact; }
    bool getZQdefault() const { return ZQdefault != 0; }
    int isValid() const { return valid; }

    RelationCollection<ZQUser>* getUserList() { return userList.get(); }
    RelationCollection<InformationResource>* getSourceIRList() { return sourceIRList.get(); }
    RelationCollection<InformationResource>* getTargetIRList() { return targetIRList.get(); }
    RelationCollection<UserFunction>* getUserFunctionList() { return userFunctionList.get(); }
    RelationCollection<BVSecurity>* getBVSecurityList() { return bvSecurityList.get(); }

    // --- store (SecurityGroup.cpp) -----------------------------------------------------
    // Inserts the row (isNew 1: under a new id); 3105 when a group has the
    // name. Only a group whose row was inserted counts as stored.
    ZQRC create(int isNew);
    // Rewrites the row; 3104 for a group neither stored nor read, 3119 when
    // the row changed since it was read.
    ZQRC update();
    // Loads the group of the name (exactly), the first default group, or the
    // group of the id; 3142 when there is none, and the object stays as it was.
    ZQRC retrieve(const ZQSTRING& nameparm);
    ZQRC retrieveDefault();
    ZQRC retrieveId(DIRId& id);
    // Deletes the group's row (3142 for an unknown id); with destroyRel, its
    // relationship rows first, and nothing while the group is in use.
    static ZQRC destroyId(DIRId& id, int destroyRel);

    // --- members (sgmembers.cpp) -----------------------------------------------------
    // 3104 for a group not stored, or no member; 3102 for a member it holds
    // already, 3103 for one not stored. Removing a non-member succeeds.
    ZQRC addUser(ZQUser* user);
    ZQRC removeUser(ZQUser* user);
    ZQRC addUserFunction(UserFunction* fn);
    ZQRC removeUserFunction(UserFunction* fn);
    ZQRC addSourceIR(InformationResource* inputIR);
    ZQRC removeSourceIR(InformationResource* inputIR);
    // bypassBVScreate is accepted and changes nothing.
    ZQRC addTargetIR(InformationResource* inputIR, int bypassBVScreate);
    ZQRC removeTargetIR(InformationResource* inputIR);

    // --- checks (sgchecks.cpp) ---------------------------------------------------------
    // 1 when a step whose update group this is writes into (reads from) a
    // table of inputIR and the group has target (source) access to it.
    ZQRC checkBVUpdate(InformationResource* inputIR, int& SGUsedAsUpdate);
    ZQRC checkSGSourceUse(InformationResource* inputIR, int& SGSourceUsedUpdate);
    // 0 when the loaded group may be deleted: 3163 while steps have it as
    // update group, 3164 while users belong to it, 3104 when no group is
    // loaded; a relation that cannot be read is returned at once.
    ZQRC isInUse();

    // --- lists (sglists.cpp) -------------------------------------------------------------
    // Access to a source is target access when its warehouse flag is set,
    // else source access. Object arguments: 3106 when null.
    ZQRC listFirst();
    ZQRC listFirstTargetIRAlpha(DIRId& targetIRid);
    ZQRC listFirstAccess(InformationResource* targetIR);
    ZQRC listFirstAccess(InformationResource* targetIR, InformationResource* sourceIR);
    ZQRC listFirstAccessSrc(InformationResource* sourceIR);
    // subj: a subject (kind 26); only its id is read.
    ZQRC listFirstAccess2(DIRBase* subj, InformationResource* sourceIR);
    ZQRC listFirstBySubject(DIRId& collId);
    ZQRC listFirstByUser();
    ZQRC listFirstByUserId(DIRId& userId);
    ZQRC listFirstByNotificationBV(BusinessView* ibv);
    ZQRC listFirstByProcess(DIRId& ProcessId);
    // The next group: 0, 3142 at the end (the list closes), 3116 with no list open.
    ZQRC listNext();

private:
    struct ListQuery;

    // SecurityGroup.cpp
    void buildCollections();
    // The values of a fetched row (ZQdefault, contact) into the object; a
    // NULL column leaves its field.
    void takeRow(const rowcol::RowBuffer& cols);
    // Fetches the first row of a prepared select into the object.
    ZQRC loadOne(DIRSelect& select, ZQOdbcCursor& cursor, const rowcol::RowBuffer& cols,
                 bool& found);
    ZQRC retrieveWhere(DIRSelect& select, rowcol::RowBuffer& cols, const char* method,
                       const FailureTokens& notFound);

    // sgmembers.cpp
    struct Membership;
    ZQRC change(const Membership& m, DIRBase* member, bool add);
    // Whether the user belongs to a group other than this one that holds
    // the administration right; the answer in found.
    ZQRC otherAdministrationGroup(const DIRId& user, bool& found);

    // sgchecks.cpp
    // access: the group's access to inputIR; stepUses: how its steps use
    // the tables of inputIR.
    ZQRC runCheck(const char* access, const char* stepUses, InformationResource* inputIR, int& out,
                  const char* method);

    // sglists.cpp
    ZQRC openList(ListQuery& query);
    ZQRC fetchListed(const char* method);
    // The listed row into the object when rc is success.
    ZQRC loadListed(ZQRC rc);
    void closeList();

    int ZQdefault = 0;
    ZQSTRING contact;
    int valid = 0;
    qmd::ListFrame<SGCols> list;
    // The nine collections, in the order they register.
    std::unique_ptr<RelationCollection<ZQUser>> userList;
    std::unique_ptr<RelationCollection<InformationResource>> sourceIRList;
    std::unique_ptr<RelationCollection<InformationResource>> targetIRList;
    std::unique_ptr<RelationCollection<UserFunction>> userFunctionList;
    std::unique_ptr<RelationCollection<BVSecurity>> bvSecurityList;
    std::unique_ptr<RelationCollection<Subject>> subjectList;
    std::unique_ptr<RelationCollection<BusinessView>> updateStepList;
    std::unique_ptr<RelationCollection<BusinessView>> notifyStepList;
    std::unique_ptr<RelationCollection<Process>> processList;
};
