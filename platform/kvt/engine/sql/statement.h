// A statement of a session: its class (kvt_sqlfront's classifier) decides
// where it runs. DDL goes to the catalog's executor inside the agent's unit
// of work; SELECT, INSERT, UPDATE and DELETE to SQLite over the virtual
// tables; COMMIT and ROLLBACK to the unit. A statement that changes rows
// keeps its changes apart (StatementChanges): when it fails, what it did is
// rolled back and the unit goes on.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "session.h"
#include "sqlvalues.h"

namespace kvt::sql {

// A query that only reads the columns of one table's rows, each once, in
// one scan (its program says so): the table's cursor gives those rows'
// values to the statement as the engine keeps them, and SQLite a null in
// their place, instead of converting each value into SQLite's form and
// back. LOB columns still go through SQLite.
struct DirectRead {
    uint16_t poolId = 0, tableId = 0;             // the table
    std::vector<int> tableColumn;                 // per result column: its table column, -1 through SQLite
    std::vector<bool> given;                      // per table column: given directly
    const std::vector<sqlz_value>* row = nullptr; // the open cursor's current row, null while none is open
};

class Statement {
public:
    enum class Kind { Sqlite, Definition, Commit, Rollback };

    explicit Statement(Session& session) : session_(session) {}
    ~Statement();
    int prepare(const std::string& text, sqlca* ca);
    int step(sqlca* ca);
    int reset();

    Session& session() const { return session_; }
    Kind kind() const { return kind_; }
    sqlite3_stmt* stmt() const { return stmt_; }
    int64_t changed() const { return changed_; }

    // The result columns as the engine describes them.
    int columnCount() const { return int(columns_.size()); }
    const KVT_SQL_COLUMN& column(int i) const { return columns_[size_t(i)]; }
    // The current row's value of a result column, in its described type.
    int value(int column, sqlz_value& out);
    // The whole length of the bytes that value() gave last for the column.
    uint64_t valueLength(int column) const;
    // The value as its canonical CSV field (empty for a null).
    int canonical(int column, std::string& out);
    // Reads the rows directly where the query allows it (DirectRead): the
    // number of result columns so given (0: the query reads through SQLite).
    // For a query whose rows only value() reads.
    int readDirect();

private:
    int fail(int sqliteRc, sqlca* ca);
    void describe();

    Session& session_;
    Kind kind_ = Kind::Sqlite;
    std::string text_;
    sqlite3_stmt* stmt_ = nullptr;
    bool writes_ = false, done_ = false;
    StatementChanges changes_{session_.agent()};
    int64_t changed_ = 0;
    std::vector<KVT_SQL_COLUMN> columns_;
    std::vector<ColumnType> types_;
    std::vector<EngineValue> values_;
    DirectRead direct_;
    bool readsDirect_ = false;
};

// Answers `code` (an SQL code, or a reason code that maps to one) in the
// sqlca with its tokens; the reason code goes to sqlerrd[0]. Answers the SQL code.
int answer(sqlca* ca, int32_t code, const std::vector<std::string>& tokens = {});

// The engine's SQL code of an SQLite error (tables/bridgecodes.def).
int32_t bridgeCodeOf(int sqliteRc, const char* message);

// The text with every numeric constant of more than 15 digits turned into
// a string constant, so that SQLite keeps its digits for a DECIMAL column
// instead of reading it as a double; quotes, names and comments are passed over.
std::string exactNumerals(const std::string& text);

}  // namespace kvt::sql

struct KVT_SQL_STMT {
    std::unique_ptr<kvt::sql::Statement> statement;
};
