// UPDATE COMMAND OPTIONS and LIST COMMAND OPTIONS: the changed copy of the
// option block in cmd_parms becomes live once the report, history and
// output files follow it and the back end has been told of the options it
// must know; the listing shows the live options.
#include <cstdio>
#include <cstring>
#include <string>

#include "clpactions.h"
#include "clpfront.h"
#include "clphandlers.h"
#include "kvtnumbers.h"
#include "sqlofile.h"

namespace {

// ---------------------------------------------------------------- UPDATE COMMAND OPTIONS

// What a file option's change asks of its file.
enum class Change { Keep, Open, Close };

Change changeOf(bool newOn, const char* newName, bool oldOn, const char* oldName) {
    // Names compare exactly: on this file system Out.txt is not out.txt.
    if (newOn && oldOn && std::strcmp(newName, oldName) == 0) return Change::Keep;
    if (newOn) return Change::Open;
    return oldOn ? Change::Close : Change::Keep;
}

// The files that the new options open, held until the update succeeds.
struct NewFiles {
    Change report = Change::Keep, history = Change::Keep, output = Change::Keep;
    SQLO_FHANDLE reportFile = -1, outputFile = -1;
    SQLO_STREAM historyStream = nullptr;

    void discard() {
        if (reportFile >= 0) sqloclose(reportFile);
        if (outputFile >= 0) sqloclose(outputFile);
        if (historyStream) sqlofclo(historyStream);
        reportFile = outputFile = -1;
        historyStream = nullptr;
    }
    // The live files follow: the old ones that change are closed.
    void install() {
        if (report != Change::Keep) {
            if (clp_report_file >= 0) sqloclose(clp_report_file);
            clp_report_file = reportFile;
        }
        if (history != Change::Keep) {
            if (clp_history_stream) sqlofclo(clp_history_stream);
            clp_history_stream = historyStream;
        }
        if (output != Change::Keep) {
            if (clp_output_file >= 0) sqloclose(clp_output_file);
            clp_output_file = outputFile;
        }
    }
};

int openNewFiles(const ClpOptions& next, NewFiles& files) {
    const ClpOptions& now = clp_options;
    files.report = changeOf(next.opt_r, next.opt_r_file, now.opt_r, now.opt_r_file);
    files.history = changeOf(next.opt_l, next.opt_l_file, now.opt_l, now.opt_l_file);
    files.output = changeOf(next.opt_z, next.opt_z_file, now.opt_z, now.opt_z_file);
    int rc = 0;
    if (files.report == Change::Open) rc = clp_open_appending(next.opt_r_file, files.reportFile);
    if (rc == 0 && files.history == Change::Open) rc = clp_open_history_stream(next.opt_l_file, files.historyStream);
    if (rc == 0 && files.output == Change::Open) rc = clp_open_appending(next.opt_z_file, files.outputFile);
    return rc;
}

// The options that the back end acts on itself.
bool backEndMustKnow(const ClpOptions& next) {
    const ClpOptions& now = clp_options;
    return next.opt_c != now.opt_c || next.opt_w != now.opt_w || next.opt_g != now.opt_g || next.opt_e != now.opt_e ||
           next.opt_x != now.opt_x;
}

int updateOptions() {
    uint8_t block[CLPF_opt_block.width];
    std::memcpy(block, cmdcb + clp_parm(0, CLPF_opt_block.width).offset, sizeof block);
    // The new options are read into a copy: the live ones stay until every
    // step has succeeded.
    const ClpOptions live = clp_options;
    clp_read_option_block(block, sizeof block);
    const ClpOptions next = clp_options;
    clp_options = live;

    NewFiles files;
    int rc = openNewFiles(next, files);
    if (rc == 0 && bp_link_state == 3 && backEndMustKnow(next)) rc = clp_bp_execute(0);
    if (rc != 0) {
        files.discard();
        return rc;
    }
    files.install();
    clp_options = next;
    clp_log_statement(1, nullptr, nullptr);
    sqlca ca;
    clp_init_sqlca(&ca);
    clp_put_cmdcb_sqlca(ca);
    clp_print_result(1, kSqlCatalogue, ca);
    return 0;
}

// ---------------------------------------------------------------- LIST COMMAND OPTIONS

constexpr int32_t kMsgTitle = 5400, kMsgStartWait = 5401, kMsgStartTries = 5402, kMsgQueueWait = 5403,
                  kMsgInputWait = 5404, kMsgOptionsVariable = 5405, kMsgColumns = 5406, kMsgColumnLine = 5407,
                  kMsgFirstOption = 5408;

void report(const char* text) { clp_print(CLP_REPORT, text, nullptr, nullptr, 0); }

void reportMessage(int32_t number, std::initializer_list<std::string> tokens, const char* then = nullptr) {
    const sqlca ca = clp_message_sqlca(number, tokens);
    clp_print(CLP_REPORT, then, kClpCatalogue, &ca, 0);
}

const char* onOff(uint8_t value) { return value ? "ON" : "OFF"; }

// A file option's token: "ON name", or "OFF " (an empty second part).
std::string withFile(uint8_t value, const char* file) { return std::string(onOff(value)) + " " + (value ? file : ""); }

std::string errorToken(uint8_t mode) {
    if (mode == 1) return "ON SQLSTATE";
    if (mode == 2) return "ON SQLCODE";
    return "OFF";
}

int listOptions() {
    const ClpOptions& o = clp_options;
    report("\r\n");
    reportMessage(kMsgTitle, {}, "\r\n");
    reportMessage(kMsgStartWait, {std::to_string(o.bp_start_wait)});
    reportMessage(kMsgStartTries, {std::to_string(o.bp_start_tries)});
    reportMessage(kMsgQueueWait, {std::to_string(o.bp_queue_wait)});
    reportMessage(kMsgInputWait, {std::to_string(o.bp_input_wait)});
    // The options variable is an insert of the message, never a format.
    clp_format_inserts(kMsgOptionsVariable, {options_text});
    const std::string variable = clp_message_text();
    report(variable.c_str());
    report("\r\n");
    reportMessage(kMsgColumns, {});
    reportMessage(kMsgColumnLine, {});
    const std::string tokens[] = {
        onOff(o.opt_a),   onOff(o.opt_c), errorToken(o.opt_e),          withFile(o.opt_f, o.opt_f_file),
        withFile(o.opt_l, o.opt_l_file), onOff(o.opt_n), onOff(o.opt_o), onOff(o.opt_p),
        withFile(o.opt_r, o.opt_r_file), onOff(o.opt_s), onOff(o.opt_t), onOff(o.opt_v),
        onOff(o.opt_w),   onOff(o.opt_x), withFile(o.opt_z, o.opt_z_file)};
    int32_t number = kMsgFirstOption;
    for (const std::string& token : tokens) {
        reportMessage(number, {token}, number == kMsgFirstOption + 14 ? "\r\n" : nullptr);
        ++number;
    }
    sqlca ca;
    clp_init_sqlca(&ca);
    clp_print_result(0, kSqlCatalogue, ca);
    return 0;
}

}  // namespace

const ClpHandlerEntry clp_option_handlers[] = {
    {CLP_CMD_UPDATE_OPTIONS, updateOptions},
    {CLP_CMD_LIST_COMMAND_OPTIONS, listOptions},
};
const size_t clp_option_handler_count = std::size(clp_option_handlers);
