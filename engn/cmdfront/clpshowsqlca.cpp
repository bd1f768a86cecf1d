// The option a display of the command's sqlca: messages 5230 to 5238, each
// line with its values, to the screen, the output file and the report.
#include <cstdio>
#include <string>

#include "clpfront.h"

namespace {

// Prints the command's sqlca as a run of numbered messages, from CLP_MSG_SQLCA_FIRST to that
// number plus 8. It works on one copy taken at the start, turns the fields into padded texts and
// hands them to line(), which builds a catalogue message and prints it. The tokens line takes
// another path: its heading is built in the shared message buffer and joined to the raw tokens.
template <typename... Values>
std::string format(const char* pattern, Values... values) {
    // Longer results are cut at 127 characters. The tokens line needs at most 70 bytes plus the
    // line break, so it fits.
    char text[128];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

void line(int32_t number, std::initializer_list<std::string> tokens, const char* after = nullptr) {
    const sqlca ca = clp_message_sqlca(number, tokens);
    clp_print(CLP_REPORT, after, kClpCatalogue, &ca, 0);
}

std::string flag(int i, const char* pattern, const sqlca& ca) { return format(pattern, ca.sqlwarn[i]); }

}  // namespace

void clp_show_sqlca() {
    const sqlca ca = clp_cmdcb_sqlca();
    clp_print(CLP_REPORT, "\r\n", nullptr, nullptr, 0);
    line(CLP_MSG_SQLCA_FIRST, {}, "\r\n");
    line(CLP_MSG_SQLCA_FIRST + 1, {format("%-ld", static_cast<long>(ca.sqlcabc)),
                                   format("%-ld", static_cast<long>(ca.sqlcode)), format("%-hd", ca.sqlerrml)});
    // The tokens line: the message's first line, then the tokens as they are.
    const sqlca head = clp_message_sqlca(CLP_MSG_SQLCA_FIRST + 2, {" "});
    clp_format(clp_message_text(), static_cast<int>(kClpMessageMax), 79, kClpCatalogue, head);
    clp_cut_line(clp_message_text(), 1);
    // The length is used as a printf precision, and a negative precision counts as none, so
    // sqlerrmc would be read until a zero byte. A length of -1 becomes 0 and 200 becomes 70.
    const int length = ca.sqlerrml < 0 ? 0 : (ca.sqlerrml > 70 ? 70 : ca.sqlerrml);
    const std::string tokens =
        std::string(clp_message_text()) + format("%-.*s%s", length, ca.sqlerrmc, "\r\n");
    clp_print(CLP_REPORT, tokens.c_str(), nullptr, nullptr, 0);
    // sqlerrp fills its 8 bytes without a terminator, so it is copied by length first.
    line(CLP_MSG_SQLCA_FIRST + 3, {format("%-8.8s", std::string(ca.sqlerrp, 8).c_str())});
    line(CLP_MSG_SQLCA_FIRST + 4, {format("%-11ld", static_cast<long>(ca.sqlerrd[0])),
                                   format("%-11ld", static_cast<long>(ca.sqlerrd[1])),
                                   format("%-11ld", static_cast<long>(ca.sqlerrd[2]))});
    line(CLP_MSG_SQLCA_FIRST + 5, {format("%-11ld", static_cast<long>(ca.sqlerrd[3])),
                                   format("%-11ld", static_cast<long>(ca.sqlerrd[4])),
                                   format("%-11ld", static_cast<long>(ca.sqlerrd[5]))});
    line(CLP_MSG_SQLCA_FIRST + 6, {flag(0, "%-3c", ca), flag(1, "%-3c", ca), flag(2, "%-3c", ca),
                                   flag(3, "%-4c", ca), flag(4, "%-4c", ca), flag(5, "%-3c", ca)});
    line(CLP_MSG_SQLCA_FIRST + 7, {flag(6, "%-3c", ca), flag(7, "%-3c", ca), flag(8, "%-3c", ca),
                                   flag(9, "%-3c", ca), flag(10, "%-3c", ca)});
    line(CLP_MSG_SQLCA_FIRST + 8, {format("%-5.5s", std::string(ca.sqlstate, 5).c_str())}, "\r\n");
}
