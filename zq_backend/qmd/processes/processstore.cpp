// Storing and loading a process: its row, its long values, and the run
// history that follows its name (and the name of a step's process).
#include <sqlext.h>

#include "Process.h"
#include "Savepoint.h"
#include "controlsql.h"
#include "procmodule.h"
#include "processcolumns.h"
#include "qmdfailure.h"
#include "textbinding.h"

namespace {

// The values of the process's own columns for create and update.
rowcol::Values rowValues(const ZQSTRING& subjectName, const ZQSTRING& contact, long processType,
                         int scheduleActivated) {
    rowcol::Values v(proccol::kCount);
    v[proccol::SubjectName] = subjectName;
    v[proccol::contact] = contact;
    v[proccol::processType] = processType;
    v[proccol::scheduleActivated] = long{scheduleActivated};  // bound as a smallint: its low 16 bits
    return v;
}

// The tables of the run history whose process-name column a rename
// rewrites: the server's editions, the logger's messages, the statistics;
// with the column that names a row's step.
struct RunHistoryTable {
    const char* table;
    const char* stepColumn;
};
constexpr RunHistoryTable kRunHistory[] = {
    {.table = "edition", .stepColumn = "businessview"},
    {.table = "logmsgs", .stepColumn = "msgbvname"},
    {.table = "statistics", .stepColumn = "bvname"},
};

// Runs head + "prefix.table" + tail with the texts as its parameters, in
// order, on a statement of its own; a statement that touches no row succeeds.
ZQRC runOnTable(const char* head, const char* table, const ZQSTRING& tail,
                std::initializer_list<ZQSTRING> texts) {
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING qualified;
    if (ZQRC rc = qmd::controlTable(c, table, qualified); rc != 0) return rc;
    qmd::Statement statement(c);
    if (ZQRC rc = statement.prepare(head + qualified + tail); rc != 0) return rc;
    std::vector<WideParameter> parms(texts.begin(), texts.end());
    for (std::size_t i = 0; i < parms.size(); ++i)
        if (ZQRC rc = parms[i].bind(statement, static_cast<unsigned>(i + 1), SQL_VARCHAR); rc != 0)
            return rc;
    return statement.executeIgnoreNDF();
}

// Sets the process name of the run-history rows that carry the process
// name `match`, or (byStep) whose step is named `match`.
ZQRC setRunsProcessName(const ZQSTRING& newName, const ZQSTRING& match, bool byStep) {
    for (const RunHistoryTable& t : kRunHistory)
        if (ZQRC rc = runOnTable("UPDATE ", t.table,
                                 ZQSTRING(" SET processname = ? where ") +
                                     (byStep ? t.stepColumn : "processname") + " = ?",
                                 {newName, match});
            rc != 0)
            return rc;
    return ZQRC();
}

// The editions of the runs of the process itself (not of its steps).
ZQRC deleteRunEditions(const ZQSTRING& processName) {
    return runOnTable("DELETE FROM ", "edition",
                      " WHERE bvtype=6 AND stepgrouptype=17 AND processname = ?", {processName});
}

}  // namespace

ZQRC Process::create(int isNew) {
    constexpr const char* kMethod = "Process::create";
    qmd::Statement cursor(qmd::controlConnection());
    DIRInsert insert(proccol::table());
    rowcol::WrittenRow written(proccol::specs(),
                               rowValues(subjectName, contact, processType, scheduleActivated));
    if (ZQRC rc = written.addTo(insert); rc != 0) return rc.AddComment(kMethod);
    if (ZQRC rc = SQLInsert(isNew, insert, cursor); rc != 0)
        return qmd::duplicateKey(rc, kProcessModule, kMethod, {kProcessClass, name});
    if (ZQRC rc = graphicsData.store(); rc != 0) return rc.AddComment("Process::create - graphicsData");
    if (ZQRC rc = guiPositions.store(); rc != 0) return rc.AddComment("Process::create - GUIPositions");
    stored = 1;
    nameChange = 0;
    return ZQRC();
}

ZQRC Process::update() {
    if (!stored)
        return qmd::failure(qmd::kNotStored, kProcessModule, "Process::update", {kProcessClass, name});
    // A failure rolls the row back to what it held when it was read: so
    // must the object's optimistic lock, or a repeated update would fail.
    const TimeStamp readTs = updateTs;
    const ZQSTRING readBy = updatedBy;
    Savepoint unit(qmd::controlConnection());
    ZQRC rc = unit.start();
    if (rc == 0) rc = writeBack();
    if (rc == 0) rc = unit.release();
    if (rc != 0) {
        (void)unit.rollback();  // the failure reported is the one that stopped the update
        updateTs = readTs;
        updatedBy = readBy;
    }
    nameChange = 0;
    return rc;
}

