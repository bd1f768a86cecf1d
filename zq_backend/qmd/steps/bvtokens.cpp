// The substitution of the tokens of a step's statements and of program
// parameters: "&name", optionally with "+n" or "-n", replaced by a value of
// the run's time stamp (in the process's time zone), its edition, the file
// a transfer produced or another step's current edition. The texts handled
// here may hold passwords (program parameters): they are never traced nor
// put into a failure record.
#include <sqlext.h>

#include <array>
#include <ctime>
#include <functional>

#include "bvsql.h"
#include "bvmodule.h"
#include "qmdfailure.h"
#include "sqlcomments.h"

namespace {

constexpr long long kMaxCount = 1000000000000LL;  // larger counts move every date out of range alike

// The token under examination.
struct TokenInfo {
    std::u16string name;
    char16_t sign = u' ';
    long long count = 0;
    std::size_t scanLen = 0;  // the characters after "&" that the scan read
    bool hasArith = false;
};

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }
bool endsName(char16_t c) { return c == u'=' || c == u';' || c == u',' || c == u'"' || c == u'\'' || c == u')'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The name after the "&" and an arithmetic suffix; false when a sign is
// followed by no number (the suffix is then not read).
bool scanToken(std::u16string_view rest, TokenInfo& token) {
    std::size_t pos = 0;
    while (pos < rest.size() && !endsName(rest[pos]) && rest[pos] != u'+' && rest[pos] != u'-') {
        if (isSpace(rest[pos])) {
            if (pos == 0) {
                token.name = rest.substr(0, 1);  // "& " is no token
                token.scanLen = 1;
                return true;
            }
            std::size_t next = pos;
            while (next < rest.size() && isSpace(rest[next])) ++next;
            if (next < rest.size() && (rest[next] == u'+' || rest[next] == u'-')) {
                token.name = rest.substr(0, pos);
                pos = next;
                break;
            }
            token.name = rest.substr(0, pos);
            token.scanLen = pos;
            return true;
        }
        ++pos;
    }
    if (token.name.empty()) token.name = rest.substr(0, pos);
    token.scanLen = pos;
    if (pos == rest.size() || (rest[pos] != u'+' && rest[pos] != u'-')) return true;
    std::size_t digits = pos + 1;
    while (digits < rest.size() && isSpace(rest[digits])) ++digits;
    if (digits == rest.size() || !isDigit(rest[digits])) return false;
    token.sign = rest[pos];
    for (; digits < rest.size() && isDigit(rest[digits]); ++digits)
        token.count = std::min(kMaxCount, token.count * 10 + (rest[digits] - u'0'));
    token.scanLen = digits;
    token.hasArith = true;
    return true;
}

long long modulo(long long value, long long divisor) {
    const long long r = value % divisor;
    return r < 0 ? r + divisor : r;
}
long long floorDiv(long long value, long long divisor) { return (value - modulo(value, divisor)) / divisor; }

// The local-time breakdown of a stamp, safe for concurrent callers.
struct Breakdown {
    int year;  // four digits
    int month;  // 1 to 12
    int day, yearDay, hour, minute, second;
};

bool breakDown(long long stamp, Breakdown& b) {
    const std::time_t t = static_cast<std::time_t>(stamp);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return false;
    b = {.year = tm.tm_year < 70 ? tm.tm_year + 2000 : tm.tm_year + 1900,
         .month = tm.tm_mon + 1,
         .day = tm.tm_mday,
         .yearDay = tm.tm_yday + 1,
         .hour = tm.tm_hour,
         .minute = tm.tm_min,
         .second = tm.tm_sec};
    return true;
}

ZQSTRING format(const char* pattern, auto... values) {
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), pattern, values...);
    return ZQSTRING(buffer.data());
}

enum class Unit { Day, MonthInYear, QuarterInYear, Year, MonthCarry, QuarterCarry };

// A date token: its unit of arithmetic and its text, quoted or not, from
// the breakdown after the arithmetic.
struct DateToken {
    const char16_t* name;
    Unit unit;
    bool quoted;
    std::function<ZQSTRING(const Breakdown&)> text;
};

int yy(long long year) { return static_cast<int>(modulo(year, 100)); }

