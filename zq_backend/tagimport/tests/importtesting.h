// Test support for the import program: a control database with the metadata
// schema (QmdDatabase), a scratch folder for the tag file, the import log and
// the feedback file, tag sets of sources and their relations as the writer
// frames them, and a run of the import driver.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DIRBase.h"
#include "ImportDriver.h"
#include "QmdDatabase.h"
#include "ScratchFolder.h"
#include "ZQResolveMessage.h"
#include "tagfiletesting.h"

namespace importtest {

using Lines = std::vector<std::string>;

// A "DATABASE" object with its name, its DBNAME and further parameters.
Lines source(const std::string& name, std::initializer_list<std::string> more = {});
// A LINK relation from the source to an object of type targetType keyed by NAME.
Lines link(const std::string& sourceName, const std::string& targetType, const std::string& targetName);
// An object tag set of the type with its parameters, then more.
Lines object(const std::string& type, std::initializer_list<std::string> parms,
             std::initializer_list<std::string> more = {});
// A LINK relation between the objects of the types with the key lists
// ("NAME(x) DBNAME(y)").
Lines relation(const std::string& sourceType, const std::string& sourceKeys, const std::string& targetType,
               const std::string& targetKeys);
// The pieces one after the other.
Lines joined(std::initializer_list<Lines> pieces);
// The keys of the table dbo.name of "S1", and of its column.
std::string tableKeys(const std::string& name);
std::string columnKeys(const std::string& table, const std::string& column);
// The table dbo.name of "S1" related to its source, then its INTEGER
// columns, each related to the table, at positions 1, 2, ...
Lines tableWithColumns(const std::string& name, std::initializer_list<std::string> columns);

// One value read back after an import, and what it must be.
struct ReadBack {
    const char* what;
    std::function<std::string()> read;
    const char* expected;
};
void expectReadBack(std::initializer_list<ReadBack> cases);

// rc is 13227 of the rule, for a relation between objects of the classes.
void expectUnhandledTarget(const ZQRC& rc, const char* rule, const char* sourceClass, const char* targetClass);

// A tag file whose parameter parm is one unit over its column's limit.
struct OverLimit {
    Lines file;
    const char* parm;
};

// One pair of types that an import rule relates.
struct RelationCase {
    std::string pair;          // for messages
    Lines objects;             // what the file defines before the relation
    Lines relation;
    std::string relationName;  // the relation rows it writes
    int rowsAdded = 1;         // 0 where the relation is passed over
    int runsAdding = 1;        // 2 where each import makes a new source (links, correlations)
    Lines toMissing = {};      // a relation to a target neither in the file nor stored
    int missingCode = 0;
    bool repeatTolerated = true;
    int repeatCode = 3102;  // the failure of a repeat that is not tolerated
};
// ":COMMIT.CHKPID(n)".
Lines checkpoint(int n);
// The header, the pieces, the trailer.
Lines tagFile(std::initializer_list<Lines> pieces);

class ImportTest : public testing::Test {
protected:
    ImportTest();
    ~ImportTest() override;

    // Writes the tag file "import.tag" and runs the driver on it.
    ZQRC import(const Lines& lines, Chkpid restart = 0);
    // Runs the driver on the tag file at path, its log in the scratch folder.
    ZQRC importFile(const std::string& path, Chkpid restart = 0);
    std::string feedback() const;
    // The import log of the tag file of the name (without its ".tag").
    std::string importLog(const std::string& tagName = "import") const;
    // Stored objects for the relations of the tests; a default site or
    // group is the control database's default one.
    void site(const char* name, bool isDefault = false);
    void group(const char* name, bool isDefault = false);
    void userFunction(const char* name);
    void programType(int number);
    // A stored step of the name, in development, without tables.
    void storedStep(const std::string& name);
    // The query's rows, each column followed by "/", each row by a line feed.
    std::string rows(const std::string& sql);
    // The relation rows of the name.
    long long relations(const std::string& relationName);
    // Each file fails with 3110, naming the parameter and its column.
    void expectOverLimit(std::initializer_list<OverLimit> cases);
    // The case's relation to its missing target fails with its code; its
    // objects with the relation twice import (or fail with 3102 when a
    // repeat is not tolerated); with the relation once, they add its rows
    // (the run of the repeat too, when it makes a new source).
    void checkRelationCase(const RelationCase& c);
    long long number(const std::string& sql) { return db.number(ZQSTRING(sql)); }
    // "prefix.table"
    std::string table(const char* name) const { return std::string(db.table(name).toAscii()); }
    // The sources with their fields, agent sites and groups, one sorted line each.
    std::string snapshot();
    std::string sitesOf(const DIRBase& source);

    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
    zqtest::ScratchFolder folder{"tagimport"};
    ZQResolveMessage codes{"kvttkl.mo"};
};

}  // namespace importtest
