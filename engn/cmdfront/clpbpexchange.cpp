// The exchange with the back end: the option record and its echo, the
// control block and its attached blocks, the answered control block, the
// message lines, and the command's progress file shown while the answer is
// awaited. Every read waits with a growing time-out and, between waits,
// checks that the back end still runs, so that a back end that dies never
// leaves the command line waiting.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "clpbplink.h"
#include "clpfront.h"
#include "clpparser.h"
#include "clptrace.h"
#include "kvtnumbers.h"
#include "sqlocp.h"
#include "sqloenv.h"
#include "sqlofile.h"
#include "sqlomem.h"
#include "sqlotime.h"

int16_t clp_msgs_pending = 0;

namespace {

constexpr int kWriteAttempts = 1024;
constexpr uint32_t kWriteSleepMs = 20;
constexpr int32_t kLongestTimeout = 31;
constexpr size_t kProgressPiece = 260;
constexpr uint32_t kTokenRoom = 70;

// A reply is read here first: a refused one leaves cmdcb as it was.
uint8_t g_reply[CLP_CMDCB_SIZE];

bool busy(int rc) {
    return rc == static_cast<int>(SQLO_QUEUE_FULL) || rc == static_cast<int>(SQLO_QUEUE_NO_BUFFER) ||
           rc == static_cast<int>(SQLO_QUEUE_BUSY);
}

bool timedOut(int rc) {
    return rc == static_cast<int>(SQLO_TIMED_OUT) || rc == static_cast<int>(SQLO_QUEUE_EMPTY);
}

void logCode(const char* text, int code) {
    char line[64];
    std::snprintf(line, sizeof line, "%s%d", text, code);
    sqlt_logerr_str(kClpTraceId, CLP_TRACE_BP_SEND, 1, line, nullptr, 0, 1);
}

void reportCode(int32_t number, int32_t code) {
    const long value = code;
    clp_fatal_msg(number, &value);
}

// Once a termination signal asked the process to end (and interrupted the
// back end), the back end has this many seconds to answer.
constexpr int32_t kStopGrace = 3;

enum class Read { OK, DEAD, FAILED, STOPPED };

// One element of `size` bytes from the reply queue into `area`, checking the
// back end after 1, 3, ... 31 seconds of waiting. The wait goes in steps of
// a second so that a termination signal ends it within kStopGrace seconds
// (STOPPED) when the interrupted back end does not answer. FAILED has
// printed 1017 (the layer's code, or a length that is not the record's);
// DEAD has set the link state back to 1.
Read readReply(uint8_t* area, uint32_t size) {
    int32_t timeout = 1, waited = 0, stopWaited = 0;
    for (;;) {
        kvtPutUint(area, size, kvtRecordField{0, 4}, 4, size);
        const int rc = sqlorque2(&clp_link.reply, area, SQLO_QUE_READ_CLIENT, 1);
        if (rc == 0) {
            uint32_t length = 0;
            kvtGet32(area, size, kvtRecordField{0, 4}, &length);
            if (length == size) return Read::OK;
            reportCode(CLP_MSG_QUEUE_FAILED, static_cast<int32_t>(SQLO_QUEUE_GONE));
            return Read::FAILED;
        }
        if (!timedOut(rc)) {
            reportCode(CLP_MSG_QUEUE_FAILED, rc);
            return Read::FAILED;
        }
        if (clp_end_code.load() != 0 && ++stopWaited >= kStopGrace) {
            clp_trace_text(33, "FPSYSERR: no answer of the bp after termpgm signal");
            return Read::STOPPED;
        }
        if (++waited < timeout) continue;
        waited = 0;
        if (clp_msgfile_is_temp) clp_bp_show_progress();
        timeout = clp_bp_next_timeout(timeout);
        if (!clp_bp_alive()) {
            bp_link_state = 1;
            return Read::DEAD;
        }
    }
}

// A reply's sqlca is outside input: its token length stays within the
// token area.
void boundTokens() {
    uint16_t length = 0;
    const kvtRecordField field{CLPF_cmdcb_sqlca.offset + 16, 2};
    kvtGet16(cmdcb, sizeof cmdcb, field, &length);
    if (static_cast<int16_t>(length) < 0 || length > kTokenRoom) kvtPut16(cmdcb, sizeof cmdcb, field, kTokenRoom);
}

// The option record, then its echo, which replaces it (bp_pid included).
int exchangeOptions() {
    kvtPut32(clp_option_record, sizeof clp_option_record, CLPF_opt_rec_length, CLP_OPTREC_SIZE);
    kvtPut32(clp_option_record, sizeof clp_option_record, CLPF_opt_rec_fe_pid, static_cast<uint32_t>(getpid()));
    if (int rc = clp_bp_write(&clp_link.request, clp_option_record, true)) {
        logCode("Error returned from SQLOWQUE: ", rc);
        clp_fatal_msg(CLP_MSG_SEND_FAILED, nullptr);
        return 1;
    }
    bp_link_state = 2;
    uint8_t echo[CLP_OPTREC_SIZE];
    switch (readReply(echo, sizeof echo)) {
    case Read::OK: break;
    case Read::DEAD:
        clp_trace_text(30, "FPSYSERR: bp terminated while reading option echo");
        clp_fatal_msg(CLP_MSG_SYSTEM_ERROR, nullptr);
        return 1;
    case Read::FAILED: logCode("Error returned from SQLORQUE: ", 0); return 1;
    case Read::STOPPED: return 1;
    }
    std::memcpy(clp_option_record, echo, sizeof echo);
    uint32_t pid = 0;
    kvtGet32(clp_option_record, sizeof clp_option_record, CLPF_bp_pid, &pid);
    clp_bp_note_pid(static_cast<int32_t>(pid));
    if (bp_link_state == 2) bp_link_state = 3;
    return 0;
}

// The control block, then each attached block in slot order: an element
// whose first word is its own length, freed once it has gone.
int sendCommand() {
    kvtPut32(cmdcb, sizeof cmdcb, CLPF_cmdcb_length, CLP_CMDCB_SIZE);
    int rc = clp_bp_write(&clp_link.input, cmdcb, true);
    uint32_t hasBlocks = 0;
    kvtGet32(cmdcb, sizeof cmdcb, CLPF_cmdcb_has_blocks, &hasBlocks);
    for (int slot = 0; rc == 0 && hasBlocks == 1 && slot < CLP_BLOCK_SLOTS; ++slot) {
        uint32_t length = 0;
        void* element = clp_block_element(slot, &length);
        if (!element) continue;
        rc = clp_bp_write(&clp_link.input, element, true);
        if (rc == 0) clp_block_free(slot);
    }
    kvtPut32(cmdcb, sizeof cmdcb, CLPF_cmdcb_has_blocks, 0);
    if (rc == 0) return 0;
    logCode("Error returned from SQLOWQUE: ", rc);
    clp_fatal_msg(CLP_MSG_SEND_FAILED, nullptr);
    return 1;
}

void printLine(const char* text) { clp_print(CLP_REPORT, text, nullptr, nullptr, 0); }

// The text of a line in the ANSI code page, converted whole to the console's.
int convertLine() {
    const char* off = nullptr;
    sqloGetEnvInternal(SQLO_ENV_NO_MSG_CONVERSION, &off);
    uint32_t level = 0;
    if (off && clp_parse_ulong(off, &level) && level >= 1) return 0;
    uint32_t convert = 0;
    kvtGet32(msgline, sizeof msgline, CLPF_msgline_convert, &convert);
    const uint32_t from = sqloGetACP(), to = sqloGetConsoleOutputCP();
    if (convert != 1 || from == to) return 0;
    void* work = nullptr;
    if (int rc = sqlogmblk(nullptr, CLPF_msgline_text.width, 0, &work)) {
        logCode("sqlogmblk failed, sqlorc = ", rc);
        return 1;
    }
    char* text = clp_message_text();
    const char* source = text;
    SQLO_CPCV_OUTPUT out{};
    out.target = static_cast<char*>(work);
    const size_t room = CLPF_msgline_text.width - 1;
    out.room = room;
    uint32_t left = 0;
    const int rc = sqlocpcv(&source, std::strlen(text), from, to, 0, &out, &left);
    // No conversion between the two: the text is shown as it came.
    if (rc == static_cast<int>(SQLO_CP_NO_CONVERSION)) {
        sqlofmblkEx(work);
        return 0;
    }
    const size_t length = room - out.room;
    std::memcpy(text, work, length);
    text[length] = '\0';
    sqlofmblkEx(work);
    return 0;
}

}  // namespace

