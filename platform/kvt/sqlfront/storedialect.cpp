/*
 * Writes engine names, types, expressions and clauses as DDL text for SQLite or PostgreSQL.
 * StoreDialect::of picks one of two constant objects without data members. The base class walks
 * expression trees and delimits names, and calls down to the dialect's virtual methods where the
 * two back ends spell a thing differently. An engine name goes through backendName and then quoted
 * before it stands in a statement, while index names and constraint names arrive as back-end names
 * and go through quoted alone. What a back end cannot hold leaves through notSupported or refuse,
 * so a string that is returned is complete.
 */
#include "storedialect.h"

#include <cctype>
#include <cstdio>

#include "kvtnumbers.h"
#include "sqlidentifier.h"
#include "storerefusal.h"
#include "sqlfront.h"

namespace kvt::sqlfront {

namespace {

// An upper-case ordinary identifier: the form every unquoted engine name
// takes once folded.
bool isFoldedOrdinary(std::string_view name) {
    // Ordinary in shape is not enough, the letters must be folded too: ORDERS passes, while Orders
    // fails and is then kept as a delimited name would be.
    if (!values::isOrdinaryIdentifier(name)) return false;
    for (char c : name)
        if (c >= 'a' && c <= 'z') return false;
    return true;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    // The cast is needed because tolower is undefined for a negative char, which a byte of a UTF-8
    // name can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // The sizes must agree before the loop, which indexes b by the length of a.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// 'text' with each quote doubled: SQLite reads no backslash escapes.
std::string standardString(std::string_view characters) {
    // O'Brien becomes 'O''Brien'. A backslash goes through single, since SQLite takes it as an
    // ordinary character.
    std::string out = "'";
    for (char c : characters) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// E'text': PostgreSQL reads an escape string the same whatever
// standard_conforming_strings says; quotes doubled, backslashes doubled.
std::string escapeString(std::string_view characters) {
    // The text a\b'c becomes E'a\\b''c'. Doubling the quote, and not writing \', keeps the
    // constant valid under any backslash_quote setting of the server.
    std::string out = "E'";
    for (char c : characters) {
        out += c;
        if (c == '\'' || c == '\\') out += c;
    }
    return out + "'";
}

std::string sized(std::string_view name, int64_t length) { return std::string(name) + "(" + std::to_string(length) + ")"; }

// The engine's functions that both stores have, and their spellings.
struct FunctionSpelling {
    // Upper case, because functionNamed compares exactly and does no folding of its own.
    std::string_view engine;
    std::string_view sqlite;
    std::string_view postgres;
};
// A function that is not listed here is refused by both dialects, so a new entry needs a spelling
// that holds in each store with the same arguments: expression writes the operands in the engine's
// order and changes only the name.
constexpr FunctionSpelling kFunctions[] = {
    {.engine = "UPPER", .sqlite = "upper", .postgres = "upper"},
    {.engine = "UCASE", .sqlite = "upper", .postgres = "upper"},
    {.engine = "LOWER", .sqlite = "lower", .postgres = "lower"},
    {.engine = "LCASE", .sqlite = "lower", .postgres = "lower"},
    {.engine = "LENGTH", .sqlite = "length", .postgres = "length"},
    {.engine = "SUBSTR", .sqlite = "substr", .postgres = "substr"},
    {.engine = "COALESCE", .sqlite = "coalesce", .postgres = "coalesce"},
    {.engine = "VALUE", .sqlite = "coalesce", .postgres = "coalesce"},
    {.engine = "NULLIF", .sqlite = "nullif", .postgres = "nullif"},
    {.engine = "ABS", .sqlite = "abs", .postgres = "abs"},
    {.engine = "LTRIM", .sqlite = "ltrim", .postgres = "ltrim"},
    {.engine = "RTRIM", .sqlite = "rtrim", .postgres = "rtrim"},
    {.engine = "REPLACE", .sqlite = "replace", .postgres = "replace"},
    {.engine = "ROUND", .sqlite = "round", .postgres = "round"},
};

// Gives a pointer into the constant table, valid for the whole run, or nullptr, which both
// dialects turn into a refusal.
const FunctionSpelling* functionNamed(std::string_view name) {
    for (const FunctionSpelling& f : kFunctions)
        if (f.engine == name) return &f;
    return nullptr;
}

// Only the Binary case of expression asks for this text. The empty default covers operators with
// one operand, such as Not, which the Unary case writes itself.
std::string_view operatorText(ExprOp op) {
    switch (op) {
        case ExprOp::Add: return "+";
        case ExprOp::Subtract: return "-";
        case ExprOp::Multiply: return "*";
        case ExprOp::Divide: return "/";
        case ExprOp::Concat: return "||";
        case ExprOp::Equal: return "=";
        case ExprOp::NotEqual: return "<>";
        case ExprOp::Less: return "<";
        case ExprOp::Greater: return ">";
        case ExprOp::LessEqual: return "<=";
        case ExprOp::GreaterEqual: return ">=";
        case ExprOp::And: return "AND";
        case ExprOp::Or: return "OR";
        default: return "";
    }
}

// SQLite's side: names stay as the engine has them, a schema stands before an index but not before
// its table, and a length that SQLite would ignore is kept by a check constraint.
class SqliteDialect final : public StoreDialect {
public:
    StoreKind kind() const override { return StoreKind::SQLite; }
    const char* storeName() const override { return "sqlite"; }
    // No folding is needed: a table made as ORDERS is found by client text that says orders, by
    // the same case rule that meet applies.
    std::string backendName(std::string_view engineName) const override { return std::string(engineName); }
    // SQLite compares names without regard to ASCII case.
    bool meet(std::string_view a, std::string_view b) const override { return sameIgnoringAsciiCase(a, b); }
    // SQLite sets no bound on names itself, so the bound of the identifier check is the one that
    // counts.
    size_t maxNameBytes() const override { return values::kMaxIdentifier; }

    // The declared type is kept, so that SQLite gives the column its
    // affinity and the driver reports the type; what SQLite has no type for
    // is text or bytes. INTEGER is written INT: a key SQLite spells INTEGER
    // would be its row id, which takes a NULL for the next number.
    std::string columnType(const DataType& t) const override {
        // SQLite derives affinity from pieces of the declared name: INT gives integer, CHAR and
        // TEXT give text, REAL and DOUB give real, BLOB gives none and the rest numeric. Changing
        // a spelling here can therefore change how values are stored and compared.
        switch (t.valueType) {
            case SQLV_TYPE_SMALLINT: return "SMALLINT";
            case SQLV_TYPE_INTEGER: return "INT";
            case SQLV_TYPE_BIGINT: return "BIGINT";
            case SQLV_TYPE_DECIMAL: return "DECIMAL(" + std::to_string(t.length) + "," + std::to_string(t.scale) + ")";
            case SQLV_TYPE_REAL: return "REAL";
            case SQLV_TYPE_DOUBLE: return "DOUBLE";
            // Bit data must not be declared with CHAR in the name, which would give the column
            // text affinity. As BLOB the declared length is lost, and lengthCheck writes no check
            // for it either.
            case SQLV_TYPE_CHAR: return t.forBitData ? "BLOB" : sized("CHAR", t.length);
            case SQLV_TYPE_VARCHAR: return t.forBitData ? "BLOB" : sized("VARCHAR", t.length);
            // NCHAR and NVARCHAR contain CHAR, so graphic columns get text affinity as well.
            case SQLV_TYPE_GRAPHIC: return sized("NCHAR", t.length);
            case SQLV_TYPE_VARGRAPHIC: return sized("NVARCHAR", t.length);
            // A length of 0 stands for none given, and the column is then declared VARCHAR(200).
            case SQLV_TYPE_DATALINK: return sized("VARCHAR", t.length ? t.length : 200);
            case SQLV_TYPE_LONG_VARCHAR: return t.forBitData ? "BLOB" : "TEXT";
            case SQLV_TYPE_LONG_VARGRAPHIC:
            case SQLV_TYPE_CLOB:
            case SQLV_TYPE_DBCLOB: return "TEXT";
            case SQLV_TYPE_BLOB: return "BLOB";
            // DATE, TIME and TIMESTAMP have numeric affinity, but a value such as 12:30:00 is no
            // well-formed number and so stays text.
            case SQLV_TYPE_DATE: return "DATE";
            case SQLV_TYPE_TIME: return "TIME";
            case SQLV_TYPE_TIMESTAMP: return "TIMESTAMP";
            default: notSupported("data type " + toCanonicalText(t), storeName());
        }
    }

    // An identity only as the single INTEGER key that SQLite counts itself,
    // from 1 by 1; a generated column from its expression.
    std::string generation(const ColumnDefinition& c, bool primaryKeyAlone,
                           const std::string& expression) const override {
        // The caller must have seen that the column is generated: the optional is dereferenced
        // here without a value to fall back on.
        const Generation& g = *c.options.generated;
        if (g.identity) {
            const IdentityOptions& o = g.identityOptions;
            // A start or step that is left out counts as 1. The values are compared as text, so
            // START WITH 5 makes countsFromOne false and the identity is refused.
            const bool countsFromOne = o.startWith.value_or("1") == "1" && o.incrementBy.value_or("1") == "1";
            if (!primaryKeyAlone || c.type.valueType != SQLV_TYPE_INTEGER || !countsFromOne)
                notSupported("IDENTITY", storeName());
            return " PRIMARY KEY AUTOINCREMENT";
        }
        // SQLite computes a generated column in every row and accepts no value for it, so a form
        // that lets the client give one cannot be kept.
        if (!g.always) notSupported("GENERATED BY DEFAULT AS (expression)", storeName());
        // Virtual: SQLite adds no stored generated column to a table.
        return " GENERATED ALWAYS AS (" + expression + ") VIRTUAL";
    }
    // Goes with the PRIMARY KEY that generation writes into the column: a second key clause in the
    // same CREATE TABLE would make SQLite reject it.
    bool identityIsKey() const override { return true; }

    std::string lengthCheck(const ColumnDefinition& c) const override {
        const int32_t type = c.type.valueType;
        const bool sizedText = type == SQLV_TYPE_CHAR || type == SQLV_TYPE_VARCHAR || type == SQLV_TYPE_GRAPHIC ||
                               type == SQLV_TYPE_VARGRAPHIC || type == SQLV_TYPE_DATALINK;
        // An empty result means no constraint: the type has no character length, holds bytes, or
        // was given no positive length.
        if (!sizedText || c.type.forBitData || c.type.length <= 0) return "";
        // Named with the prefix by which the CLI's normaliser knows a value too long (-302).
        return "CONSTRAINT " + quoted(derivedName("zq_len_", "", "", c.name)) + " CHECK (length(" + name(c.name) +
               ") <= " + std::to_string(c.type.length) + ")";
    }
    // SQLite's REFERENCES takes a bare table name and looks for it in the child's own database
    // file.
    bool foreignKeysAcrossSchemas() const override { return false; }
    // SQLite names the index's file and the table within it.
    std::string createIndex(bool unique, std::string_view schema, std::string_view index, std::string_view table,
                            const std::string& keys, const std::string&) const override {
        // The schema must stand before the index, as SQLite rejects a qualified table after ON.
        // The include list is dropped, so the index holds the key columns only.
        return std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + name(schema) + "." + quoted(index) +
               " ON " + name(table) + " " + keys;
    }
    std::string stringConstant(std::string_view characters) const override { return standardString(characters); }

protected:
    std::string literal(const Expr& e) const override {
        // The text holds the hex digits alone: 0AFF becomes X'0AFF', a blob in SQLite.
        if (e.literal == LiteralKind::Hex) return "X" + standardString(e.text);
        if (e.literal == LiteralKind::String || e.literal == LiteralKind::Graphic) return stringConstant(e.text);
        // Numbers are written as the tree holds them, without quotes, so that they do not turn
        // into text.
        return e.text;
    }
    std::string specialRegister(SpecialRegister r) const override {
        switch (r) {
            // The engine's registers are local time; SQLite's own are UTC.
            case SpecialRegister::CurrentDate: return "date('now', 'localtime')";
            case SpecialRegister::CurrentTime: return "time('now', 'localtime')";
            // %f gives seconds with three fraction digits, as in 09.123, where SQLite's datetime()
            // would stop at whole seconds.
            case SpecialRegister::CurrentTimestamp: return "strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')";
            // The user registers end here, since SQLite has no users to name.
            default: notSupported("special register", storeName());
        }
    }
    std::string function(std::string_view name) const override {
        const FunctionSpelling* f = functionNamed(name);
        if (!f) notSupported("function " + std::string(name), storeName());
        return std::string(f->sqlite);
    }
};

// PostgreSQL's side: ordinary names are folded to lower case, types carry lengths that the server
// enforces, and an identity is an attribute of the column apart from the table's key.
class PostgresDialect final : public StoreDialect {
public:
    StoreKind kind() const override { return StoreKind::PostgreSQL; }
    const char* storeName() const override { return "pg"; }
    // An unquoted engine name becomes the name the server folds it to, so
    // that client statements sent unchanged find it; a delimited one stays.
    std::string backendName(std::string_view engineName) const override {
        // ORDERS becomes orders, which is what the server looks for when a client writes ORDERS
        // unquoted. Orders or MY TABLE stay as they are and are found only when delimited.
        return isFoldedOrdinary(engineName) ? lowered(engineName) : std::string(engineName);
    }
    // The engine keeps ORDERS and a delimited "orders" apart, but both become orders here, so the
    // two meet and cannot stand side by side.
    bool meet(std::string_view a, std::string_view b) const override { return backendName(a) == backendName(b); }
    // The server cuts longer names (NAMEDATALEN - 1).
    size_t maxNameBytes() const override { return 63; }

    std::string columnType(const DataType& t) const override {
        switch (t.valueType) {
            case SQLV_TYPE_SMALLINT: return "SMALLINT";
            case SQLV_TYPE_INTEGER: return "INTEGER";
            case SQLV_TYPE_BIGINT: return "BIGINT";
            case SQLV_TYPE_DECIMAL: return "NUMERIC(" + std::to_string(t.length) + "," + std::to_string(t.scale) + ")";
            case SQLV_TYPE_REAL: return "REAL";
            case SQLV_TYPE_DOUBLE: return "DOUBLE PRECISION";
            // Graphic types share the character types: PostgreSQL has one encoding for a database
            // and counts lengths in characters.
            case SQLV_TYPE_CHAR:
            case SQLV_TYPE_GRAPHIC: return t.forBitData ? "BYTEA" : sized("CHAR", t.length);
            case SQLV_TYPE_VARCHAR:
            case SQLV_TYPE_VARGRAPHIC: return t.forBitData ? "BYTEA" : sized("VARCHAR", t.length);
            case SQLV_TYPE_DATALINK: return sized("VARCHAR", t.length ? t.length : 200);
            case SQLV_TYPE_LONG_VARCHAR: return t.forBitData ? "BYTEA" : "TEXT";
            case SQLV_TYPE_LONG_VARGRAPHIC:
            case SQLV_TYPE_CLOB:
            case SQLV_TYPE_DBCLOB: return "TEXT";
            case SQLV_TYPE_BLOB: return "BYTEA";
            case SQLV_TYPE_DATE: return "DATE";
            case SQLV_TYPE_TIME: return "TIME";
            // Six fraction digits are the most that PostgreSQL keeps in a timestamp.
            case SQLV_TYPE_TIMESTAMP: return "TIMESTAMP(6)";
            default: notSupported("data type " + toCanonicalText(t), storeName());
        }
    }

    std::string generation(const ColumnDefinition& c, bool, const std::string& expression) const override {
        // As in the SQLite dialect, the column must be known to be generated before this call.
        const Generation& g = *c.options.generated;
        if (!g.identity) {
            if (!g.always) notSupported("GENERATED BY DEFAULT AS (expression)", storeName());
            return " GENERATED ALWAYS AS (" + expression + ") STORED";
        }
        // PostgreSQL takes an identity on its three integer types only, so a DECIMAL identity is
        // refused here and not by the server in mid-statement.
        const int32_t type = c.type.valueType;
        if (type != SQLV_TYPE_SMALLINT && type != SQLV_TYPE_INTEGER && type != SQLV_TYPE_BIGINT)
            notSupported("IDENTITY of type " + toCanonicalText(c.type), storeName());
        const IdentityOptions& o = g.identityOptions;
        std::string out = g.always ? " GENERATED ALWAYS AS IDENTITY" : " GENERATED BY DEFAULT AS IDENTITY";
        std::string attributes;
        if (o.startWith) attributes += " START WITH " + *o.startWith;
        if (o.incrementBy) attributes += " INCREMENT BY " + *o.incrementBy;
        // NO CACHE is a cache of one value.
        attributes += " CACHE " + std::to_string(o.noCache ? 1 : o.cache.value_or(20));
        // Each attribute begins with a space and CACHE is written in every case, so there is a
        // first space to cut off. START WITH 10 and nothing else gives (START WITH 10 CACHE 20).
        return out + " (" + attributes.substr(1) + ")";
    }
    // The identity clause makes no key here, so the table's primary key still has to be written.
    bool identityIsKey() const override { return false; }
    // The server itself rejects a text too long for CHAR(n) or VARCHAR(n).
    std::string lengthCheck(const ColumnDefinition&) const override { return ""; }
    bool foreignKeysAcrossSchemas() const override { return true; }
    // PostgreSQL puts an index in its table's schema.
    std::string createIndex(bool unique, std::string_view schema, std::string_view index, std::string_view table,
                            const std::string& keys, const std::string& include) const override {
        // The index stands unqualified because PostgreSQL rejects a schema there. It is already a
        // back-end name, so it goes through quoted and not name, which would fold it a second
        // time. The this-> is needed because the parameter table hides the method.
        return std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + quoted(index) + " ON " +
               this->table(schema, table) + " " + keys + (include.empty() ? "" : " INCLUDE " + include);
    }
    std::string stringConstant(std::string_view characters) const override { return escapeString(characters); }

protected:
    std::string literal(const Expr& e) const override {
        // In PostgreSQL X'..' would be a bit string, so the bytes are made by decode, which gives
        // BYTEA. Hex digits contain no backslash, so the plain string form is enough.
        if (e.literal == LiteralKind::Hex) return "decode(" + standardString(e.text) + ", 'hex')";
        if (e.literal == LiteralKind::String || e.literal == LiteralKind::Graphic) return stringConstant(e.text);
        return e.text;
    }
    std::string specialRegister(SpecialRegister r) const override {
        switch (r) {
            case SpecialRegister::CurrentDate: return "CURRENT_DATE";
            // CURRENT_TIME and CURRENT_TIMESTAMP would carry a time zone; the LOCAL forms do not,
            // like the columns they fill. Their value is fixed at the start of the transaction, so
            // all rows of one transaction get the same.
            case SpecialRegister::CurrentTime: return "LOCALTIME";
            case SpecialRegister::CurrentTimestamp: return "LOCALTIMESTAMP";
            // The engine's authorization ids are upper case.
            case SpecialRegister::User:
            case SpecialRegister::SessionUser: return "upper(session_user)";
            case SpecialRegister::SystemUser: return "upper(current_user)";
            default: notSupported("special register", storeName());
        }
    }
    std::string function(std::string_view name) const override {
        const FunctionSpelling* f = functionNamed(name);
        if (!f) notSupported("function " + std::string(name), storeName());
        return std::string(f->postgres);
    }
};

}  // namespace

// Each object is built on the first call, once even with several threads, and the reference holds
// until the program ends. Sessions share them, so a dialect must stay without state of its own.
const StoreDialect& StoreDialect::of(StoreKind kind) {
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    if (kind == StoreKind::SQLite) return sqlite;
    return postgres;
}

std::string StoreDialect::quoted(std::string_view backend) const {
    // The bound applies to the name before its quotes are doubled: a"b counts three bytes although
    // it is written "a""b".
    if (backend.size() > maxNameBytes()) notSupported("a name longer than " + std::to_string(maxNameBytes()) + " bytes", storeName());
    std::string text = "\"";
    for (char c : backend) text += c == '"' ? std::string("\"\"") : std::string(1, c);
    text += '"';
    // What goes into the statement is the text that the check gives back, not the one built above.
    // A name it refuses is reported without its delimiters.
    std::optional<std::string> checked = values::checkedIdentifier(text);
    if (!checked) refuse(KVT_PARSE_BAD_NAME, {std::string(backend)});
    return *checked;
}

std::string StoreDialect::table(std::string_view schema, std::string_view name) const {
    // Schema and table are delimited separately, so a dot inside a name stays part of that name.
    return this->name(schema) + "." + this->name(name);
}

// Every compound operand in parentheses: the back ends' operator
// strengths need not be the engine's.
std::string StoreDialect::expression(const Expr& e, const ColumnWriter& columns) const {
    // A + B * C comes out as ("A") + (("B") * ("C")), which no order of operator strengths can
    // read differently.
    const auto operand = [&](const Expr& o) { return "(" + expression(o, columns) + ")"; };
    // Used where NOT stands before the keyword, in BETWEEN, IN and LIKE; IS NULL has it in the
    // middle and writes its own.
    const std::string no = e.negated ? " NOT" : "";
    switch (e.kind) {
        case ExprKind::Literal: return literal(e);
        case ExprKind::Null: return "NULL";
        case ExprKind::SpecialRegister: return specialRegister(e.specialRegister);
        case ExprKind::Column: {
            // Without a column writer any column at all is refused, which is how an expression of
            // constants is enforced.
            std::optional<std::string> written = columns ? columns(e.names) : std::nullopt;
            if (!written) refuse(KVT_STORE_COLUMN_NOT_FOUND, {e.names.back(), ""});
            return *written;
        }
        case ExprKind::Unary:
            // The parentheses matter for the minus: a negative operand gives -(-5), while --5
            // would begin a comment and swallow the rest of the line.
            return (e.op == ExprOp::Not ? "NOT " : "-") + operand(e.operands[0]);
        case ExprKind::Binary:
            return operand(e.operands[0]) + " " + std::string(operatorText(e.op)) + " " + operand(e.operands[1]);
        case ExprKind::IsNull: return operand(e.operands[0]) + (e.negated ? " IS NOT NULL" : " IS NULL");
        case ExprKind::Between:
            // A bound may itself contain AND; its parentheses keep that AND apart from the one
            // that belongs to BETWEEN.
            return operand(e.operands[0]) + no + " BETWEEN " + operand(e.operands[1]) + " AND " + operand(e.operands[2]);
        case ExprKind::InList: {
            std::string out = operand(e.operands[0]) + no + " IN (";
            // Operand 0 is the tested value and the list begins at 1: A, 1, 2 gives ("A") IN (1,
            // 2). Commas separate the elements, so they need no parentheses.
            for (size_t i = 1; i < e.operands.size(); ++i) out += (i > 1 ? ", " : "") + expression(e.operands[i], columns);
            return out + ")";
        }
        case ExprKind::Like: {
            std::string out = operand(e.operands[0]) + no + " LIKE " + operand(e.operands[1]);
            if (e.operands.size() > 2) out += " ESCAPE " + operand(e.operands[2]);
            return out;
        }
        case ExprKind::Function: {
            // A function named with a schema is refused even when its last part is in the table,
            // since only the engine's built-in functions have a spelling here.
            if (e.names.size() != 1) notSupported("function " + e.names.back(), storeName());
            std::string out = function(e.names[0]) + "(";
            for (size_t i = 0; i < e.operands.size(); ++i) out += (i > 0 ? ", " : "") + expression(e.operands[i], columns);
            return out + ")";
        }
        case ExprKind::SimpleCase:
        case ExprKind::SearchedCase: {
            std::string out = "CASE";
            // The operands are the selector (simple form only), then WHEN and THEN in pairs, then
            // the ELSE value. With X, 1, 'a', 'b' the selector takes index 0, the loop writes the
            // pair at 1 and 2 and stops at 3, and 'b' is the ELSE. The tree must therefore always
            // hold an ELSE operand.
            size_t i = 0;
            if (e.kind == ExprKind::SimpleCase) out += " " + operand(e.operands[i++]);
            for (; i + 1 < e.operands.size(); i += 2)
                out += " WHEN " + operand(e.operands[i]) + " THEN " + operand(e.operands[i + 1]);
            return out + " ELSE " + operand(e.operands.back()) + " END";
        }
        case ExprKind::Cast:
            // The target type is spelled as a column's would be, and a type that the store cannot
            // hold is refused in the same way.
            return "CAST(" + expression(e.operands[0], columns) + " AS " + columnType(e.castType) + ")";
    }
    // Reached only for a kind that the switch does not list; notSupported does not return.
    notSupported("expression", storeName());
}

// The result is a tree and not text, so one default serves both stores: expression later writes
// CurrentDate as SQLite's date(...) or PostgreSQL's CURRENT_DATE.
Expr StoreDialect::typeDefault(const DataType& type) {
    Expr e;
    switch (type.valueType) {
        case SQLV_TYPE_DATE:
        case SQLV_TYPE_TIME:
        case SQLV_TYPE_TIMESTAMP:
            e.kind = ExprKind::SpecialRegister;
            e.specialRegister = type.valueType == SQLV_TYPE_DATE   ? SpecialRegister::CurrentDate
                                : type.valueType == SQLV_TYPE_TIME ? SpecialRegister::CurrentTime
                                                                   : SpecialRegister::CurrentTimestamp;
            return e;
        case SQLV_TYPE_SMALLINT:
        case SQLV_TYPE_INTEGER:
        case SQLV_TYPE_BIGINT:
        case SQLV_TYPE_DECIMAL:
        case SQLV_TYPE_REAL:
        case SQLV_TYPE_DOUBLE:
            e.kind = ExprKind::Literal;
            // An integer 0 also serves DECIMAL, REAL and DOUBLE, as the back end converts it to
            // the column's type.
            e.literal = LiteralKind::Integer;
            e.text = "0";
            return e;
        default:
            // Texts and bytes: empty.
            e.kind = ExprKind::Literal;
            // Bytes need a hex literal: on PostgreSQL a BYTEA column would not take the text
            // constant's type in every context, and on SQLite the value would be text and not a
            // blob. The text member stays empty.
            const bool bytes = type.forBitData || type.valueType == SQLV_TYPE_BLOB;
            e.literal = bytes ? LiteralKind::Hex : LiteralKind::String;
            return e;
    }
}

// FNV-1a over the names with a separator between them: the same names
// give the same back-end name on every connection and in every release.
std::string derivedName(std::string_view prefix, std::string_view schema, std::string_view table,
                        std::string_view name) {
    // Changing the constants, the separator or the order of the parts renames every derived
    // object, and those in existing stores would no longer be found.
    uint64_t hash = 14695981039346656037ull;
    const auto mix = [&](std::string_view part) {
        // Read as unsigned char, so that a byte above 127 is mixed in alike where char is signed
        // and where it is not. The product wraps at 64 bits, as the hash intends.
        for (unsigned char c : part) hash = (hash ^ c) * 1099511628211ull;
        // The byte 0xFF does not occur in UTF-8, so AB with C and A with BC give different inputs
        // to the hash.
        hash = (hash ^ 0xFF) * 1099511628211ull;
    };
    mix(schema);
    mix(table);
    mix(name);
    // Sixteen hex digits and the closing zero. The digits are padded, so a derived name is as long
    // as its prefix plus 16; zq_len_ gives 23 bytes, well within PostgreSQL's 63.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(prefix) + hex;
}

}  // namespace kvt::sqlfront
