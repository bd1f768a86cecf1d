// The find dialog's column search: the columns that the user's conditions
// select within a scope (a source or target, a process, the processes of a
// subject, a star schema, or all of them), each delivered with its owner.
//
// The column listing and the owner's listing run over the same pairs
// (column, owner) in the same order, column id and then owner id, so that
// each next call loads the next column here and its owner in the owner
// object: the column statement joins every column with the owners of its
// table, as the owners' searches do. Both take the condition that only the
// find builder makes (checked literals and a fixed restriction whose
// markers take the restricting object's id); no caller's SQL reaches them.
#include <functional>

#include "Attribute.h"
#include "InformationResource.h"
#include "Process.h"
#include "StarSchema.h"
#include "Subject.h"
#include "attributecolumns.h"
#include "attrmodule.h"
#include "controlsql.h"
#include "findcondition.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

// Both refusals in nextFound name this method, whichever of the three next calls was made.
constexpr const char* kNextMethod = "Attribute::listNextByFindInfo";
constexpr const char* kStarComment = "Attribute::listFirstByFindInfoStarSchema";

// The conditions' form: class "Attribute", names unqualified.
const FindConditionForm kColumnForm{.qmdClass = kAttrClass, .module = kAttrModule};

// The table kinds of the flags of the source, process and subject searches.
TableKinds kindsOf(int viewFlag, int fileFlag, int tableFlag) {
    // Any nonzero flag counts as set, not just 1.
    return {.views = viewFlag != 0, .files = fileFlag != 0, .tables = tableFlag != 0};
}

}  // namespace

// Describes one search for openFind, which holds the steps that all the searches share. The
// openOwners lambdas refer to the caller's owner object, so a request must not be kept after the
// call that built it.
struct Attribute::FindRequest {
    ZQLIST<SearchCriteria*>* findList;
    int andSeparator;
    SearchRestriction restriction;
    TableKinds kinds;
    // The restricting object (null: every owner of the kind) and whether it
    // is stored.
    DIRBase* restricting = nullptr;
    // Worked out by the caller because the kinds differ in their test: sources and targets answer
    // isStored, while processes, subjects and star schemas answer isValid.
    bool restrictingStored = false;
    // Placed in the SQL text as it stands, not bound, so it must stay a fixed name given by this
    // code.
    const char* ownerRelation;  // owner as source, the column's table as target
    // Opens the owner listing over the condition.
    std::function<ZQRC(const SearchCondition&)> openOwners;
    bool ownersAtEnd = false;  // also when no column matches: the owner's 3142
    const char* method;        // of 3104 and of the 3142 of no column
    const char* endMethod;     // of the 3142 of no column when it differs
    const char* comment;       // added to failures of building and preparing
};

