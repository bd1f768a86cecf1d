// The pass-through operation: a statement whose text the user sends to the
// remote server unchanged, its result described at run time, executed or
// opened and fetched like a query.
#include "drdatrace.h"
#include "drdawrap.h"
#include "sqlqg.h"

using namespace drda;

DRDA_Passthru::DRDA_Passthru(sqlqg_drda_connection* connection, Runtime_Operation* op, int* rc)
    : Remote_Passthru(connection, op, rc), statement(this, rc) {}

DRDA_Passthru::~DRDA_Passthru() {
    if (cursor_open == 1 && get_connection()) {
        Trace trace(kFnPassthruClose);
        trace.result(statement.close_cursor());
    }
}

sqlri_rpassthru* DRDA_Passthru::info() const {
    return VX_Wrapper_Utilities::get_runtime_passthru_info(get_runtime_operation());
}

int DRDA_Passthru::prepare_remote_passthru(Runtime_Data_Desc_List* list) {
    Trace trace(kFnPassthruPrepare);
    if (int rc = statement.prepare_passthru(); rc != 0) return trace.result(rc);
    if (statement.result_column_count != 0) return trace.result(statement.describe(list));
    return trace.result(0);
}

int DRDA_Passthru::describe_passthru(Runtime_Data_Desc_List* list) {
    Trace trace(kFnPassthruDescribe);
    if (statement.result_column_count != 0)
        if (int rc = statement.describe(list); rc != 0) return trace.result(rc);
    if (sqlri_rpassthru* passthru = info()) passthru->described = 1;
    return trace.result(0);
}

int DRDA_Passthru::execute_passthru() {
    Trace trace(kFnPassthruExecute);
    sqlri_rpassthru* passthru = info();
    int result = 0;
    if (passthru && passthru->input != 0) {
        sqlri_rcollist* inputs = nullptr;
        result = VX_Wrapper_Utilities::get_runtime_input_column_list(get_runtime_operation(), &inputs);
        if (result == 0 && !statement.input_area) result = statement.allocate_input_data_buffer();
        if (result == 0 && inputs) result = statement.bind_input_markers(inputs);
        if (result == 0) result = statement.process_input_data();
    }
    if (result == 0) {
        result = statement.execute();
        if (result == 100) result = SQLQG_END_OF_DATA;
    }
    if (cursor_open == 1) {
        const int closed = statement.close_cursor();
        if (closed == 0) cursor_open = 0;
        else if (result == 0) {
            result = closed;
            statement.close_cursor();
        }
    }
    return trace.result(result);
}

int DRDA_Passthru::open_passthru() {
    Trace trace(kFnPassthruOpen);
    sqlri_rpassthru* passthru = info();
    if (passthru && passthru->input != 0) {
        sqlri_rcollist* inputs = nullptr;
        if (int rc = VX_Wrapper_Utilities::get_runtime_input_column_list(get_runtime_operation(), &inputs); rc != 0)
            return trace.result(rc);
        if (inputs)
            if (int rc = statement.bind_input_markers(inputs); rc != 0) return trace.result(rc);
    }
    if (int rc = statement.open(); rc != 0) return trace.result(rc);
    cursor_open = 1;
    return trace.result(0);
}

int DRDA_Passthru::fetch_passthru() {
    Trace trace(kFnPassthruFetch);
    sqlri_rpassthru* passthru = info();
    if (statement.output_area && passthru && passthru->rebind == 1) statement.free_output_data_buffer();
    // The preparation made the area but bound nothing: the first fetch binds.
    if (!statement.output_area)
        if (int rc = statement.allocate_data_buffer(); rc != 0) return trace.result(rc);
    if (!statement.output_bound)
        if (int rc = statement.bind_output_data(); rc != 0) return trace.result(rc);
    int rc = statement.block_fetch();
    if (rc == 0) rc = statement.process_output_data();
    return trace.result(rc == 100 ? SQLQG_END_OF_DATA : rc);
}

int DRDA_Passthru::close_passthru() {
    Trace trace(kFnPassthruClose);
    if (cursor_open == 1) {
        if (int rc = statement.close_cursor(); rc != 0) return trace.result(rc);
        cursor_open = 0;
    }
    return trace.result(0);
}