int32_t clp_bp_next_timeout(int32_t timeout) {
    if (clp_msgfile_is_temp) return 1;
    return timeout < 30 ? timeout + 2 : kLongestTimeout;
}

int clp_bp_write(SQLO_QUE_DESC* queue, const void* element, bool retry) {
    int rc = 0;
    for (int attempt = 0; attempt < (retry ? kWriteAttempts : 1); ++attempt) {
        if (attempt > 0) sqlorest(kWriteSleepMs);
        rc = sqlowque(queue, element, SQLO_QUE_PRIORITY_CONTROL);
        if (!busy(rc)) return rc;
    }
    return rc;
}

int clp_bp_send() {
    ClpTrace trace(CLP_TRACE_BP_SEND);
    if (bp_link_state == 1 && exchangeOptions() != 0) return trace.result(1);
    if (bp_link_state != 3) return trace.result(0);
    return trace.result(sendCommand());
}

int clp_bp_read_cmdcb() {
    ClpTrace trace(CLP_TRACE_BP_READ_CMDCB);
    if (bp_link_state != 3) return trace.result(0);
    switch (readReply(g_reply, sizeof g_reply)) {
    case Read::OK: break;
    case Read::DEAD:
        if (clp_cmd_id() == CLP_CMD_TERMINATE) return trace.result(0);
        clp_trace_text(31, "FPSYSERR: bp terminated while reading cmdcb");
        clp_fatal_msg(CLP_MSG_SYSTEM_ERROR, nullptr);
        return trace.result(1);
    case Read::FAILED:
    case Read::STOPPED: return trace.result(1);
    }
    std::memcpy(cmdcb, g_reply, sizeof cmdcb);
    boundTokens();
    if (clp_msgfile_is_temp) clp_bp_show_progress();
    return trace.result(0);
}