// Builds the condition, joins the columns with their owners, loads the first column and then opens
// the owner listing over the same condition. The order matters: the owner object is left alone
// until the column side has succeeded or, with ownersAtEnd, has run out of rows.
ZQRC Attribute::openFind(const FindRequest& r) {
    // A null restricting object is allowed and widens the search to every owner of the kind; an
    // object that is given must be stored, since its id fills the markers.
    if (r.restricting && !r.restrictingStored)
        return qmd::failure(qmd::kNotStored, kAttrModule, r.method, {kAttrClass, row.largeName});
    ZQRC rc;
    const SearchCondition condition =
        buildSearchCondition(kColumnForm, qmd::controlConnection().dialect(), r.findList, r.andSeparator,
                             r.restriction, r.restricting, rc, r.kinds);
    ZQSTRING rel;
    // Skipped when the condition could not be built, so that the first failure is the one
    // reported.
    if (rc == 0) rc = qmd::controlTable(qmd::controlConnection(), "relationship", rel);
    if (rc != 0) return rc.AddComment(r.comment);
    // Each column once per owner of its table; a restricting object keeps
    // itself (a subject its processes) as the only owner.
    ZQSTRING owners = " a join (select distinct c.target_rztid as foundid, o.source_rztid as ownerid from " + rel +
                      " c, " + rel + " o where c.relation_name = 'DR_TO_Attr_Rel' and o.relation_name = '" +
                      r.ownerRelation + "' and o.target_rztid = c.source_rztid";
    // Adds the first marker. A source, target, process or star schema is itself the owner, so its
    // id is compared directly. A subject owns no tables here: its id leads through COLL_TO_Process
    // to its processes, and those are the owners.
    if (r.restricting)
        owners += r.restriction == SearchRestriction::ColumnsOfSubject
                      ? " and o.source_rztid in (select target_rztid from " + rel +
                            " where relation_name='COLL_TO_Process' and source_rztid = ?)"
                      : ZQSTRING(" and o.source_rztid = ?");
    // Copied before the listing starts and rows are loaded, so that a not-found message carries
    // the name the object had when the search was called.
    const ZQSTRING endToken = row.largeName;
    startListing();
    // Stays empty without a restricting object, as the SQL then has no marker from the join. With
    // one, the same id is bound twice, and the order follows the text: the join stands before the
    // condition.
    std::vector<qmd::ListParameter> parameters;
    // The owners' marker, then the condition's.
    if (r.restricting) parameters = {r.restricting->getDIRId(), r.restricting->getDIRId()};
    // Closes the subquery begun in owners, after the optional restriction. The sort makes the
    // pairs run in step with the owner listing: column 1 with owners A and B and column 2 with
    // owner A come as 1/A, 1/B, 2/A. Another order here would deliver columns with the wrong
    // owners.
    rc = listing.open(attrcol::listTable(),
                      owners + ") p on p.foundid = a.rztid" + condition.text() + " ORDER BY a.rztid, p.ownerid ",
                      std::move(parameters),
                      [this](DIRSelect& select) { return addAAttributesSelect(select, *listCols); }, r.comment);
    if (rc != 0) return rc;
    // endMethod only changes the name reported when no column matches; without it, method serves
    // for that too.
    const ZQRC first = firstListed(r.endMethod ? r.endMethod : r.method, endToken);
    // The end of the data closed the listing; a failed fetch left it open.
    if (first == 0 || (r.ownersAtEnd && !listing.isOpen())) return r.openOwners(condition);
    // Reached when no column matches and the search does not ask for the owner's own answer, or
    // when the fetch failed; the owner listing is not opened.
    return first;
}

// One step of a search for any of the three owner types: advance is the owner's own next method,
// called once for each column step so that both listings stay on the same pair.
template <typename Owner>
ZQRC Attribute::nextFound(Owner& owner, bool ownerLoaded, ZQRC (Owner::*advance)()) {
    if (ZQRC rc = listing.checkOpen(kAttrModule, kNextMethod); rc != 0) return rc;
    // A listing can be open without a select of its own; it is refused with a different code from
    // one that is not open.
    if (!listing.hasSelect()) return qmd::failure(qmd::kNoListSelect, kAttrModule, kNextMethod);
    const ZQRC rc = nextListed("Attribute::ListNextByFindInfo");
    // When the columns end or fail, the owner keeps its last row. An owner that was not loaded is
    // not advanced, and the column's result stands alone.
    if (rc != 0 || !ownerLoaded) return rc;
    // The column has already moved on when this runs, so a failure here comes back with the new
    // column loaded.
    return (owner.*advance)();
}

// Searches the columns of all sources and targets, without a restricting object and so without its
// markers. The flags exclude one another: with viewFlag and fileFlag both set, just views are
// searched. When no column matches, the caller gets the result of opening the owner listing.
ZQRC Attribute::listFirstByFindInfo(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int /*caseSensitive*/,
                                    InformationResource& assocIR, int viewFlag, int fileFlag) {
    QmdTrace trace("Attribute::listFirstByFindInfo(ZQLIST<SearchCriteria*> * findList,const ZQBOOL AndSeparator,const ZQBOOL caseSensitive,InformationResource & assocIR,const ZQBOOL viewFlag,const ZQBOOL fileFlag)");
    // Views only, else files only, else every table.
    const TableKinds kinds = viewFlag != 0   ? kindsOf(1, 0, 0)
                             : fileFlag != 0 ? kindsOf(0, 1, 0)
                                             : TableKinds{};
    return openFind({.findList = findList, .andSeparator = AndSeparator,
                     .restriction = SearchRestriction::ColumnsOfTables, .kinds = kinds,
                     .ownerRelation = "IR_TO_DR_Rel",
                     .openOwners = [&](const SearchCondition& c) { return assocIR.listFirstByAttribute(c); },
                     .ownersAtEnd = true, .method = "Attribute::listFirstByFindInfo", .endMethod = nullptr,
                     .comment = "Attribute::listFirstByFind"});
}

