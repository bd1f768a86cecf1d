// The default names of a new target table, derived from a step's name:
// "<base>", "<D><base>(2)<D>", then the successors of the numbered names
// the target and schema have, in the order of their numbers. Names are
// compared as bound values; the numbered ones are fetched with a bound,
// escaped prefix and their numbers read here, as the persistence core
// numbers default names (namenumbers.h).
#include <sqlext.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "BusinessView.h"
#include "DataResource.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "drmodule.h"
#include "namenumbers.h"
#include "qmdfailure.h"
#include "textbinding.h"

namespace {

constexpr std::size_t kStepNameCut = 11;
constexpr SQLULEN kTableNameBytes = 255;
constexpr char16_t kSpecials[] = u"~`!%^&*()-+={[}]|\\:;<,>?/ ";

// The table names of the target and schema (or, with irname null, of every
// table) that equal text, or that begin with it.
ZQRC tableNames(const ZQSTRING* irname, const ZQSTRING& schema, const ZQSTRING& text, bool startsWith,
                std::set<std::u16string>& names) {
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING table;
    ZQRC rc = qmd::controlTable(c, "dataresource", table);
    const ZQSTRING where = irname ? " WHERE irname = ? AND largeschemaname = ? AND " : " WHERE ";
    qmd::Statement s(c);
    WideParameter owner(irname ? *irname : ZQSTRING()), inSchema(schema);
    WideParameter value(startsWith ? qmd::startsWithPattern(text) : text);
    WideColumn name(kTableNameBytes);
    if (rc == 0)
        rc = s.prepare("SELECT largetablename FROM " + table + where +
                       (startsWith ? "largetablename LIKE ? ESCAPE '!'" : "largetablename = ?") +
                       c.dialect().readOnlyClause());
    unsigned marker = 1;
    if (rc == 0 && irname) rc = owner.bind(s, marker++, SQL_VARCHAR, 80);
    if (rc == 0 && irname) rc = inSchema.bind(s, marker++, SQL_VARCHAR, 128);
    if (rc == 0) rc = value.bind(s, marker, SQL_VARCHAR, 2 * kTableNameBytes);
    if (rc == 0) rc = name.bind(s, 1);
    while (rc == 0 && s.fetch(rc) == 1) names.insert(name.value());
    return rc;
}

// The target's default delimiter, or a double quote when it has none.
ZQSTRING delimiterOf(InformationResource& ir) {
    const ZQSTRING d = ir.getDefaultDelimiter();
    return d.empty() ? ZQSTRING("\"") : d;
}

// Collects the names up to the count wanted (0: no limit).
struct Proposals {
    ZQLIST<ZQSTRING> list;
    std::set<std::u16string> listed;
    int wanted;
    bool full() const { return wanted > 0 && static_cast<int>(list.entries()) >= wanted; }
    void add(const ZQSTRING& name) {
        if (full() || !listed.insert(name).second) return;
        list.append(name);
    }
};

}  // namespace

ZQSTRING DataResource::getNameReplaceString(const ZQSTRING& nameTODO, const ZQSTRING& charReplace,
                                            const ZQSTRING& subChar) {
    return BusinessView::getNameReplaceString(nameTODO, charReplace, subChar);
}

ZQLIST<ZQSTRING> DataResource::getDefaultNameTable(InformationResource* ir, const ZQSTRING& StepName, ZQRC& rc,
                                                   int countNames, int) {
    rc = ZQRC();
    if (!ir) {
        rc = qmd::failure(qmd::kNullObject, kDRModule, "DataResource::getDefaultNameTable",
                          {kDRClass, "InformationResource"});
        return {};
    }
    const ZQSTRING base = getNameReplaceString(ZQSTRING(StepName.substr(0, kStepNameCut)), "\"", "_") + "_T";
    const bool special = base.find_first_of(kSpecials) != ZQSTRING::npos;
    ZQSTRING d = special ? delimiterOf(*ir) : ZQSTRING();
    const ZQSTRING schema = ZQConfiguration::getValueString(COMP_QMD, "prefix", rc);
    if (rc != 0) return {};
    const ZQSTRING irname = ir->getName();
    Proposals names{.list = {}, .listed = {}, .wanted = std::max(countNames, 0)};

    // The plain name, then the first numbered one, each when free.
    for (const ZQSTRING candidate : {d + base + d, delimiterOf(*ir) + base + "(2)" + delimiterOf(*ir)}) {
        std::set<std::u16string> taken;
        if (rc = tableNames(&irname, schema, candidate, false, taken); rc != 0) return names.list;
        if (taken.empty()) names.add(candidate);
        if (names.full()) return names.list;
        d = delimiterOf(*ir);  // the further names are delimited
    }

    // The successor of each numbered name of the target and schema, by
    // number, unless a table anywhere has it.
    const ZQSTRING before = d + base + "(", after = ")" + d;
    std::set<std::u16string> here, anywhere;
    if (rc = tableNames(&irname, schema, before, true, here); rc != 0) return names.list;
    if (rc = tableNames(nullptr, schema, before, true, anywhere); rc != 0) return names.list;
    std::vector<long> numbers;
    for (const std::u16string& name : here)
        if (long n = 0; qmd::numberIn(name, before, after, n)) numbers.push_back(n);
    std::sort(numbers.begin(), numbers.end());
    long next = 3;  // after the (2) name when no successor is free
    for (long n : numbers) {
        const ZQSTRING successor = before + ZQSTRING::number(n + 1) + after;
        if (anywhere.count(successor)) continue;
        names.add(successor);
        next = n + 2;
        if (names.full()) return names.list;
    }
    if (countNames <= 0) {
        rc = qmd::failure(qmd::kNotFound, kDRModule, "DataResource::getDefaultNameTable");
        return names.list;
    }
    // Further numbers, past those of the list and of the tables fetched.
    for (long k = next; !names.full(); ++k)
        if (const ZQSTRING name = before + ZQSTRING::number(k) + after; !anywhere.count(name)) names.add(name);
    return names.list;
}
