#include "findcondition.h"

#include <string>

#include "DIRBase.h"
#include "FindObject.h"
#include "controlddl.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

// The search operators, as the statement gets them.
constexpr const char* kOperators[] = {
    "LIKE", "NOT LIKE", "=", "<>", "<", "<=", ">", ">=",
    "IS NULL", "IS NOT NULL", "BETWEEN", "NOT BETWEEN", "IN", "NOT IN",
};

constexpr char16_t kQuote = u'\'';
constexpr std::size_t kNone = ZQSTRING::npos;

bool isOneOf(const ZQSTRING& op, const char* a, const char* b) {
    return op == ZQSTRING(a) || op == ZQSTRING(b);
}
bool isNullTest(const ZQSTRING& op) { return isOneOf(op, "IS NULL", "IS NOT NULL"); }
bool isList(const ZQSTRING& op) { return isOneOf(op, "IN", "NOT IN"); }
bool isRange(const ZQSTRING& op) { return isOneOf(op, "BETWEEN", "NOT BETWEEN"); }

ZQSTRING leftTrimmed(const ZQSTRING& s) {
    const std::size_t first = s.find_first_not_of(u' ');
    return first == kNone ? ZQSTRING() : ZQSTRING(s.substr(first));
}

ZQSTRING trimmed(const ZQSTRING& s) {
    const ZQSTRING left = leftTrimmed(s);
    return left.empty() ? left : ZQSTRING(left.substr(0, left.find_last_not_of(u' ') + 1));
}

// The operator in the spelling of the list, or empty when it is none of them.
ZQSTRING searchOperator(const ZQSTRING& text) {
    ZQSTRING upper = trimmed(text);
    upper.toUpper();
    for (const char* op : kOperators)
        if (upper == ZQSTRING(op)) return upper;
    return ZQSTRING();
}

// Reads the numeric forms that a number column takes.
class NumberReader {
public:
    explicit NumberReader(const ZQSTRING& text) : s_(text) {}

    bool number() {
        blanks();
        if (at(u'+') || at(u'-')) ++i_;
        const std::size_t digits = run();
        std::size_t fraction = 0;
        if (at(u'.')) {
            ++i_;
            fraction = run();
        }
        if (digits + fraction == 0) return false;
        if (at(u'e') || at(u'E')) {
            ++i_;
            if (at(u'+') || at(u'-')) ++i_;
            if (run() == 0) return false;
        }
        blanks();
        return true;
    }
    bool take(char16_t c) {
        blanks();
        if (!at(c)) return false;
        ++i_;
        blanks();
        return true;
    }
    // The word AND in any case, with a blank on each side.
    bool andWord() {
        if (i_ == 0 || s_[i_ - 1] != u' ' || s_.size() < i_ + 4) return false;
        ZQSTRING word = s_.substr(i_, 3);
        word.toUpper();
        if (word != ZQSTRING("AND") || s_[i_ + 3] != u' ') return false;
        i_ += 3;
        return true;
    }
    bool done() const { return i_ == s_.size(); }

private:
    bool at(char16_t c) const { return i_ < s_.size() && s_[i_] == c; }
    void blanks() {
        while (at(u' ')) ++i_;
    }
    std::size_t run() {
        const std::size_t start = i_;
        while (i_ < s_.size() && s_[i_] >= u'0' && s_[i_] <= u'9') ++i_;
        return i_ - start;
    }

    const ZQSTRING& s_;
    std::size_t i_ = 0;
};

// Whether a number column can take the value with the operator.
bool numericValueFits(const ZQSTRING& op, const ZQSTRING& value) {
    if (isNullTest(op)) return true;  // the value is not written
    NumberReader r(value);
    if (isRange(op)) return r.number() && r.andWord() && r.number() && r.done();
    if (!isList(op)) return r.number() && r.done();
    if (!r.take(u'(')) return false;
    do {
        if (!r.number()) return false;
    } while (r.take(u','));
    return r.take(u')') && r.done();
}