// Here the flags add up, unlike in the search over all tables: viewFlag 1, fileFlag 0, tableFlag 1
// takes views and tables. iSIR only restricts the search, while assocIR is the object that
// receives the owners. A null iSIR leaves restrictingStored false, which openFind then does not
// look at.
ZQRC Attribute::listFirstByFindInfoSIR(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int /*caseSensitive*/,
                                       InformationResource& assocIR, InformationResource* iSIR, int viewFlag,
                                       int fileFlag, int tableFlag) {
    QmdTrace trace("Attribute::listFirstByFindInfoSIR(ZQLIST<SearchCriteria*> * findList,const ZQBOOL AndSeparator,const ZQBOOL caseSensitive,InformationResource & assocIR,InformationResource * iSIR,const ZQBOOL viewFlag,const ZQBOOL fileFlag,const ZQBOOL tableFlag)");
    constexpr const char* kMethod = "Attribute::listFirstByFindInfoSIR";
    return openFind({.findList = findList, .andSeparator = AndSeparator,
                     .restriction = SearchRestriction::ColumnsOfSource,
                     .kinds = kindsOf(viewFlag, fileFlag, tableFlag), .restricting = iSIR,
                     .restrictingStored = iSIR && iSIR->isStored() != 0, .ownerRelation = "IR_TO_DR_Rel",
                     .openOwners = [&](const SearchCondition& c) { return assocIR.listFirstByAttribute(c); },
                     .method = kMethod, .endMethod = nullptr, .comment = kMethod});
}

// There is no flag for views: fileFlag 0 with tableFlag 1 searches views and tables, and fileFlag
// 1 with tableFlag 0 searches files alone.
ZQRC Attribute::listFirstByFindInfoTIR(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int /*caseSensitive*/,
                                       InformationResource& assocIR, InformationResource* iTIR, int fileFlag,
                                       int tableFlag) {
    QmdTrace trace("Attribute::listFirstByFindInfoTIR(ZQLIST<SearchCriteria*> * findList,const ZQBOOL AndSeparator,const ZQBOOL caseSensitive,InformationResource & assocIR,InformationResource * iTIR,const ZQBOOL fileFlag,const ZQBOOL tableFlag)");
    constexpr const char* kMethod = "Attribute::listFirstByFindInfoTIR";
    // A target's views count as its tables.
    return openFind({.findList = findList, .andSeparator = AndSeparator,
                     .restriction = SearchRestriction::ColumnsOfTarget,
                     .kinds = kindsOf(tableFlag, fileFlag, tableFlag), .restricting = iTIR,
                     .restrictingStored = iTIR && iTIR->isStored() != 0, .ownerRelation = "IR_TO_DR_Rel",
                     .openOwners = [&](const SearchCondition& c) { return assocIR.listFirstByAttribute(c); },
                     .method = kMethod, .endMethod = nullptr, .comment = kMethod});
}

// The owners are processes, found through Process_TO_DR, and assocPR is loaded with them. With
// iprocess given, each column comes once, with that process as its owner; with null, a column
// comes once for each process that has its table.
ZQRC Attribute::listFirstByFindInfoProcess(ZQLIST<SearchCriteria*>* findList, int AndSeparator,
                                           int /*caseSensitive*/, Process& assocPR, Process* iprocess,
                                           int viewFlag, int fileFlag, int tableFlag) {
    QmdTrace trace("Attribute::listFirstByFindInfoProcess(ZQLIST<SearchCriteria*> * findList,const ZQBOOL AndSeparator,const ZQBOOL caseSensitive,Process & assocPR,Process * iprocess,const ZQBOOL viewFlag,const ZQBOOL fileFlag,const ZQBOOL tableFlag)");
    constexpr const char* kMethod = "Attribute::listFirstByFindInfoProcess";
    return openFind({.findList = findList, .andSeparator = AndSeparator,
                     .restriction = SearchRestriction::ColumnsOfProcess,
                     .kinds = kindsOf(viewFlag, fileFlag, tableFlag), .restricting = iprocess,
                     .restrictingStored = iprocess && iprocess->isValid() != 0, .ownerRelation = "Process_TO_DR",
                     .openOwners = [&](const SearchCondition& c) { return assocPR.listFirstByAttributeFind(c); },
                     .method = kMethod, .endMethod = nullptr, .comment = kMethod});
}

