// What the tests of the release-6 migration share: a control database with
// the set-up program's edition, statistics and log tables, and the rows of
// an older control database written through OlderControlDatabase (every
// column filled, the columns that the migration reads set as the test
// says), relationship rows, long texts and the configuration's level.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "OlderControlDatabase.h"
#include "ZQRC.h"
#include "migrationtesting.h"

namespace r6test {

using Values = std::vector<qmdtest::OlderControlDatabase::Value>;
using Names = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;

// A text as an SQL literal.
std::string q(const std::string& text);

class ReleaseSixDatabase : public migtest::MigrationDatabase {
protected:
    ReleaseSixDatabase();
    ~ReleaseSixDatabase() override;

    // A row of the table with that id and name; values in place of the filled ones.
    void add(const char* table, const std::string& id, const std::string& name, const Values& values = {});
    // A step in Development, an SQL step (population type 8, no program),
    // kind 2, every flag 0; values in place of those.
    void stepRow(const std::string& id, const std::string& name, const Values& values = {});
    // A source or target of the database type; a table of the source.
    void source(const std::string& id, const std::string& name, const std::string& dbType = "KVT Family",
                const Values& values = {});
    void table(const std::string& id, const std::string& source, const std::string& name, const Values& values = {});
    // A schedule of the step; every value but these filled with 0 or a set value.
    void schedule(const std::string& id, const std::string& step, int type, int hour, int minute);
    void link(const char* relation, const std::string& source, const std::string& target);
    void longText(const char* name, const std::string& id, const std::string& value, int seqno = 1);
    // A long text written bound, whatever its length.
    void boundText(const char* name, const std::string& id, const ZQSTRING& value);
    // The stored text of the name and id, read whole.
    ZQSTRING storedText(const char* name, const std::string& id);

    // The rows of the relation as "source>target", sorted.
    std::vector<std::string> pairs(const char* relation);
    // The number of relationship rows of every relation that has any, by name.
    std::map<std::string, long long> relationCounts();
    // MIGRATELEVEL of QMD as held in memory ("<none>" when absent) and as stored.
    std::string level();
    std::string storedLevel();
    void setLevel(const char* value);

    ZQRC migrate();
    // "prefix.table" as 8-bit text; a statement that must succeed (and commits).
    std::string t(const char* table) { return progtest::text(db.table(table)); }
    void exec(const std::string& sql);
    // The rows that a query answers, every value as text.
    Rows rows(const std::string& sql);

    qmdtest::OlderControlDatabase older{db};

private:
    int nextRow_ = 1;
};

}  // namespace r6test
