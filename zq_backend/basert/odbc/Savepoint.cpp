#include "Savepoint.h"

#include <atomic>

#include "ZQOdbcConnect.h"

namespace {
std::atomic<unsigned long> lastSavepoint{0};
}  // namespace

Savepoint::Savepoint(ZQOdbcConnect& connection)
    : connection_(connection),
      name_("ZQSP" + ZQSTRING::number(static_cast<long>(lastSavepoint.fetch_add(1) + 1))) {}

Savepoint::~Savepoint() {
    if (open_) (void)rollback();  // a destructor cannot report
}

ZQRC Savepoint::start() {
    if (open_) return ZQRC();
    // A transaction that opens here runs the lead as its first statement.
    const ZQSTRING lead = connection_.dialect().savepointLead();
    ZQRC rc = !connection_.transactionOpen() ? connection_.openTransaction()
              : lead.empty()                 ? ZQRC()
                                             : connection_.executeStmt(lead, 0);
    if (rc == 0) rc = connection_.executeStmt("SAVEPOINT " + name_, 0);
    if (rc != 0) return rc.AddComment("Savepoint::start");
    open_ = true;
    return rc;
}

ZQRC Savepoint::release() {
    if (!open_) return ZQRC();
    open_ = false;
    ZQRC rc = connection_.executeStmt("RELEASE SAVEPOINT " + name_, 0);
    if (rc != 0) rc.AddComment("Savepoint::release");
    return rc;
}

ZQRC Savepoint::rollback() {
    if (!open_) return ZQRC();
    open_ = false;
    // What was undone may hold what others keep for this session (object ids drawn).
    connection_.noteRollback();
    ZQRC rc = connection_.executeStmt("ROLLBACK TO SAVEPOINT " + name_, 0);
    // Rolling back keeps the savepoint on both back ends: release it, so that
    // an outer scope's work goes on as if this one had not been.
    if (rc == 0) rc = connection_.executeStmt("RELEASE SAVEPOINT " + name_, 0);
    if (rc != 0) rc.AddComment("Savepoint::rollback");
    return rc;
}
