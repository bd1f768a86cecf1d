// MigrationSteps: the statements of one migration run in order on the
// caller's connection under the statement rule (migrationstatement.h),
// until the first failure that the rule does not clear; every later call
// does nothing and result() gives that failure. Statement texts are fixed
// texts of the system's own in which "{table}" stands for the table under
// the schema prefix (through the dialect's identifier check); values that
// come from the database, the catalogue or the clock are bound, never
// pasted. Nothing here commits or rolls back.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "ZQOdbcConnect.h"
#include "ZQOdbcCursor.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "migrationstatement.h"

namespace qmd {

class MigrationSteps {
public:
    // Binds the statement's values on the prepared cursor.
    using Binder = std::function<ZQRC(ZQOdbcCursor&)>;

    MigrationSteps(ZQOdbcConnect& connection, const ZQSTRING& prefix)
        : connection_(connection), prefix_(prefix) {}

    // Runs the statement (executeStmt) unless an earlier step failed.
    MigrationSteps& run(std::string_view text, std::initializer_list<int> tolerated = {});
    // The same with values: prepared, bound by bind, executed.
    MigrationSteps& run(std::string_view text, const Binder& bind,
                        std::initializer_list<int> tolerated = {});
    // A step that is no single statement (a loop, a call), unless an
    // earlier step failed; its failure ends the run.
    MigrationSteps& then(const std::function<ZQRC()>& step);
    // The statement text with its tables qualified.
    ZQRC sql(std::string_view text, ZQSTRING& out) const;

    const ZQRC& result() const { return rc_; }
    ZQOdbcConnect& connection() { return connection_; }
    const ZQSTRING& prefix() const { return prefix_; }

private:
    ZQOdbcConnect& connection_;
    ZQSTRING prefix_;
    ZQRC rc_;
};

// The listing rule: from the code of the listing's first call, each listed
// object (the cursor itself, loaded) goes to each, until the listing ends
// with any code other than 0, which is dropped, or each fails, which is
// returned.
// next is the listing's own listNext where it has one of its own.
template <class Cursor, class Each>
ZQRC eachListed(Cursor& cursor, ZQRC listed, ZQRC (Cursor::*next)(), Each each) {
    for (; listed == 0; listed = (cursor.*next)())
        if (ZQRC rc = each(cursor); rc != 0) return rc;
    return ZQRC();
}
template <class Cursor, class Each>
ZQRC eachListed(Cursor& cursor, ZQRC listed, Each each) {
    return eachListed(cursor, std::move(listed), &Cursor::listNext, std::move(each));
}

// The statement text that adds the links (relation, source, target) that a
// query finds, each pair once and only where it is missing: "SELECT
// DISTINCT" of the source and target expressions "FROM" fromWhere (tables
// and a WHERE clause), less the pairs the relationship table holds already.
std::string missingLinks(std::string_view relation, std::string_view source, std::string_view target,
                         std::string_view fromWhere);

}  // namespace qmd
