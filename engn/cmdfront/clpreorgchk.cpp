// REORGCHK's handler: the back end gathers the statistics when asked to and
// sends one preformatted line per table and per index; the front end frames
// them into the table report and the index report (headings, formula texts,
// column titles, dash lines), relays the rows as they come and ends with the
// closing notes and the result. Every line is report output.
#include <cstdio>
#include <cstring>
#include <string>

#include "clpfront.h"
#include "clphandlers.h"
#include "kvtnumbers.h"

namespace {

enum : int32_t {
    kMsgNotice = 1033,
    kMsgStatistics = 5000,
    kMsgTableReport = 5001,
    kMsgIndexReport = 5002,
    kMsgClosing = 5004,
    kMsgF4 = 5005,
    kMsgF1 = 5006,
    kMsgF2 = 5007,
    kMsgF3 = 5008,
    kMsgClosingFormulas = 5009,
};

constexpr uint32_t kStatisticsFlag = 0x0, kNoticeFlag = 0x8;
constexpr size_t kTableDashes = 88, kIndexDashes = 97;

const char* const kIndexFormulas[] = {
    "F5: 100 * (KEYS * (ISIZE + 9) + (CARD - KEYS) * 5) / ((NLEAF - NUM EMPTY LEAFS) * INDEXPAGESIZE) > 50",
    "F6: (100 - PCTFREE) * ((INDEXPAGESIZE - 96) / (ISIZE + 12)) ** (NLEVELS - 2) * (INDEXPAGESIZE - 96) / "
    "(KEYS * (ISIZE + 9) + (CARD - KEYS) * 5) < 100",
    "F7: 100 * (NUMRIDS DELETED / (NUMRIDS DELETED + CARD)) < 20",
    "F8: 100 * (NUM EMPTY LEAFS / NLEAF) < 20",
};

sqlca reply() { return clp_cmdcb_sqlca(); }
int32_t code() { return reply().sqlcode; }
bool reportable() { return code() == 0 || code() == 100; }

uint32_t word(uint32_t offset) {
    uint32_t value = 0;
    kvtGet32(cmdcb, sizeof cmdcb, clp_parm_field(offset, 4), &value);
    return value;
}

void line(const char* text) { clp_print(CLP_REPORT, text, nullptr, nullptr, 0); }
void lineEnd() { line("\r\n"); }
void message(int32_t number, const char* after, int wrap) {
    const sqlca ca = clp_message_sqlca(number);
    clp_print(CLP_REPORT, after, kClpCatalogue, &ca, wrap);
}
void dashes(size_t count) { line((std::string(count, '-') + "\r\n").c_str()); }

std::string tableTitle() {
    char out[128];
    std::snprintf(out, sizeof out, "%-*s %-*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %-*s%s", 9, "SCHEMA", 18, "NAME", 7,
                  "CARD", 5, "OV", 5, "NP", 5, "FP", 6, "ACTBLK", 8, "TSIZE", 3, "F1", 3, "F2", 3, "F3", 4, "REORG",
                  "\r\n");
    return out;
}

std::string indexTitle() {
    char out[160];
    std::snprintf(out, sizeof out, "%-*s %-*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %-*s%s", 8, "SCHEMA", 18,
                  "NAME", 6, "CARD", 5, "LEAF", 5, "ELEAF", 5, "LVLS", 5, "ISIZE", 5, "NDEL", 6, "KEYS", 3, "F4", 3,
                  "F5", 3, "F6", 3, "F7", 3, "F8", 7, "REORG", "\r\n");
    return out;
}

// The rows of one report, each printed as it came, up to the first line
// with a line end (not printed): 0 or the link's failure; *printed counts
// the rows. A row is printed up to its terminator within the line's area.
int relayRows(size_t* printed) {
    for (;;) {
        if (int rc = clp_bp_read_msgline()) return rc;
        uint32_t newline = 0;
        kvtGet32(msgline, sizeof msgline, CLPF_msgline_newline, &newline);
        if (newline) return 0;
        const char* text = clp_message_text();
        const std::string row(text, strnlen(text, CLPF_msgline_text.width));
        line(row.c_str());
        ++*printed;
    }
}

// One report: its heading lines, the rows between two dash lines, then the
// part's answer when the link held. Answers 0 or the link's failure.
template <typename Heading>
int report(Heading heading, size_t dashCount, size_t* printed) {
    heading();
    dashes(dashCount);
    const int rc = relayRows(printed);
    dashes(dashCount);
    if (rc != 0) return rc;
    return clp_bp_read_cmdcb();
}

int reorgchk() {
    kvtPut32(cmdcb, sizeof cmdcb, clp_parm_field(kNoticeFlag, 4), 0);
    const int sent = clp_bp_execute(0);
    if (word(kNoticeFlag) != 0 && code() == 0) {
        if (sent != 0) return sent;
        clp_exit_flags |= CLP_EXIT_ERROR;
        clp_print_result(0, kClpCatalogue, clp_message_sqlca(kMsgNotice));
        return 0;
    }
    if (sent != 0) return sent;
    if (code() != 0) {
        clp_exit_flags_from_sqlcode(clp_exit_flags, code());
        clp_print_result(0, kSqlCatalogue, reply());
        return 0;
    }
    clp_request_active = 1;
    int rc = 0;
    bool tableRan = false;
    size_t tableRows = 0;
    if (word(kStatisticsFlag) != 0) {
        lineEnd();
        message(kMsgStatistics, "\r\n", 0);
        rc = clp_bp_read_cmdcb();
    }
    if (rc == 0 && reportable()) {
        tableRan = true;
        rc = report(
            [] {
                lineEnd();
                message(kMsgTableReport, "\r\n", 0);
                for (int32_t m : {kMsgF1, kMsgF2, kMsgF3}) message(m, "\r\n", 0);
                lineEnd();
                line(tableTitle().c_str());
            },
            kTableDashes, &tableRows);
    }
    clp_request_active = 0;
    if (rc == 0 && reportable()) {
        size_t indexRows = 0;
        rc = report(
            [] {
                lineEnd();
                message(kMsgIndexReport, "\r\n", 0);
                message(kMsgF4, "\r\n", 0);
                for (const char* f : kIndexFormulas) line((std::string(f) + "\r\n").c_str());
                lineEnd();
                line(indexTitle().c_str());
            },
            kIndexDashes, &indexRows);
    }
    lineEnd();
    if (rc != 0) return rc;
    if (reportable()) {
        message(kMsgClosing, "\r\n", 1);
        message(kMsgClosingFormulas, "\r\n", 1);
        if (tableRan && tableRows == 0) {
            sqlca ca = reply();
            ca.sqlcode = 100;
            std::memcpy(ca.sqlstate, "02000", 5);
            clp_put_cmdcb_sqlca(ca);
        }
    }
    clp_exit_flags_from_sqlcode(clp_exit_flags, code());
    clp_print_result(0, kSqlCatalogue, reply());
    return 0;
}

}  // namespace

const ClpHandlerEntry clp_reorgchk_handlers[] = {{CLP_CMD_REORGCHK, reorgchk}};
const size_t clp_reorgchk_handler_count = std::size(clp_reorgchk_handlers);