ZQRC formFailure(const FindConditionForm& form, int code, const char* method,
                 const FailureTokens& tokens = {}) {
    return qmd::failure(code, form.module, (std::string(form.qmdClass) + "::" + method).c_str(),
                        tokens);
}

ZQRC refused(const FindConditionForm& form, int code, const ZQSTRING& text,
             const ZQSTRING& attribute) {
    return formFailure(form, code, "buildFindInfoBase", {text, attribute});
}

// The position of the quote that closes an item in r: the first quote, or in
// the steps' form the first one that is not doubled.
std::size_t closingQuote(const ZQSTRING& r, bool pairs) {
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (r[i] != kQuote) continue;
        if (pairs && i + 1 < r.size() && r[i + 1] == kQuote) {
            ++i;
            continue;
        }
        return i;
    }
    return kNone;
}

// The value, or what lies between its enclosing quotes.
ZQSTRING unquoted(const FindConditionForm& form, const ZQSTRING& value) {
    const bool enclosed = !value.empty() && (value.front() == kQuote || value.back() == kQuote);
    ZQSTRING inner = value;
    // The first and the last character go (a value quoted at one end only
    // loses the other end's character too); the steps keep short values.
    if (enclosed && (!form.stepForm || value.size() > 2))
        inner = value.size() >= 2 ? ZQSTRING(value.substr(1, value.size() - 2)) : ZQSTRING();
    return inner;
}

// A text value as a literal: the value or what lies between its enclosing
// quotes, every quote in it doubled, in quotes.
ZQSTRING literal(const FindConditionForm& form, const ZQSTRING& value) {
    const ZQSTRING inner = unquoted(form, value);
    ZQSTRING doubled;
    DIRBase::getNameSingleQ(inner, doubled);
    return "'" + doubled + "'";
}

// One condition's term, appended to text.
ZQRC appendTerm(const FindConditionForm& form, const SqlDialect& d, const SearchCriteria* c,
                ZQSTRING& text, ZQRC& rc) {
    if (!c) return refused(form, qmd::kUnknownAttribute, ZQSTRING(), ZQSTRING());
    const ZQSTRING attribute = c->getAttributeName();
    const findElement e = FindObject::getFindInformation(attribute, form.qmdClass, rc);
    if (rc != 0) return rc;
    if (e.columnName.empty())
        return refused(form, qmd::kUnknownAttribute, attribute, form.qmdClass);
    ZQSTRING column;
    if (ZQRC checked = d.identifier(e.columnName, column); checked != 0) return checked;
    if (form.qualify) column = "a." + column;
    const ZQSTRING op = searchOperator(c->getOperatorExp());
    if (op.empty()) return refused(form, qmd::kOperatorRefused, c->getOperatorExp(), attribute);
    ZQSTRING value = c->getComparisonValue();
    if (form.translate) value = form.translate(e.findIdentifier, value);
    const bool fits = e.quotes != 0 ? value.find(u'\0') == kNone : numericValueFits(op, value);
    if (!fits) return refused(form, qmd::kValueRefused, value, attribute);

    // A quoted attribute over a column that is not text: compared through
    // its text form, or an integer in order as a number.
    SqlType type = SqlType::Varchar;
    const bool typed = e.quotes != 0 && form.table && metadataColumnType(form.table, e.columnName, type) &&
                       (type == SqlType::Smallint || type == SqlType::Integer || type == SqlType::Bigint ||
                        type == SqlType::Timestamp);
    const bool integer = typed && type != SqlType::Timestamp;
    if (integer && (isRange(op) || op == ZQSTRING("<") || op == ZQSTRING("<=") || op == ZQSTRING(">") ||
                    op == ZQSTRING(">="))) {
        ZQSTRING number = isRange(op) ? value : unquoted(form, value);
        if (isRange(op)) {
            ZQSTRING bare;  // the bounds without their quotes
            for (char16_t ch : number)
                if (ch != kQuote) bare += ch;
            number = bare;
        }
        if (!numericValueFits(op, number)) return refused(form, qmd::kValueRefused, value, attribute);
        text += ZQSTRING("( ") + column + " " + op + " " + trimmed(number) + ") ";
        return ZQRC();
    }
    const ZQSTRING compared = typed ? d.textForm(column, type) : column;

    text += u"( ";
    if (e.quotes == 0) {
        text += column + " " + op;
        if (!isNullTest(op)) text += " " + value;
        text += form.stepForm ? u") " : u")";
        return ZQRC();
    }
    ZQRC written;
    if (isNullTest(op))
        text += column + " " + op;
    else if (isList(op))
        written = buildWhereIn(form, d, value, compared, op, text);
    else if (isRange(op))
        written = buildWhereBetween(form, d, value, compared, op, text);
    else
        text += " " + d.lowerCase(compared + " ") + " " + op + " " +
                d.lowerCase(" " + literal(form, value)) + " ";
    text += u") ";
    return written;
}