const std::vector<DateToken>& dateTokens() {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const std::vector<DateToken> tokens = [] {
        std::vector<DateToken> t;
        // Each quoted token and, where it has one, its N form without apostrophes.
        auto both = [&](const char16_t* quoted, const char16_t* plain, Unit unit,
                        std::function<ZQSTRING(const Breakdown&)> text) {
            t.push_back({quoted, unit, true, text});
            if (plain) t.push_back({plain, unit, false, text});
        };
        both(u"cur_mm", u"Ncur_mm", Unit::MonthInYear, [](const Breakdown& b) { return format("%2.2d", b.month); });
        both(u"cur_month", nullptr, Unit::MonthInYear, [](const Breakdown& b) { return ZQSTRING(kMonths[b.month - 1]); });
        both(u"cur_dd", u"Ncur_dd", Unit::Day, [](const Breakdown& b) { return format("%2.2d", b.day); });
        both(u"cur_ddd", u"Ncur_ddd", Unit::Day, [](const Breakdown& b) { return format("%3.3d", b.yearDay); });
        both(u"cur_ddmmyy", nullptr, Unit::Day,
             [](const Breakdown& b) { return format("%2.2d/%2.2d/%2.2d", b.day, b.month, yy(b.year)); });
        both(u"cur_mmddyy", nullptr, Unit::Day,
             [](const Breakdown& b) { return format("%2.2d/%2.2d/%2.2d", b.month, b.day, yy(b.year)); });
        both(u"cur_yy_mm_dd", nullptr, Unit::Day,
             [](const Breakdown& b) { return format("%2.2d-%2.2d-%2.2d", yy(b.year), b.month, b.day); });
        both(u"cur_yymmdd", nullptr, Unit::Day,
             [](const Breakdown& b) { return format("%2.2d%2.2d%2.2d", yy(b.year), b.month, b.day); });
        both(u"cur_yyyy_mm_dd", nullptr, Unit::Day,
             [](const Breakdown& b) { return format("%4.4d-%2.2d-%2.2d", b.year, b.month, b.day); });
        both(u"cur_yyyymmdd", u"Ncur_yyyymmdd", Unit::Day,
             [](const Breakdown& b) { return format("%4.4d%2.2d%2.2d", b.year, b.month, b.day); });
        both(u"cur_mmddyyyy", nullptr, Unit::Day,
             [](const Breakdown& b) { return format("%2.2d/%2.2d/%4.4d", b.month, b.day, b.year); });
        both(u"cur_ddmmyyyy", nullptr, Unit::Day,
             [](const Breakdown& b) { return format("%2.2d.%2.2d.%4.4d", b.day, b.month, b.year); });
        both(u"cur_KVTTimeStamp", nullptr, Unit::Day, [](const Breakdown& b) {
            return format("%4.4d-%2.2d-%2.2d-%2.2d.%2.2d.%2.2d.000000", b.year, b.month, b.day, b.hour, b.minute,
                          b.second);
        });
        both(u"cur_hour", u"Ncur_hour", Unit::Day, [](const Breakdown& b) { return format("%2.2d", b.hour); });
        both(u"cur_minute", u"Ncur_minute", Unit::Day, [](const Breakdown& b) { return format("%2.2d", b.minute); });
        both(u"cur_second", u"Ncur_second", Unit::Day, [](const Breakdown& b) { return format("%2.2d", b.second); });
        both(u"cur_yy", u"Ncur_yy", Unit::Year, [](const Breakdown& b) { return format("%2.2d", yy(b.year)); });
        both(u"cur_yyyy", u"Ncur_yyyy", Unit::Year, [](const Breakdown& b) { return format("%4.4d", b.year); });
        both(u"cur_mmyy", u"Ncur_mmyy", Unit::MonthCarry,
             [](const Breakdown& b) { return format("%2.2d%2.2d", b.month, yy(b.year)); });
        both(u"cur_qtryy", nullptr, Unit::QuarterCarry,
             [](const Breakdown& b) { return format("%1.1dQ%2.2d", (b.month + 2) / 3, yy(b.year)); });
        both(u"cur_qtr", u"Ncur_qtr", Unit::QuarterInYear,
             [](const Breakdown& b) { return format("%1.1d", (b.month + 2) / 3); });
        both(u"cur_yyyymm", u"Ncur_yyyymm", Unit::MonthCarry, [](const Breakdown& b) {
            return format("%4.4d%2.2d", b.year <= 0 ? b.year + 10000 : b.year, b.month);
        });
        return t;
    }();
    return tokens;
}

