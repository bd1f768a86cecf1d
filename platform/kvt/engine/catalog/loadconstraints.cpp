// The load's calls that change a table's constraint state in the catalog:
// check pending (TABLES.STATUS 'C', the descriptor flag SQLD_TCB_LOAD_MARK)
// and which kinds of constraint stand checked (TABLES.CONST_CHECKED).
// Each change is part of the load's unit of work, as a DDL statement's
// is (tablealter.cpp): a load that fails before its first commit leaves
// the table as it was, and that commit makes the state durable for the
// load's restart.
#include <cstring>

#include "catalog.h"
#include "kvtexport.h"
#include "sqlr.h"

namespace kvt::catalog {

namespace {

std::string textOf(const sqlr_name* s) {
    return s ? std::string(s->data, std::min<size_t>(s->length, sizeof s->data)) : std::string();
}

// CONST_CHECKED with `kind` set to `mark`, padded to its width.
std::string markChecked(std::string checked, size_t kind, char mark) {
    checked.resize(kConstCheckedWidth, 'Y');
    checked[kind] = mark;
    return checked;
}

bool hasGenerated(const TableInfo& t) {
    for (const ColumnInfo& c : t.columns)
        if (c.generated != ' ' && !c.identity) return true;
    return false;
}

int refuseMissing(sqlca* ca, const std::string& schema, const std::string& table) {
    if (ca) {
        const std::string name = schema + "." + table;
        const uint16_t lengths[] = {uint16_t(name.size()), 5};
        const char* tokens[] = {name.c_str(), "TABLE"};
        sqlegsca(KVT_STORE_NOT_FOUND, 2, lengths, tokens, ca);
    }
    return SQLD_TCB_NOT_FOUND;
}

int changeConstraints(sqle_agent_privatecb* agent, const std::string& schema, const std::string& table, sqlca* ca,
                      const std::function<void(const TableInfo&, const PageTable&, Row&)>& change) {
    Catalog* c = catalogOfAgent(agent);
    if (!c) return SQLB_REQUEST_NOT_VALID;
    const int rc = alterTableRowInUnit(
        *c, agent, [&](const Snapshot& s) { return s.table(schema, table); },
        [&](const TableInfo& info, const PageTable& t, Row& row) { change(info, t, row); });
    if (rc == SQLD_TCB_NOT_FOUND) return refuseMissing(ca, schema, table);
    if (rc && ca) sqlzRcToSqlca(rc, ca);
    return rc;
}

}  // namespace

}  // namespace kvt::catalog

using namespace kvt::catalog;

extern "C" KVT_EXPORT int sqlr_turnoff_constr(struct sqle_agent_privatecb* agent, const sqlr_name*,
                                              const sqlr_name* schema, const sqlr_name* table, char, uint16_t, uint16_t,
                                              struct sqlca* ca) {
    if (!schema || !table) return SQLB_REQUEST_NOT_VALID;
    return changeConstraints(agent, textOf(schema), textOf(table), ca,
                             [](const TableInfo& info, const PageTable& t, Row& row) {
                                 std::string checked = text(at(t, row, "CONST_CHECKED"));
                                 // The page store's tables hold no foreign key or check
                                 // constraint; what the load leaves unchecked is the
                                 // generated columns' values.
                                 if (hasGenerated(info)) checked = markChecked(checked, kConstCheckedGenerated, 'N');
                                 row[size_t(t.column("CONST_CHECKED"))] = markChecked(checked, 0, checked[0]);
                                 row[size_t(t.column("STATUS"))] = std::string("C");
                             });
}

extern "C" KVT_EXPORT int sqlrLoadSetConstCheckedGen(struct sqle_agent_privatecb* agent, const sqlr_name* table,
                                                     const sqlr_name* schema, char) {
    if (!schema || !table) return SQLB_REQUEST_NOT_VALID;
    return changeConstraints(agent, textOf(schema), textOf(table), nullptr,
                             [](const TableInfo&, const PageTable& t, Row& row) {
                                 row[size_t(t.column("CONST_CHECKED"))] =
                                     markChecked(text(at(t, row, "CONST_CHECKED")), kConstCheckedGenerated, 'Y');
                             });
}
