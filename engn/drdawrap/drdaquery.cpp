// The query and lock operations over their DRDA_Statement: the query's
// state machine (0 new or closed, 1 prepared, 2 open, 3 end of data).
#include "drdatrace.h"
#include "drdawrap.h"
#include "sqlqg.h"

using namespace drda;

namespace {

// The block fetch and the LOB pieces come with the output rows.
int valueTransferNotAvailable() {
    return sqlqgError("sqlqg_drda_operation", -901, 1, -1, "value transfer not available");
}

}  // namespace

DRDA_Query::DRDA_Query(sqlqg_drda_connection* connection, Runtime_Operation* op, int* rc)
    : Remote_Query(connection, op, rc), statement(this, rc) {}

DRDA_Query::~DRDA_Query() = default;

int DRDA_Query::report_eof() {
    status = 3;
    return Remote_Query::report_eof();
}

// Prepares when asked to, then opens a prepared query; a failure leaves
// the status where it was.
int DRDA_Query::advance(bool prepare) {
    if (prepare) {
        if (int rc = statement.prepare(); rc != 0) return rc;
        status = 1;
    }
    if (status == 1) {
        if (int rc = statement.open(); rc != 0) return rc;
        status = 2;
    }
    return 0;
}

int DRDA_Query::open_query() {
    Trace trace(kFnQueryOpen);
    return trace.result(advance(status == 0));
}

int DRDA_Query::reopen_query(int16_t flag) {
    Trace trace(kFnQueryReopen);
    return trace.result(advance(status == 0 || flag != 0));
}

int DRDA_Query::fetch_row() {
    Trace trace(kFnQueryFetch);
    return trace.result(valueTransferNotAvailable());
}

int DRDA_Query::close_query(int32_t) {
    Trace trace(kFnQueryClose);
    if (status == 2 || status == 3) {
        if (int rc = statement.close_cursor(); rc != 0) return trace.result(rc);
    }
    status = 0;
    return trace.result(0);
}

int DRDA_Query::fetch_lob_piece(int32_t, char*, int32_t, int32_t*, int32_t*) { return valueTransferNotAvailable(); }

DRDA_Lock::DRDA_Lock(sqlqg_drda_connection* connection, Runtime_Operation* op, int* rc)
    : Remote_Lock(connection, op, rc), statement(this, rc) {}

DRDA_Lock::~DRDA_Lock() = default;