const DateToken* findDateToken(std::u16string_view name) {
    for (const DateToken& t : dateTokens())
        if (name == t.name) return &t;
    return nullptr;
}

// The breakdown of the stamp after the token's arithmetic.
ZQRC arithmetic(const DateToken& token, const TokenInfo& info, long long stamp, Breakdown& b) {
    const long long n = info.hasArith ? (info.sign == u'-' ? -info.count : info.count) : 0;
    if (token.unit == Unit::Day && n != 0) {
        stamp += n * 86400;
        if (stamp <= 0) return qmd::failure(qmd::kBadTokenSuffix, kBVModule, "BusinessView::get_cur_dd");
    }
    if (!breakDown(stamp, b)) return qmd::failure(qmd::kBadTokenSuffix, kBVModule, "BusinessView::get_cur_dd");
    if (n == 0) return ZQRC();
    switch (token.unit) {
    case Unit::Day:
        break;
    case Unit::MonthInYear: {
        const long long m = modulo(b.month + n, 12);
        b.month = m == 0 ? 12 : static_cast<int>(m);
        break;
    }
    case Unit::QuarterInYear: {
        const long long q = modulo((b.month + 2) / 3 + n, 4);
        b.month = (q == 0 ? 4 : static_cast<int>(q)) * 3;  // the quarter is all that is shown
        break;
    }
    case Unit::Year: {
        const long long y = modulo(b.year + n, 10000);
        b.year = y == 0 ? 10000 : static_cast<int>(y);
        break;
    }
    case Unit::MonthCarry: {
        const long long index = 12LL * b.year + (b.month - 1) + n;
        b.year = static_cast<int>(floorDiv(index, 12));
        b.month = static_cast<int>(modulo(index, 12)) + 1;
        break;
    }
    case Unit::QuarterCarry: {
        const long long index = 4LL * b.year + ((b.month + 2) / 3 - 1) + n;
        b.year = static_cast<int>(floorDiv(index, 4));
        b.month = static_cast<int>(modulo(index, 4)) * 3 + 1;
        break;
    }
    }
    return ZQRC();
}

bool startsWith(std::u16string_view text, std::u16string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A name that the scanner gives a value (all others pass through).
bool isToken(std::u16string_view name) {
    return findDateToken(name) || name == u"cur_edtn" || name == u"del_edtn" || name == u"FTPfileName" ||
           startsWith(name, u"cur_edtn.") || startsWith(name, u"FTPfileName.");
}

}  // namespace

ZQRC BusinessView::substituteToken(const ZQSTRING& text, std::size_t offset, TimeStamp tokenTS, std::int32_t bvEdtn,
                                   int viewing, ZQSTRING& value, std::size_t& consumed) {
    const std::u16string_view rest = std::u16string_view(text).substr(offset + 1);
    TokenInfo token;
    if (!scanToken(rest, token) && isToken(token.name)) {
        ZQRC rc = qmd::failure(qmd::kBadTokenSuffix, kBVTokenModule, "Token::tokenize");
        rc.AddComment("BusinessView::getTokLen");
        return rc.AddComment("BusinessView::substitute_tok");
    }
    const std::u16string_view name = token.name;
    // The edition tokens leave their suffix to the database: &cur_edtn-1 is 17-1.
    const bool keepsSuffix = startsWith(name, u"cur_edtn") || startsWith(name, u"del_edtn");
    consumed = token.hasArith && !keepsSuffix ? token.scanLen : name.size();
    const ZQSTRING edition = ZQSTRING::number(bvEdtn);
    if (const DateToken* date = findDateToken(name)) {
        Breakdown b{};
        ZQRC rc = arithmetic(*date, token, static_cast<long long>(tokenTS.get_Stamp()), b);
        if (rc != 0) return rc.AddComment("BusinessView::substitute_tok");
        value = date->quoted ? "'" + date->text(b) + "'" : date->text(b);
    } else if (name == u"cur_edtn" || name == u"del_edtn") {
        value = viewing ? ZQSTRING("'CURRENT EDITION'") : edition;
    } else if (name == u"FTPfileName") {
        value = viewing ? ZQSTRING("&FTPfileName") : "ZQ" + edition + ".TMP";
    } else if (startsWith(name, u"FTPfileName.")) {
        const ZQSTRING after = ZQSTRING(std::u16string(name.substr(12)));
        value = viewing ? "&FTPfileName." + after : "ZQ" + edition + ".TMP." + after;
    } else if (startsWith(name, u"cur_edtn.")) {
        // Another step's current edition: the step that fills database.table.
        const std::u16string_view where = name.substr(9);
        const std::size_t dot = where.find(u'.');
        value = ZQSTRING();
        if (dot == std::u16string_view::npos) return ZQRC();
        ZQRC rc;
        const DIRId step = getBVId(ZQSTRING(std::u16string(where.substr(0, dot))),
                                   ZQSTRING(std::u16string(where.substr(dot + 1))), rc);
        const std::uint32_t number = rc == 0 ? getCurrentEdition(step, rc) : 0;
        if (rc != 0) return rc.AddComment("BusinessView::substitute_tok");
        value = ZQSTRING::number(static_cast<long>(number));
    } else {
        // No token: the text as written, suffix and all.
        value = ZQSTRING(u"&" + std::u16string(rest.substr(0, consumed)));
    }
    return ZQRC();
}

