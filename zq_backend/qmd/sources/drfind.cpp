// The find dialog's table searches. The find builder writes the conditions
// (checked literals only) as one group and the fixed restriction; a kind
// filter of fixed texts follows; the restriction's one marker takes the id
// of the process, subject or source or target searched. The object is the
// cursor over the found tables; with each row the associates the caller
// gave are loaded for that very table, so that a table held by two
// processes, or one without an owner, shifts nothing.
#include <sqlext.h>

#include "DataResource.h"
#include "Process.h"
#include "StarSchema.h"
#include "Subject.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "drfindquery.h"
#include "drlistquery.h"
#include "drmodule.h"
#include "qmdfailure.h"

namespace {

// Passed to the condition builders called below, so that they all work with the same class and
// module.
const FindConditionForm kForm{.qmdClass = kDRClass, .module = kDRModule};

// The owner test of a file: a source or target of flat files on the LAN.
ZQSTRING fileTest(const char* in) {
    // The operator text is "in" or "NOT in", so one text serves both to pick files and to leave
    // them out. The result must begin with exactly " and ", five characters, because viewOrFile
    // cuts those off with substr(5) to put the bare test behind an OR.
    return ZQSTRING(" and irname ") + in + " (select name from " + ZQConfiguration::getPrefix() +
           ".inforesource where dbtype = 'Flat File LAN')";
}

// Views or files, as one group.
ZQSTRING viewOrFile() { return " and (viewFlag=1 OR " + ZQSTRING(fileTest("in").substr(5)) + ")"; }

// This filter and the next are whole " and ..." pieces with blanks at both ends, so they can be
// joined to each other or to fileTest in sequence, but only behind an existing condition.
constexpr const char* kNoImport = " and dataImportFlag<>1 ";
constexpr const char* kNoView = " and viewFlag <> 1 ";

// The lowest id among the sources of the relation's rows to the table (the
// sql's first marker), within the object of the second marker if any;
// unset when there is none.
ZQRC lowestHolder(const ZQSTRING& sql, const DIRId& table, const DIRId& within, DIRId& found) {
    // The sql must hold a second marker exactly when within is set, since the second bind depends
    // on that alone. An unset within with two markers would leave one unbound.
    qmd::Statement s(qmd::controlConnection());
    // One character more than an id, for the terminating null that ODBC writes with SQL_C_CHAR.
    char id[DIRId::kLength + 1] = {};
    SQLLEN indicator = 0;
    ZQRC rc = s.prepare(sql + s.connection->dialect().readOnlyClause());
    if (rc == 0) rc = qmd::bindChars(s, 1, table.getValue(), DIRId::kLength);
    if (rc == 0 && !within.isUnset()) rc = qmd::bindChars(s, 2, within.getValue(), DIRId::kLength);
    if (rc == 0) rc = s.bindCol(1, SQL_C_CHAR, id, sizeof id, &indicator);
    if (rc != 0) return rc;
    // Cleared only once the statement is ready, so that a caller using one id for several lookups
    // does not see the holder found before. When preparing or binding fails, found keeps its old
    // value and rc tells the failure.
    found = DIRId();
    // A select of min() without GROUP BY returns one row even when nothing matches, with NULL in
    // it. The row count alone therefore does not show that a holder exists; the indicator does.
    if (s.fetch(rc) == 1 && indicator != SQL_NULL_DATA) found.setValue(id);
    return rc;
}

// The holder loaded into the associate, which is left not stored when
// there is none.
template <class Associate>
ZQRC loadHolder(Associate& associate, DIRId id) {
    // The lookup also runs with an unset id, when lowestHolder found nothing. Not found then
    // counts as success, so a table without a holder does not end the search, while other failures
    // are passed on.
    ZQRC rc = associate.retrieveId(id);
    return rc == qmd::kNotFound ? ZQRC() : rc;
}

// Ends behind the first marker so that loadAssociates can append a further " and source_rztid ..."
// condition. The relation goes into the text itself and must be a fixed name. Taking the minimum
// makes the choice repeatable: of the holders 0010 and 0020 it is 0010 each time.
ZQSTRING holders(const char* relation) {
    return "select min(source_rztid) from " + drlist::relationship() + " where relation_name='" + relation +
           "' and target_rztid = ?";
}

}  // namespace

