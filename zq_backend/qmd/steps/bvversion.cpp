// The next free version of a versioned step name: a family is a base name
// and its versions base_0000 to base_9999.
#include <sqlext.h>

#include "BusinessView.h"
#include "controlsql.h"
#include "textbinding.h"

namespace {

constexpr std::size_t kSuffixChars = 5;  // "_" and four digits

bool isVersionSuffix(const std::u16string_view s) {
    if (s.size() != kSuffixChars || s[0] != u'_') return false;
    for (std::size_t i = 1; i < kSuffixChars; ++i)
        if (s[i] < u'0' || s[i] > u'9') return false;
    return true;
}

// The name without trailing blanks and without a version suffix.
ZQSTRING baseName(const ZQSTRING& name) {
    std::u16string_view s(name);
    while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
    if (s.size() >= kSuffixChars && isVersionSuffix(s.substr(s.size() - kSuffixChars)))
        s.remove_suffix(kSuffixChars);
    return ZQSTRING(std::u16string(s));
}

// Whether name is base itself or one of its versions: exact characters, no
// pattern matching (a "_" or "%" in the base is only itself).
bool inFamily(const ZQSTRING& name, const ZQSTRING& base) {
    const std::u16string_view n(name), b(base);
    if (n == b) return true;
    return n.size() == b.size() + kSuffixChars && n.substr(0, b.size()) == b &&
           isVersionSuffix(n.substr(b.size()));
}

}  // namespace

int BusinessView::getNextVersion(ZQRC& rc) {
    const ZQSTRING base = baseName(name);
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING steps;
    if (rc = qmd::controlTable(c, "businessview", steps); rc != 0) return 0;
    // The range narrows the rows read; the family check below decides.
    qmd::Statement statement(c);
    WideParameter exact(base), low(base + "_0000"), high(base + "_9999");
    WideColumn stepName(kNameBytes);
    SQLSMALLINT version = 0;
    SQLLEN versionInd = 0;
    rc = statement.prepare("SELECT name, version FROM " + steps +
                           " WHERE name = ? OR name BETWEEN ? AND ?" + c.dialect().readOnlyClause());
    if (rc == 0) rc = exact.bind(statement, 1, SQL_VARCHAR, kNameBytes);
    if (rc == 0) rc = low.bind(statement, 2, SQL_VARCHAR, kNameBytes);
    if (rc == 0) rc = high.bind(statement, 3, SQL_VARCHAR, kNameBytes);
    if (rc == 0) rc = stepName.bind(statement, 1);
    if (rc == 0) rc = statement.bindCol(2, SQL_C_SSHORT, &version, 0, &versionInd);
    bool any = false;
    int highest = 0;
    while (rc == 0 && statement.fetch(rc) == 1) {
        if (versionInd == SQL_NULL_DATA || !inFamily(stepName.value(), base)) continue;
        highest = any ? std::max<int>(highest, version) : version;
        any = true;
    }
    return rc == 0 && any ? highest + 1 : 0;
}
