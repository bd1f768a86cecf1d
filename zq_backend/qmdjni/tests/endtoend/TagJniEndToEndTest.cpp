// A warehouse built through the Java binding in a real virtual machine
// (WarehouseBuilder.java under the java launcher), moved by the tag programs
// as processes into a control database on the other back end and back, read
// back and changed through the binding:
//
// - A and B are made by the set-up program; "build" on A; tagexport A;
//   tagimport into B; tagexport B: the two tag files are equal after the
//   normaliser, their side files byte for byte, and the builder's dump of B
//   is its dump of A; with ZQ_TEST_DB=postgresql A is SQLite and B
//   PostgreSQL, and B is carried on to a new SQLite C the same way; in the
//   plain run A and B are two SQLite files;
// - "change" on B renames a step and adds a column: a third export differs
//   from B's first in those two objects only;
// - no password reaches a tag file, a side file, a log, a feedback file, the
//   virtual machine's output or a program's argument list, also with
//   QMDTRACE=1;
// - a wrong password stops each program with its code, the target as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>

#include "ZQOdbc.h"
#include "queries.h"
#include "tagnormalise.h"
#include "transfertesting.h"

namespace {

using namespace transfertest;
using zqtest::Backend;

// The definitions that the control file names: every source, process, star
// schema and program group the builder makes.
constexpr const char* kControlFile =
    "<IR>\nSales (EU)\nWarehouse\n<PROC>\nLoad (sales)\nReport sales\n<SCHEMA>\nSales star\n<UDP>\nRollups (daily)\n";
// The changed objects, as the tag file writes their names: the step's in
// its frame, in key lists and maps, and encoded once more inside a
// process's positions.
constexpr const char* kStep = "Sum orders";
constexpr const char* kRenamed = "renamed";
constexpr const char* kNewColumn = "COLUMNS(NOTE)";

#define ASSERT_RAN(end)                                                               \
    do {                                                                              \
        const RunEnd& e_ = (end);                                                     \
        ASSERT_EQ(e_.shownSecret, "") << e_.program << " showed a secret in its argument list"; \
        ASSERT_EQ(jniFault(e_.out + e_.err), "") << e_.program;                       \
        ASSERT_TRUE(e_.status == 0 && e_.code == 0) << e_.describe();                 \
    } while (0)

// A tag file cut into its frames (object instances, relation records and the
// header and footer lines between them), as a sorted list.
std::multiset<std::string> framesOf(const std::string& normalised) {
    std::multiset<std::string> frames;
    std::istringstream lines(normalised);
    std::string frame;
    for (std::string line; std::getline(lines, line);) {
        if (line == ":COMMENT.------------------------------") {
            if (!frame.empty()) frames.insert(frame);
            frame.clear();
            continue;
        }
        frame += line + "\n";
    }
    if (!frame.empty()) frames.insert(frame);
    return frames;
}

class TagJniEndToEnd : public testing::Test {
protected:
    void TearDown() override { ZQOdbc::free(); }

    Backend other() const { return zqtest::testBackend() == Backend::PostgreSQL ? Backend::PostgreSQL : Backend::SQLite; }

    std::unique_ptr<HubDatabase> database(Backend backend, const std::string& name) {
        auto db = std::make_unique<HubDatabase>(backend, secrets, name);
        EXPECT_EQ(db->failure(), "") << name;
        databasePasswords.push_back(db->password());
        return db;
    }

    std::vector<std::string> allSecrets() const {
        std::vector<std::string> all = objectSecrets;
        for (const std::string& p : databasePasswords)
            if (!p.empty()) all.push_back(p);
        return all;
    }

    Variables variables(const HubDatabase& db) const {
        Variables v = {{"ZQ_PASSWORD_FILE", db.passwordFile()}, {"ZQS_LOGGING", folder.folder("logs")}};
        if (traced) v.emplace_back("QMDTRACE", "1");
        return v;
    }

    RunEnd java(const HubDatabase& db, const std::string& mode, const std::vector<std::string>& more = {}) {
        Variables v = launcherVariables();
        for (auto& entry : variables(db)) v.push_back(entry);
        v.emplace_back("WAREHOUSE_SITE_PASSWORD", objectSecrets[0]);
        v.emplace_back("WAREHOUSE_CONNECT_PASSWORD", objectSecrets[1]);
        v.emplace_back("WAREHOUSE_PARM_PASSWORD", objectSecrets[2]);
        return WatchedRun(folder, "java-" + mode + "-" + std::to_string(++runs), allSecrets())
            .run(builderCommand(db, mode, more), v);
    }

