// The query and lock operations over their DRDA_Statement: the query's
// state machine (0 new or closed, 1 prepared, 2 open, 3 end of data).
#include "drdatrace.h"
#include "drdawrap.h"
#include "sqlqg.h"

using namespace drda;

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
    if (status == 0 || status == 1)
        if (int rc = advance(status == 0); rc != 0) return trace.result(rc);
    int rc = statement.block_fetch();
    if (rc == 0) rc = statement.process_output_data();
    if (rc == 100) {
        status = 3;
        return trace.result(SQLQG_END_OF_DATA);
    }
    return trace.result(rc);
}

int DRDA_Query::close_query(int32_t) {
    Trace trace(kFnQueryClose);
    if (status == 2 || status == 3) {
        if (int rc = statement.close_cursor(); rc != 0) return trace.result(rc);
    }
    status = 0;
    return trace.result(0);
}

// One buffer-full of the row's current LOB; *more while it continues.
int DRDA_Query::fetch_lob_piece(int32_t lob, char* buffer, int32_t size, int32_t* length, int32_t* more) {
    int32_t column = lob;
    int32_t total = 0;
    const int rc = statement.fetch_lob(&column, static_cast<uint32_t>(size > 0 ? size : 0), length, &total, buffer);
    if (rc == 0 && more) *more = (statement.lob_status & 8) != 0 ? 1 : 0;
    return rc;
}

DRDA_Lock::DRDA_Lock(sqlqg_drda_connection* connection, Runtime_Operation* op, int* rc)
    : Remote_Lock(connection, op, rc), statement(this, rc) {}

DRDA_Lock::~DRDA_Lock() = default;
