// The savepoint operation: each call builds the savepoint statement, runs
// it directly on the remote server and releases it.
#include <cstdio>
#include <cstring>

#include "drdatrace.h"
#include "drdawrap.h"
#include "sqlqg.h"

using namespace drda;

namespace {

constexpr size_t kMaxSavepointName = 128;

// The name goes into the statement text: only an ordinary identifier of at
// most 128 characters, so that no name can carry statement text.
bool ordinaryName(const char* name) {
    const size_t n = strnlen(name, kMaxSavepointName + 1);
    if (n == 0 || n > kMaxSavepointName) return false;
    for (size_t i = 0; i < n; ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool special = c == '_' || c == '@' || c == '#' || c == '$';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !special && !(i > 0 && digit)) return false;
    }
    return true;
}

}  // namespace

DRDA_SVPT::DRDA_SVPT(sqlqg_drda_connection* connection, Runtime_Operation* op, int* rc)
    : Remote_SVPT(connection, op, rc), drda_connection(connection) {
    if (rc && *rc != 0) return;
    if (!connection) {
        logText(kFnSvptCreate, 1, "Null connection");
        const int raised = sqlqgError("DRDA_SVPT", -901, 0);
        if (rc) *rc = raised;
    }
}

DRDA_SVPT::~DRDA_SVPT() = default;

int DRDA_SVPT::run(const char* shape, size_t size) {
    const char* name = get_svpt_name();
    if (!ordinaryName(name)) return sqlqgError("DRDA_SVPT", -901, 1, -1, "savepoint name not valid");
    char text[172];
    std::snprintf(text, size < sizeof text ? size : sizeof text, shape, name);
    int rc = 0;
    DRDA_Statement statement(text, drda_connection, &rc);
    if (rc != 0) return rc;
    if (int copied = copy_SQL_statement(text); copied != 0) return copied;
    statement.operation = this;
    return statement.execute_direct();
}

int DRDA_SVPT::set_savepoint() {
    Trace trace(kFnSetSavepoint);
    return trace.result(run("SAVEPOINT %s ON ROLLBACK RETAIN CURSORS", 172));
}

int DRDA_SVPT::release_savepoint() {
    Trace trace(kFnReleaseSavepoint);
    return trace.result(run("RELEASE SAVEPOINT %s", 152));
}

int DRDA_SVPT::rollback_to_savepoint() {
    Trace trace(kFnRollbackSavepoint);
    return trace.result(run("ROLLBACK TO SAVEPOINT %s", 156));
}