// The criteria's terms appended to text, joined by AND or OR; a failure in rc.
void appendTerms(const FindConditionForm& form, const SqlDialect& d, const ZQLIST<SearchCriteria*>* findList,
                 int andSeparator, ZQSTRING& text, ZQRC& rc) {
    const std::size_t n = findList ? findList->entries() : 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) text += andSeparator != 0 ? u" AND " : u" OR ";
        if (ZQRC term = appendTerm(form, d, (*findList)[i], text, rc); term != 0) {
            rc = term;
            return;
        }
    }
}

}  // namespace

ZQSTRING buildFindCondition(const FindConditionForm& form, const SqlDialect& d,
                            const ZQLIST<SearchCriteria*>* findList, int andSeparator, ZQRC& rc) {
    QmdTrace trace("buildFindCondition");
    if (rc != 0) return ZQSTRING();
    ZQSTRING text = " where ";
    appendTerms(form, d, findList, andSeparator, text, rc);
    return rc == 0 ? text : ZQSTRING();
}

ZQRC buildWhereIn(const FindConditionForm& form, const SqlDialect& d, const ZQSTRING& value,
                  const ZQSTRING& column, const ZQSTRING& oper, ZQSTRING& whereClause) {
    auto fail = [&](int code) { return formFailure(form, code, "buildWhereIn"); };
    if (value.empty() || value[0] != kQuote) return fail(qmd::kInNoQuote);
    whereClause += " " + d.lowerCase(column + " ") + " " + oper + "(";
    ZQSTRING rest = value.substr(1);
    for (;;) {
        const std::size_t close = closingQuote(rest, form.stepForm);
        if (close == kNone) return fail(qmd::kInUnclosed);
        whereClause += " " + d.lowerCase("'" + rest.substr(0, close + 1));
        rest = leftTrimmed(rest.substr(close + 1));
        // Text after the last item that holds no comma is not written.
        const std::size_t comma = rest.find(u',');
        if (comma == kNone) break;
        if (comma != 0) return fail(qmd::kInNoComma);
        whereClause += u",";
        rest = leftTrimmed(rest.substr(1));
        if (rest.empty() || rest[0] != kQuote) return fail(qmd::kInItemNoQuote);
        rest = rest.substr(1);
    }
    whereClause += u")";
    return ZQRC();
}

