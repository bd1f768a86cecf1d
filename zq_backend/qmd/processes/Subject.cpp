// The record of a subject and its row: create, update, the loads,
// destroyId and isInUse.
#include "Subject.h"

#include <sqlext.h>

#include "ZQConfiguration.h"
#include "controlsql.h"
#include "procmodule.h"
#include "qmdfailure.h"
#include "subjectcolumns.h"
#include "storedtext.h"

namespace {

const bool registered = DIRBase::registerKind<Subject>(DIRBase::SubjectType);

constexpr rowcol::Spec kSpecs[subjcol::kCount] = {
    {.name = "contact", .form = rowcol::Form::Text, .width = Subject::kContactUnits},
};

}  // namespace

namespace subjcol {

std::span<const rowcol::Spec> specs() { return kSpecs; }

ZQSTRING table() { return ZQConfiguration::getPrefix() + ".Subject"; }

}  // namespace subjcol

Subject::Subject()
    : groupRel(this, "COLL_TO_SG", 0, SecurityGroupType, 0),
      stepRel(this, "COLL_TO_BV", 0, BusinessViewType, 0),
      processRel(this, "COLL_TO_Process", 0, ProcessType, 0) {
    (void)registered;
    type = SubjectType;
    longDescription.setName("COLDesc");
    ++instCounter[type];
}

Subject::~Subject() {
    closeList();
    --instCounter[type];
}

ZQRC Subject::setContact(const ZQSTRING& input) {
    if (input.size() > kContactUnits || !qmd::isStorableText(input)) return qmd::failure(qmd::kTooLong, kSubjectModule);
    contact = input;
    return ZQRC();
}

ZQRC Subject::validateAttributes() {
    if (name.empty())
        return qmd::failure(qmd::kNoNameGiven, kSubjectModule, "Subject::validateAttributes");
    return ZQRC();
}

ZQRC Subject::addColumnsSelect(DIRSelect& sparm, SubjectTableColumns& data) {
    if (ZQRC rc = data.addTo(sparm); rc != 0) return rc.AddComment("Subject::addColumnsSelect");
    return ZQRC();
}

void Subject::populateProxy(const SubjectTableColumns& data) {
    contact = rowcol::text(data.capture()[subjcol::contact], contact);
}

void Subject::takeRow(const SubjectTableColumns& data) {
    populateProxy(data);
    stored = 1;
    longDescription.unload();
}

namespace {

rowcol::Values rowValues(const ZQSTRING& contact) {
    rowcol::Values v(subjcol::kCount);
    v[subjcol::contact] = contact;
    return v;
}

}  // namespace

ZQRC Subject::create(int isNew) {
    constexpr const char* kMethod = "Subject::create";
    qmd::Statement cursor(qmd::controlConnection());
    DIRInsert insert(subjcol::table());
    rowcol::WrittenRow written(subjcol::specs(), rowValues(contact));
    if (ZQRC rc = written.addTo(insert); rc != 0) return rc.AddComment(kMethod);
    ZQRC rc = SQLInsert(isNew, insert, cursor);
    if (rc == 0) stored = 1;
    return qmd::duplicateKey(rc, kSubjectModule, kMethod, {kSubjectClass, name});
}

ZQRC Subject::update() {
    constexpr const char* kMethod = "Subject::update";
    if (!stored) return qmd::failure(qmd::kNotStored, kSubjectModule, kMethod, {kSubjectClass, name});
    qmd::Statement cursor(qmd::controlConnection());
    DIRInsert insert(subjcol::table());
    rowcol::WrittenRow written(subjcol::specs(), rowValues(contact));
    if (ZQRC rc = written.addTo(insert); rc != 0) return rc.AddComment(kMethod);
    return SQLUpdate(insert, cursor);
}

ZQRC Subject::retrieveId(DIRId& ID) {
    constexpr const char* kComment = "Subject::retrieveId";
    stored = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(subjcol::table(), "");
    SubjectTableColumns data;
    if (ZQRC rc = addColumnsSelect(select, data); rc != 0) return rc.AddComment(kComment);
    if (ZQRC rc = SQLSelectId(select, ID, cursor); rc != 0) return rc.AddComment(kComment);
    ZQRC rc;
    if (SQLFetch(select, cursor, rc) == 1) {
        takeRow(data);
        return rc;
    }
    if (rc != 0) return rc;
    return qmd::failure(qmd::kNotFound, kSubjectModule, "Subject::RetrieveId",
                        {kSubjectClass, ID.toString()});
}

ZQRC Subject::retrieve(const ZQSTRING& name) {
    constexpr const char* kMethod = "Subject::retrieve";
    constexpr const char* kComment = "Called from Subject::retrieve";
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(subjcol::table(), " WHERE name = ?");
    WideParameter nameParm(name);
    SubjectTableColumns data;
    if (ZQRC rc = select.addParm(1, nameParm, SQL_VARCHAR, kNameBytes); rc != 0)
        return rc.AddComment(kComment);
    if (ZQRC rc = addColumnsSelect(select, data); rc != 0) return rc.AddComment(kMethod);
    if (ZQRC rc = SQLSelect(select, cursor); rc != 0) return rc.AddComment(kComment);
    ZQRC rc;
    if (SQLFetch(select, cursor, rc) == 1) {
        takeRow(data);
        return rc;
    }
    if (rc != 0) return rc;
    return qmd::failure(qmd::kNotFound, kSubjectModule, kMethod, {kSubjectClass, name});
}

ZQRC Subject::destroyId(DIRId& ID, int destroyRel) {
    if (destroyRel) {
        Subject subject;
        ZQRC rc = subject.retrieveId(ID);
        if (rc == 0) rc = subject.isInUse();
        if (rc == 0) rc = subject.destroyRelations(ID);
        if (rc != 0) return rc.AddComment("Subject::destroyId");
    }
    qmd::Statement cursor(qmd::controlConnection());
    return SQLDeleteId(subjcol::table(), ID, cursor);
}

ZQRC Subject::isInUse() {
    constexpr const char* kMethod = "Subject::isInUse";
    if (!stored) return qmd::failure(qmd::kNotStored, kSubjectModule, kMethod);
    // The first relation that cannot be read ends the check.
    ZQRC rc;
    const int steps = stepRel.entries(rc);
    if (rc != 0) return rc;
    if (steps > 0) return qmd::failure(qmd::kSubjectHasSteps, kSubjectModule, kMethod);
    const int processes = processRel.entries(rc);
    if (rc != 0) return rc;
    if (processes > 0) return qmd::failure(qmd::kSubjectHasProcesses, kSubjectModule, kMethod);
    return rc;
}