ZQSTRING BusinessView::tokenize(TimeStamp tokenTS, std::int32_t bvEdtn, const ZQSTRING& inStr, ZQRC& rc, int viewing,
                                int Quotes) {
    rc = ZQRC();
    std::u16string out;
    std::size_t from = 0;
    for (std::size_t p = inStr.find(u'&'); p != ZQSTRING::npos; p = inStr.find(u'&', from)) {
        out.append(inStr, from, p - from);
        ZQSTRING value;
        std::size_t consumed = 0;
        if ((rc = substituteToken(inStr, p, tokenTS, bvEdtn, viewing, value, consumed)) != 0) {
            rc.AddComment("BusinessView::tokenize");
            return ZQSTRING();  // never a shorter statement
        }
        if (Quotes == 0 && value.size() >= 2 && value.front() == u'\'' && value.back() == u'\'')
            value = value.subString(1, value.size() - 2);
        out += value;
        from = p + consumed + 1;
    }
    out.append(inStr, std::min(from, inStr.size()), ZQSTRING::npos);
    return ZQSTRING(std::move(out));
}

template <class Take>
ZQSTRING BusinessView::tokenizedStatement(Take take, TimeStamp tokenTS, std::int32_t bvEdtn, int viewing,
                                          const char* method, ZQRC& rc) {
    const ZQSTRING statement = take(rc);
    if (rc != 0) {
        rc.AddComment(method);
        return ZQSTRING();
    }
    return tokenize(tokenTS, bvEdtn, statement, rc, viewing, 1);
}

ZQSTRING BusinessView::getTokenizedDeleteStmt(TimeStamp tokenTS, std::int32_t bvEdtn, ZQRC& rc) {
    return tokenizedStatement([&](ZQRC& r) { return getDeleteStmt(r); }, tokenTS, bvEdtn, 0,
                              "BusinessView::getTokenizedDeleteStmt", rc);
}

ZQSTRING BusinessView::getTokenizedInsertStmt(TimeStamp tokenTS, std::int32_t bvEdtn, ZQRC& rc) {
    return tokenizedStatement([&](ZQRC& r) { return getBVType() == 5 ? getUpdateStmt(r) : getInsertStmt(r); },
                              tokenTS, bvEdtn, 0, "BusinessView::getTokenizedInsertStmt", rc);
}

ZQSTRING BusinessView::getTokenizedSelectStmt(TimeStamp tokenTS, std::int32_t bvEdtn, ZQRC& rc) {
    return tokenizedStatement([&](ZQRC& r) { return qmd::removeSQLComments(getSelectStmt(r)); }, tokenTS, bvEdtn, 0,
                              "BusinessView::getTokenizedSelectStmt", rc);
}

ZQSTRING BusinessView::getTokenizedSelectViewing(ZQRC& rc) {
    return tokenizedStatement([&](ZQRC& r) { return qmd::removeSQLComments(getSelectStmt(r)); }, TimeStamp(), 0, 1,
                              "BusinessView::getTokenizedSelectViewing", rc);
}

ZQSTRING BusinessView::getTokenizedSelectViewingStmt(const ZQSTRING& inputSelectStmt, ZQRC& rc) {
    if (rc != 0) {
        rc.AddComment("BusinessView::getTokenizedSelectViewingStmt");
        return ZQSTRING();
    }
    return tokenize(TimeStamp(), 0, inputSelectStmt, rc, 1, 1);
}

