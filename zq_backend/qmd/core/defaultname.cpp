// Default names of new objects and copies, and the quote-doubling rule.
//
// The names of a kind's table that could collide are fetched with a bound
// exact prefix and numbered here, so that "%" and "_" in a name are plain
// characters and a name whose number is not a number is simply no candidate.
#include <sqlext.h>

#include <algorithm>
#include <set>
#include <string>

#include "DIRBase.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "namenumbers.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "textbinding.h"

namespace {

// A kind with a default name: its table and the configuration text of the name.
struct NamedKind {
    DIRBase::objectType kind;
    const char* table;
    const char* text;
    const char* sourceText;  // warehouse sources: the text when srcFlag is set
};

constexpr NamedKind kNamedKinds[] = {
    {DIRBase::BusinessViewType, "BusinessView", "NAME_STEP", nullptr},
    {DIRBase::InformationResourceType, "inforesource", "NAME_TARGET", "NAME_SOURCE"},
    {DIRBase::SecurityGroupType, "SecurityGroup", "NAME_GROUP", nullptr},
    {DIRBase::ZQUserType, "ZQUser", "NAME_USER", nullptr},
    {DIRBase::AgentSiteType, "AgentSite", "NAME_AGENTSITE", nullptr},
    {DIRBase::ProgFuncType, "ProgFunc2", "NAME_PROGFUNC", nullptr},
    {DIRBase::UDPGroupingType, "UDPgroup", "NAME_UDPGROUP", nullptr},
    {DIRBase::PrimaryKeyType, "Key", "DEFAULTNAME_PRIMKEY", nullptr},
    {DIRBase::ForeignKeyType, "Key", "DEFAULTNAME_FORKEY", nullptr},
    {DIRBase::SubjectType, "Subject", "NAME_SUBJECT", nullptr},
    {DIRBase::ProcessType, "Process", "NAME_PROCESS", nullptr},
    {DIRBase::StarSchemaType, "StarSchema", "NAME_STARSCHEMA", nullptr},
    {DIRBase::OLAPCubeType, "OLAPCube", "NAME_OLAP_CUBE", nullptr},
};

const NamedKind* namedKind(int kind) {
    for (const NamedKind& k : kNamedKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// The other kinds of 1 to 31, but 10 and 11, are named "none".
bool namedNone(int kind) {
    return kind >= 1 && kind <= 31 && kind != DIRBase::BVSecurityType &&
           kind != DIRBase::PINType;
}

ZQSTRING setting(const char* name, ZQRC& rc) {
    return ZQConfiguration::getValueString(COMP_QMD, name, rc);
}

// pattern with its first "%1" replaced by value; false when it has none.
bool fillIn(const ZQSTRING& pattern, const ZQSTRING& value, ZQSTRING& out) {
    const std::size_t at = pattern.find(u"%1");
    if (at == ZQSTRING::npos) return false;
    out = ZQSTRING(pattern.substr(0, at)) + value + ZQSTRING(pattern.substr(at + 2));
    return true;
}

// The names of one fetch: all of them, and those that count as taken for
// the kind (foreign keys: the rows of typestr 'F').
struct Names {
    std::set<std::u16string> all;
    std::set<std::u16string> ofKind;
};

// Names of the table that equal text (startsWith false) or begin with it.
ZQRC fetchNames(const NamedKind& k, const ZQSTRING& text, bool startsWith, Names& names) {
    ZQOdbcConnect& c = qmd::controlConnection();
    const bool foreignKeys = k.kind == DIRBase::ForeignKeyType;
    ZQSTRING table;
    ZQRC rc = qmd::controlTable(c, k.table, table);
    const ZQSTRING sql = ZQSTRING("SELECT name") + (foreignKeys ? ", typestr" : "") + " FROM " +
                         table + (startsWith ? " WHERE name LIKE ? ESCAPE '!'" : " WHERE name = ?") +
                         c.dialect().readOnlyClause();
    qmd::Statement statement(c);
    WideParameter value(startsWith ? qmd::startsWithPattern(text) : text);
    WideColumn name(DIRBase::kNameBytes);
    char typestr[8] = {};
    SQLLEN typestrInd = 0;
    if (rc == 0) rc = statement.prepare(sql);
    if (rc == 0) rc = value.bind(statement, 1, SQL_VARCHAR, 2 * DIRBase::kNameBytes);
    if (rc == 0) rc = name.bind(statement, 1);
    if (rc == 0 && foreignKeys)
        rc = statement.bindCol(2, SQL_C_CHAR, typestr, sizeof typestr, &typestrInd);
    while (rc == 0 && statement.fetch(rc) == 1) {
        const ZQSTRING found = name.value();
        names.all.insert(found);
        if (!foreignKeys || (typestrInd != SQL_NULL_DATA && typestr[0] == 'F'))
            names.ofKind.insert(found);
    }
    return rc;
}

ZQSTRING numbered(const ZQSTRING& before, long number, const ZQSTRING& after) {
    return before + ZQSTRING::number(number) + after;
}

ZQSTRING withoutTrailingBlanks(ZQSTRING text) {
    while (!text.empty() && text.back() == u' ') text.pop_back();
    return text;
}

}  // namespace

namespace qmd {

ZQSTRING startsWithPattern(const ZQSTRING& text) {
    ZQSTRING pattern;
    for (char16_t c : text) {
        if (c == u'!' || c == u'%' || c == u'_') pattern += u'!';
        pattern += c;
    }
    pattern += u'%';
    return pattern;
}

bool numberIn(const std::u16string& name, const ZQSTRING& before, const ZQSTRING& after,
              long& number) {
    if (name.size() <= before.size() + after.size()) return false;
    if (name.compare(0, before.size(), before) != 0) return false;
    if (name.compare(name.size() - after.size(), after.size(), after) != 0) return false;
    const std::u16string digits = name.substr(before.size(), name.size() - before.size() - after.size());
    if (digits.size() > 9) return false;  // its successor must stay a long
    number = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9') return false;
        number = number * 10 + (c - u'0');
    }
    return true;
}

}  // namespace qmd

long DIRBase::getNameSingleQ(const ZQSTRING& text, ZQSTRING& out) {
    long added = 0;
    ZQSTRING doubled;
    for (std::size_t i = 0; i < text.size(); ++i) {
        doubled += text[i];
        if (text[i] != u'\'') continue;
        if (i + 1 < text.size() && text[i + 1] == u'\'') {
            doubled += u'\'';  // a pair already stands for one quote
            ++i;
        } else {
            doubled += u'\'';
            ++added;
        }
    }
    out = doubled;
    return added;
}

ZQSTRING DIRBase::getDefaultName(ZQRC& rc, int srcFlag, int copyFlag) const {
    QmdTrace trace("DIRBase::getDefaultName");
    setting("NAME_NEW", rc);  // read first, as the set-up program expects it to exist
    const NamedKind* k = namedKind(type);
    if (!k) {
        if (namedNone(type)) return "none";
        rc = qmd::failure(qmd::kInvalidKind, qmd::kObjectsModule, "DIRBase::getDefaultName");
        rc.SetSystemMessage("Invalid Datatype");
        return ZQSTRING();
    }
    ZQSTRING text = setting(srcFlag && k->sourceText ? k->sourceText : k->text, rc);
    if (copyFlag) fillIn(setting("COPY_OF_NAME", rc), name, text);
    // Keys take their configured name whatever exists.
    if (type == PrimaryKeyType) return text;

    Names exact;
    rc = fetchNames(*k, text, false, exact);
    if (rc != 0) return ZQSTRING();
    if (!exact.ofKind.count(text)) return text;

    // Taken: number it, "<text> (n)" or, for a copy, "<copy text> (n) <copy end>".
    ZQSTRING before = text + " (", after = ")";
    if (copyFlag) {
        ZQRC ignored;
        ZQSTRING end = setting("COPY2_OF_NAME", ignored);
        fillIn(end, name, end);
        before = setting("NAME_COPY1", ignored) + " (";
        after = ") " + end;
    }
    Names candidates;
    rc = fetchNames(*k, before, true, candidates);
    if (rc != 0) return ZQSTRING();
    const ZQSTRING second = numbered(before, 2, after);
    if (!candidates.ofKind.count(second)) return second;
    // The lowest number of the kind whose successor is free (not the lowest
    // free number).
    std::vector<long> numbers;
    for (const std::u16string& n : candidates.ofKind)
        if (long number = 0; qmd::numberIn(n, before, after, number)) numbers.push_back(number);
    std::sort(numbers.begin(), numbers.end());
    for (long number : numbers) {
        const ZQSTRING next = numbered(before, number + 1, after);
        if (!candidates.all.count(next)) return withoutTrailingBlanks(next);
    }
    // Every successor is taken by a row of another kind (a foreign key's by a
    // primary key): one past the highest number of any row is free.
    long highest = 2;
    for (const std::u16string& n : candidates.all)
        if (long number = 0; qmd::numberIn(n, before, after, number)) highest = std::max(highest, number);
    return withoutTrailingBlanks(numbered(before, highest + 1, after));
}
