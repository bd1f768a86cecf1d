#include "historyrow.h"

#include <sqlext.h>

#include <string>

#include "controlddl.h"
#include "controlsql.h"
#include "sqlerrors.h"

namespace qmd {

namespace {

// The table's absence shows at the prepare or, where the driver prepares
// late, at the execution.
bool tableMissing(const ZQRC& rc) { return rc.GetSecondaryCode() == kSqlObjectNotFound; }

}  // namespace

ZQRC writeHistoryRow(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& tag,
                     const char* method) {
    ZQSTRING table;
    ZQRC rc = catalogHistoryTable(c, schema, table);
    Statement insert(c);
    SQLINTEGER type = kHistoryDeletion;
    std::string text = tag.toAscii();
    const auto length = static_cast<SQLLEN>(text.size());
    if (rc == 0)
        rc = insert.prepare("INSERT INTO " + table +
                            " (hisseq, histype, histag) VALUES (CURRENT_TIMESTAMP, ?, ?)");
    if (rc == 0)
        rc = insert.bindParameter(1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &type, 0,
                                  nullptr);
    if (rc == 0)
        rc = insert.bindParameter(2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR,
                                  static_cast<SQLULEN>(length), 0, text.data(), length, nullptr);
    if (rc == 0) rc = insert.execute();
    if (rc == 0 || tableMissing(rc)) return ZQRC();
    return rc.AddComment(method);
}

ZQSTRING historyTagName(const ZQSTRING& name) {
    ZQSTRING tagged;
    for (char16_t c : name) {
        if (c == u'(')
            tagged += u"'('";
        else if (c == u')')
            tagged += u"')'";
        else
            tagged += c;
    }
    return tagged;
}

}  // namespace qmd