    // tagexport of the database to "<dir>/warehouse.tag"; the same file
    // name each time, as the header names it.
    RunEnd exportTo(const HubDatabase& db, const std::string& dir) {
        folder.folder(dir);
        const std::string control = folder.write(dir + "/warehouse.lst", kControlFile);
        return WatchedRun(folder, "tagexport-" + dir, allSecrets())
            .run(exportCommand(db, control, folder.file(dir + "/export.fb")), variables(db));
    }

    RunEnd importInto(const HubDatabase& db, const std::string& dir, const std::string& into) {
        return WatchedRun(folder, "tagimport-" + into, allSecrets())
            .run(importCommand(db, folder.file(dir + "/warehouse.tag"), folder.folder(into + "-log"),
                               folder.file(into + "-log/import.fb")),
                 variables(db));
    }

    std::string tagOf(const std::string& dir) const { return folder.read(dir + "/warehouse.tag"); }

    RunEnd dump(const HubDatabase& db, const std::string& name) {
        return java(db, "dump", {folder.file(name + ".dump")});
    }

    // The two exports equal after the normaliser, their side files byte for byte.
    void expectSameExports(const std::string& first, const std::string& second) {
        EXPECT_EQ(firstDifference(tagnormalise::normalised(tagOf(first)), tagnormalise::normalised(tagOf(second))), "")
            << first << " against " << second;
        const auto a = sideFiles(folder.file(first + "/warehouse.tag"));
        const auto b = sideFiles(folder.file(second + "/warehouse.tag"));
        ASSERT_EQ(a.size(), b.size()) << "side files of " << first << " and " << second;
        for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(fileText(a[i]) == fileText(b[i])) << a[i] << " against " << b[i];
    }

