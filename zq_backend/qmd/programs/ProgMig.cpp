// The old layout's program rows: listing, loading and writing back.
#include "ProgMig.h"

#include "BusinessView.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "qmdfailure.h"

namespace {

constexpr const char* kModule = "QMDPMIGP";
constexpr const char* kClass = "ProgMig";

enum Column : int { progParms, progType, funcName, userid, kCount };

constexpr rowcol::Spec kSpecs[kCount] = {
    {.name = "progParms", .form = rowcol::Form::Text, .width = 80},
    {.name = "progType", .form = rowcol::Form::Text, .width = 40},
    {.name = "funcName", .form = rowcol::Form::Text, .width = 80},
    {.name = "userid", .form = rowcol::Form::Text, .width = 128},
};

// The columns written back, in the order written.
constexpr rowcol::Spec kWritten[] = {kSpecs[progParms], kSpecs[funcName], kSpecs[userid]};

constexpr const char* kKindTexts[] = {"PROG_DLL", "PROG_CMD", "PROG_EXE", "PROG_NOTSET"};

}  // namespace

MIGCols_t::MIGCols_t() : RowBuffer(kSpecs) {}

ProgMig::ProgMig() = default;

ProgMig::~ProgMig() { closeList(); }

BusinessView* ProgMig::getBusinessViewAGFN(ZQRC& rc) { return populatedStep.getFirst(rc); }

BusinessView* ProgMig::getBusinessViewTRIG(ZQRC& rc) { return triggeringStep.getFirst(rc); }

void ProgMig::closeList() {
    select.reset();
    cursor.reset();  // the statement goes before the buffers it was bound to
    row.reset();
}

ZQRC ProgMig::openRows(ZQOdbcConnect& connection, const ZQSTRING& table, DIRId* byId,
                       const char* method) {
    valid = false;
    closeList();
    cursor = std::make_unique<ZQOdbcCursor>();
    cursor->connection = &connection;
    row = std::make_unique<MIGCols_t>();
    // The list in the order of the ids, so that whoever walks it meets the
    // rows in the same order on every back end and in every run.
    select = std::make_unique<DIRSelect>(table, byId ? "" : " ORDER BY rztid");
    ZQRC rc = row->addTo(*select);
    if (rc != 0) return rc.AddComment("ProgMig::addProgMigBaseAttributes");
    rc = byId ? SQLSelectId(*select, *byId, *cursor) : SQLSelect(*select, *cursor);
    if (rc != 0) return byId ? rc.AddComment(method) : rc;
    rowConnection = &connection;
    rowTable = table;
    if (nextRow(rc) == 1) return rc;
    if (rc != 0) return rc;  // the list stays open
    closeList();
    if (byId) return qmd::failure(qmd::kNotFound, kModule, method, {kClass, byId->toString()});
    return qmd::failure(qmd::kNotFound, kModule, method);
}

int ProgMig::nextRow(ZQRC& rc) {
    // Every row starts empty: no value of the previous row stays behind a NULL.
    name = ZQSTRING();
    shortDescription = ZQSTRING();
    updatedBy = ZQSTRING();
    progParms = ZQSTRING();
    progType = PROG_NOTSET;
    funcName = ZQSTRING();
    userid = ZQSTRING();
    if (SQLFetch(*select, *cursor, rc) != 1) return 0;
    const rowcol::Values v = row->capture();
    progParms = rowcol::text(v[Column::progParms]);
    if (v[Column::progType].index() != 0)
        progType = ProgramTypeFromString(rowcol::text(v[Column::progType]));
    funcName = rowcol::text(v[Column::funcName]);
    userid = rowcol::text(v[Column::userid]);
    valid = true;
    return 1;
}

ZQRC ProgMig::listFirst(ZQOdbcConnect* connect, const ZQSTRING& prefix) {
    constexpr const char* kMethod = "ProgMig::listFirst";
    if (!connect) return qmd::failure(qmd::kNullObject, kModule, kMethod, {kClass, "listFirst"});
    return openRows(*connect, prefix + ".progfunc", nullptr, kMethod);
}

ZQRC ProgMig::listNext() {
    constexpr const char* kMethod = "ProgMig::listNext";
    if (!cursor) return qmd::failure(qmd::kNoListing, kModule, kMethod);
    if (!row) return qmd::failure(qmd::kNoListRowBuffer, kModule, kMethod);
    if (!select) return qmd::failure(qmd::kNoListStatement, kModule, kMethod);
    valid = false;
    // The steps of the next row are read afresh.
    populatedStep.unload();
    triggeringStep.unload();
    triggeredFrom.unload();
    ZQRC rc;
    if (nextRow(rc) == 1) return rc;
    if (rc != 0) return rc;
    closeList();
    return qmd::failure(qmd::kNotFound, kModule, kMethod);
}

ZQRC ProgMig::retrieveId(DIRId& ID) {
    constexpr const char* kMethod = "ProgMig::retrieveId";
    const ZQRC rc = openRows(qmd::controlConnection(), ZQConfiguration::getPrefix() + ".ProgFunc",
                             &ID, kMethod);
    closeList();  // one row: the statement is done with
    return rc;
}

ZQRC ProgMig::update() {
    constexpr const char* kMethod = "ProgMig::update";
    if (!valid || !rowConnection)
        return qmd::failure(qmd::kNotStored, kModule, kMethod, {kClass, name});
    DIRInsert insert(rowTable);
    rowcol::WrittenRow written(kWritten, {progParms, funcName, userid});
    if (ZQRC rc = written.addTo(insert); rc != 0) return rc.AddComment(kMethod);
    ZQOdbcCursor statement;
    statement.connection = rowConnection;
    return SQLUpdate(insert, statement);
}

ZQSTRING ProgMig::ProgramTypeToString(const ProgramType ienum) {
    if (ienum < PROG_DLL || ienum > PROG_NOTSET) return "None";
    return kKindTexts[ienum];
}

ProgramType ProgMig::ProgramTypeFromString(const ZQSTRING& s) {
    for (int kind = PROG_DLL; kind <= PROG_EXE; ++kind)
        if (s == ZQSTRING(kKindTexts[kind])) return static_cast<ProgramType>(kind);
    return PROG_NOTSET;
}