ZQRC buildWhereBetween(const FindConditionForm& form, const SqlDialect& d, const ZQSTRING& value,
                       const ZQSTRING& column, const ZQSTRING& oper, ZQSTRING& whereClause) {
    auto fail = [&](int code) { return formFailure(form, code, "buildWhereBetween"); };
    if (value.empty() || value[0] != kQuote) return fail(qmd::kBetweenNoQuote);
    ZQSTRING lower = value;
    lower.toLower();  // so that "and" may come in any case
    ZQSTRING rest = lower.substr(1);
    whereClause += " " + d.lowerCase(column + " ") + " " + oper;
    std::size_t close = closingQuote(rest, form.stepForm);
    if (close == kNone) return fail(qmd::kBetweenUnclosed);
    whereClause += " " + d.lowerCase("'" + rest.substr(0, close + 1));
    rest = leftTrimmed(rest.substr(close + 1));
    if (rest.compare(0, 3, u"and") != 0) return fail(qmd::kBetweenNoAnd);
    whereClause += u" and ";
    rest = leftTrimmed(rest.substr(3));
    if (rest.empty() || rest[0] != kQuote) return fail(qmd::kBetweenUpperNoQuote);
    rest = rest.substr(1);
    close = closingQuote(rest, form.stepForm);
    if (close == kNone) return fail(qmd::kBetweenUnclosed);
    whereClause += " " + d.lowerCase("'" + rest.substr(0, close + 1));
    if (!trimmed(rest.substr(close + 1)).empty()) return fail(qmd::kBetweenTrailing);
    return ZQRC();
}

namespace {

// The condition on a table's row that keeps the kinds asked, as " where "
// and the condition; empty for every kind. Files are the tables of flat-file
// sources and targets; a view of a flat-file one is neither file nor table.
ZQSTRING tableKindClause(TableKinds kinds, const ZQSTRING& inforesource) {
    const ZQSTRING files = "irname in (select name from " + inforesource + " where dbtype = 'Flat File LAN')";
    struct Kind {
        TableKinds kinds;
        ZQSTRING clause;
    };
    const Kind clauses[] = {
        {.kinds = {.views = true, .files = false, .tables = false}, .clause = " where viewFlag=1"},
        {.kinds = {.views = false, .files = true, .tables = false}, .clause = " where " + files},
        {.kinds = {.views = true, .files = true, .tables = false}, .clause = " where viewFlag=1 OR " + files},
        {.kinds = {.views = false, .files = false, .tables = true},
         .clause = " where viewFlag <>1 and irname not in (select name from " + inforesource +
                   " where dbtype = 'Flat File LAN')"},
        {.kinds = {.views = true, .files = false, .tables = true},
         .clause = " where irname not in (select name from " + inforesource + " where dbtype = 'Flat File LAN')"},
        {.kinds = {.views = false, .files = true, .tables = true}, .clause = " where viewFlag <>1"},
    };
    for (const Kind& k : clauses)
        if (k.kinds.views == kinds.views && k.kinds.files == kinds.files && k.kinds.tables == kinds.tables)
            return k.clause;
    return ZQSTRING();  // every kind, or none named
}

// The restriction's clause over the relation table; the marked form when
// marked, the bare one otherwise.
ZQSTRING restrictionClause(SearchRestriction restriction, bool marked, TableKinds kinds, ZQRC& rc) {
    ZQSTRING relationship, inforesource, dataresource;
    rc = qmd::controlTable(qmd::controlConnection(), "relationship", relationship);
    if (rc == 0) rc = qmd::controlTable(qmd::controlConnection(), "inforesource", inforesource);
    if (rc == 0) rc = qmd::controlTable(qmd::controlConnection(), "dataresource", dataresource);
    if (rc != 0) return ZQSTRING();
    const ZQSTRING held = " and rztid in (select target_rztid from " + relationship + " where relation_name = '";
    // The columns (DR_TO_Attr_Rel targets) of the tables of the kinds asked
    // that the owners' relation rows hold (none given: of any table).
    const auto columnsOf = [&](const ZQSTRING& owners, TableKinds taken) {
        ZQSTRING clause = held + "DR_TO_Attr_Rel'";
        if (!owners.empty())
            clause += " and source_rztid in (select target_rztid from " + relationship + " where relation_name = '" +
                      owners + ")";
        return clause + " and source_rztid in (select rztid from " + dataresource +
               tableKindClause(taken, inforesource) + ")) ";
    };
    const ZQSTRING byMarker = marked ? ZQSTRING(" and source_rztid = ?") : ZQSTRING();
    switch (restriction) {
    case SearchRestriction::None:
        return ZQSTRING();
    case SearchRestriction::Subject:
        return marked ? held + "Process_TO_DR' and source_rztid in (select target_rztid from " + relationship +
                            " where relation_name='COLL_TO_Process' and source_rztid = ?)) "
                      : held + "Process_TO_DR') ";
    case SearchRestriction::Process:
        return held + (marked ? "Process_TO_DR' and source_rztid = ?)  " : "Process_TO_DR')  ");
    case SearchRestriction::Source:
    case SearchRestriction::Target:
        if (marked) return held + "IR_TO_DR_Rel' and source_rztid = ?)  ";
        return held + "IR_TO_DR_Rel' and source_rztid in (select rztid from " + inforesource +
               (restriction == SearchRestriction::Source ? " where iswarehouse=0))  " : " where iswarehouse=1))  ");
    case SearchRestriction::StarSchema:
        return held + (marked ? "StarSchema_TO_DR' and source_rztid =?)" : "StarSchema_TO_DR')  ");
    case SearchRestriction::StepsOfSubject:
        if (marked)
            return held + "Process_TO_BV' and source_rztid in (select target_rztid from " + relationship +
                   " where relation_name ='COLL_TO_Process' and source_rztid =  ?)) ";
        return held + "Process_TO_BV')  ";
    case SearchRestriction::StepsOfProcess:
        return held + (marked ? "Process_TO_BV' and source_rztid = ?) " : "Process_TO_BV') ");
    case SearchRestriction::ColumnsOfProcess:
        return columnsOf("Process_TO_DR'" + byMarker, kinds);
    case SearchRestriction::ColumnsOfSubject:
        return columnsOf(!marked ? ZQSTRING("Process_TO_DR'")
                                 : "Process_TO_DR' and source_rztid in (select target_rztid from " + relationship +
                                       " where relation_name='COLL_TO_Process' and source_rztid = ?)",
                         kinds);
    case SearchRestriction::ColumnsOfSource:
    case SearchRestriction::ColumnsOfTarget:
        return columnsOf(marked ? "IR_TO_DR_Rel'" + byMarker
                                : "IR_TO_DR_Rel' and source_rztid in (select rztid from " + inforesource +
                                      (restriction == SearchRestriction::ColumnsOfSource ? " where iswarehouse=0)"
                                                                                         : " where iswarehouse=1)"),
                         kinds);
    case SearchRestriction::ColumnsOfStarSchema:
        // A star schema's tables are taken whatever their kind.
        return columnsOf("StarSchema_TO_DR'" + byMarker, TableKinds{});
    case SearchRestriction::ColumnsOfTables:
        return columnsOf(ZQSTRING(), kinds);
    }
    return ZQSTRING();
}

}  // namespace

