// ALTER TABLE name alteration...: one or more alterations, in the order
// written.
#include "ddlparser.h"

namespace kvt::sqlfront {

// Reads the alterations of one ALTER TABLE into a list that keeps their written order. No
// separator stands between alterations: tableAlteration takes one and leaves the token cursor on
// whatever follows, and the loop calls it again until the end of the tokens or a semicolon. The
// loop tests at its foot, so a table name with nothing after it fails instead of giving an empty
// list. The leading words choose a helper, which continues after the words already taken and
// receives the position read before them.
Statement Parser::alterTable(SourcePos pos) {
    AlterTable a;
    a.pos = pos;
    a.table = objectName();
    do {
        a.alterations.push_back(tableAlteration());
    } while (peek().kind != TokenKind::End && !isSymbol(";"));
    return a;
}

TableAlteration Parser::tableAlteration() {
    const SourcePos pos = here();
    if (accept("ADD")) return addAlteration();
    if (accept("DROP")) return dropAlteration(pos);
    if (accept("ALTER")) return alterColumn(pos);
    // isWords just looks, so dataCaptureClause still finds DATA CAPTURE at the cursor.
    if (isWords({"DATA", "CAPTURE"})) return SetDataCapture{dataCaptureClause(), pos};
    if (isWord("VOLATILE") || isWords({"NOT", "VOLATILE"})) {
        // NOT is consumed while the flag is set: NOT VOLATILE gives false and leaves VOLATILE for
        // the next line to take.
        SetVolatile v{.isVolatile = !accept("NOT"), .pos = pos};
        expect("VOLATILE");
        v.cardinality = accept("CARDINALITY");
        return v;
    }
    if (acceptWords({"ACTIVATE", "NOT", "LOGGED", "INITIALLY"}))
        return ActivateNotLoggedInitially{acceptWords({"WITH", "EMPTY", "TABLE"}), pos};
    if (accept("PCTFREE")) return SetPercentFree{static_cast<int32_t>(integer(99)), pos};
    if (accept("APPEND")) return SetAppend{appendClause(), pos};
    if (accept("LOCKSIZE")) return SetLockSize{lockSizeClause(), pos};
    if (acceptWords({"SET", "SUMMARY", "AS"})) return setSummary(pos);
    fail("ADD, DROP, ALTER, DATA CAPTURE, [NOT] VOLATILE, ACTIVATE NOT LOGGED INITIALLY, PCTFREE, APPEND, LOCKSIZE or "
         "SET SUMMARY");
}

// ADD [COLUMN] definition | ADD constraint
TableAlteration Parser::addAlteration() {
    // After the word COLUMN the constraint test is skipped, so what follows goes to
    // columnDefinition whatever word it begins with.
    if (!isWord("COLUMN") && isConstraintStart()) return AddConstraint{tableConstraint()};
    accept("COLUMN");
    return AddColumn{columnDefinition()};
}

// DROP PRIMARY KEY | DROP CONSTRAINT|FOREIGN KEY|UNIQUE|CHECK name
TableAlteration Parser::dropAlteration(SourcePos pos) {
    DropConstraint d;
    d.pos = pos;
    // The primary key has no name to read, so this form returns before name() below.
    if (acceptWords({"PRIMARY", "KEY"})) {
        d.kind = DropKind::PrimaryKey;
        return d;
    }
    if (accept("CONSTRAINT")) d.kind = DropKind::Constraint;
    else if (acceptWords({"FOREIGN", "KEY"})) d.kind = DropKind::ForeignKey;
    else if (accept("UNIQUE")) d.kind = DropKind::Unique;
    else if (accept("CHECK")) d.kind = DropKind::Check;
    else fail("PRIMARY KEY, CONSTRAINT, FOREIGN KEY, UNIQUE or CHECK");
    d.name = name();
    return d;
}

// ALTER [COLUMN] name SET DATA TYPE type | SET [WITH] DEFAULT [value] | DROP DEFAULT
// | SET EXPRESSION AS (expression) | ADD SCOPE name
TableAlteration Parser::alterColumn(SourcePos pos) {
    AlterColumn a;
    a.pos = pos;
    accept("COLUMN");
    a.column = name();
    if (acceptWords({"SET", "DATA", "TYPE"})) {
        a.change = ColumnChange::SetDataType;
        a.type = dataType();
    } else if (isWords({"SET", "DEFAULT"}) || isWords({"SET", "WITH", "DEFAULT"})) {
        // Steps past SET alone; defaultValue itself reads DEFAULT or WITH DEFAULT.
        ++m_at;
        a.change = ColumnChange::SetDefault;
        a.defaultValue = defaultValue();
    } else if (acceptWords({"DROP", "DEFAULT"})) {
        a.change = ColumnChange::DropDefault;
    } else if (acceptWords({"SET", "EXPRESSION", "AS"})) {
        a.change = ColumnChange::SetExpression;
        expectSymbol("(");
        a.expression = expression();
        expectSymbol(")");
    } else if (acceptWords({"ADD", "SCOPE"})) {
        a.change = ColumnChange::AddScope;
        a.scope = objectName();
    } else {
        fail("SET DATA TYPE, SET DEFAULT, DROP DEFAULT, SET EXPRESSION or ADD SCOPE");
    }
    return a;
}

// SET SUMMARY AS DEFINITION ONLY | AS (query) DATA INITIALLY DEFERRED
// [REFRESH DEFERRED|IMMEDIATE] [ENABLE|DISABLE QUERY OPTIMIZATION]
TableAlteration Parser::setSummary(SourcePos pos) {
    SetSummary s;
    s.pos = pos;
    // DEFINITION ONLY ends the alteration, so the query and the clauses after it keep their
    // initial values.
    if (acceptWords({"DEFINITION", "ONLY"})) {
        s.definitionOnly = true;
        return s;
    }
    s.query = parenthesisedText();
    expectWords({"DATA", "INITIALLY", "DEFERRED"});
    if (isWord("REFRESH")) s.refresh = refreshClause();
    // Called without a test, unlike refreshClause, so queryOptimization has to cope with its
    // clause being absent.
    s.queryOptimization = queryOptimization();
    return s;
}

}  // namespace kvt::sqlfront
