// Message output: the screen (option o), the output file (option z), the
// report file (option r) and the end-of-command message.
#include <cstdio>
#include <cstring>
#include <string>

#include "clpfront.h"
#include "clptrace.h"
#include "sqloproc.h"

namespace {

// The output's lines end in LF on this system: a CR LF that a handler, a
// message or the back end's lines carry is written as LF.
std::string withLineFeeds(const char* text) {
    std::string out;
    out.reserve(std::strlen(text));
    for (const char* p = text; *p; ++p)
        if (p[0] != '\r' || p[1] != '\n') out += *p;
    return out;
}

// Writes `text` to an option's file; a failure is reported, which in result
// mode also ends this invocation's use of the file.
void writeFile(SQLO_FHANDLE& handle, const char* name, const char* text) {
    if (handle < 0 || !text || !*text) return;
    size_t written = 0;
    const std::string lines = withLineFeeds(text);
    const int rc = sqlowrite(handle, lines.data(), lines.size(), &written);
    if (rc == 0) return;
    sqloclose(handle);
    handle = -1;
    clp_file_error(rc, name);
}

void writeBoth(SQLO_FHANDLE& handle, const char* name, const char* message, const char* text) {
    writeFile(handle, name, message);
    writeFile(handle, name, text);
}

}  // namespace

void clp_screen(const char* text) {
    if (!text) return;
    const std::string lines = withLineFeeds(text);
    if (clp_putstr_fn put = clp_putstr_callback.load()) {
        put(lines.c_str());
        return;
    }
    std::fputs(lines.c_str(), stdout);
}

void clp_print(int where, const char* text, const char* catalogue, const sqlca* ca, int wrap) {
    // A copy: reporting a failed write formats into the shared text.
    std::string formatted;
    if (ca) {
        clp_format(clp_message_text(), static_cast<int>(kClpMessageMax), wrap ? 79 : 0, catalogue, *ca);
        formatted = clp_message_text();
    }
    const char* message = ca ? formatted.c_str() : nullptr;
    if (where != CLP_SCREEN) {
        if (clp_options.opt_z && !clp_output_suppressed)
            writeBoth(clp_output_file, clp_options.opt_z_file, message, text);
        if (where == CLP_REPORT && clp_options.opt_r) writeBoth(clp_report_file, clp_options.opt_r_file, message, text);
    }
    if (where == CLP_SCREEN || clp_options.opt_o) {
        if (message) clp_screen(message);
        if (text) clp_screen(text);
    }
}

void clp_exit_flags_from_sqlcode(std::atomic<uint32_t>& flags, int32_t sqlcode) {
    if (sqlcode == 100)
        flags |= CLP_EXIT_NO_ROW;
    else if (sqlcode < 0)
        flags |= CLP_EXIT_ERROR;
    else if (sqlcode > 0)
        flags |= CLP_EXIT_WARNING;
}

namespace {

bool silentNoRow(int32_t sqlcode, int32_t id) {
    return sqlcode == 100 &&
           (id == CLP_CMD_FETCH || id == CLP_CMD_LIST_TABLES || id == CLP_CMD_REORGCHK || id == CLP_CMD_QUERY);
}

// A RESTORE that ends with +1277 and asked to go on also says that it
// completed.
bool restoreCompleted(int32_t sqlcode, int32_t id) {
    constexpr uint32_t kRestoreGoOn = 3480;
    uint16_t goOn = 0;
    kvtGet16(cmdcb, sizeof cmdcb, kvtRecordField{CLPF_cmd_parms.offset + kRestoreGoOn, 2}, &goOn);
    return sqlcode == 1277 && id == CLP_CMD_RESTORE && goOn == 1;
}

void printCompleted() {
    const sqlca done = clp_message_sqlca(CLP_MSG_COMPLETED, {cmd_name ? cmd_name : ""});
    clp_print(CLP_NORMAL, nullptr, kClpCatalogue, &done, 1);
}

}  // namespace

void clp_print_result(int success_message, const char* catalogue, const sqlca& ca) {
    ClpTrace trace(CLP_TRACE_PRINT_RESULT);
    trace.result(ca.sqlcode);
    const int32_t id = clp_cmd_id();
    if (clp_options.opt_a) {
        clp_show_sqlca();
    } else if (ca.sqlcode != 0) {
        if (!silentNoRow(ca.sqlcode, id) && id < CLP_CMD_FIRST_HELP) {
            clp_print(CLP_NORMAL, nullptr, catalogue, &ca, 1);
            if (restoreCompleted(ca.sqlcode, id)) printCompleted();
        }
    } else if (success_message) {
        printCompleted();
    }
    clp_log_statement(0, catalogue, &ca);
}

void clp_fatal_msg(int32_t number, const long* code) {
    const sqlca ca = code ? clp_message_sqlca(number, {std::to_string(*code)}) : clp_message_sqlca(number);
    clp_print(CLP_NORMAL, nullptr, kClpCatalogue, &ca, 1);
}

int clp_file_error(int code, const char* file_name) {
    if (code == 0) return 0;
    clp_format_inserts(CLP_MSG_FILE_ERROR, {file_name ? file_name : ""});
    const std::string report = std::string(clp_message_text()) + "\n";
    // The report must not go to the file that failed.
    clp_output_suppressed = 1;
    clp_print(CLP_NORMAL, report.c_str(), nullptr, nullptr, 0);
    clp_output_suppressed = 0;
    clp_exit_flags |= CLP_EXIT_SYSTEM;
    if (!clp_result_mode) sqloexit(1, static_cast<int32_t>(clp_exit_flags.load()));
    return 0;
}

void clp_msg_1054(const char* token1, const char* token2) {
    const sqlca ca = clp_message_sqlca(CLP_MSG_BAD_CLAUSE, {token1 ? token1 : "", token2 ? token2 : ""});
    clp_print(CLP_NORMAL, nullptr, kClpCatalogue, &ca, 1);
}