int clp_bp_read_msgline() {
    ClpTrace trace(CLP_TRACE_BP_READ_MSGLINE);
    const Read read = readReply(msgline, sizeof msgline);
    // The line's area is the shared message text: it ends within its
    // bytes also after a refused element filled it.
    msgline[sizeof msgline - 1] = 0;
    switch (read) {
    case Read::OK: break;
    case Read::DEAD:
        clp_trace_text(32, "FPSYSERR: bp terminated while reading msgline");
        clp_fatal_msg(CLP_MSG_SYSTEM_ERROR, nullptr);
        return trace.result(1);
    case Read::FAILED:
    case Read::STOPPED: return trace.result(1);
    }
    return trace.result(convertLine());
}

int clp_bp_read_msglines(int then_cmdcb) {
    for (;;) {
        if (int rc = clp_bp_read_msgline()) return rc;
        uint32_t last = 0, newline = 0;
        kvtGet32(msgline, sizeof msgline, CLPF_msgline_last, &last);
        kvtGet32(msgline, sizeof msgline, CLPF_msgline_newline, &newline);
        if (last) {
            if (newline) printLine("\r\n");
            return then_cmdcb ? clp_bp_read_cmdcb() : 0;
        }
        // A copy: a failed write of an option's file reports into the
        // shared text.
        const std::string text = clp_message_text();
        printLine(text.c_str());
        if (newline) printLine("\r\n");
    }
}

void clp_bp_show_progress() {
    if (!clp_msgfile_name) return;
    if (clp_msgfile_handle == -1) {
        SQLO_FHANDLE handle = -1;
        if (sqloopenp(clp_msgfile_name, SQLO_OPEN_READ | SQLO_OPEN_NO_LINK, 0, &handle) != 0) return;
        clp_msgfile_handle = handle;
    }
    char piece[kProgressPiece + 1];
    size_t count = 0;
    while (sqloread(clp_msgfile_handle, piece, kProgressPiece, &count) == 0 && count > 0) {
        piece[count] = '\0';
        printLine(piece);
        clp_msgs_pending = 0;
        if (count < kProgressPiece) break;
    }
}