// The restricting object and the owners are of different kinds: isub picks the processes, and
// assocPR is loaded with them. A column whose table belongs to two of the subject's processes is
// therefore delivered twice, once with each.
ZQRC Attribute::listFirstByFindInfoSubject(ZQLIST<SearchCriteria*>* findList, int AndSeparator,
                                           int /*caseSensitive*/, Process& assocPR, Subject* isub, int viewFlag,
                                           int fileFlag, int tableFlag) {
    QmdTrace trace("Attribute::listFirstByFindInfoSubject(ZQLIST<SearchCriteria*> * findList,const ZQBOOL AndSeparator,const ZQBOOL caseSensitive,Process & assocPR,Subject * isub,const ZQBOOL viewFlag,const ZQBOOL fileFlag,const ZQBOOL tableFlag)");
    constexpr const char* kMethod = "Attribute::listFirstByFindInfoSubject";
    return openFind({.findList = findList, .andSeparator = AndSeparator,
                     .restriction = SearchRestriction::ColumnsOfSubject,
                     .kinds = kindsOf(viewFlag, fileFlag, tableFlag), .restricting = isub,
                     .restrictingStored = isub && isub->isValid() != 0, .ownerRelation = "Process_TO_DR",
                     .openOwners = [&](const SearchCondition& c) { return assocPR.listFirstByAttributeFind(c); },
                     .method = kMethod, .endMethod = nullptr, .comment = kMethod});
}

// Covers every star schema. No kinds are chosen, and when no column matches, the answer comes from
// the owner listing.
ZQRC Attribute::listFirstByFindInfoStarSchema(ZQLIST<SearchCriteria*>* findList, int AndSeparator,
                                              int /*caseSensitive*/, StarSchema& assocSTAR) {
    QmdTrace trace("Attribute::listFirstByFindInfoStarSchema(ZQLIST<SearchCriteria*> * findList,const ZQBOOL AndSeparator,const ZQBOOL caseSensitive,StarSchema & assocSTAR)");
    return openFind({.findList = findList, .andSeparator = AndSeparator,
                     .restriction = SearchRestriction::ColumnsOfStarSchema, .kinds = {},
                     .ownerRelation = "StarSchema_TO_DR",
                     .openOwners = [&](const SearchCondition& c) { return assocSTAR.listFirstByAttributeFind(c); },
                     .ownersAtEnd = true, .method = kStarComment, .endMethod = nullptr, .comment = kStarComment});
}

// Restricted to iStar when it is given. Unlike the search over all star schemas, it reports the
// lack of a matching column itself and leaves assocSTAR unopened. The two names show which check
// failed: method for an iStar that is not stored, endMethod for no column found.
ZQRC Attribute::listFirstByFindInfoStarSchema(ZQLIST<SearchCriteria*>* findList, int AndSeparator,
                                              int /*caseSensitive*/, StarSchema& assocSTAR, StarSchema* iStar) {
    QmdTrace trace("Attribute::listFirstByFindInfoStarSchema(ZQLIST<SearchCriteria*> * findList,const ZQBOOL AndSeparator,const ZQBOOL caseSensitive,StarSchema & assocSTAR,StarSchema * iStar)");
    return openFind({.findList = findList, .andSeparator = AndSeparator,
                     .restriction = SearchRestriction::ColumnsOfStarSchema, .kinds = {}, .restricting = iStar,
                     .restrictingStored = iStar && iStar->isValid() != 0, .ownerRelation = "StarSchema_TO_DR",
                     .openOwners = [&](const SearchCondition& c) { return assocSTAR.listFirstByAttributeFind(c); },
                     .method = "Attribute::listFirstByFindInfoStar", .endMethod = kStarComment,
                     .comment = kStarComment});
}

