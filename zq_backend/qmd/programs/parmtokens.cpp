// The parameter-token grammar: stop characters, the notification keywords
// and the escaping of double quotes.
#include "parmtokens.h"

#include <algorithm>
#include <array>

namespace parmtokens {

namespace {

constexpr std::u16string_view kStops = u"=;,\"'\n)";

constexpr std::array<std::u16string_view, 29> kNotificationKeywords = {
    u"TARGETS",     u"TDB",        u"PROCESSNAME", u"TUID",       u"TPWD",
    u"TTBN",        u"NSIR",       u"SOURCES",     u"SDB",        u"SUID",
    u"SPWD",        u"NSTB",       u"STBNS",       u"BE",         u"NSBE",
    u"SBES",        u"STMT",       u"SCONNECT",    u"TCONNECT",   u"ROWCNT",
    u"ROWCNTLAST",  u"SCHEDULETS", u"COMPLETEDTS", u"AGENTSITE",  u"NUMRETRIES",
    u"STEPNAME",    u"TARGETTABLESPACE", u"TARGETTABLEINDEX", u"UDPMPUTS",
};

}  // namespace

std::size_t tokenLength(std::u16string_view text, std::u16string_view delimiter) {
    const bool delimiterStops = delimiter.size() == 1;
    std::size_t n = 0;
    for (; n < text.size(); ++n) {
        const char16_t c = text[n];
        if (kStops.find(c) != std::u16string_view::npos) break;
        if (delimiterStops && c == delimiter[0]) break;
    }
    return n;
}

bool isNotificationKeyword(std::u16string_view tok) {
    return std::find(kNotificationKeywords.begin(), kNotificationKeywords.end(), tok) !=
           kNotificationKeywords.end();
}

bool isParentForm(std::u16string_view tok) { return tok.starts_with(u"PARENT"); }

ZQSTRING escapeDoubleQuotes(const ZQSTRING& text) {
    std::u16string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the one character before the quote counts.
        if (text[i] == u'"' && (i == 0 || text[i - 1] != u'\\')) out.push_back(u'\\');
        out.push_back(text[i]);
    }
    return ZQSTRING(std::move(out));
}

}  // namespace parmtokens
