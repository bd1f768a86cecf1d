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
    list.close();  // the statement goes before the buffer it was bound to
    row.reset();
}

ZQRC ProgMig::firstRow(ZQOdbcConnect& connection, const ZQSTRING& table, ZQRC opened, const char* method,
                       const FailureTokens& endTokens) {
    if (opened != 0) return opened;
    rowConnection = &connection;
    rowTable = table;
    ZQRC rc;
    if (nextRow(rc) == 1) return rc;
    if (rc != 0) return rc;  // the list stays open
    closeList();
    return qmd::failure(qmd::kNotFound, kModule, method, endTokens);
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
    if (list.next(*this, rc) != 1) return 0;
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
    valid = false;
    closeList();
    row = std::make_unique<MIGCols_t>();
    const ZQSTRING table = prefix + ".progfunc";
    // The list in the order of the ids, so that whoever walks it meets the
    // rows in the same order on every back end and in every run.
    auto select = std::make_unique<DIRSelect>(table, " ORDER BY rztid");
    if (ZQRC rc = row->addTo(*select); rc != 0) return rc.AddComment("ProgMig::addProgMigBaseAttributes");
    return firstRow(*connect, table, list.open(std::move(select), connect), kMethod, {});
}

ZQRC ProgMig::listNext() {
    constexpr const char* kMethod = "ProgMig::listNext";
    if (ZQRC rc = list.checkOpen(kModule, kMethod); rc != 0) return rc;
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
    valid = false;
    closeList();
    row = std::make_unique<MIGCols_t>();
    const ZQSTRING table = ZQConfiguration::getPrefix() + ".ProgFunc";
    const ZQRC opened = list.open(
        table, "WHERE rztid =?", {ID}, [this](DIRSelect& select) { return row->addTo(select); }, kMethod);
    const ZQRC rc = firstRow(qmd::controlConnection(), table, opened, kMethod, {kClass, ID.toString()});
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