// Tables are always included in this form: with both flags 0 the search still covers them.
ZQRC Attribute::listFirstByFindInfoSIR(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                       InformationResource& assocIR, InformationResource* iSIR, int viewFlag,
                                       int fileFlag) {
    QmdTrace trace("Attribute::listFirstByFindInfoSIR(ZQLIST<SearchCriteria*> * findList,const ZQBOOL AndSeparator,const ZQBOOL caseSensitive,InformationResource & assocIR,InformationResource * iSIR,const ZQBOOL viewFlag,const ZQBOOL fileFlag)");
    return listFirstByFindInfoSIR(findList, AndSeparator, caseSensitive, assocIR, iSIR, viewFlag, fileFlag, 1);
}

// With both flags fixed at 1, and views counted with the tables, this form covers all three kinds.
ZQRC Attribute::listFirstByFindInfoTIR(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                       InformationResource& assocIR, InformationResource* iTIR) {
    QmdTrace trace("Attribute::listFirstByFindInfoTIR(ZQLIST<SearchCriteria*> * findList,const ZQBOOL AndSeparator,const ZQBOOL caseSensitive,InformationResource & assocIR,InformationResource * iTIR)");
    return listFirstByFindInfoTIR(findList, AndSeparator, caseSensitive, assocIR, iTIR, 1, 1);
}

// The fixed last argument keeps tables in the search whatever the two flags say.
ZQRC Attribute::listFirstByFindInfoProcess(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                           Process& assocPR, Process* iprocess, int viewFlag, int fileFlag) {
    QmdTrace trace("Attribute::listFirstByFindInfoProcess(ZQLIST<SearchCriteria*> * findList,const ZQBOOL AndSeparator,const ZQBOOL caseSensitive,Process & assocPR,Process * iprocess,const ZQBOOL viewFlag,const ZQBOOL fileFlag)");
    return listFirstByFindInfoProcess(findList, AndSeparator, caseSensitive, assocPR, iprocess, viewFlag, fileFlag,
                                      1);
}

// Tables are always searched here as well; the two flags only add views and files.
ZQRC Attribute::listFirstByFindInfoSubject(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                           Process& assocPR, Subject* isub, int viewFlag, int fileFlag) {
    QmdTrace trace("Attribute::listFirstByFindInfoSubject(ZQLIST<SearchCriteria*> * findList,const ZQBOOL AndSeparator,const ZQBOOL caseSensitive,Process & assocPR,Subject * isub,const ZQBOOL viewFlag,const ZQBOOL fileFlag)");
    return listFirstByFindInfoSubject(findList, AndSeparator, caseSensitive, assocPR, isub, viewFlag, fileFlag, 1);
}

// assocIR must be the object given to the first call, because it holds the owner listing that runs
// beside the columns. Whether it is loaded is read before the column moves.
ZQRC Attribute::listNextByFindInfo(InformationResource& assocIR) {
    QmdTrace trace("Attribute::listNextByFindInfo(InformationResource & assocIR)");
    return nextFound(assocIR, assocIR.isStored() != 0, &InformationResource::listNextByAttribute);
}

// Continues the searches by process and by subject alike, since both load processes as owners.
ZQRC Attribute::listNextByFindInfoRetProcess(Process& assocPR) {
    QmdTrace trace("Attribute::listNextByFindInfoRetProcess(Process & assocPR)");
    return nextFound(assocPR, assocPR.isValid() != 0, &Process::listNextByStepFind);
}

// Continues both star schema searches, over all of them or within one; a star schema that is not
// valid stays where it is while the column advances.
ZQRC Attribute::listNextByFindInfoRetSTAR(StarSchema& assocSTAR) {
    QmdTrace trace("Attribute::listNextByFindInfoRetSTAR(StarSchema & assocSTAR)");
    return nextFound(assocSTAR, assocSTAR.isValid() != 0, &StarSchema::listNextByDRFind);
}
