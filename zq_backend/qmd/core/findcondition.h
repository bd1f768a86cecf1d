// The find queries of the metadata classes (tables and files, columns,
// steps) turn the conditions of the find dialog, an ordered list of
// SearchCriteria, into the condition of their select: " where " and one
// bracketed term per condition, joined by AND or OR. Each term names the
// column that the class's search attribute stands for (FindObject) and
// compares it by the attribute's quoting: text columns lower-cased on both
// sides, as a quoted literal, an IN list or a BETWEEN range; number columns
// with the value as written.
//
// The conditions come from users, so nothing in them can change what the
// statement does: the operator must be one of the search operators
// (compared without regard to case, written in capitals); the column is
// the attribute's, and must be a plain name; a value for a number column
// must be a number (an IN list of numbers, two numbers joined by AND); a
// text value is written as a literal whose quotes are all doubled, and the
// items of IN lists and ranges end at their closing quote.
//
// Failures (domain metadata, the form's executable name): 3803 an operator
// that is not a search operator, 3808 a value its column cannot take (tokens:
// the text refused, the attribute), 3809 an attribute the class does not have
// (tokens: the attribute, the class), 3792 to 3795 from IN lists and 3796 to 3800 from ranges (no
// tokens), the dialect's refusal of a column name, and the cache's load
// failure. The result is then the empty text.
#pragma once

#include <utility>

#include "FindAttributeKVT.h"
#include "SearchCriteria.h"
#include "SqlDialect.h"
#include "ZQLIST.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// How one metadata class writes its conditions.
struct FindConditionForm {
    const char* qmdClass;   // the class of the search attributes ("DataResource", ...)
    const char* module;     // executable name of the failures ("QMDPDRES", ...)
    bool qualify = false;   // every column as "a." and the column
    // The steps' form: a doubled quote inside an IN or range item belongs
    // to it, a quoted value of one or two characters is kept whole, and a
    // number column's term is closed with ") ".
    bool stepForm = false;
    // Turns a value of the attribute before it is used (the steps' mode
    // numbers into mode texts); null: values as given.
    ZQSTRING (*translate)(findType identifier, const ZQSTRING& value) = nullptr;
    // The metadata table whose definition (controlddl.h) gives the types of
    // the quoted attributes' columns: an integer or time-stamp column is
    // compared through the dialect's text form of it, the same text on every
    // back end, and an integer column with <, <=, >, >= or a range as a
    // number (a value that is none is refused). Null: every column as text.
    const char* table = nullptr;
};

// " where " and the terms; andSeparator not 0 joins them with AND, else OR.
// An empty (or missing) list gives " where ". On a failure the empty text
// with the failure in rc (a failure rc holds on entry ends it too).
ZQSTRING buildFindCondition(const FindConditionForm& form, const SqlDialect& dialect,
                            const ZQLIST<SearchCriteria*>* findList, int andSeparator, ZQRC& rc);

// Append the comparison of a text column with an IN list ('a', 'b') or a
// range ('a' and 'b') to whereClause; a failure leaves what was appended.
ZQRC buildWhereIn(const FindConditionForm& form, const SqlDialect& dialect, const ZQSTRING& value,
                  const ZQSTRING& column, const ZQSTRING& oper, ZQSTRING& whereClause);
ZQRC buildWhereBetween(const FindConditionForm& form, const SqlDialect& dialect,
                       const ZQSTRING& value, const ZQSTRING& column, const ZQSTRING& oper,
                       ZQSTRING& whereClause);

class DIRBase;

// The fixed restrictions that the searches add to their criteria. The
// table searches: the tables held by a process (of a subject area), of a
// source or target, of a star schema. The step searches: the steps held by
// a process (of a subject area). The column searches: the columns of the
// tables held by a process (of a subject area), of a source (any source),
// of a target (any target), of a star schema, or of any table. Each has one
// form without and one with a marker; without a marker a subject's
// restriction is its process's (any process).
enum class SearchRestriction {
    None, Subject, Process, Source, Target, StarSchema,
    StepsOfSubject, StepsOfProcess, ColumnsOfSubject, ColumnsOfProcess,
    ColumnsOfSource, ColumnsOfTarget, ColumnsOfStarSchema, ColumnsOfTables,
};

// The kinds of tables whose columns a column search takes (not the star
// schemas'): views, files (tables of flat-file sources and targets) and
// ordinary tables. All, or none, take every table.
struct TableKinds {
    bool views = true;
    bool files = true;
    bool tables = true;
};

// A finished search condition as the owner searches of the source and
// target definitions and of the processes take it: " where ", the
// criteria's terms (checked literals only), a fixed restriction clause, and
// the object whose id fills the clause's one marker (null: the clause
// without marker). Only buildSearchCondition makes one, so no free text
// reaches those statements.
class SearchCondition {
public:
    const ZQSTRING& text() const { return text_; }
    DIRBase* marked() const { return marked_; }
    // The subject whose id fills the marker of a subject's restriction;
    // null for every other condition.
    DIRBase* subject() const { return bySubject_ ? marked_ : nullptr; }
    // The one owner of the found columns that a column search restricted to
    // a process or a star schema names; null for every other condition. An
    // owner search over the condition keeps that owner alone.
    DIRBase* owner() const { return byOwner_ ? marked_ : nullptr; }

private:
    SearchCondition(ZQSTRING text, DIRBase* marked, bool bySubject = false, bool byOwner = false)
        : text_(std::move(text)), marked_(marked), bySubject_(bySubject && marked), byOwner_(byOwner && marked) {}
    friend SearchCondition buildSearchCondition(const FindConditionForm&, const SqlDialect&,
                                                const ZQLIST<SearchCriteria*>*, int,
                                                SearchRestriction, DIRBase*, ZQRC&, TableKinds);

    ZQSTRING text_;
    DIRBase* marked_ = nullptr;
    bool bySubject_ = false;
    bool byOwner_ = false;
};

// " where ", the criteria's terms in one pair of parentheses (no criteria:
// every row), then the restriction's clause; a column restriction takes
// the columns of the tables of the kinds asked. A failure leaves it in rc
// and gives a condition that matches nothing.
SearchCondition buildSearchCondition(const FindConditionForm& form, const SqlDialect& dialect,
                                     const ZQLIST<SearchCriteria*>* findList, int andSeparator,
                                     SearchRestriction restriction, DIRBase* marked, ZQRC& rc,
                                     TableKinds kinds = {});