namespace drfind {

// The view flag wins: with both flags set only views are found, not views or files as in
// threeFlags. With neither flag there is no filter.
ZQSTRING twoFlags(int viewFlag, int fileFlag) {
    if (viewFlag) return " and viewFlag=1 ";
    return fileFlag ? fileTest("in") : ZQSTRING();
}

// The form matters in one case only, views and files without tables, where form 2 leaves out the
// tables with dataImportFlag 1 and form 1 keeps them.
ZQSTRING threeFlags(int form, int viewFlag, int fileFlag, int tableFlag) {
    // Each flag gets a bit of its own, so a combination is one number: views and tables without
    // files give 4 + 1 = 5. Any nonzero flag counts as set.
    const int kinds = (viewFlag ? 4 : 0) | (fileFlag ? 2 : 0) | (tableFlag ? 1 : 0);
    switch (kinds) {
    case 4: return " and viewFlag=1 ";
    case 2: return fileTest("in");
    // The OR needs the parentheses that viewOrFile puts around it. Without them AND would bind
    // tighter, and each file would match whatever the find condition and the restriction say.
    case 6: return (form == 2 ? ZQSTRING(kNoImport) : ZQSTRING()) + viewOrFile();
    // Ordinary tables are what remains after imports, views and files are taken away; no column is
    // tested for them directly. Cases 5 and 3 drop the exclusion of the kind that is also wanted.
    case 1: return ZQSTRING(kNoImport) + kNoView + fileTest("NOT in");
    case 5: return ZQSTRING(kNoImport) + fileTest("NOT in");
    case 3: return ZQSTRING(kNoImport) + kNoView;
    default: return ZQSTRING();  // none or all: every kind
    }
}

// Tables alone means only "not a file" here: views and imports still pass, unlike case 1 of
// threeFlags. Both flags or neither give no filter.
ZQSTRING filesOrTables(int fileFlag, int tableFlag) {
    if (fileFlag && !tableFlag) return fileTest("in");
    if (tableFlag && !fileFlag) return fileTest("NOT in");
    return ZQSTRING();
}

}  // namespace drfind

// The unnamed int parameter is not used. A refused condition is reported through rc, which the
// caller has to test before using the text.
ZQSTRING DataResource::buildFindInfoBase(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int, ZQRC& rc) {
    return buildFindCondition(kForm, qmd::controlConnection().dialect(), findList, AndSeparator, rc);
}

ZQRC DataResource::buildWhereIn(ZQSTRING& newCompValue, ZQSTRING& columnName, ZQSTRING& OperEx,
                                ZQSTRING& whereClause) {
    // The leading :: is needed: inside the member, the plain name would find only the class's own
    // buildWhereIn, which does not take these arguments. The same holds for buildWhereBetween.
    return ::buildWhereIn(kForm, qmd::controlConnection().dialect(), newCompValue, columnName, OperEx, whereClause);
}

ZQRC DataResource::buildWhereBetween(ZQSTRING& newCompValue, ZQSTRING& columnName, ZQSTRING& OperEx,
                                     ZQSTRING& whereClause) {
    return ::buildWhereBetween(kForm, qmd::controlConnection().dialect(), newCompValue, columnName, OperEx,
                               whereClause);
}

