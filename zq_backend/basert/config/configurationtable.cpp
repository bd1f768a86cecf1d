#include "configurationtable.h"

namespace {

using W = ConfigurationWidths;

const SqlColumn kColumns[] = {
    {.name = "component", .type = SqlType::Varchar, .length = W::component, .notNull = true},
    {.name = "name", .type = SqlType::Varchar, .length = W::name, .notNull = true},
    {.name = "short_name", .type = SqlType::Varchar, .length = W::shortName, .notNull = true},
    {.name = "type", .type = SqlType::Char, .length = W::type, .notNull = true},
    {.name = "value_char", .type = SqlType::Varchar, .length = W::valueChar},
    {.name = "value_int", .type = SqlType::Integer},
};

}  // namespace

ZQRC createConfigurationTable(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    ZQSTRING sql;
    ZQRC rc = connection.dialect().createTable(prefix, kConfigurationTable, kColumns, sql);
    if (rc == 0) rc = connection.executeCreateTable(sql);
    return rc;
}

ZQRC createConfigurationIndex(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    ZQSTRING sql;
    ZQRC rc = connection.dialect().createIndex(prefix, "CONFIGURATIONI1", "CONFIGURATION",
                                               {"component", "name"}, true, sql);
    if (rc == 0) rc = connection.executeStmt(sql, 0);
    return rc;
}
