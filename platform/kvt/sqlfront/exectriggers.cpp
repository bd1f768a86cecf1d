// CREATE TRIGGER and DROP TRIGGER: a row trigger whose action is one
// INSERT, UPDATE, DELETE or SIGNAL statement, or BEGIN ATOMIC ... END of
// them, made on the back end (SQLite a trigger; PostgreSQL a PL/pgSQL
// function and the trigger that runs it, made and dropped together) and
// recorded in TRIGGERS with its text. The REFERENCING names become NEW and
// OLD token by token; SIGNAL becomes the back end's raise. Any other
// trigger (FOR EACH STATEMENT, INSTEAD OF, table transition names, another
// statement) gets the store's refusal: a trigger recorded but never fired
// would be a false success.
#include <algorithm>
#include <cctype>

#include "ddltokens.h"
#include "signaltext.h"
#include "sqlfront.h"
#include "sqlidentifier.h"
#include "tablemodel.h"

namespace kvt::sqlfront {

namespace {

using Id = CatalogTableId;

// Only ASCII letters change, whatever the locale, so bytes of other characters pass through as
// they are.
std::string upperWord(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The body after the trigger's table, read into its parts.
struct TriggerBody {
    // Empty when the trigger declares no such name; rewritten() tests for that before it compares.
    std::string newName, oldName;     // REFERENCING names, folded
    // Empty without a WHEN clause, and makeBackendTrigger then writes none.
    std::string condition;            // WHEN's text inside its parentheses
    // One entry for a lone statement, one per ';' for BEGIN ATOMIC. The ';' itself is left out,
    // since makeBackendTrigger adds its own.
    std::vector<std::string> actions; // each statement's text
};

// Reads forward once, with m_at as the cursor over the tokens. It keeps only a view of the text,
// so the text must outlive the reader; the TriggerBody it returns holds copies and does not depend
// on either.
class BodyReader {
public:
    BodyReader(Executor& ex, std::string_view text) : m_ex(ex), m_text(text), m_tokens(readTokens(text)) {
        if (!m_tokens.empty() && m_tokens.back().kind == TokenKind::Bad)
            refuse(m_tokens.back().failure, {std::string(tokenText(text, m_tokens.back())), "", "a token"});
    }

    // The clauses are taken in one fixed order: REFERENCING, FOR EACH ROW, MODE, WHEN, then the
    // action. An absent optional clause leaves m_at where it is, so the next test sees the same
    // token.
    TriggerBody read() {
        TriggerBody b;
        if (word() == "REFERENCING") {
            ++m_at;
            // NEW and OLD may come in either order; when one is given twice, the later name
            // stands.
            while (word() == "NEW" || word() == "OLD" || word() == "NEW_TABLE" || word() == "OLD_TABLE") {
                const std::string which = word();
                ++m_at;
                if (which == "NEW_TABLE" || which == "OLD_TABLE") refuse270("REFERENCING " + which);
                // ROW and AS are both optional: NEW ROW AS N, NEW AS N and NEW N all give the name
                // N.
                if (word() == "ROW") ++m_at;
                if (word() == "AS") ++m_at;
                (which == "NEW" ? b.newName : b.oldName) = values::identifierName(take());
            }
        }
        expectWord("FOR");
        expectWord("EACH");
        // Another word here, such as STATEMENT, is refused as a clause the store does not support,
        // not as a syntax error.
        if (word() != "ROW") refuse270("FOR EACH " + word());
        ++m_at;
        if (word() == "MODE") {
            m_at += 2;  // MODE KVTSQL
        }
        if (word() == "WHEN") {
            ++m_at;
            b.condition = parenthesised();
        }
        if (word() == "BEGIN") {
            ++m_at;
            expectWord("ATOMIC");
            b.actions = statementsUntilEnd();
        } else {
            // The statement is cut from the original text, not rebuilt from tokens, so its spacing
            // and literals stay as written.
            const size_t from = m_tokens[m_at].offset;
            b.actions.push_back(std::string(m_text.substr(from, endOffset() - from)));
        }
        return b;
    }

private:
    // Gives "" for a token that is not a Word and past the end, so callers can compare without a
    // bounds check, and a Name token spelled like a keyword is not taken for one.
    std::string word() const {
        return m_at < m_tokens.size() && m_tokens[m_at].kind == TokenKind::Word ? upperWord(tokenText(m_text, m_tokens[m_at]))
                                                                                : "";
    }
    // The token kind is checked too, so a parenthesis or ';' inside a string literal does not
    // count as one.
    bool symbol(std::string_view s) const {
        return m_at < m_tokens.size() && m_tokens[m_at].kind == TokenKind::Symbol && tokenText(m_text, m_tokens[m_at]) == s;
    }
    // Returns the name as spelled and moves past it; the caller folds it with identifierName.
    std::string take() {
        if (m_at >= m_tokens.size() || (m_tokens[m_at].kind != TokenKind::Word && m_tokens[m_at].kind != TokenKind::Name))
            refuse(KVT_PARSE_SYNTAX, {"", "REFERENCING", "a name"});
        return std::string(tokenText(m_text, m_tokens[m_at++]));
    }
    void expectWord(std::string_view w) {
        if (word() != w) refuse(KVT_PARSE_SYNTAX, {word(), "", std::string(w)});
        ++m_at;
    }
    [[noreturn]] void refuse270(const std::string& clause) { notSupported(clause, m_ex.dialect().storeName()); }
    // The end of the text's last token (a ';' ending the statement left out).
    size_t endOffset() const {
        size_t last = m_tokens.size();
        // Several trailing ';' are dropped as well as one. For "DELETE FROM T ;" the last token
        // kept is T, at offset 12 with length 1, so the end is 13.
        while (last > 0 && (m_tokens[last - 1].kind == TokenKind::End ||
                            (m_tokens[last - 1].kind == TokenKind::Symbol && tokenText(m_text, m_tokens[last - 1]) == ";")))
            --last;
        return last == 0 ? 0 : m_tokens[last - 1].offset + m_tokens[last - 1].length;
    }
    // Returns the text between the outer parentheses and leaves m_at on the token after the
    // closing one: "(N.A > (1 + 2))" gives "N.A > (1 + 2)".
    std::string parenthesised() {
        if (!symbol("(")) refuse(KVT_PARSE_SYNTAX, {word(), "WHEN", "("});
        const size_t from = m_tokens[m_at].offset + 1;
        // Starts at 0 because the loop's first step visits the opening parenthesis itself and
        // raises it to 1.
        int depth = 0;
        for (; m_at < m_tokens.size() && m_tokens[m_at].kind != TokenKind::End; ++m_at) {
            if (symbol("(")) ++depth;
            if (symbol(")") && --depth == 0) {
                const size_t to = m_tokens[m_at++].offset;
                return std::string(m_text.substr(from, to - from));
            }
        }
        // Reached when the text ends with a parenthesis still open.
        refuse(KVT_PARSE_SYNTAX, {"", "WHEN", ")"});
    }
    // The statements of BEGIN ATOMIC, each up to its ';', and the END.
    std::vector<std::string> statementsUntilEnd() {
        std::vector<std::string> out;
        // Offset where the current statement starts; each ';' outside parentheses moves it to the
        // token that follows.
        size_t from = m_at < m_tokens.size() ? m_tokens[m_at].offset : m_text.size();
        int depth = 0;
        for (; m_at < m_tokens.size() && m_tokens[m_at].kind != TokenKind::End; ++m_at) {
            if (symbol("(")) ++depth;
            if (symbol(")")) --depth;
            // END closes the block only outside parentheses, so the END of a CASE expression
            // within them is passed over.
            if (depth == 0 && word() == "END") {
                // Right after a ';' the start of the next statement is the offset of END itself. A
                // smaller start means there is text before END that no ';' has closed.
                if (from < m_tokens[m_at].offset) refuse(KVT_PARSE_SYNTAX, {"END", "", ";"});
                return out;
            }
            if (depth == 0 && symbol(";")) {
                out.emplace_back(m_text.substr(from, m_tokens[m_at].offset - from));
                from = m_at + 1 < m_tokens.size() ? m_tokens[m_at + 1].offset : m_text.size();
            }
        }
        refuse(KVT_PARSE_SYNTAX, {"", "BEGIN ATOMIC", "END"});
    }

    Executor& m_ex;
    std::string_view m_text;
    std::vector<Token> m_tokens;
    size_t m_at = 0;
};

// A statement or condition written for the store: the REFERENCING names
// as NEW and OLD; on SQLite the trigger's own schema left off its table
// names (an SQLite trigger names tables of its own file only, unqualified)
// and a table of another schema refused.
std::string rewritten(Executor& ex, std::string_view text, const TriggerBody& b, const std::string& schema) {
    // The text is a piece cut out of the trigger's body, so it is read into tokens again to get
    // offsets that count from its own start.
    const std::vector<Token> tokens = readTokens(text);
    std::string out;
    // Everything before this offset is already in the result, either copied or replaced.
    size_t copied = 0;
    // Only a name followed by a dot and a further token can be a qualifier. With N as the new
    // row's name and APP as the table's schema, SQLite gets "INSERT INTO LOG VALUES (NEW.ID)" from
    // "INSERT INTO APP.LOG VALUES (N.ID)"; PostgreSQL keeps "APP.".
    for (size_t i = 0; i + 2 < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if ((t.kind != TokenKind::Word && t.kind != TokenKind::Name) || tokens[i + 1].kind != TokenKind::Symbol ||
            tokenText(text, tokens[i + 1]) != ".")
            continue;
        const std::string name = values::identifierName(tokenText(text, t));
        std::string replacement;
        // The REFERENCING names are tried before the schemas, so a row name that is also the name
        // of a schema still means the row.
        if (!b.newName.empty() && name == b.newName) replacement = "NEW";
        else if (!b.oldName.empty() && name == b.oldName) replacement = "OLD";
        else if (ex.onSqlite() && name == schema) replacement = "";
        else if (ex.onSqlite() && ex.catalog().exists(Id::CATALOG_SCHEMATA, {{"SCHEMANAME", name}}))
            notSupported("a trigger's statement on a table of schema " + name, ex.dialect().storeName());
        else continue;
        out += text.substr(copied, t.offset - copied);
        out += replacement;
        // The schema goes with its dot; NEW and OLD keep theirs.
        copied = replacement.empty() ? tokens[i + 1].offset + 1 : t.offset + t.length;
    }
    return out + std::string(text.substr(copied));
}

// SIGNAL SQLSTATE 'state' ('text') or SIGNAL SQLSTATE 'state' SET
// MESSAGE_TEXT = 'text', as the back end raises it.
std::string signal(Executor& ex, std::string_view text) {
    const std::vector<Token> tokens = readTokens(text);
    std::vector<std::string> constants;
    // Only the string constants matter, which is why both forms of SIGNAL are read alike: the
    // first is the state, the second the message. Without a message the state serves as its own
    // text.
    for (const Token& t : tokens)
        if (t.kind == TokenKind::String) constants.push_back(unquoted(tokenText(text, t)));
    if (constants.empty()) refuse(KVT_PARSE_SYNTAX, {"SIGNAL", "", "SQLSTATE 'state'"});
    const std::string state = constants[0], message = constants.size() > 1 ? constants[1] : constants[0];
    // The state is also PostgreSQL's ERRCODE, so its form is checked here, when the trigger is
    // made, and not when it fires. Class 00 means success and cannot be raised.
    if (state.size() != 5 || !std::all_of(state.begin(), state.end(), [](unsigned char c) {
            return std::isdigit(c) || std::isupper(c);
        }) || state.starts_with("00"))
        refuse(KVT_PARSE_SYNTAX, {state, "SQLSTATE", "a state of five digits or capital letters"});
    // The client gets -438 with this state and text: the CLI reads them
    // back out of the back end's message (signaltext.h).
    const StoreDialect& d = ex.dialect();
    const std::string raised = d.stringConstant(signalText(state, message));
    // SQLite allows RAISE only inside a trigger, as an expression, hence the SELECT around it.
    // ABORT undoes the statement that fired the trigger but keeps the transaction's earlier
    // changes.
    if (ex.onSqlite()) return "SELECT RAISE(ABORT, " + raised + ")";
    return "RAISE EXCEPTION USING ERRCODE = " + d.stringConstant(state) + ", MESSAGE = " + raised;
}

std::string action(Executor& ex, const std::string& statement, const TriggerBody& b, const std::string& schema) {
    const std::vector<Token> tokens = readTokens(statement);
    const std::string first = tokens.empty() || tokens[0].kind != TokenKind::Word ? "" : upperWord(tokenText(statement, tokens[0]));
    // SIGNAL returns before the table checks and the rewriting, as only its constants reach the
    // back end.
    if (first == "SIGNAL") return signal(ex, statement);
    if (first != "INSERT" && first != "UPDATE" && first != "DELETE")
        notSupported("a trigger's " + (first.empty() ? std::string("statement") : first) + " statement",
                     ex.dialect().storeName());
    // SQLite finds an unqualified name in the trigger's own file; the engine
    // in the default schema. Where the two differ, the store cannot keep it.
    size_t target = 1;
    // Moves to the name of the table written: token 2 in INSERT INTO T and DELETE FROM T, token 1
    // in UPDATE T.
    while (target < tokens.size() && tokens[target].kind == TokenKind::Word &&
           (upperWord(tokenText(statement, tokens[target])) == "INTO" || upperWord(tokenText(statement, tokens[target])) == "FROM"))
        ++target;
    const bool qualified = target + 2 < tokens.size() && tokenText(statement, tokens[target + 1]) == ".";
    // The table the statement writes exists when the trigger is made, as the engine checks.
    if (target < tokens.size() && (tokens[target].kind == TokenKind::Word || tokens[target].kind == TokenKind::Name)) {
        // This inner name hides the statement's keyword above. It holds the schema when the table
        // is qualified, otherwise the table.
        const std::string first = values::identifierName(tokenText(statement, tokens[target]));
        const std::string written = qualified ? values::identifierName(tokenText(statement, tokens[target + 2])) : first;
        ex.requireTable(qualified ? first : ex.authorizationId(), written);
    }
    if (ex.onSqlite() && !qualified && ex.authorizationId() != schema)
        notSupported("a trigger's statement on an unqualified table of schema " + ex.authorizationId(),
                     ex.dialect().storeName());
    return rewritten(ex, statement, b, schema);
}

// Creating and dropping must derive the same name from the trigger's own schema and name. A change
// to the prefix or the parts would leave existing functions that dropBackendTrigger no longer
// finds.
std::string functionName(const std::string& schema, const std::string& trigger) {
    return derivedName("kvtf_", schema, "", trigger);
}
std::string backendTriggerName(const std::string& schema, const std::string& trigger) {
    return derivedName("kvtt_", schema, "", trigger);
}

std::string eventText(const CreateTrigger& s, const StoreDialect& d) {
    switch (s.event) {
        case TriggerEvent::Insert: return "INSERT";
        case TriggerEvent::Delete: return "DELETE";
        case TriggerEvent::Update: break;
    }
    std::string out = "UPDATE";
    // The first column brings " OF " and the others ", ", so A and B give "UPDATE OF A, B";
    // without columns the event stays "UPDATE".
    for (size_t i = 0; i < s.updateColumns.size(); ++i) out += (i ? ", " : " OF ") + d.name(s.updateColumns[i]);
    return out;
}

// Makes only the back end's objects and leaves the catalog alone, so makeTriggersAgain can use it
// for triggers that are already recorded. The schema is the trigger's and goes into the derived
// names; tableSchema is where the objects are placed.
void makeBackendTrigger(Executor& ex, const CreateTrigger& s, const std::string& schema, const std::string& tableSchema,
                        const TriggerBody& b) {
    const StoreDialect& d = ex.dialect();
    const std::string time = s.time == TriggerTime::After ? "AFTER" : "BEFORE";
    const std::string when = b.condition.empty() ? "" : " WHEN (" + rewritten(ex, b.condition, b, tableSchema) + ")";
    std::vector<std::string> actions;
    // The condition and all the actions are translated before the first back end statement, so a
    // refusal among them leaves nothing half made.
    for (const std::string& a : b.actions) actions.push_back(action(ex, a, b, tableSchema));
    if (ex.onSqlite()) {
        std::string body;
        for (const std::string& a : actions) body += a + "; ";
        // SQLite takes the schema on the trigger's name and not on the table after ON, which it
        // looks up in the same schema.
        ex.backend("CREATE TRIGGER " + d.name(tableSchema) + "." + d.quoted(backendTriggerName(schema, s.trigger.name)) +
                   " " + time + " " + eventText(s, d) + " ON " + d.name(s.table.name) + " FOR EACH ROW" + when +
                   " BEGIN " + body + "END");
        return;
    }
    // The function's unqualified names are the default schema's, as when it was made.
    static constexpr std::string_view kTag = "$kvt_trigger$";
    std::string body;
    for (const std::string& a : actions) {
        // The tag delimits the function's body, so an action that contained it would end the body
        // early.
        if (a.find(kTag) != std::string::npos) refuse(KVT_PARSE_SYNTAX, {std::string(kTag), "", "a statement"});
        body += "  " + a + ";\n";
    }
    // In PostgreSQL a BEFORE row trigger that returns NULL cancels the row's change, so it must
    // return a row: OLD for DELETE, which has no NEW. The result of an AFTER trigger is ignored.
    const std::string returned = s.time == TriggerTime::After ? "NULL" : s.event == TriggerEvent::Delete ? "OLD" : "NEW";
    const std::string function = d.name(tableSchema) + "." + d.quoted(functionName(schema, s.trigger.name));
    ex.backend("CREATE FUNCTION " + function + "() RETURNS trigger LANGUAGE plpgsql SET search_path = " +
               d.name(ex.authorizationId()) + ", public AS " + std::string(kTag) + "\nBEGIN\n" + body + "  RETURN " +
               returned + ";\nEND\n" + std::string(kTag));
    // Comes after the function, which must exist when CREATE TRIGGER names it.
    ex.backend("CREATE TRIGGER " + d.quoted(backendTriggerName(schema, s.trigger.name)) + " " + time + " " +
               eventText(s, d) + " ON " + d.table(tableSchema, s.table.name) + " FOR EACH ROW" + when +
               " EXECUTE FUNCTION " + function + "()");
}

// The table a trigger is on, which may be in another schema than the trigger. Dropping needs it:
// PostgreSQL's DROP TRIGGER names the table, and the function is in the table's schema.
struct TriggerRow {
    std::string tableSchema, table;
};

std::optional<TriggerRow> triggerRow(Executor& ex, const std::string& schema, const std::string& name) {
    constexpr std::string_view kColumns[] = {"TABSCHEMA", "TABNAME"};
    const std::optional<StoreRow> r = ex.catalog().first(Id::CATALOG_TRIGGERS, kColumns, {{"TRIGSCHEMA", schema}, {"TRIGNAME", name}});
    if (!r) return std::nullopt;
    return TriggerRow{textOf((*r)[0]), textOf((*r)[1])};
}

void dropBackendTrigger(Executor& ex, const std::string& schema, const std::string& name, const TriggerRow& t) {
    const StoreDialect& d = ex.dialect();
    if (ex.onSqlite()) {
        ex.backend("DROP TRIGGER IF EXISTS " + d.name(t.tableSchema) + "." + d.quoted(backendTriggerName(schema, name)));
        return;
    }
    // The trigger goes first, because PostgreSQL refuses to drop a function that a trigger still
    // uses.
    ex.backend("DROP TRIGGER IF EXISTS " + d.quoted(backendTriggerName(schema, name)) + " ON " + d.table(t.tableSchema, t.table));
    ex.backend("DROP FUNCTION IF EXISTS " + d.name(t.tableSchema) + "." + d.quoted(functionName(schema, name)) + "()");
}

}  // namespace

void createTrigger(Executor& ex, const CreateTrigger& s) {
    const char* store = ex.dialect().storeName();
    if (s.time == TriggerTime::InsteadOf) notSupported("INSTEAD OF triggers", store);
    const std::string schema = ex.schemaOf(s.trigger);
    const std::string tableSchema = ex.schemaOf(s.table);
    ex.requireUserSchema(schema);
    ex.requireUserSchema(tableSchema);
    const TableRow table = ex.requireTable(tableSchema, s.table.name);
    if (table.type != 'T') refuse(KVT_STORE_NOT_FOUND, {tableSchema + "." + s.table.name, "TABLE"});
    if (triggerRow(ex, schema, s.trigger.name)) refuse(KVT_STORE_EXISTS, {schema + "." + s.trigger.name, "TRIGGER"});
    const TriggerBody body = BodyReader(ex, s.body).read();
    makeBackendTrigger(ex, s, schema, tableSchema, body);
    // The row is written only after the back end has taken the trigger. TEXT holds the statement
    // from which makeTriggersAgain builds the trigger later, so it must stay parseable as CREATE
    // TRIGGER.
    ex.catalog().insert(Id::CATALOG_TRIGGERS, {{"TRIGSCHEMA", schema},
                                               {"TRIGNAME", s.trigger.name},
                                               {"DEFINER", ex.definer()},
                                               {"TABSCHEMA", tableSchema},
                                               {"TABNAME", s.table.name},
                                               {"TRIGTIME", std::string(s.time == TriggerTime::After ? "A" : "B")},
                                               {"TRIGEVENT", std::string(s.event == TriggerEvent::Insert   ? "I"
                                                                         : s.event == TriggerEvent::Delete ? "D"
                                                                                                           : "U")},
                                               {"GRANULARITY", std::string("R")},
                                               {"VALID", std::string("Y")},
                                               {"TEXT", std::string(ex.text())}});
}

void dropTrigger(Executor& ex, const ObjectName& name) {
    const std::string schema = ex.schemaOf(name);
    const std::optional<TriggerRow> t = triggerRow(ex, schema, name.name);
    if (!t) refuse(KVT_STORE_NOT_FOUND, {schema + "." + name.name, "TRIGGER"});
    dropBackendTrigger(ex, schema, name.name, *t);
    ex.catalog().remove(Id::CATALOG_TRIGGERS, {{"TRIGSCHEMA", schema}, {"TRIGNAME", name.name}});
}

// Finds the triggers by their table, whatever schema they are in themselves. dropTable calls this
// while the table still exists; on PostgreSQL dropping the table alone would leave the triggers'
// functions behind.
void dropTriggersOf(Executor& ex, const std::string& schema, const std::string& table) {
    constexpr std::string_view kColumns[] = {"TRIGSCHEMA", "TRIGNAME"};
    for (const StoreRow& r : ex.catalog().select(Id::CATALOG_TRIGGERS, kColumns, {{"TABSCHEMA", schema}, {"TABNAME", table}})) {
        dropBackendTrigger(ex, textOf(r[0]), textOf(r[1]), TriggerRow{schema, table});
        ex.catalog().remove(Id::CATALOG_TRIGGERS, {{"TRIGSCHEMA", textOf(r[0])}, {"TRIGNAME", textOf(r[1])}});
    }
}

// Builds the back end's triggers of a table from their recorded text and leaves the catalog rows
// as they are. The old back end triggers must be gone by then, since a plain CREATE TRIGGER fails
// on a name in use.
void makeTriggersAgain(Executor& ex, const std::string& schema, const std::string& table) {
    constexpr std::string_view kColumns[] = {"TRIGSCHEMA", "TEXT"};
    for (const StoreRow& r : ex.catalog().select(Id::CATALOG_TRIGGERS, kColumns, {{"TABSCHEMA", schema}, {"TABNAME", table}})) {
        const ParseResult parsed = parseStatement(textOf(r[1]));
        // Points into the parse result, which therefore has to live until the trigger is made.
        const CreateTrigger* trigger = parsed ? std::get_if<CreateTrigger>(&*parsed.statement) : nullptr;
        if (!trigger) refuse(KVT_PARSE_SYNTAX, {textOf(r[0]), "", "the trigger's CREATE TRIGGER in SYSCAT.TRIGGERS"});
        // Both schemas come from the catalog and the caller, because the recorded text may leave
        // them out. The table's name does come from the text; it still holds because renameTable
        // refuses a table that has triggers.
        makeBackendTrigger(ex, *trigger, textOf(r[0]), schema, BodyReader(ex, trigger->body).read());
    }
}

}  // namespace kvt::sqlfront
