#include "DIRString.h"

#include <sqlext.h>

#include <cstring>

#include "DIRBase.h"
#include "ValueRows.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "textbinding.h"
#include "storedtext.h"

namespace {
constexpr const char* kTable = "RZTSTRINGS";
}  // namespace

void DIRString::setName(const char* textName) {
    std::memset(name_, 0, sizeof name_);
    if (textName) std::strncpy(name_, textName, sizeof name_ - 1);
}

ZQSTRING DIRString::getValue(ZQRC& rc) {
    QmdTrace trace("DIRString::getValue");
    if (loaded_) {
        rc = ZQRC();
        return value_;
    }
    ZQOdbcConnect& c = qmd::controlConnection();
    qmd::Statement statement(c);
    const qmd::ValueRows rows{kTable, name_, owner_->getDIRId()};
    ZQSTRING sql;
    rc = rows.statement(c, "SELECT text FROM ", " WHERE name= ? AND rztid = ? ORDER BY seqno", sql);
    if (rc == 0) rc = statement.prepare(sql);
    if (rc == 0) rc = rows.bindKey(statement);
    ZQSTRING text;
    // Each row's text read whole, in pieces; a NULL text adds nothing.
    while (rc == 0 && statement.fetch(rc) == 1) {
        ZQSTRING part;
        bool isNull = false;
        rc = readWideData(statement, 1, part, isNull);
        text += part;
    }
    if (rc != 0) {
        rc.AddComment("DIRString::getValue");
        return ZQSTRING();
    }
    value_ = text;
    loaded_ = 1;
    return value_;
}

void DIRString::setValue(const ZQSTRING& text) {
    if (text.empty()) return;
    value_ = text;
    loaded_ = 1;
    changed_ = 1;
}

void DIRString::clear() {
    value_.clear();
    loaded_ = 1;
    changed_ = 1;
}

ZQRC DIRString::checkLength(const ZQSTRING& text, const char* name) {
    const RWCString bytes = text.toAscii();
    if (bytes.size() <= kMaxBytes && qmd::isStorableText(text)) return ZQRC();
    // Refused whole: a cut text would lose its end without anyone knowing.
    return qmd::failure(qmd::kTooLong, qmd::kObjectsModule, "DIRString::store",
                        {name, ZQSTRING::number(static_cast<long>(bytes.size()))});
}

ZQRC DIRString::store() const {
    QmdTrace trace("DIRString::store");
    if (!changed_) return ZQRC();
    return write(qmd::controlConnection(), name_, owner_->getDIRId(), value_);
}

ZQRC DIRString::write(ZQOdbcConnect& c, const char* textName, const DIRId& owner, const ZQSTRING& text) {
    if (ZQRC rc = checkLength(text, textName); rc != 0) return rc;
    const qmd::ValueRows rows{kTable, textName, owner};
    ZQRC rc = rows.remove(c);
    if (rc != 0 || text.empty()) return rc;  // an emptied text keeps no row
    qmd::Statement insert(c);
    ZQSTRING sql;
    rc = rows.statement(c, "INSERT INTO ", " (name, rztid, seqno, text) values(?,?,?,?)", sql);
    if (rc == 0) rc = insert.prepare(sql);
    if (rc == 0) rc = rows.bindKey(insert);
    SQLSMALLINT seqno = 1;
    if (rc == 0)
        rc = insert.bindParameter(3, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, &seqno, 0,
                                  nullptr);
    WideParameter bound(text);
    if (rc == 0) rc = bound.bind(insert, 4, SQL_WLONGVARCHAR, kMaxBytes);
    if (rc != 0) return rc;
    rc = insert.execute();
    if (rc != 0) rc.AddComment("Called by DIRString::store");
    return rc;
}

ZQRC DIRString::removeDB() const {
    QmdTrace trace("DIRString::removeDB");
    return qmd::ValueRows{kTable, name_, owner_->getDIRId()}.remove(qmd::controlConnection());
}

void DIRString::unload() {
    value_.clear();
    loaded_ = 0;
    changed_ = 0;
}

void DIRString::setResolved(bool resolved) {
    if (resolved)
        loaded_ = 1;
    else
        unload();
}
