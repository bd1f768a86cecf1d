// Test support for the import program: a control database with the metadata
// schema (QmdDatabase), a scratch folder for the tag file, the import log and
// the feedback file, tag sets of sources and their relations as the writer
// frames them, and a run of the import driver.
#pragma once

#include <gtest/gtest.h>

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
// ":COMMIT.CHKPID(n)".
Lines checkpoint(int n);
// The header, then the pieces.
Lines tagFile(std::initializer_list<Lines> pieces);

class ImportTest : public testing::Test {
protected:
    ImportTest();
    ~ImportTest() override;

    // Writes the tag file "import.tag" and runs the driver on it.
    ZQRC import(const Lines& lines, Chkpid restart = 0);
    std::string feedback() const;
    std::string importLog() const;
    // Stored objects for the relations of the tests.
    void site(const char* name);
    void group(const char* name);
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
