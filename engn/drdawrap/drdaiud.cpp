// The data-change operation: an insert, update or delete through a
// nickname, prepared at its first execution (and again when the framework
// asks), then executed with its input values.
#include "drdatrace.h"
#include "drdawrap.h"
#include "sqlqg.h"

using namespace drda;

DRDA_IUD::DRDA_IUD(sqlqg_drda_connection* connection, Runtime_Operation* op, int* rc)
    : Remote_IUD(connection, op, rc), drda_connection(connection), statement(this, rc) {
    if (rc && *rc != 0) return;
    if (!connection) {
        logText(kFnIudCreate, 1, "Null connection");
        const int raised = sqlqgError("DRDA_IUD", -901, 0);
        if (rc) *rc = raised;
    }
}

DRDA_IUD::~DRDA_IUD() = default;

int DRDA_IUD::execute_iud(int32_t* rows) {
    *rows = 0;
    if (prepared == 0 || prepare_again != 0) {
        if (int rc = statement.iud_prep(); rc != 0) return rc;
        prepared = 1;
    }
    if (int rc = statement.execute_with_input(); rc != 0) return rc;
    SQLLEN count = 0;
    if (SQLRowCount(statement.statement_handle, &count) == SQL_SUCCESS) *rows = static_cast<int32_t>(count);
    return 0;
}

namespace {

int rowResult(int rc) { return rc == 100 ? SQLQG_END_OF_DATA : rc; }

}  // namespace

int DRDA_IUD::insert_row(int32_t* rows) {
    Trace trace(kFnInsertRow);
    return trace.result(rowResult(execute_iud(rows)));
}

int DRDA_IUD::update_row(int32_t* rows) {
    Trace trace(kFnUpdateRow);
    return trace.result(rowResult(execute_iud(rows)));
}

int DRDA_IUD::delete_row(int32_t* rows) {
    Trace trace(kFnDeleteRow);
    return trace.result(rowResult(execute_iud(rows)));
}
