// An import killed with SIGKILL once its log shows checkpoint 20 committed,
// restarted from checkpoint 20, ends as one uninterrupted import: the tag
// file is the export of a generated control database (the export
// benchmark's shape at a small size) with the import's fixture of every
// type beside it, both programs run as processes, and the two databases are
// compared table by table, ids mapped through names.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "AgentSite.h"
#include "ProgType.h"
#include "QmdDatabase.h"
#include "SecurityGroup.h"
#include "UserFunction.h"
#include "ZQOdbc.h"
#include "boundedwait.h"
#include "importlog.h"
#include "tablerows.h"
#include "targetpaths.h"
#include "transfertesting.h"
#include "wholecontrolrows.h"

namespace {

using namespace transfertest;
using qmdtest::whole::WholeFile;

constexpr long long kKilledAfter = 20;

// The defaults that the set-up makes, which the import's fixture relates to.
template <class T>
void storeDefault(T& object, const char* name) {
    ASSERT_EQ(object.setName(name), 0) << name;
    ASSERT_EQ(object.setZQdefault(1), 0) << name;
    ASSERT_EQ(object.create(1), 0) << name;
}

class TagKilledImport : public testing::Test {
protected:
    void TearDown() override { ZQOdbc::free(); }

    // The generated rows and the fixture of every type, exported to "big.tag".
    void exportSource() {
        qmdtest::QmdDatabase source(qmdtest::QmdDatabase::Schema::Complete);
        AgentSite site;
        ASSERT_EQ(site.setSiteOS(OS_LINUX), 0);
        storeDefault(site, "Default Agent Site");
        SecurityGroup group;
        storeDefault(group, "Default Security Group");
        for (const char* name : {"UFAdministration", "UFOperations"}) {
            UserFunction function;
            ASSERT_EQ(function.setName(name), 0);
            ASSERT_EQ(function.create(1), 0) << name;
        }
        // The program type of the fixture's program, which the set-up's catalogue holds.
        ProgType type;
        ASSERT_EQ(type.setName("rollup"), 0);
        ASSERT_EQ(type.setProgNum(4), 0);
        ASSERT_EQ(type.create(1), 0);
        // Without cascades: the generated steps' targets are transient tables, which a
        // cascading step may not have. The second half of the sources are the warehouses.
        qmdtest::whole::WholeRows(source, shape).run();
        std::string warehouses;
        for (int s = shape.sources / 2; s < shape.sources; ++s)
            warehouses += (warehouses.empty() ? "'" : ", '") + qmdtest::whole::sourceName(s) + "'";
        ASSERT_EQ(source.exec("UPDATE " + source.table("inforesource") + " SET isWarehouse = 1 WHERE name IN (" +
                              ZQSTRING(warehouses) + ")"),
                  0);
        ASSERT_EQ(source.connection().commit(), 0);

        const zqtest::ControlDatabase& d = source.database();
        const std::string password = secretFile(secrets, "source.pw", d.password().toAscii());
        const Variables variables = {{"ZQ_PASSWORD_FILE", password}, {"ZQS_LOGGING", folder.path().string()}};
        const std::vector<std::string> logOn = {d.dataSource().toAscii(), d.userId().toAscii(), "",
                                                "prefix=" + d.prefix().toAscii()};
        const std::string data = TAGIMPORT_TEST_DATA;
        const std::string fixtureFolder = folder.folder("fixture");
        for (const char* name : {"all-types.tag", "all-types.1", "all-types.2", "all-types.3"})
            folder.write(std::string("fixture/") + name, fileText(data + "/" + name));
        std::vector<std::string> import = {ZQ_TAGIMPORT, folder.file("fixture/all-types.tag"), fixtureFolder};
        import.insert(import.end(), logOn.begin(), logOn.end());
        const RunEnd fixture = WatchedRun(folder, "tagimport-fixture", {}).run(import, variables);
        ASSERT_EQ(fixture.status, 0) << fixture.describe() << folder.read("fixture/all-types.log");

        std::string control = "<IR>\nSRC\nWH\n";
        for (int s = 0; s < shape.sources; ++s) control += qmdtest::whole::sourceName(s) + "\n";
        control += "<PROC>\nLoad sales\nReport sales\n";
        for (int p = 0; p < shape.processes; ++p) control += "P" + qmdtest::whole::number3(p) + "\n";
        control += "<SCHEMA>\nSales star\n<UDP>\nRollups\n";
        std::vector<std::string> exporting = {ZQ_TAGEXPORT, folder.write("big.lst", control)};
        exporting.insert(exporting.end(), logOn.begin(), logOn.end());
        exporting.push_back("/s");
        const RunEnd exported = WatchedRun(folder, "tagexport-big", {}).run(exporting, variables);
        ASSERT_EQ(exported.status, 0) << exported.describe();
    }

    // The checkpoints of the tag file, in order.
    std::vector<long long> checkpoints() const {
        const std::string text = folder.read("big.tag");
        static const std::regex line(R"(:COMMIT\.CHKPID\((\d+)\))");
        std::vector<long long> found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
            found.push_back(std::stoll((*it)[1]));
        return found;
    }

