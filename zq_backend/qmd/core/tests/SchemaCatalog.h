// What a control schema holds, read from the back end's own catalogue
// (SQLite's pragmas, PostgreSQL's catalogue views), in the forms of golden.h:
// names in lower case, types normalised.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ZQOdbcConnect.h"
#include "ZQSTRING.h"
#include "golden.h"

class SchemaCatalog {
public:
    SchemaCatalog(ZQOdbcConnect& connection, const ZQSTRING& prefix);

    // The columns of a table of the schema ("BXW.HISTORY": the catalog-history
    // table), in order; empty when there is no such table.
    std::vector<golden::Column> columns(const std::string& table);
    // The tables of the schema.
    std::set<std::string> tables();
    // Every index of the schema as "name table column,column", with " unique"
    // after a unique one; the primary key's own index is left out.
    std::set<std::string> indexes();

    // "INSERT INTO prefix.table ..." with the given SQL literals by column
    // (lower case) and a plain value in every other column that takes no NULL.
    std::string insertStatement(const std::string& table,
                                const std::map<std::string, std::string>& values);

    // The rows a query answers, every value as text ("" for NULL).
    std::vector<std::vector<std::string>> rows(const std::string& sql,
                                               const std::vector<std::string>& parameters = {});

private:
    ZQOdbcConnect& c_;
    std::string prefix_;
    bool sqlite_;
};