    const zqtest::ScratchFolder folder{"tagjnie2e"};
    // The password files, which alone hold a password: never searched.
    const zqtest::ScratchFolder secrets{"tagjnisecrets"};
    const std::vector<std::string> objectSecrets = {"St7Qx-secret", "Cn4Jw-secret", "Pm9Zk-secret"};
    std::vector<std::string> databasePasswords;
    bool traced = false;
    int runs = 0;
};

TEST_F(TagJniEndToEnd, AWarehouseBuiltInTheJvmCrossesBackEndsAndComesBackChanged) {
    const auto a = database(Backend::SQLite, "A");
    const auto b = database(other(), "B");
    ASSERT_FALSE(HasFailure());

    ASSERT_RAN(java(*a, "build"));
    ASSERT_RAN(exportTo(*a, "a"));
    // The process's layout and the step's statement bytes go to side files.
    EXPECT_EQ(sideFiles(folder.file("a/warehouse.tag")).size(), 2u);
    ASSERT_RAN(importInto(*b, "a", "b"));
    ASSERT_RAN(exportTo(*b, "b"));
    expectSameExports("a", "b");
    ASSERT_RAN(dump(*a, "a"));
    ASSERT_RAN(dump(*b, "b"));
    const std::string dumped = folder.read("a.dump");
    EXPECT_THAT(dumped, testing::HasSubstr("STEP Sum orders maps="));
    EXPECT_THAT(dumped, testing::HasSubstr("STEP Sum orders statement bytes=256:"));
    EXPECT_EQ(firstDifference(dumped, folder.read("b.dump")), "") << "the dumps of A and B";

    if (b->backend() == Backend::PostgreSQL) {
        // On to a new SQLite database, the same way.
        const auto c = database(Backend::SQLite, "C");
        ASSERT_FALSE(HasFailure());
        ASSERT_RAN(importInto(*c, "b", "c"));
        ASSERT_RAN(exportTo(*c, "c"));
        expectSameExports("b", "c");
        ASSERT_RAN(dump(*c, "c"));
        EXPECT_EQ(firstDifference(folder.read("b.dump"), folder.read("c.dump")), "") << "the dumps of B and C";
    }

    ASSERT_RAN(java(*b, "change"));
    ASSERT_RAN(exportTo(*b, "changed"));
    const auto before = framesOf(tagnormalise::normalised(tagOf("b")));
    const auto after = framesOf(tagnormalise::normalised(tagOf("changed")));
    std::vector<std::string> gone, added;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    EXPECT_FALSE(gone.empty());
    for (const std::string& frame : gone)
        EXPECT_NE(frame.find(kStep), std::string::npos) << "a frame gone that holds no renamed step:\n" << frame;
    bool column = false;
    for (const std::string& frame : added) {
        const bool renamed = frame.find(kStep) != std::string::npos && frame.find(kRenamed) != std::string::npos;
        const bool newColumn = frame.find(kNewColumn) != std::string::npos;
        column = column || (newColumn && frame.find(":OBJECT.TYPE(COLUMN)") != std::string::npos);
        EXPECT_TRUE(renamed || newColumn) << "a frame added that is neither the renamed step's nor the column's:\n"
                                          << frame;
    }
    EXPECT_TRUE(column) << "the new column's frame";
    EXPECT_THAT(filesShowing(folder.path().string(), allSecrets()), testing::IsEmpty());
}

// The same transfer traced at level 5 by every program: still no secret in
// any file the programs wrote, their output, or their argument lists.
TEST_F(TagJniEndToEnd, NoPasswordShowsAnywhereAlsoWhenEveryProgramTraces) {
    traced = true;
    const auto a = database(Backend::SQLite, "A");
    const auto b = database(other(), "B");
    ASSERT_FALSE(HasFailure());
    const RunEnd built = java(*a, "build");
    ASSERT_RAN(built);
    EXPECT_THAT(built.out, testing::HasSubstr("qmd: ts=")) << "the builder traced";
    ASSERT_RAN(exportTo(*a, "a"));
    ASSERT_RAN(importInto(*b, "a", "b"));
    ASSERT_RAN(exportTo(*b, "b"));
    ASSERT_RAN(dump(*b, "b"));
    EXPECT_THAT(filesShowing(folder.path().string(), allSecrets()), testing::IsEmpty());
}

// A wrong password: each program ends with its code on standard error and
// the target as it was. Only a server checks a password (the SQLite driver
// takes any), so this needs the PostgreSQL pass.
TEST_F(TagJniEndToEnd, AWrongPasswordStopsEachProgramWithItsCodeAndTheTargetAsItWas) {
    if (zqtest::testBackend() != Backend::PostgreSQL)
        GTEST_SKIP() << "the SQLite driver takes any password: run with ZQ_TEST_DB=postgresql";
    const auto a = database(Backend::SQLite, "A");
    const auto b = database(Backend::PostgreSQL, "B");
    ASSERT_FALSE(HasFailure());
    ASSERT_RAN(java(*a, "build"));
    ASSERT_RAN(exportTo(*a, "a"));
    const std::string wrong = secretFile(secrets, "wrong.pw", "wrong-" + b->password());
    const auto countSteps = [&] {
        (void)b->connection().commit();
        return zqtest::queryNumber(b->connection(), "SELECT COUNT(*) FROM " + ZQSTRING(b->prefix()) + ".businessview");
    };
    const long long steps = countSteps();
    Variables v = {{"ZQ_PASSWORD_FILE", wrong}, {"ZQS_LOGGING", folder.folder("logs")}};
    const RunEnd imported = WatchedRun(folder, "tagimport-wrong", allSecrets())
                                .run(importCommand(*b, folder.file("a/warehouse.tag"), folder.folder("wrong-log"),
                                                   folder.file("wrong-log/import.fb")),
                                     v);
    EXPECT_EQ(imported.status, 2) << imported.describe();
    EXPECT_NE(imported.code, 0) << imported.describe();
    EXPECT_EQ(countSteps(), steps) << "the target as it was";
    const RunEnd exported = WatchedRun(folder, "tagexport-wrong", allSecrets())
                                .run(exportCommand(*b, folder.write("wrong.lst", kControlFile), folder.file("wrong.fb")), v);
    EXPECT_EQ(exported.status, 2) << exported.describe();
    EXPECT_NE(exported.code, 0) << exported.describe();
    Variables java = launcherVariables();
    java.insert(java.end(), v.begin(), v.end());
    const RunEnd dumped = WatchedRun(folder, "java-wrong", allSecrets()).run(builderCommand(*b, "dump", {folder.file("w.dump")}), java);
    EXPECT_EQ(dumped.status, 1) << dumped.describe();
    EXPECT_THAT(dumped.out, testing::HasSubstr("FAILED logon code="));
    EXPECT_EQ(jniFault(dumped.out + dumped.err), "");
    EXPECT_THAT(filesShowing(folder.path().string(), allSecrets()), testing::IsEmpty());
}

}  // namespace