ZQRC DataResource::openFind(const FindQuery& query, const Associates& with) {
    ZQRC rc;
    // The condition is built before the check that the searched object is stored, so when both are
    // wrong the caller gets the failure of the condition.
    const SearchCondition condition = buildSearchCondition(kForm, qmd::controlConnection().dialect(), query.findList,
                                                           query.andSeparator, query.restriction, query.within, rc);
    if (rc != 0) return rc;  // no list: a refused condition finds nothing
    // Only an object that is given but not stored is refused here. Without an object the search
    // goes on, and no id is bound below.
    if (query.within && !query.withinStored) {
        // The unfinished list is abandoned, as an opening does.
        endList();
        // The failure names the method of the query's label unless the query carries another name
        // for this case.
        const char* method = query.notStoredMethod ? query.notStoredMethod : query.label;
        return qmd::failure(qmd::kNotStored, kDRModule, method, {kDRClass, row.tableName});
    }
    // Kept in the object because nextFound gets neither the restriction nor the id, yet
    // loadAssociates needs both for each later row. Without an object the restriction is
    // remembered as None, whatever the query says.
    foundWithin = query.within ? query.restriction : SearchRestriction::None;
    foundWithinId = query.within ? query.within->getDIRId() : DIRId();
    // The kind filter starts with " and " and so has to stand behind the condition, and ORDER BY
    // has to come last. The sort by id gives the rows a fixed sequence.
    ListQuery list{.label = query.label, .where = condition.text() + query.kinds + " ORDER BY RZTID "};
    if (query.within) list.ids.push_back(foundWithinId);
    rc = openList(list);
    // Associates are loaded only when a first row was found. If loading one fails, the failure is
    // returned but the list stays open on that row.
    return rc == 0 ? loadAssociates(with) : rc;
}

ZQRC DataResource::nextFound(const char* method, const char* endMethod, const Associates& with) {
    // Tested before the reset, so that a call without an open list does not clear the row the
    // object holds.
    if (ZQRC rc = list.checkOpen(kDRModule, method); rc != 0) return rc;
    resetForNextRow();
    // The end of the list is reported under endMethod, which may be spelled differently from the
    // method that checkOpen reports.
    ZQRC rc = fetchListed(endMethod, false);
    return rc == 0 ? loadAssociates(with) : rc;
}

ZQRC DataResource::loadAssociates(const Associates& with) {
    // The id of the row just fetched, so this may run only after a successful fetch into the
    // object.
    const DIRId table = getDIRId();
    const DIRId none;
    ZQRC rc;
    DIRId id;
    // Each associate is looked up only if the caller gave one, and the first failure skips the
    // rest. The associates behind it then keep what they held before.
    if (with.owner) {
        rc = lowestHolder(holders("IR_TO_DR_Rel"), table, none, id);
        if (rc == 0) rc = loadHolder(*with.owner, id);
    }
    if (rc == 0 && with.process) {
        ZQSTRING sql = holders("Process_TO_DR");
        DIRId within = none;
        // In a search within one process the associate must be that process and not the lowest
        // holder. If processes 0010 and 0020 hold the table and 0020 is searched, the plain
        // minimum would give 0010; the added condition gives 0020.
        if (foundWithin == SearchRestriction::Process) {
            sql += ZQSTRING(" and source_rztid = ?");
            within = foundWithinId;
        } else if (foundWithin == SearchRestriction::Subject) {
            // Here the process must be one belonging to the searched subject. targetsOf brings the
            // second marker with it, and the subject's id is bound there.
            sql += " and source_rztid in " + drlist::targetsOf("COLL_TO_Process");
            within = foundWithinId;
        }
        // Under any other restriction, or none, within is still unset and the lowest of all
        // processes holding the table is taken.
        rc = lowestHolder(sql, table, within, id);
        if (rc == 0) rc = loadHolder(*with.process, id);
    }
    if (rc == 0 && with.star) {
        const bool inStar = foundWithin == SearchRestriction::StarSchema;
        // One flag decides both the second marker and its id, which keeps the two in step as
        // lowestHolder requires.
        rc = lowestHolder(holders("StarSchema_TO_DR") + (inStar ? " and source_rztid = ?" : ""), table,
                          inStar ? foundWithinId : none, id);
        if (rc == 0) rc = loadHolder(*with.star, id);
    }
    return rc;
}