    RunEnd import(HubDatabase& db, const std::string& name, std::optional<long long> restart = {}) {
        return WatchedRun(folder, "tagimport-" + name, {db.password()})
            .run(importCommand(db, folder.file("big.tag"), folder.folder(name), folder.file(name + "/import.fb"), restart),
                 {{"ZQ_PASSWORD_FILE", db.passwordFile()}, {"ZQS_LOGGING", folder.path().string()}});
    }

    // Each step writes a table of the second half of the sources: steps <= sources / 2 * tables.
    const WholeFile shape{.sources = 6, .tables = 6, .columns = 8, .steps = 18, .processes = 3};
    const zqtest::ScratchFolder folder{"tagkilledimport"};
    const zqtest::ScratchFolder secrets{"tagkilledsecrets"};
};

TEST_F(TagKilledImport, AnImportKilledAfterCheckpoint20AndRestartedEqualsAnUninterruptedOne) {
    exportSource();
    ASSERT_FALSE(HasFailure());
    const auto marks = checkpoints();
    ASSERT_THAT(marks, testing::Contains(kKilledAfter));
    ASSERT_GE(marks.size(), 10u) << "checkpoints after " << kKilledAfter << " for the kill to land before the end";

    HubDatabase killed(zqtest::testBackend(), secrets, "killed");
    HubDatabase whole(zqtest::testBackend(), secrets, "whole");
    ASSERT_EQ(killed.failure(), "");
    ASSERT_EQ(whole.failure(), "");

    const RunEnd uninterrupted = import(whole, "whole");
    ASSERT_EQ(uninterrupted.status, 0) << uninterrupted.describe() << folder.read("whole/big.log");
    (void)whole.connection().commit();
    const TableRows oneImport = tableRows(whole.connection(), ZQSTRING(whole.prefix()));
    ASSERT_GT(oneImport.at("attribute").size(), static_cast<std::size_t>(shape.sources * shape.tables * shape.columns));

    // The import reads its file from a pipe that holds everything up to a
    // tag set after checkpoint 20: the one before it is read and imported,
    // not yet committed, when the kill lands.
    const std::string text = folder.read("big.tag");
    const std::size_t after = text.find(":COMMIT.CHKPID(" + std::to_string(kKilledAfter) + ")");
    const std::size_t next = text.find(":COMMIT.CHKPID(", after + 1);
    ASSERT_NE(next, std::string::npos);
    // Past the first tag set after the checkpoint: into the second, cut short.
    const std::size_t second = text.find(":ACTION.", text.find(":ACTION.", after) + 1);
    ASSERT_LT(second, next) << "two tag sets between checkpoint " << kKilledAfter << " and the next";
    const std::size_t midway = second + 20;
    folder.folder("piped");
    for (const std::string& side : sideFiles(folder.file("big.tag")))
        folder.write("piped/" + std::filesystem::path(side).filename().string(), fileText(side));
    const std::string pipe = folder.file("piped/big.tag");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    WatchedRun watched(folder, "tagimport-killed", {killed.password()});
    const pid_t pid = watched.start(importCommand(killed, pipe, folder.folder("killed"), folder.file("killed/import.fb")),
                                    {{"ZQ_PASSWORD_FILE", killed.passwordFile()}, {"ZQS_LOGGING", folder.path().string()}});
    ASSERT_GT(pid, 0);
    int writer = -1;
    ASSERT_TRUE(zqtest::waitUntil([&] { return (writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; },
                                  "the import's open of its tag file"));
    ASSERT_EQ(fcntl(writer, F_SETFL, fcntl(writer, F_GETFL) & ~O_NONBLOCK), 0);
    ASSERT_EQ(write(writer, text.data(), midway), static_cast<ssize_t>(midway));
    const testing::AssertionResult reached = zqtest::waitUntil(
        [&] { return zqtest::lastCommittedCheckpoint(folder.read("killed/big.log")) >= kKilledAfter; },
        "checkpoint " + std::to_string(kKilledAfter) + " committed in the import log");
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    const RunEnd end = watched.wait(pid);
    close(writer);
    ASSERT_TRUE(reached) << folder.read("killed/big.log");
    ASSERT_EQ(end.status, -1) << "ended by the signal: " << end.describe();
    ASSERT_EQ(zqtest::lastCommittedCheckpoint(folder.read("killed/big.log")), kKilledAfter);
    (void)killed.connection().commit();
    EXPECT_NE(firstDifferingTable(tableRows(killed.connection(), ZQSTRING(killed.prefix())), oneImport), "")
        << "the killed import has not imported all";

    const RunEnd restarted = import(killed, "restarted", kKilledAfter);
    ASSERT_EQ(restarted.status, 0) << restarted.describe() << folder.read("restarted/big.log");
    (void)killed.connection().commit();
    const TableRows afterRestart = tableRows(killed.connection(), ZQSTRING(killed.prefix()));
    EXPECT_EQ(firstDifferingTable(afterRestart, oneImport), "");
}

}  // namespace
