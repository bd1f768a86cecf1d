// CREATE TABLE in its three forms, CREATE SUMMARY TABLE, and the column
// definitions, constraints and table options that they share with ALTER
// TABLE (parsealtertable.cpp).
#include "ddlparser.h"

namespace kvt::sqlfront {

// Reads what follows CREATE TABLE, whose first words the caller has already taken; pos is where
// the statement began. The word after the table name picks the form: LIKE copies another table, OF
// names a type, and anything else must open a column list, in which case table.form keeps its
// initial value. The three forms meet again at the table options. Tokens after the last option
// stay unread for the caller.
Statement Parser::createTable(SourcePos pos) {
    CreateTable table;
    table.pos = pos;
    table.table = objectName();
    if (accept("LIKE")) {
        table.form = TableForm::Like;
        table.likeTable = objectName();
        // copyOptions() stops at the first word that is neither INCLUDING nor EXCLUDING, so the
        // table options behind it are left for tableOptions().
        table.copyOptions = copyOptions();
    } else if (accept("OF")) {
        table.form = TableForm::Typed;
        typedTableBody(table);
    } else {
        tableElements(table);
    }
    table.options = tableOptions();
    return table;
}

// The do-while asks for at least one element, and for another after each comma.
// isConstraintStart() only looks ahead, so whichever method is chosen still finds the first word
// of its element.
void Parser::tableElements(CreateTable& table) {
    expectSymbol("(");
    do {
        if (isConstraintStart())
            table.constraints.push_back(tableConstraint());
        else
            table.columns.push_back(columnDefinition());
    } while (acceptSymbol(","));
    expectSymbol(")");
}

// OF type [UNDER table INHERIT SELECT PRIVILEGES | HIERARCHY name]
// [(REF IS column USER GENERATED, column WITH OPTIONS ..., constraint)]
void Parser::typedTableBody(CreateTable& table) {
    table.ofType = objectName();
    if (accept("UNDER")) {
        table.underTable = objectName();
        // UNDER is accepted only together with these three words; they are checked but not stored.
        expectWords({"INHERIT", "SELECT", "PRIVILEGES"});
    } else if (accept("HIERARCHY")) {
        table.hierarchy = objectName();
    }
    // The parenthesised part is optional here, unlike in tableElements(). Without it the current
    // token is left for tableOptions().
    if (!acceptSymbol("(")) return;
    do {
        // The position is kept before the clause is read, so that once() gets the start of a
        // repeated clause and not its end.
        const size_t clause = m_at;
        if (isWords({"REF", "IS"})) {
            // An empty refIsColumn stands for a clause not yet read, so no separate flag is
            // needed.
            once(!table.refIsColumn.empty(), "REF IS", clause);
            // Steps over REF IS, which isWords() has matched but not taken.
            m_at += 2;
            table.refIsColumn = name();
            expectWords({"USER", "GENERATED"});
        } else if (isConstraintStart()) {
            table.constraints.push_back(tableConstraint());
        } else {
            ColumnWithOptions c;
            c.pos = here();
            c.name = name();
            expectWords({"WITH", "OPTIONS"});
            columnOptions(c.options, c.name);
            // columnOptions() returns quietly when it finds no option. Comparing with a default
            // value catches `C WITH OPTIONS` with nothing behind it; a lone NOT LOGGED passes,
            // because it fills the optional logged with false.
            if (c.options == ColumnOptions{}) fail("a column option");
            table.withOptions.push_back(std::move(c));
        }
    } while (acceptSymbol(","));
    expectSymbol(")");
}

// The name goes along to columnOptions() because a key written after the type has to record which
// column it belongs to.
ColumnDefinition Parser::columnDefinition() {
    ColumnDefinition c;
    c.pos = here();
    c.name = name();
    c.type = columnType();
    columnOptions(c.options, c.name);
    return c;
}

// The options after a column's type, in any order, each at most once.
void Parser::columnOptions(ColumnOptions& o, const std::string& column) {
    // Ends at the first token that starts no option, usually the comma or closing parenthesis,
    // which stays unread for the caller.
    for (;;) {
        const size_t clause = m_at;
        // NOT can begin NOT NULL, NOT LOGGED or NOT COMPACT. The tests compare both words before
        // taking either, so a NOT that belongs to a later branch is still there when that branch
        // is tried.
        if (acceptWords({"NOT", "NULL"})) {
            once(o.notNull, "NOT NULL", clause);
            o.notNull = true;
        } else if (isWords({"WITH", "DEFAULT"}) || isWord("DEFAULT")) {
            once(o.defaultValue.has_value(), "DEFAULT", clause);
            o.defaultValue = defaultValue();
        } else if (isWord("GENERATED")) {
            once(o.generated.has_value(), "GENERATED", clause);
            o.generated = generation();
        } else if (isWord("LOGGED") || isWords({"NOT", "LOGGED"})) {
            once(o.logged.has_value(), "LOGGED", clause);
            // accept("NOT") takes the word if it is there, so NOT LOGGED stores false and LOGGED
            // stores true. An empty optional still means that neither was written. COMPACT works
            // the same way.
            o.logged = !accept("NOT");
            expect("LOGGED");
        } else if (isWord("COMPACT") || isWords({"NOT", "COMPACT"})) {
            once(o.compact.has_value(), "COMPACT", clause);
            o.compact = !accept("NOT");
            expect("COMPACT");
        } else if (isWord("LINKTYPE")) {
            once(o.datalink.has_value(), "LINKTYPE", clause);
            o.datalink = datalinkOptions();
        } else if (!columnConstraint(column, o.constraints)) {
            return;
        }
    }
}

// [CONSTRAINT name] PRIMARY KEY | UNIQUE | REFERENCES ... | CHECK (...) of
// one column: a key or foreign key on that column alone.
bool Parser::columnConstraint(const std::string& column, std::vector<Constraint>& constraints) {
    Constraint c;
    c.pos = here();
    // Remembered because CONSTRAINT and the name are then already consumed, and returning false is
    // no longer possible without losing them.
    const bool named = accept("CONSTRAINT");
    if (named) c.name = name();
    if (acceptWords({"PRIMARY", "KEY"})) {
        c.kind = ConstraintKind::PrimaryKey;
    } else if (accept("UNIQUE")) {
        c.kind = ConstraintKind::Unique;
    } else if (isWord("REFERENCES")) {
        // REFERENCES is left in place, since referencesClause() expects it as its first word both
        // here and after FOREIGN KEY (columns).
        c.kind = ConstraintKind::ForeignKey;
        referencesClause(c);
    } else if (accept("CHECK")) {
        c.kind = ConstraintKind::Check;
        expectSymbol("(");
        c.check = expression();
        expectSymbol(")");
    } else {
        // After CONSTRAINT name a constraint has to follow. Without a name nothing was read, and
        // false tells columnOptions() that its list is over.
        if (named) fail("PRIMARY KEY, UNIQUE, REFERENCES or CHECK");
        return false;
    }
    // Gives the constraint the shape that tableConstraint() builds: `ID INTEGER PRIMARY KEY`
    // yields a primary key whose columns are {ID}. A CHECK has its condition instead and leaves
    // columns empty.
    if (c.kind != ConstraintKind::Check) c.columns = {column};
    constraints.push_back(std::move(c));
    return true;
}

// WITH is optional, so the result of accept() is ignored; DEFAULT is required. The position is
// that of WITH where it is written.
DefaultValue Parser::defaultValue() {
    DefaultValue d;
    d.pos = here();
    accept("WITH");
    expect("DEFAULT");
    d.value = defaultConstant();
    return d;
}

// GENERATED ALWAYS | BY DEFAULT AS IDENTITY [(options)] | AS (expression)
Generation Parser::generation() {
    Generation g;
    g.pos = here();
    expect("GENERATED");
    g.always = accept("ALWAYS");
    // Without ALWAYS the words BY DEFAULT must be there, so always == false stands for a written
    // BY DEFAULT and not for a missing word.
    if (!g.always) expectWords({"BY", "DEFAULT"});
    expect("AS");
    if (accept("IDENTITY")) {
        g.identity = true;
        // The parenthesis is only looked at, because identityOptions() expects to read it.
        // IDENTITY without a list leaves the options at their initial values.
        if (isSymbol("(")) g.identityOptions = identityOptions();
        return g;
    }
    expectSymbol("(");
    // The expression is kept twice, as a tree and as the characters it was written with. Its first
    // token has to be noted before expression() moves on.
    const Token& first = peek();
    g.expression = expression();
    // m_at now stands just past the expression, so the token before it is the last one. This must
    // come before the closing parenthesis is read, or that would be taken as the end.
    const Token& last = m_tokens[m_at - 1];
    // With `(A + 10)` opening at offset 40, A is at 41 and 10 is at 45 with length 2: 45 + 2 - 41
    // = 6 characters, "A + 10". Blanks inside are kept and the outer parentheses are not;
    // generationText() adds its own.
    g.expressionText.text = std::string(m_text.substr(first.offset, last.offset + last.length - first.offset));
    expectSymbol(")");
    return g;
}

// ( START WITH n, INCREMENT BY n, CACHE n | NO CACHE ): in any order, each
// once, separated by commas or blanks.
IdentityOptions Parser::identityOptions() {
    IdentityOptions o;
    expectSymbol("(");
    // An empty pair of parentheses is refused, since the body runs before the closing one is
    // looked for.
    do {
        const size_t clause = m_at;
        if (acceptWords({"START", "WITH"})) {
            once(o.startWith.has_value(), "START WITH", clause);
            o.startWith = integerText();
        } else if (acceptWords({"INCREMENT", "BY"})) {
            once(o.incrementBy.has_value(), "INCREMENT BY", clause);
            o.incrementBy = integerText();
        } else if (isWord("CACHE") || isWords({"NO", "CACHE"})) {
            // CACHE n and NO CACHE are one option in two spellings, so either of them rules out a
            // second one of either kind.
            once(o.cache.has_value() || o.noCache, "CACHE", clause);
            if (acceptWords({"NO", "CACHE"})) {
                o.noCache = true;
            } else {
                // The outer test has matched and NO CACHE has not, so the current word must be
                // CACHE.
                ++m_at;
                // The bound of INT32_MAX makes the cast lossless.
                o.cache = static_cast<int32_t>(integer(INT32_MAX));
            }
        } else {
            fail("START WITH, INCREMENT BY, CACHE or NO CACHE");
        }
        // The comma may be missing, so `START WITH 1 INCREMENT BY 1` reads the same as the form
        // with a comma.
        acceptSymbol(",");
    } while (!acceptSymbol(")"));
    return o;
}

// LINKTYPE URL [NO LINK CONTROL | FILE LINK CONTROL (INTEGRITY ALL READ
// PERMISSION FS|DB WRITE PERMISSION FS|BLOCKED RECOVERY YES|NO ON UNLINK
// RESTORE|DELETE | MODE KVTOPTIONS)]
DatalinkOptions Parser::datalinkOptions() {
    DatalinkOptions d;
    d.pos = here();
    expectWords({"LINKTYPE", "URL"});
    // Returns both for a written NO LINK CONTROL and for no control clause at all, so the two give
    // the same options. Past this line FILE LINK CONTROL has been read.
    if (acceptWords({"NO", "LINK", "CONTROL"}) || !acceptWords({"FILE", "LINK", "CONTROL"})) return d;
    d.control = LinkControl::File;
    // The MODE form leaves the single permissions at their initial values; control is set before
    // it so that it still counts as file control.
    if (acceptWords({"MODE", "KVTOPTIONS"})) return d;
    // Unlike the column options, these clauses have a fixed order and none may be left out.
    expectWords({"INTEGRITY", "ALL"});
    d.integrityAll = true;
    expectWords({"READ", "PERMISSION"});
    // FS stores nothing and relies on the initial value of readPermission. FS for writing and
    // RESTORE on unlinking work alike, so a change to the defaults of DatalinkOptions changes what
    // these words mean.
    if (accept("DB")) d.readPermission = ReadPermission::Db;
    else if (!accept("FS")) fail("FS or DB");
    expectWords({"WRITE", "PERMISSION"});
    if (accept("BLOCKED")) d.writePermission = WritePermission::Blocked;
    else if (!accept("FS")) fail("FS or BLOCKED");
    expect("RECOVERY");
    d.recovery = accept("YES");
    // recovery is false both for NO and for a wrong word; this tells them apart.
    if (!d.recovery && !accept("NO")) fail("YES or NO");
    expectWords({"ON", "UNLINK"});
    if (accept("DELETE")) d.onUnlink = OnUnlink::Delete;
    else if (!accept("RESTORE")) fail("RESTORE or DELETE");
    return d;
}

// Decides between a constraint and a column without taking a token. PRIMARY and FOREIGN count only
// before KEY, and CHECK only before a parenthesis, so `CHECK INTEGER` goes on to
// columnDefinition() as a column called CHECK. CONSTRAINT and UNIQUE count on their own.
bool Parser::isConstraintStart() const {
    return isWord("CONSTRAINT") || isWords({"PRIMARY", "KEY"}) || isWord("UNIQUE") || isWords({"FOREIGN", "KEY"}) ||
           (isWord("CHECK") && isSymbol("(", 1));
}

// [CONSTRAINT name] PRIMARY KEY (columns) | UNIQUE (columns) | FOREIGN KEY
// (columns) REFERENCES ... | CHECK (condition)
Constraint Parser::tableConstraint() {
    Constraint c;
    c.pos = here();
    // No flag for the name is needed here, in contrast to columnConstraint(): a table constraint
    // that does not follow is an error with or without one.
    if (accept("CONSTRAINT")) c.name = name();
    if (acceptWords({"PRIMARY", "KEY"})) {
        c.kind = ConstraintKind::PrimaryKey;
        c.columns = nameList();
    } else if (accept("UNIQUE")) {
        c.kind = ConstraintKind::Unique;
        c.columns = nameList();
    } else if (acceptWords({"FOREIGN", "KEY"})) {
        c.kind = ConstraintKind::ForeignKey;
        c.columns = nameList();
        referencesClause(c);
    } else if (accept("CHECK")) {
        c.kind = ConstraintKind::Check;
        expectSymbol("(");
        c.check = expression();
        expectSymbol(")");
    } else {
        // Reached when CONSTRAINT name is followed by something else, since isConstraintStart()
        // looks no further than CONSTRAINT.
        fail("PRIMARY KEY, UNIQUE, FOREIGN KEY or CHECK");
    }
    return c;
}

// REFERENCES table [(columns)] [ON DELETE rule] [ON UPDATE rule]
void Parser::referencesClause(Constraint& c) {
    expect("REFERENCES");
    c.references = objectName();
    // Without a list referencedColumns stays empty; the parent's key is not looked up here.
    if (isSymbol("(")) c.referencedColumns = nameList();
    // Flags rather than the stored actions show that a rule was written, so a second ON DELETE is
    // found even after ON DELETE NO ACTION.
    bool onDelete = false, onUpdate = false;
    for (;;) {
        const size_t clause = m_at;
        // The rules may come in either order. An ON followed by another word matches neither test
        // and is left unread.
        if (acceptWords({"ON", "DELETE"})) {
            once(onDelete, "ON DELETE", clause);
            onDelete = true;
            if (acceptWords({"NO", "ACTION"})) c.onDelete = ReferentialAction::NoAction;
            else if (accept("RESTRICT")) c.onDelete = ReferentialAction::Restrict;
            else if (accept("CASCADE")) c.onDelete = ReferentialAction::Cascade;
            else if (acceptWords({"SET", "NULL"})) c.onDelete = ReferentialAction::SetNull;
            else fail("NO ACTION, RESTRICT, CASCADE or SET NULL");
        } else if (acceptWords({"ON", "UPDATE"})) {
            once(onUpdate, "ON UPDATE", clause);
            onUpdate = true;
            // An update rule allows fewer actions than a delete rule: CASCADE and SET NULL are
            // refused.
            if (acceptWords({"NO", "ACTION"})) c.onUpdate = ReferentialAction::NoAction;
            else if (accept("RESTRICT")) c.onUpdate = ReferentialAction::Restrict;
            else fail("NO ACTION or RESTRICT");
        } else {
            return;
        }
    }
}

// [INCLUDING|EXCLUDING [COLUMN] DEFAULTS] [INCLUDING|EXCLUDING IDENTITY
// [COLUMN ATTRIBUTES]], in either order.
CopyOptions Parser::copyOptions() {
    CopyOptions o;
    while (isWord("INCLUDING") || isWord("EXCLUDING")) {
        const size_t clause = m_at;
        // Has to be read before m_at moves past the word.
        const bool including = isWord("INCLUDING");
        ++m_at;
        if (accept("IDENTITY")) {
            once(o.includingIdentity.has_value(), "IDENTITY", clause);
            o.includingIdentity = including;
            // COLUMN ATTRIBUTES adds nothing to the meaning, so it is taken if present and not
            // recorded.
            acceptWords({"COLUMN", "ATTRIBUTES"});
        } else {
            once(o.includingColumnDefaults.has_value(), "COLUMN DEFAULTS", clause);
            accept("COLUMN");
            expect("DEFAULTS");
            // EXCLUDING stores false, which differs from the empty optional of an option that was
            // not written.
            o.includingColumnDefaults = including;
        }
    }
    return o;
}

// Reads options in any order until a token starts none of them, so an empty set is valid. What
// counts as already written varies with the field: a filled optional, a name or list that is not
// empty, a flag, or a data capture other than Unspecified.
TableOptions Parser::tableOptions() {
    TableOptions o;
    for (;;) {
        const size_t clause = m_at;
        // Only looked at, because dataCaptureClause() reads both words itself. appendClause() and
        // lockSizeClause() begin after their keyword, so those branches take it first.
        if (isWords({"DATA", "CAPTURE"})) {
            once(o.dataCapture != DataCapture::Unspecified, "DATA CAPTURE", clause);
            o.dataCapture = dataCaptureClause();
        } else if (accept("IN")) {
            once(!o.tableSpace.empty(), "IN", clause);
            o.tableSpace = name();
        } else if (acceptWords({"INDEX", "IN"})) {
            once(!o.indexTableSpace.empty(), "INDEX IN", clause);
            o.indexTableSpace = name();
        } else if (acceptWords({"LONG", "IN"})) {
            once(!o.longTableSpace.empty(), "LONG IN", clause);
            o.longTableSpace = name();
        } else if (acceptWords({"PARTITIONING", "KEY"})) {
            once(!o.partitioningKey.empty(), "PARTITIONING KEY", clause);
            o.partitioningKey = nameList();
            // USING HASHING may be left out; the flag records whether it was written.
            o.usingHashing = acceptWords({"USING", "HASHING"});
        } else if (acceptWords({"ORGANIZE", "BY"})) {
            once(!o.dimensions.empty(), "ORGANIZE BY", clause);
            accept("DIMENSIONS");
            expectSymbol("(");
            do {
                // A dimension is one column or a parenthesised group, and both are stored as a
                // list: `(A, (B, C))` gives {A} and {B, C}.
                o.dimensions.push_back(isSymbol("(") ? nameList() : std::vector<std::string>{name()});
            } while (acceptSymbol(","));
            expectSymbol(")");
        } else if (acceptWords({"VALUE", "COMPRESSION"})) {
            once(o.valueCompression, "VALUE COMPRESSION", clause);
            o.valueCompression = true;
        } else if (acceptWords({"NOT", "LOGGED", "INITIALLY"})) {
            once(o.notLoggedInitially, "NOT LOGGED INITIALLY", clause);
            o.notLoggedInitially = true;
        } else if (accept("PCTFREE")) {
            once(o.percentFree.has_value(), "PCTFREE", clause);
            // A percentage above 99 is refused by the bound.
            o.percentFree = static_cast<int32_t>(integer(99));
        } else if (accept("APPEND")) {
            once(o.append.has_value(), "APPEND", clause);
            o.append = appendClause();
        } else if (isWord("VOLATILE") || isWords({"NOT", "VOLATILE"})) {
            once(o.isVolatile.has_value(), "VOLATILE", clause);
            o.isVolatile = !accept("NOT");
            expect("VOLATILE");
            // CARDINALITY is optional and leaves no trace in the tree.
            accept("CARDINALITY");
        } else if (accept("LOCKSIZE")) {
            once(o.lockSize.has_value(), "LOCKSIZE", clause);
            o.lockSize = lockSizeClause();
        } else {
            return o;
        }
    }
}

// APPEND ON | OFF, after APPEND
bool Parser::appendClause() {
    // ON is tried and OFF is demanded, so any other word is an error and does not count as OFF.
    if (accept("ON")) return true;
    expect("OFF");
    return false;
}

// LOCKSIZE ROW | TABLE, after LOCKSIZE
LockSize Parser::lockSizeClause() {
    if (accept("ROW")) return LockSize::Row;
    expect("TABLE");
    return LockSize::Table;
}

// DATA CAPTURE NONE | CHANGES [INCLUDE LONGVAR COLUMNS]
DataCapture Parser::dataCaptureClause() {
    expectWords({"DATA", "CAPTURE"});
    if (accept("NONE")) return DataCapture::None;
    expect("CHANGES");
    // The longer form has a value of its own, so a single field holds all the choices of the
    // clause.
    if (acceptWords({"INCLUDE", "LONGVAR", "COLUMNS"})) return DataCapture::ChangesIncludeLongvar;
    return DataCapture::Changes;
}

// CREATE SUMMARY TABLE name [(columns)] AS (query) DEFINITION ONLY [copy
// options] | DATA INITIALLY DEFERRED REFRESH DEFERRED|IMMEDIATE [ENABLE|
// DISABLE QUERY OPTIMIZATION], then the table options.
Statement Parser::createSummaryTable(SourcePos pos) {
    CreateSummaryTable s;
    s.pos = pos;
    s.table = objectName();
    // An omitted column list leaves columns empty.
    if (isSymbol("(")) s.columns = nameList();
    expect("AS");
    s.query = parenthesisedText();
    // The two forms exclude each other: copy options belong to DEFINITION ONLY, while the refresh
    // mode and query optimization belong to the DATA INITIALLY DEFERRED form. Table options may
    // follow either.
    if (acceptWords({"DEFINITION", "ONLY"})) {
        s.definitionOnly = true;
        s.copyOptions = copyOptions();
    } else {
        expectWords({"DATA", "INITIALLY", "DEFERRED"});
        s.refresh = refreshClause();
        s.queryOptimization = queryOptimization();
    }
    s.options = tableOptions();
    return s;
}

// The mode is mandatory: after REFRESH, anything but IMMEDIATE must be DEFERRED.
RefreshMode Parser::refreshClause() {
    expect("REFRESH");
    if (accept("IMMEDIATE")) return RefreshMode::Immediate;
    expect("DEFERRED");
    return RefreshMode::Deferred;
}

// The empty result means that neither clause was written, which a caller can tell from DISABLE.
// Nothing is consumed in that case.
std::optional<bool> Parser::queryOptimization() {
    if (acceptWords({"ENABLE", "QUERY", "OPTIMIZATION"})) return true;
    if (acceptWords({"DISABLE", "QUERY", "OPTIMIZATION"})) return false;
    return std::nullopt;
}

}  // namespace kvt::sqlfront