ZQRC Process::writeBack() {
    qmd::Statement cursor(qmd::controlConnection());
    DIRInsert insert(proccol::table());
    rowcol::WrittenRow written(proccol::specs(),
                               rowValues(subjectName, contact, processType, scheduleActivated));
    if (ZQRC rc = written.addTo(insert); rc != 0) return rc.AddComment("Process::update");
    Process storedRow;
    DIRId ID = id;
    if (ZQRC rc = storedRow.retrieveId(ID); rc != 0) return rc;
    const ZQSTRING oldName = storedRow.getName();
    nameChange = oldName != name ? 1 : 0;
    if (ZQRC rc = SQLUpdate(insert, cursor); rc != 0) return rc;
    if (ZQRC rc = graphicsData.store(); rc != 0) return rc.AddComment("Process::update - graphicsData");
    if (ZQRC rc = guiPositions.store(); rc != 0) return rc.AddComment("Process::update - GUIPositions");
    return nameChange ? setRunsProcessName(name, oldName, false) : ZQRC();
}

ZQRC Process::updateProcessNameEditions(const ZQSTRING& newName, const ZQSTRING& StepName) {
    Savepoint unit(qmd::controlConnection());
    ZQRC rc = unit.start();
    if (rc == 0) rc = setRunsProcessName(newName, StepName, true);
    if (rc == 0) return unit.release();
    (void)unit.rollback();  // the failure reported is the one that stopped the rename
    return rc;
}

ZQRC Process::destroyId(DIRId& ID, int destroyRel) {
    constexpr const char* kMethod = "Process::destroyId";
    // The name comes first: the process's run editions are found by it.
    Process process;
    ZQRC rc = process.retrieveId(ID);
    // Without relations, no such process leaves nothing to delete.
    if (!destroyRel && isNotFound(rc)) return ZQRC();
    if (rc != 0) return rc.AddComment(kMethod);
    Savepoint unit(qmd::controlConnection());
    rc = unit.start();
    if (rc == 0 && destroyRel) {
        rc = process.isInUse();
        if (rc == 0) rc = process.graphicsData.removeDB();
        if (rc == 0) rc = process.guiPositions.removeDB();
        if (rc == 0) rc = process.destroyRelations(ID);
        if (rc != 0) rc.AddComment(kMethod);
    }
    if (rc == 0) {
        qmd::Statement cursor(qmd::controlConnection());
        if (rc = SQLDeleteId(proccol::table(), ID, cursor); rc != 0) rc.AddComment(kMethod);
    }
    if (rc == 0) rc = deleteRunEditions(process.getName());
    if (rc == 0) return unit.release();
    (void)unit.rollback();  // the failure reported is the one that stopped the deletion
    return rc;
}

ZQRC Process::loadFirst(DIRSelect& select, ZQOdbcCursor& cursor, ProcessTableColumns& data,
                        bool& found) {
    ZQRC rc;
    found = SQLFetch(select, cursor, rc) == 1;
    if (found) takeRow(data);
    return rc;
}

ZQRC Process::loadWhere(DIRSelect& select, const char* method, const ZQSTRING& notFoundToken) {
    qmd::Statement cursor(qmd::controlConnection());
    ProcessTableColumns data;
    if (ZQRC rc = addColumnsSelect(select, data); rc != 0) return rc.AddComment(method);
    if (ZQRC rc = SQLSelect(select, cursor); rc != 0) return rc.AddComment(method);
    bool found = false;
    ZQRC rc = loadFirst(select, cursor, data, found);
    if (rc == 0 && !found)
        return qmd::failure(qmd::kNotFound, kProcessModule, method, {kProcessClass, notFoundToken});
    return rc;
}

ZQRC Process::retrieveId(DIRId& ID) {
    constexpr const char* kMethod = "Process::retrieveId";
    stored = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(proccol::table(), "");
    ProcessTableColumns data;
    if (ZQRC rc = addColumnsSelect(select, data); rc != 0) return rc.AddComment(kMethod);
    if (ZQRC rc = SQLSelectId(select, ID, cursor); rc != 0) return rc.AddComment(kMethod);
    bool found = false;
    ZQRC rc = loadFirst(select, cursor, data, found);
    if (rc == 0 && !found)
        return qmd::failure(qmd::kNotFound, kProcessModule, kMethod, {kProcessClass, ID.toString()});
    return rc;
}

ZQRC Process::retrieve(const ZQSTRING& name) {
    DIRSelect select(proccol::table(), " WHERE name = ? ");
    WideParameter nameParm(name);
    (void)select.addParm(1, nameParm, SQL_VARCHAR, kNameBytes);  // recording cannot fail
    return loadWhere(select, "Process::retrieve", name);
}

ZQRC Process::retrieve(const ZQSTRING& SubjectName, const ZQSTRING& name) {
    DIRSelect select(proccol::table(), " WHERE name = ? and SubjectName = ?");
    WideParameter nameParm(name);
    WideParameter subjectParm(SubjectName);
    (void)select.addParm(1, nameParm, SQL_VARCHAR, kNameBytes);
    (void)select.addParm(2, subjectParm, SQL_VARCHAR, kNameBytes);
    return loadWhere(select, "Process::retrieve", name);
}

ZQRC Process::retrieveByProcessType(long iprocessType) {
    DIRSelect select(proccol::table(), " WHERE processType = ?");
    SQLINTEGER typeParm = static_cast<SQLINTEGER>(iprocessType);
    (void)select.addParm(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &typeParm, 0, nullptr);
    return loadWhere(select, "Process::retrieveByProcessType", name);
}
