// The connection information display: the server, the authorisation id and
// the local alias that the back end's answer carries in its sqlca tokens.
// ATTACH shows the instance attachment's, every other command the database
// connection's.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "clpfront.h"

namespace {

// Prints a block of report lines: a line break, a header, three labelled values when the answer
// carries token text, and a closing line break. clp_show_connection_info copies the sqlca out of
// cmdcb, tokensOf cuts its text into tokens, and line prints each value through a numbered
// message. The values come from the answer still held in cmdcb, so the call belongs before the
// next request replaces it.
constexpr size_t kTokenRoom = 70;
constexpr size_t kMaxTokens = 5;
constexpr size_t kDottedRoom = 31;
constexpr size_t kProductRoom = 256;

struct Display {
    int32_t header, server, authid, alias;
};

constexpr Display kAttach{4750, 4751, 4752, 4753};
constexpr Display kConnection{5210, 5212, 5213, 5214};

std::vector<std::string> tokensOf(const sqlca& ca) {
    std::vector<std::string> tokens;
    // A negative length counts as 0 and a length of 90 as 70, which keeps the copy within
    // sqlerrmc.
    const size_t length = ca.sqlerrml < 0 ? 0 : std::min<size_t>(static_cast<size_t>(ca.sqlerrml), kTokenRoom);
    std::string text(ca.sqlerrmc, length);
    size_t start = 0;
    // start may equal the text's size after a final separator, and that pass yields an empty
    // token. Two tokens that each end in a separator thus give three entries, the last one empty.
    while (tokens.size() < kMaxTokens && start <= text.size()) {
        const size_t end = text.find(SQLCA_TOKEN_SEPARATOR, start);
        tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // The separator that ends the last token leaves no token after it.
    if (!tokens.empty() && tokens.back().empty() && length > 0 && text.back() == SQLCA_TOKEN_SEPARATOR)
        tokens.pop_back();
    return tokens;
}

void line(int32_t number, const std::string& token) {
    const sqlca ca = clp_message_sqlca(number, {token});
    clp_print(CLP_REPORT, "\r\n", kClpCatalogue, &ca, 1);
}

}  // namespace

void clp_show_connection_info() {
    const Display& d = clp_cmd_id() == CLP_CMD_ATTACH ? kAttach : kConnection;
    const sqlca ca = clp_cmdcb_sqlca();
    clp_print(CLP_REPORT, "\r\n", nullptr, nullptr, 0);
    const sqlca header = clp_message_sqlca(d.header);
    clp_print(CLP_REPORT, "\r\n", kClpCatalogue, &header, 1);
    if (ca.sqlerrml > 0) {
        const std::vector<std::string> t = tokensOf(ca);
        auto at = [&](size_t i) { return i < t.size() ? t[i] : std::string(); };
        // With three or more tokens the values sit at 2, 3 and 4. With fewer they sit at 0 and 1,
        // and index 3 is past the end, so the server token is empty.
        const bool third = t.size() >= 3;
        std::string first = third ? at(2) : at(0);
        const std::string second = third ? at(3) : at(1), serverToken = third ? at(4) : at(3);
        if (ca.sqlwarn[0] == 'W' && ca.sqlwarn[1] == 'A') {
            char dotted[kDottedRoom];
            // The room of 31 counts the terminator, so a token of 27 characters still gets all
            // three dots.
            std::snprintf(dotted, sizeof dotted, "%s...", first.c_str());
            first = dotted;
        }
        char product[kProductRoom] = {};
        const std::string server = serverToken.substr(0, kTokenRoom);
        clp_format_prdid(ca.sqlerrp, server.c_str(), product);
        line(d.server, product);
        line(d.authid, first);
        line(d.alias, second);
    }
    clp_print(CLP_REPORT, "\r\n", nullptr, nullptr, 0);
}
