// What the tests of the control-database migration share: an older control
// database of the migration tests' fixtures (releasethreetesting.h), the
// registry's install path that the full upgrade reads, the migration run
// as the set-up program runs it (a configuration loaded afresh from the
// database, the connection reopened after it), and a dump of every table.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "ZQRC.h"
#include "releasethreetesting.h"

namespace cmtest {

using Dump = std::map<std::string, std::vector<std::string>>;

class MigrationFixture : public r3test::ReleaseThreeDatabase {
protected:
    MigrationFixture();
    ~MigrationFixture() override;

    // migrateControlDatabase on this database, then the configuration and
    // the connection as a new process finds them.
    ZQRC runMigration(const char* mode = "");
    void reopen();
    // A row of QMD written into the table (and committed).
    void storeText(const char* name, const std::string& value);
    std::string storedText(const char* name);
    // The engine's identity recorded as the connection gives it.
    void recordEngine();
    // The rows of every table, by table.
    Dump dump();
    // The current catalogue's default objects, as a database of the current
    // release holds them.
    void defaultObjects();

private:
    zqtest::ScratchFolder registry_{"zqmigrationreg"};
    std::string registryBefore_;
    bool hadRegistry_ = false;
};

}  // namespace cmtest