SearchCondition buildSearchCondition(const FindConditionForm& form, const SqlDialect& d,
                                     const ZQLIST<SearchCriteria*>* findList, int andSeparator,
                                     SearchRestriction restriction, DIRBase* marked, ZQRC& rc,
                                     TableKinds kinds) {
    QmdTrace trace("buildSearchCondition");
    // What matches nothing stands in for a condition that could not be built.
    const SearchCondition nothing(" where 1 = 0", nullptr);
    if (rc != 0) return nothing;
    // The terms in parentheses, so that the restriction holds for all of
    // them when they are joined by OR.
    ZQSTRING text = " where (";
    appendTerms(form, d, findList, andSeparator, text, rc);
    if (rc != 0) return nothing;
    text += !findList || findList->entries() == 0 ? u"1 = 1)" : u")";
    if (restriction == SearchRestriction::None) marked = nullptr;
    text += restrictionClause(restriction, marked != nullptr, kinds, rc);
    const bool bySubject = restriction == SearchRestriction::Subject ||
                           restriction == SearchRestriction::StepsOfSubject ||
                           restriction == SearchRestriction::ColumnsOfSubject;
    const bool byOwner =
        restriction == SearchRestriction::ColumnsOfProcess || restriction == SearchRestriction::ColumnsOfStarSchema;
    return rc == 0 ? SearchCondition(text, marked, bySubject, byOwner) : nothing;
}