// The search without a restriction: no object is given, so the list binds no id. The two-flag
// filter applies, in which views win over files.
ZQRC DataResource::listFirstByFindInfo(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int,
                                       InformationResource& assocIR, int viewFlag, int fileFlag) {
    return openFind({.label = "DataResource::listFirstByFind", .findList = findList, .andSeparator = AndSeparator,
                     .kinds = drfind::twoFlags(viewFlag, fileFlag)},
                    {.owner = &assocIR});
}

// Uses form 1, so views and files without tables include imports; the overload that also returns
// the owner uses form 2 and leaves them out. The null test before isValid lets a missing subject
// through to openFind.
ZQRC DataResource::listFirstByFindInfoSubject(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int,
                                              Process& assocPR, Subject* isub, int viewFlag, int fileFlag,
                                              int tableFlag) {
    return openFind({.label = "DataResource::listFirstByFindInfoSubject", .findList = findList,
                     .andSeparator = AndSeparator, .restriction = SearchRestriction::Subject, .within = isub,
                     .withinStored = isub && isub->isValid(),
                     .kinds = drfind::threeFlags(1, viewFlag, fileFlag, tableFlag)},
                    {.process = &assocPR});
}

ZQRC DataResource::listFirstByFindInfoSubject(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int,
                                              InformationResource& assocIR, Process& assocPR, Subject* isub,
                                              int viewFlag, int fileFlag, int tableFlag) {
    return openFind({.label = "DataResource::listFirstByFindInfoSubject", .findList = findList,
                     .andSeparator = AndSeparator, .restriction = SearchRestriction::Subject, .within = isub,
                     .withinStored = isub && isub->isValid(),
                     .kinds = drfind::threeFlags(2, viewFlag, fileFlag, tableFlag)},
                    {.owner = &assocIR, .process = &assocPR});
}

// The forms are the other way round than for a subject: form 2 here, form 1 in the overload with
// an owner.
ZQRC DataResource::listFirstByFindInfoProcess(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int,
                                              Process& assocPR, Process* iprocess, int viewFlag, int fileFlag,
                                              int tableFlag) {
    return openFind({.label = "DataResource::listFirstByFindInfoProcess", .findList = findList,
                     .andSeparator = AndSeparator, .restriction = SearchRestriction::Process, .within = iprocess,
                     .withinStored = iprocess && iprocess->isValid(),
                     .kinds = drfind::threeFlags(2, viewFlag, fileFlag, tableFlag)},
                    {.process = &assocPR});
}

ZQRC DataResource::listFirstByFindInfoProcess(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int,
                                              InformationResource& assocIR, Process& assocPR, Process* iprocess,
                                              int viewFlag, int fileFlag, int tableFlag) {
    return openFind({.label = "DataResource::listFirstByFindInfoProcess", .findList = findList,
                     .andSeparator = AndSeparator, .restriction = SearchRestriction::Process, .within = iprocess,
                     .withinStored = iprocess && iprocess->isValid(),
                     .kinds = drfind::threeFlags(1, viewFlag, fileFlag, tableFlag)},
                    {.owner = &assocIR, .process = &assocPR});
}

// Whether the source is stored is asked with isStored, where the subject and process searches ask
// isValid.
ZQRC DataResource::listFirstByFindInfoSIR(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int,
                                          InformationResource& assocIR, InformationResource* iSIR, int viewFlag,
                                          int fileFlag, int tableFlag) {
    return openFind({.label = "DataResource::listFirstByFindInfoSIR", .findList = findList,
                     .andSeparator = AndSeparator, .restriction = SearchRestriction::Source, .within = iSIR,
                     .withinStored = iSIR && iSIR->isStored(),
                     .kinds = drfind::threeFlags(2, viewFlag, fileFlag, tableFlag)},
                    {.owner = &assocIR});
}

