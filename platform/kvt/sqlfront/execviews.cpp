// CREATE VIEW and DROP VIEW, and the inoperative views that a dropped
// table or view leaves. The body is sent to the back end as written; its
// head is parsed, its columns described by the back end, and what it reads
// found by a scan of its FROM and JOIN lists.
#include <algorithm>

#include "ddltokens.h"
#include "sqlfront.h"
#include "sqlidentifier.h"
#include "tablemodel.h"

namespace kvt::sqlfront {

namespace {

using Id = CatalogTableId;

// A view's text is kept in pieces of this many bytes, each cut on a
// character's boundary.
constexpr size_t kViewPiece = 3600;

// One object that a view's body reads. `type` is the TYPE of the object's SYSCAT.TABLES row and
// goes into VIEWDEP as BTYPE.
struct Dependency {
    std::string schema;
    std::string name;
    char type = 'T';
    bool operator==(const Dependency&) const = default;
};

// Words that end a table reference's correlation name.
bool endsReference(std::string_view word) {
    // The comparison is exact, so the word must come in upper case. Callers ask only about Word
    // tokens; a Name token spelled like one of these still counts as a name.
    static constexpr std::string_view kWords[] = {
        "WHERE", "GROUP",  "HAVING", "ORDER",     "UNION", "EXCEPT", "INTERSECT", "FETCH", "JOIN",  "INNER",
        "LEFT",  "RIGHT",  "FULL",   "CROSS",     "ON",    "USING",  "WITH",      "FOR",   "LIMIT", "OPTIMIZE",
        "FROM",  "SELECT", "VALUES", "NATURAL",   "OUTER", "AS",     "READ",      "OFFSET"};
    return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

// Folds ASCII letters alone, whatever the locale, so the bytes of a multi-byte UTF-8 character
// pass through unchanged.
std::string upperWord(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool isNameToken(const Token& t) { return t.kind == TokenKind::Word || t.kind == TokenKind::Name; }

std::string nameOf(std::string_view body, const Token& t) {
    return values::identifierName(tokenText(body, t));
}

// The [schema.]names that stand in the body's FROM lists and after its
// JOINs, at any depth, with the default schema for an unqualified one.
std::vector<std::pair<std::string, std::string>> namedTables(std::string_view body, const std::string& defaultSchema) {
    // The result is a list of candidates from the tokens, not from a parse: dependenciesOf keeps
    // those that the catalog has. With default schema D, "FROM A X, S.B AS Y JOIN C" gives D.A and
    // S.B from the FROM, then D.C from the JOIN.
    const std::vector<Token> tokens = readTokens(body);
    std::vector<std::pair<std::string, std::string>> names;
    // Both helpers accept an index past the last token and then answer false or an empty word, so
    // the look-ahead below needs no bounds check of its own.
    const auto symbol = [&](size_t i, char c) {
        return i < tokens.size() && tokens[i].kind == TokenKind::Symbol && tokenText(body, tokens[i]) == std::string(1, c);
    };
    const auto word = [&](size_t i) {
        return i < tokens.size() && tokens[i].kind == TokenKind::Word ? upperWord(tokenText(body, tokens[i])) : "";
    };
    // `i` moves one token at a time and does not jump to where `at` stopped. That is how a JOIN
    // after a FROM list, or a FROM inside a parenthesised subquery, gets its own turn.
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string w = word(i);
        if (w != "FROM" && w != "JOIN") continue;
        size_t at = i + 1;
        // A FROM list: references separated by commas; a JOIN names one.
        while (at < tokens.size() && isNameToken(tokens[at]) && !(tokens[at].kind == TokenKind::Word && endsReference(word(at)))) {
            std::string schema = defaultSchema, name = nameOf(body, tokens[at]);
            // A dot shows that the name just read was the schema. `at` moves on to the last part
            // of the name, so that the step after this block is the same for both forms.
            if (symbol(at + 1, '.') && at + 2 < tokens.size() && isNameToken(tokens[at + 2])) {
                schema = name;
                name = nameOf(body, tokens[at + 2]);
                at += 2;
            }
            ++at;
            // A name is kept once, however often the body reads it: "FROM T A, T B" gives one
            // entry, and so one VIEWDEP row.
            if (std::find(names.begin(), names.end(), std::pair{schema, name}) == names.end()) names.emplace_back(schema, name);
            if (word(at) == "AS") ++at;
            // The correlation name is optional, with or without AS. A word that begins the next
            // clause, such as WHERE, is not one and is left in place.
            if (at < tokens.size() && isNameToken(tokens[at]) &&
                !(tokens[at].kind == TokenKind::Word && endsReference(word(at))))
                ++at;
            // Only a FROM goes on after a comma. After a JOIN's single reference comes its ON or
            // USING, and a further JOIN is found by the outer loop.
            if (w != "FROM" || !symbol(at, ',')) break;
            ++at;
        }
    }
    return names;
}

// WITH [CASCADED | LOCAL] CHECK OPTION at the body's end: C, L or N.
char checkOption(std::string_view body) {
    // Only the last three words decide. "... WITH CHECK OPTION" and "... WITH CASCADED CHECK
    // OPTION" both give C, as CASCADED is what SQL means when neither is said; "... WITH LOCAL
    // CHECK OPTION" gives L.
    const std::vector<Token> tokens = readTokens(body);
    std::vector<std::string> words;
    // End tokens are left out because the words are counted from the back.
    for (const Token& t : tokens)
        if (t.kind != TokenKind::End) words.push_back(upperWord(tokenText(body, t)));
    const size_t n = words.size();
    if (n < 3 || words[n - 2] != "CHECK" || words[n - 1] != "OPTION") return 'N';
    if (words[n - 3] == "LOCAL") return 'L';
    return 'C';
}

// The value for READONLY in SYSCAT.VIEWS. A body with no known table, or with more than one,
// counts as read-only at once; with exactly one, any of the listed words makes it so, at whatever
// depth it stands.
bool readOnly(std::string_view body, size_t dependencies) {
    if (dependencies != 1) return true;
    for (const Token& t : readTokens(body)) {
        if (t.kind != TokenKind::Word) continue;
        const std::string w = upperWord(tokenText(body, t));
        for (std::string_view k : {"DISTINCT", "GROUP", "UNION", "EXCEPT", "INTERSECT", "JOIN"})
            if (w == k) return true;
    }
    return false;
}

// The tables and views the body reads that the catalog knows (a name it
// does not know is a common table expression's, or the back end refuses it).
std::vector<Dependency> dependenciesOf(Executor& ex, std::string_view body) {
    // Unqualified names take the authorization id as schema, the same default that schemaOf gives.
    std::vector<Dependency> out;
    for (const auto& [schema, name] : namedTables(body, ex.authorizationId()))
        if (std::optional<TableRow> t = ex.table(schema, name)) {
            // An inoperative view still has its catalog rows, but its back-end view has been
            // dropped, so nothing can read it: it is reported as not found.
            if (t->type == 'V' && t->status == 'X') refuse(KVT_STORE_NOT_FOUND, {schema + "." + name, "VIEW"});
            out.push_back({.schema = schema, .name = name, .type = t->type});
        }
    return out;
}

// The engine's name of a column label: an ordinary name as the engine
// folds it, another as it stands.
std::string engineColumnName(const std::string& label) {
    // PostgreSQL folds an unquoted label to lower case, so its `amount` is recorded as AMOUNT. A
    // label that is no ordinary identifier, such as one with a space, keeps its spelling.
    return values::isOrdinaryIdentifier(label) ? upperWord(label) : label;
}

// The types come from the back end, which works them out from the body's expressions. The view
// must therefore exist there before this is called.
std::vector<ColumnDefinition> describedColumns(Executor& ex, const CreateView& s, const std::string& schema) {
    std::vector<StoreColumn> described;
    check(ex.session().describe("SELECT * FROM " + ex.dialect().table(schema, s.view.name), described));
    // PostgreSQL accepts a name list shorter than the view's columns and names the rest itself.
    // Here the counts must be equal, which also keeps the index into s.columns below within range.
    if (!s.columns.empty() && s.columns.size() != described.size())
        refuse(KVT_PARSE_SYNTAX, {s.view.name, "", "as many column names as the view has columns"});
    std::vector<ColumnDefinition> columns;
    for (size_t i = 0; i < described.size(); ++i) {
        const StoreColumn& d = described[i];
        ColumnDefinition c;
        c.name = s.columns.empty() ? engineColumnName(d.name) : s.columns[i];
        c.type.valueType = d.valueType;
        c.type.length = d.length;
        c.type.scale = d.scale;
        c.type.forBitData = d.forBitData;
        c.options.notNull = !d.nullable;
        columns.push_back(std::move(c));
    }
    return columns;
}

// The whole statement in pieces, none cutting a UTF-8 character.
std::vector<std::string> pieces(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        // The cut moves back while the byte after it is a UTF-8 continuation byte (10xxxxxx). If a
        // three-byte character fills bytes 3599 to 3601, the cut goes from 3600 to 3599 and the
        // next piece starts with the whole character.
        size_t n = std::min(text.size(), kViewPiece);
        while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        out.emplace_back(text.substr(0, n));
        text.remove_prefix(n);
    }
    return out;
}

// Writes catalog rows only. For a user view the back end already holds the view when this runs; a
// catalog view is recorded with no columns and no dependencies.
void recordView(Executor& ex, const std::string& schema, const CreateView& s, const std::vector<ColumnDefinition>& columns,
                const std::vector<Dependency>& dependencies, char check) {
    CatalogRows& catalog = ex.catalog();
    // A view has a row in SYSCAT.TABLES like a table's, with TYPE V. Through it requireTable finds
    // the view, and requireNewTableName keeps tables and views from sharing a name.
    catalog.insert(Id::CATALOG_TABLES, {{"TABSCHEMA", schema},
                                        {"TABNAME", s.view.name},
                                        {"DEFINER", ex.definer()},
                                        {"TYPE", std::string("V")},
                                        {"STATUS", std::string("N")},
                                        {"COLCOUNT", int64_t(columns.size())},
                                        {"TABLEID", int64_t{0}},
                                        {"TBSPACEID", int64_t{-1}},
                                        {"KEYUNIQUE", int64_t{0}},
                                        {"DATACAPTURE", std::string("N")},
                                        {"CONST_CHECKED", std::string(32, 'Y')},
                                        {"LOG_ATTRIBUTE", std::string("0")},
                                        {"PCTFREE", int64_t{-1}},
                                        {"APPEND_MODE", std::string("N")},
                                        {"LOCKSIZE", std::string(" ")},
                                        {"ACCESS_MODE", std::string("F")}});
    // recordColumns takes a planned table, so the view is handed over in that form with just its
    // name and columns filled in.
    PlannedTable view;
    view.schema = schema;
    view.name = s.view.name;
    view.columns = columns;
    recordColumns(ex, view);
    // The whole CREATE VIEW statement is kept, not the body alone, because makeBackendViewsAgain
    // parses the joined pieces as a statement.
    const std::vector<std::string> text = pieces(ex.text());
    const bool readOnlyView = readOnly(s.body, dependencies.size());
    for (size_t i = 0; i < text.size(); ++i)
        catalog.insert(Id::CATALOG_VIEWS, {{"VIEWSCHEMA", schema},
                                           {"VIEWNAME", s.view.name},
                                           {"DEFINER", ex.definer()},
                                           {"SEQNO", int64_t(i + 1)},
                                           {"VIEWCHECK", std::string(1, check)},
                                           {"READONLY", std::string(readOnlyView ? "Y" : "N")},
                                           {"VALID", std::string("Y")},
                                           {"TEXT", text[i]}});
    // These rows lead from an object to the views that read it. collectViewsOver and
    // makeViewsInoperative find views through them alone.
    for (const Dependency& d : dependencies)
        catalog.insert(Id::CATALOG_VIEWDEP, {{"VIEWSCHEMA", schema},
                                             {"VIEWNAME", s.view.name},
                                             {"DEFINER", ex.definer()},
                                             {"BTYPE", std::string(1, d.type)},
                                             {"BSCHEMA", d.schema},
                                             {"BNAME", d.name}});
    recordOwnerPrivileges(ex, schema, s.view.name);
}

// Removes every catalog row of a view.
void forgetView(Executor& ex, const std::string& schema, const std::string& name) {
    // The back end is not touched; a caller whose view still exists there drops it first. The
    // VIEWDEP rows removed here are those in which this view is the reader, not those of views
    // that read it.
    ex.catalog().remove(Id::CATALOG_VIEWS, {{"VIEWSCHEMA", schema}, {"VIEWNAME", name}});
    ex.catalog().remove(Id::CATALOG_VIEWDEP, {{"VIEWSCHEMA", schema}, {"VIEWNAME", name}});
    forgetTable(ex, schema, name);
}

// The back end's DROP VIEW: on PostgreSQL with the views over it, which
// the catalog makes inoperative in the same statement.
void dropBackendView(Executor& ex, const std::string& schema, const std::string& name) {
    // SQLite's DROP VIEW has no CASCADE and leaves the views over this one in place. IF EXISTS
    // lets the call pass when an earlier CASCADE has already taken the view.
    ex.backend("DROP VIEW IF EXISTS " + ex.dialect().table(schema, name) + (ex.onSqlite() ? "" : " CASCADE"));
}

// The back end's CREATE VIEW: the head written for the store, the body as
// the statement gave it.
void makeBackendView(Executor& ex, const std::string& schema, const CreateView& s) {
    std::string head = "CREATE VIEW " + ex.dialect().table(schema, s.view.name);
    // Without a name list the back end names the columns from the body's select list, and
    // describedColumns later turns those labels into the engine's names.
    if (!s.columns.empty()) {
        head += " (";
        for (size_t i = 0; i < s.columns.size(); ++i) head += (i ? ", " : "") + ex.dialect().name(s.columns[i]);
        head += ")";
    }
    ex.backend(head + " AS " + s.body);
}

// The valid views that read the object, and those that read them, each
// once, every view after the views it reads.
void collectViewsOver(Executor& ex, const std::string& schema, const std::string& name,
                      std::vector<std::pair<std::string, std::string>>& out) {
    constexpr std::string_view kColumns[] = {"VIEWSCHEMA", "VIEWNAME"};
    for (const StoreRow& r : ex.catalog().select(Id::CATALOG_VIEWDEP, kColumns, {{"BSCHEMA", schema}, {"BNAME", name}})) {
        std::pair<std::string, std::string> view{textOf(r[0]), textOf(r[1])};
        const std::optional<TableRow> t = ex.table(view.first, view.second);
        // An inoperative view has no back-end view to drop or make again. The views over it became
        // inoperative with it, so the walk need not go through it.
        if (!t || t->status == 'X') continue;
        // A view reached a second time moves to the end, and the views over it follow through the
        // recursion. Say V1 reads T, and V2 reads T and V1: if V2 is found first, the list goes
        // from [V2] to [V2, V1], and then V1's own readers make it [V1, V2].
        out.erase(std::remove(out.begin(), out.end(), view), out.end());
        out.push_back(view);
        collectViewsOver(ex, view.first, view.second, out);
    }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> dropBackendViewsOver(Executor& ex, const std::string& schema,
                                                                      const std::string& name) {
    std::vector<std::pair<std::string, std::string>> views;
    collectViewsOver(ex, schema, name, views);
    // Dropped from the back of the list, so each view goes before the views it reads. The catalog
    // rows stay, since makeBackendViewsAgain needs the text in them.
    for (auto view = views.rbegin(); view != views.rend(); ++view) dropBackendView(ex, view->first, view->second);
    return views;
}

void makeBackendViewsAgain(Executor& ex, const std::vector<std::pair<std::string, std::string>>& views) {
    constexpr std::string_view kColumns[] = {"TEXT"};
    for (const auto& [schema, name] : views) {
        std::string text;
        // The pieces are joined in SEQNO order with nothing between them, because a cut may fall
        // in the middle of a word.
        for (const StoreRow& r :
             ex.catalog().select(Id::CATALOG_VIEWS, kColumns, {{"VIEWSCHEMA", schema}, {"VIEWNAME", name}}, "SEQNO"))
            text += textOf(r[0]);
        const ParseResult parsed = parseStatement(text);
        const CreateView* view = parsed ? std::get_if<CreateView>(&*parsed.statement) : nullptr;
        if (!view) refuse(KVT_PARSE_SYNTAX, {schema + "." + name, "", "the view's CREATE VIEW in SYSCAT.VIEWS"});
        // The schema comes from the list and not from the parsed text, which may name the view
        // without one.
        makeBackendView(ex, schema, *view);
    }
}

void createView(Executor& ex, const CreateView& s) {
    const std::string schema = ex.schemaOf(s.view);
    // This must come before requireUserSchema, which would refuse a catalog schema unless the
    // store itself is running the statement.
    if (isCatalogSchema(schema)) return createCatalogView(ex, s, schema);
    ex.requireUserSchema(schema);
    const char* store = ex.dialect().storeName();
    const char check = checkOption(s.body);
    if (check != 'N' && ex.onSqlite()) notSupported("WITH CHECK OPTION", store);
    // Read before anything is made, so that a body over an inoperative view is refused early. The
    // list also serves the SQLite check below and the VIEWDEP rows at the end.
    const std::vector<Dependency> dependencies = dependenciesOf(ex, s.body);
    // An SQLite view reads only the tables of its own file.
    if (ex.onSqlite())
        for (const Dependency& d : dependencies)
            if (d.schema != schema) notSupported("a view over " + d.schema + "." + d.name + " of another schema", store);
    // Placed after the checks above, so that a statement they refuse makes no schema, and on
    // SQLite no file.
    ex.ensureSchema(schema);
    // An inoperative view of the name gives way to the new one.
    if (std::optional<TableRow> old = ex.table(schema, s.view.name); old && old->type == 'V' && old->status == 'X')
        forgetView(ex, schema, s.view.name);
    // The old inoperative view's rows must be gone by now, or its own name would be refused here
    // as already existing.
    ex.requireNewTableName(schema, s.view.name);
    makeBackendView(ex, schema, s);
    // describedColumns queries the view just made, so the catalog rows can only be written after
    // the back end's CREATE VIEW.
    recordView(ex, schema, s, describedColumns(ex, s, schema), dependencies, check);
}

void createCatalogView(Executor& ex, const CreateView& s, const std::string& schema) {
    if (ex.table(schema, s.view.name)) refuse(KVT_STORE_EXISTS, {schema + "." + s.view.name, "VIEW"});
    std::vector<ColumnDefinition> columns(s.columns.size());
    for (size_t i = 0; i < columns.size(); ++i) columns[i].name = s.columns[i];
    // With no dependencies passed, no VIEWDEP rows are written and readOnly answers true, so the
    // view is recorded with READONLY Y.
    recordView(ex, schema, s, {}, {}, checkOption(s.body));
    // recordView was given no columns and wrote a COLCOUNT of 0. The count is now set from the
    // statement's name list: three names give 3, no list leaves 0.
    ex.catalog().update(Id::CATALOG_TABLES, {{"COLCOUNT", int64_t(columns.size())}},
                        {{"TABSCHEMA", schema}, {"TABNAME", s.view.name}});
}

void remakeBackendView(Executor& ex, const std::string& schema, const CreateView& view, bool operative) {
    // Done before the old view is dropped or replaced, so that a body over an inoperative view is
    // refused first.
    const std::vector<Dependency> dependencies = dependenciesOf(ex, view.body);
    if (ex.onSqlite()) {
        // SQLite has no CREATE OR REPLACE VIEW. Dropping first does no harm to the views over this
        // one, as SQLite looks up the names in a view only when the view is used.
        dropBackendView(ex, schema, view.view.name);
        makeBackendView(ex, schema, view);
    } else if (operative) {
        // In place: the views over it stay as they are.
        std::string head = "CREATE OR REPLACE VIEW " + ex.dialect().table(schema, view.view.name);
        if (!view.columns.empty()) {
            head += " (";
            for (size_t i = 0; i < view.columns.size(); ++i) head += (i ? ", " : "") + ex.dialect().name(view.columns[i]);
            head += ")";
        }
        ex.backend(head + " AS " + view.body);
    } else {
        // An inoperative view was dropped from the back end when it became so, and a plain CREATE
        // VIEW is enough.
        makeBackendView(ex, schema, view);
    }
    // SQLite takes a view over a table that is gone: the view must also run.
    std::vector<StoreColumn> described;
    check(ex.session().describe("SELECT * FROM " + ex.dialect().table(schema, view.view.name), described));
    const CatalogValues named = {{"VIEWSCHEMA", schema}, {"VIEWNAME", view.view.name}};
    // The old rows go first, so that the new set replaces them and is not added to them.
    ex.catalog().remove(Id::CATALOG_VIEWDEP, named);
    for (const Dependency& d : dependencies)
        ex.catalog().insert(Id::CATALOG_VIEWDEP, {{"VIEWSCHEMA", schema},
                                                 {"VIEWNAME", view.view.name},
                                                 {"DEFINER", ex.definer()},
                                                 {"BTYPE", std::string(1, d.type)},
                                                 {"BSCHEMA", d.schema},
                                                 {"BNAME", d.name}});
    // VALID and STATUS are set back together, the reverse of makeViewsInoperative. Only this view
    // becomes operative: views over it that are marked X stay so until they are made again
    // themselves.
    ex.catalog().update(Id::CATALOG_VIEWS, {{"VALID", std::string("Y")}}, named);
    ex.catalog().update(Id::CATALOG_TABLES, {{"STATUS", std::string("N")}},
                        {{"TABSCHEMA", schema}, {"TABNAME", view.view.name}});
}

void dropView(Executor& ex, const ObjectName& name) {
    const std::string schema = ex.schemaOf(name);
    ex.requireUserSchema(schema);
    const TableRow view = ex.requireTable(schema, name.name);
    // requireTable also answers for tables and aliases, so the type has to be checked before
    // anything is dropped.
    if (view.type != 'V') refuse(KVT_STORE_NOT_FOUND, {schema + "." + name.name, "VIEW"});
    // The views over this one are dropped and marked before it goes itself. Its own status was
    // read earlier, and an inoperative view is already gone from the back end, so only its catalog
    // rows remain to be removed.
    makeViewsInoperative(ex, schema, name.name);
    if (view.status != 'X') dropBackendView(ex, schema, name.name);
    forgetView(ex, schema, name.name);
}

void makeViewsInoperative(Executor& ex, const std::string& schema, const std::string& name) {
    constexpr std::string_view kColumns[] = {"VIEWSCHEMA", "VIEWNAME"};
    for (const StoreRow& r : ex.catalog().select(Id::CATALOG_VIEWDEP, kColumns, {{"BSCHEMA", schema}, {"BNAME", name}})) {
        const std::string viewSchema = textOf(r[0]), view = textOf(r[1]);
        const std::optional<TableRow> t = ex.table(viewSchema, view);
        // This also ends repeated visits. If V2 reads both T and V1, and V1 reads T, then handling
        // V1 first marks V2 through the recursion, and T's own row for V2 is skipped here.
        if (!t || t->status == 'X') continue;
        // Goes down first, so that the views furthest from the dropped object are dropped and
        // marked before those they read.
        makeViewsInoperative(ex, viewSchema, view);
        dropBackendView(ex, viewSchema, view);
        ex.catalog().update(Id::CATALOG_VIEWS, {{"VALID", std::string("X")}},
                            {{"VIEWSCHEMA", viewSchema}, {"VIEWNAME", view}});
        // STATUS is the mark that the other functions test: dependenciesOf refuses such a view,
        // collectViewsOver passes over it, and createView lets a new view take its name.
        ex.catalog().update(Id::CATALOG_TABLES, {{"STATUS", std::string("X")}},
                            {{"TABSCHEMA", viewSchema}, {"TABNAME", view}});
    }
}

}  // namespace kvt::sqlfront
