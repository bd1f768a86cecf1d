// The parameter lists of the built-in programs, as tables. A builder walks
// its program's table and appends one new parameter per row to a list that
// its caller owns; it writes nothing to the control database.
//
// A row gives the order number, where the name and the description come
// from (a message of the text catalogue "kvttklt.msg", read through
// enumTable::NLSLoadResString, or a fixed text), the default data exactly as
// it is stored, and the data type where the row sets one. The setters run in
// the order name, description, order number, data, data type; the first that
// fails ends the builder with its result: the parameter under construction
// is freed, the ones appended before stay in the list.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ProgParm.h"
#include "ZQLIST.h"
#include "ZQRC.h"
#include "cataloguetext.h"

namespace qmd {

// One parameter of a built-in list.
struct ParmRow {
    std::int32_t order = 0;
    CatalogueText name = {};
    CatalogueText description = {};
    const char* data = "";             // the default data as stored; "" for none
    std::optional<parmType> type = {};  // unset: the parameter stays CHARACTER
};

// Appends a new parameter per row, in row order, to list (which must exist).
// Code 0 when every row was appended, else the failing setter's result.
ZQRC buildParmList(std::span<const ParmRow> rows, ZQLIST<ProgParm*>* list);
// The same for the rows that several lists begin with, then the list's own.
ZQRC buildParmList(std::span<const ParmRow> head, std::span<const ParmRow> rows,
                   ZQLIST<ProgParm*>* list);

// One exported builder with the table it walks: head, then rows.
struct ParmListTable {
    const char* builder = nullptr;  // its exported name
    ZQRC (*build)(ZQLIST<ProgParm*>*) = nullptr;
    std::span<const ParmRow> head = {};
    std::span<const ParmRow> rows = {};
};

// Every built-in builder, by program family in catalogue order.
std::vector<ParmListTable> builtinParmLists();

// The builders of each family (parmlistbuilders.h names their members).
std::span<const ParmListTable> transformerParmLists();
std::span<const ParmListTable> olapParmLists();
std::span<const ParmListTable> replicationParmLists();
std::span<const ParmListTable> metadataParmLists();
std::span<const ParmListTable> databaseUtilityParmLists();
std::span<const ParmListTable> midrangeLoadParmLists();
std::span<const ParmListTable> hostUtilityParmLists();
std::span<const ParmListTable> fileParmLists();
std::span<const ParmListTable> scriptParmLists();

// The seven replication-control parameters under their fixed names, as the
// staging table's list closes with them (orders 15 to 21).
std::span<const ParmRow> replicationControlParms();

}  // namespace qmd
