// The lists of subjects: the object is its own cursor. A list start opens a
// list on a statement of the object's own and loads the first subject;
// listNext loads the next.
#include <sqlext.h>

#include <functional>

#include "Subject.h"
#include "ZQUser.h"
#include "controlsql.h"
#include "procmodule.h"
#include "qmdfailure.h"
#include "subjectcolumns.h"

struct Subject::ListQuery {
    const char* method;   // the method of its 3142
    const char* comment;  // added to a failure of its select
    // The text after the table, given "prefix.relationship".
    std::function<ZQSTRING(const ZQSTRING& relationship)> where;
    const DIRId* id = nullptr;  // parameter 1, when the text has a marker
};

namespace {

// The subjects that hold the object of the marker's id under the relation.
ZQSTRING holding(const ZQSTRING& r, const char* relation) {
    return ZQSTRING(" where rztid in (select source_rztid from ") + r +
           " where relation_name='" + relation + "' and target_rztid = ?)";
}

}  // namespace

void Subject::closeList() {
    list.close();  // the statement first: it binds the row buffer
    listRow.reset();
}

ZQRC Subject::openList(const ListQuery& query) {
    const ZQSTRING before = name;
    ZQSTRING r;
    if (ZQRC rc = qmd::controlTable(qmd::controlConnection(), "relationship", r); rc != 0)
        return rc.AddComment(query.comment);
    if (!listRow) listRow = std::make_unique<SubjectTableColumns>();
    auto select = std::make_unique<DIRSelect>(subjcol::table(), query.where(r));
    if (query.id) {
        listParm = *query.id;
        (void)select->addParm(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0,
                              listParm.getValue(), DIRId::kLength, nullptr);
    }
    if (ZQRC rc = addColumnsSelect(*select, *listRow); rc != 0) return rc.AddComment("Subject::listFirst");
    if (ZQRC rc = list.open(std::move(select)); rc != 0) return rc.AddComment(query.comment);
    ZQRC rc;
    if (list.next(*this, rc) == 1) {
        takeRow(*listRow);
        return rc;
    }
    if (rc != 0) return rc;  // the list stays, for the caller to go on or drop
    closeList();
    return qmd::failure(qmd::kNotFound, kSubjectModule, query.method, {kSubjectClass, before});
}

ZQRC Subject::listNext() {
    constexpr const char* kMethod = "Subject::listNext";
    if (!list.isOpen()) return qmd::failure(qmd::kNoListing, kSubjectModule, kMethod);
    if (!listRow) return qmd::failure(qmd::kNoListCursorBuffer, kSubjectModule, kMethod);
    // The relations and the text of the previous subject are read again for this one.
    for (RelationCollectionBase* c : collections) c->unload();
    longDescription.unload();
    ZQRC rc;
    if (list.next(*this, rc) == 1) {
        takeRow(*listRow);
        return rc;
    }
    if (rc != 0) return rc;
    closeList();
    return qmd::failure(qmd::kNotFound, kSubjectModule, "Subject::ListNext");
}

ZQRC Subject::listFirst() {
    return openList({.method = " Subject::listFirst",
                     .comment = " Subject::listFirst",
                     .where = [](const ZQSTRING&) { return ZQSTRING(" order by name"); }});
}

ZQRC Subject::listFirstBySG(DIRId& securityGroupId) {
    return openList({.method = " Subject::listFirstBySG",
                     .comment = " Subject::listFirstBySG",
                     .where = [](const ZQSTRING& r) { return holding(r, "COLL_TO_SG"); },
                     .id = &securityGroupId});
}

ZQRC Subject::listFirstByBV(DIRId& bvId) {
    return openList({.method = " Subject::listFirstByBV",
                     .comment = " Subject::listFirstByBV",
                     .where = [](const ZQSTRING& r) { return holding(r, "COLL_TO_BV"); },
                     .id = &bvId});
}

ZQRC Subject::listFirstByProcess(DIRId& processID) {
    return openList({.method = " Subject::listFirstByProcess",
                     .comment = " Subject::listFirstByProcess",
                     .where = [](const ZQSTRING& r) { return holding(r, "COLL_TO_Process"); },
                     .id = &processID});
}

ZQRC Subject::listFirstByIR(DIRId& sourceIRId) {
    // The subjects of the processes that use a table of the source or target.
    auto where = [](const ZQSTRING& r) {
        return " where rztid in (select source_rztid from " + r +
               " where relation_name='COLL_TO_Process' and target_rztid in (select source_rztid from " +
               r + " where relation_name='Process_TO_DR' and target_rztid in (select target_rztid from " +
               r + " where relation_name='IR_TO_DR_Rel' and source_rztid = ?)))";
    };
    return openList({.method = "Subject::listFirstByIR",
                     .comment = "Subject::listFirstByIR",
                     .where = where,
                     .id = &sourceIRId});
}

ZQRC Subject::listFirstAccess() {
    constexpr const char* kMethod = "Subject::listFirstAccess";
    const ZQUser* user = ZQUser::getLoggedOnUser();
    if (!user) return qmd::failure(qmd::kNoLoggedOnUser, kSubjectModule, kMethod);
    stored = 0;
    const DIRId userId = user->getDIRId();
    // The subjects linked to a group of which the user is a member.
    auto where = [](const ZQSTRING& r) {
        return " where rztid in (select distinct source_rztid from " + r +
               " where relation_name='COLL_TO_SG' and target_rztid in (select target_rztid from " +
               r + " where relation_name='User_TO_SecGr_Rel' and source_rztid= ?))";
    };
    return openList({.method = kMethod, .comment = kMethod, .where = where, .id = &userId});
}