// There is no view flag, so filesOrTables chooses the kinds. Failures carry the name without the
// final F, which also fits listFirstByFindInfoTIR, since that method ends up here.
ZQRC DataResource::listFirstByFindInfoTIRF(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int,
                                           InformationResource& assocIR, InformationResource* iTIR, int fileFlag,
                                           int tableFlag) {
    return openFind({.label = "DataResource::listFirstByFindInfoTIR", .findList = findList,
                     .andSeparator = AndSeparator, .restriction = SearchRestriction::Target, .within = iTIR,
                     .withinStored = iTIR && iTIR->isStored(), .kinds = drfind::filesOrTables(fileFlag, tableFlag)},
                    {.owner = &assocIR});
}

// The forms without a table flag always take ordinary tables, and views
// or files as their flags ask; the target's form without flags, every kind.
ZQRC DataResource::listFirstByFindInfoSubject(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                              Process& assocPR, Subject* isub, int viewFlag, int fileFlag) {
    // The added 1 selects the overload with a table flag, so this is no recursion. With both flags
    // 0 the kinds are 1, tables only, and not "every kind"; with both flags 1 they are 7 and
    // nothing is filtered.
    return listFirstByFindInfoSubject(findList, AndSeparator, caseSensitive, assocPR, isub, viewFlag, fileFlag, 1);
}

ZQRC DataResource::listFirstByFindInfoProcess(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                              Process& assocPR, Process* iprocess, int viewFlag, int fileFlag) {
    return listFirstByFindInfoProcess(findList, AndSeparator, caseSensitive, assocPR, iprocess, viewFlag, fileFlag,
                                      1);
}

ZQRC DataResource::listFirstByFindInfoSIR(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                          InformationResource& assocIR, InformationResource* iSIR, int viewFlag,
                                          int fileFlag) {
    return listFirstByFindInfoSIR(findList, AndSeparator, caseSensitive, assocIR, iSIR, viewFlag, fileFlag, 1);
}

ZQRC DataResource::listFirstByFindInfoTIR(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                          InformationResource& assocIR, InformationResource* iTIR) {
    // Both flags set make filesOrTables return no filter at all, so views are found as well.
    return listFirstByFindInfoTIRF(findList, AndSeparator, caseSensitive, assocIR, iTIR, 1, 1);
}

ZQRC DataResource::listFirstByFindInfoTIRF(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                           InformationResource& assocIR, InformationResource* iTIR, int fileFlag) {
    // With fileFlag 0 files are left out; with 1 both flags are set and the filter disappears.
    return listFirstByFindInfoTIRF(findList, AndSeparator, caseSensitive, assocIR, iTIR, fileFlag, 1);
}

// Continues a list opened by one of the listFirstByFind methods. The associates are chosen anew
// with each call, so the next method should match what the first one loaded; a plain listNext
// would move on without loading any.
ZQRC DataResource::listNextByFindInfo(InformationResource& assocIR) {
    return nextFound("DataResource::listNextByFindInfo", "DataResource::ListNextByFindInfo", {.owner = &assocIR});
}

ZQRC DataResource::listNextByFindInfoRetProcess(Process& assocPR) {
    constexpr const char* kMethod = "DataResource::listNextByFindInfoRetProcess";
    return nextFound(kMethod, kMethod, {.process = &assocPR});
}

// Takes the process before the owner, the reverse of the listFirst methods with both.
ZQRC DataResource::listNextByFindInfoRetProcess(Process& assocPR, InformationResource& assocIR) {
    constexpr const char* kMethod = "DataResource::listNextByFindInfoRetProcess";
    return nextFound(kMethod, kMethod, {.owner = &assocIR, .process = &assocPR});
}