namespace {

struct TokenType {
    const char16_t* text;
    const char* type;  // three-argument form; null: no answer
    long length;
    const char* fullType;  // four-argument form
    long fullLength;
    int isText;
};

constexpr TokenType kTokenTypes[] = {
    {u"&cur_mm", "VARCHAR", 32, "VARCHAR", 32, 1},         {u"&cur_month", "VARCHAR", 32, "VARCHAR", 32, 1},
    {u"&cur_dd", "VARCHAR", 32, "VARCHAR", 32, 1},         {u"&cur_ddd", "VARCHAR", 32, "VARCHAR", 32, 1},
    {u"&cur_yy", "VARCHAR", 32, "VARCHAR", 32, 1},         {u"&cur_yyyy", "VARCHAR", 32, "VARCHAR", 32, 1},
    {u"&cur_mmyy", "VARCHAR", 32, "VARCHAR", 32, 1},       {u"&cur_qtryy", "VARCHAR", 32, "VARCHAR", 32, 1},
    {u"&cur_qtr", "VARCHAR", 32, "VARCHAR", 32, 1},        {u"&cur_ddmmyy", "VARCHAR", 32, "VARCHAR", 32, 1},
    {u"&cur_mmddyy", "VARCHAR", 32, "VARCHAR", 32, 1},     {u"&cur_yyyy_mm_dd", "VARCHAR", 32, "VARCHAR", 32, 1},
    {u"&cur_yyyymmdd", "VARCHAR", 32, "VARCHAR", 32, 1},   {u"&cur_yy_mm_dd", "VARCHAR", 32, "VARCHAR", 32, 1},
    {u"&cur_mmddyyyy", "VARCHAR", 32, "VARCHAR", 32, 1},   {u"&cur_yyyymm", "VARCHAR", 32, "VARCHAR", 32, 1},
    {u"&cur_ddmmyyyy", "VARCHAR", 32, "VARCHAR", 32, 1},   {u"&cur_hour", "INTEGER", 4, "VARCHAR", 32, 1},
    {u"&cur_minute", "INTEGER", 4, "VARCHAR", 32, 1},      {u"&cur_second", "INTEGER", 4, "VARCHAR", 32, 1},
    {u"&cur_edtn", "INTEGER", 4, "INTEGER", 4, 0},         {u"&Ncur_mm", "INTEGER", 4, "INTEGER", 4, 0},
    {u"&Ncur_dd", "INTEGER", 4, "INTEGER", 4, 0},          {u"&Ncur_ddd", "INTEGER", 4, "INTEGER", 4, 0},
    {u"&Ncur_yy", "INTEGER", 4, "INTEGER", 4, 0},          {u"&Ncur_yyyy", "INTEGER", 4, "INTEGER", 4, 0},
    {u"&Ncur_mmyy", "INTEGER", 4, "INTEGER", 4, 0},        {u"&Ncur_qtr", "INTEGER", 4, "INTEGER", 4, 0},
    {u"&Ncur_yyyymmdd", "INTEGER", 4, "INTEGER", 4, 0},    {u"&Ncur_yyyymm", "INTEGER", 4, "INTEGER", 4, 0},
    {u"&Ncur_hour", nullptr, 0, "INTEGER", 4, 0},          {u"&Ncur_minute", nullptr, 0, "INTEGER", 4, 0},
    {u"&Ncur_second", nullptr, 0, "INTEGER", 4, 0},        {u"&cur_KVTTimeStamp", "TIMESTAMP", 16, "TIMESTAMP", 16, 0},
};

const TokenType* tokenType(const ZQSTRING& text) {
    for (const TokenType& t : kTokenTypes)
        if (std::u16string_view(text) == t.text) return &t;
    return nullptr;
}

}  // namespace

ZQRC BusinessView::getTOKENDataTypeLen(const ZQSTRING& enumStr, ZQSTRING& ODBCDataType, long& DTypeLen) {
    if (const TokenType* t = tokenType(enumStr); t && t->type) {
        ODBCDataType = t->type;
        DTypeLen = t->length;
    }
    return ZQRC();
}

ZQRC BusinessView::getTOKENDataTypeLen(const ZQSTRING& enumStr, ZQSTRING& ODBCDataType, long& DTypeLen,
                                       int& isTextTok) {
    if (const TokenType* t = tokenType(enumStr)) {
        ODBCDataType = t->fullType;
        DTypeLen = t->fullLength;
        isTextTok = t->isText;
    }
    return ZQRC();
}
