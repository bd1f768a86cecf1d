// The instance's folder tree: create, open, list and remove, with the modes
// of its parts, and the names that are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "InstTestSupport.h"
#include "cfgfile.h"
#include "instlayout.h"
#include "kvtnumbers.h"
#include "nodefile.h"

using namespace kvt::inst;

namespace {

// Uses lstat, so a symbolic link is judged as itself and a link to a folder does not count as a
// folder. When lstat fails the result is 0 and isFolder keeps its old value, so callers set it to
// false first.
mode_t modeOf(const std::string& path, bool& isFolder) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return 0;
    isFolder = S_ISDIR(st.st_mode);
    // The mask keeps the setuid, setgid and sticky bits, so a folder with mode 02750 is not taken
    // for 0750.
    return st.st_mode & 07777;
}

// Creating the instance is left to each test, because one of them needs a link at the instance's
// folder before anything is there.
class KvtInst : public ::testing::Test {
protected:
    kvtinsttest::InstanceRoot root_{"inst1"};
    // Built from root_, so it must stay declared after it: members are initialised in the order of
    // their declaration. make gives an empty optional for a refused name, so the name here must be
    // a valid one.
    InstanceLayout layout_ = *InstanceLayout::make(root_.path(), "inst1");
};

TEST_F(KvtInst, CreateMakesTheWholeTreeWithItsModes) {
    ASSERT_EQ(createInstance(layout_), 0);
    struct Part {
        std::string path;
        bool folder;
        mode_t mode;
    };
    // Modes are compared for equality, so a bit too many fails just as a missing one does.
    const Part parts[] = {
        {layout_.folder(), true, 0750},
        {layout_.cfgFolder(), true, 0750},
        {layout_.dbmCfg(), false, 0640},
        {layout_.profileEnv(), false, 0644},
        {layout_.cliIni(), false, 0600},
        {layout_.dirFolder(), true, 0750},
        {layout_.nodeDirectory(), false, 0600},
        {layout_.adminNodeDirectory(), false, 0600},
        {layout_.databaseDirectory(), false, 0600},
        {layout_.dcsDirectory(), false, 0600},
        {layout_.nodesCfg(), false, 0644},
        {layout_.nodesLock(), false, 0600},
        {layout_.logFolder(), true, 0750},
        {layout_.runFolder(), true, 0700},
        {layout_.tmpFolder(), true, 0750},
        {layout_.nodeFolder(0), true, 0750},
        {layout_.localDatabaseDirectory(0), true, 0750},
    };
    for (const Part& part : parts) {
        // Reset for each part, since modeOf leaves it alone on failure. A missing part gives mode
        // 0, which no row expects.
        bool folder = false;
        EXPECT_EQ(modeOf(part.path, folder), part.mode) << part.path;
        EXPECT_EQ(folder, part.folder) << part.path;
    }
    EXPECT_EQ(layout_.nodeFolder(0), root_.path() + "/inst1/NODE0000");
    EXPECT_EQ(openInstance(layout_), 0);

    // The new instance's files read back: one node line, the defaults.
    std::vector<KvtNodeLine> nodes;
    uint32_t bad = 0;
    ASSERT_EQ(readKvtnodes(layout_.nodesCfg(), nodes, bad), 0);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].node, 0);
    ConfigBlock dbm(ConfigScope::DatabaseManager);
    ASSERT_EQ(readConfig(layout_.dbmCfg(), ConfigScope::DatabaseManager, dbm), 0);
    std::string value;
    ASSERT_EQ(dbm.get("DIAGLEVEL", value), 0);
    EXPECT_EQ(value, "3");
}

TEST_F(KvtInst, ASecondCreateIsRefusedAndLeavesTheFirst) {
    ASSERT_EQ(createInstance(layout_), 0);
    // The changed level marks the first instance's file: the default is 3, so a second create that
    // wrote the defaults again would bring back 3 in place of 4.
    ASSERT_EQ(kvt::inst::updateConfig(layout_.dbmCfg(), ConfigScope::DatabaseManager,
                                      [](ConfigBlock& b) { return b.set("DIAGLEVEL", "4"); }),
              0);
    EXPECT_EQ(createInstance(layout_), SQLO_ALREADY_EXISTS);
    ConfigBlock dbm(ConfigScope::DatabaseManager);
    ASSERT_EQ(readConfig(layout_.dbmCfg(), ConfigScope::DatabaseManager, dbm), 0);
    std::string value;
    dbm.get("DIAGLEVEL", value);
    EXPECT_EQ(value, "4");
}

TEST_F(KvtInst, ListsAndRemovesCleanly) {
    auto other = *InstanceLayout::make(root_.path(), "A_2");
    ASSERT_EQ(createInstance(layout_), 0);
    ASSERT_EQ(createInstance(other), 0);
    root_.folder().folder("notaninst");           // a folder without cfg/
    root_.folder().folder("bad.name/cfg");        // not a name
    root_.folder().write("global.env", "");
    std::vector<std::string> names;
    ASSERT_EQ(listInstances(root_.path(), names), 0);
    // The whole vector is compared, so the order counts too: A_2 comes first although it was
    // created second.
    EXPECT_EQ(names, (std::vector<std::string>{"A_2", "inst1"}));

    ASSERT_EQ(removeInstance(other), 0);
    EXPECT_FALSE(std::filesystem::exists(other.folder()));
    // names still holds both instances from the call before; the new list must replace them, not
    // be added to them.
    ASSERT_EQ(listInstances(root_.path(), names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"inst1"}));
    EXPECT_EQ(removeInstance(other), SQLO_NOT_FOUND);
    EXPECT_EQ(openInstance(other), SQLO_NOT_FOUND);
    // Removing an instance leaves its neighbours in the root alone, also those that are no
    // instance.
    EXPECT_TRUE(root_.folder().exists("notaninst"));
}

TEST_F(KvtInst, NamesThatCouldLeaveTheRootAreRefused) {
    // Besides path parts, dots, blanks and line ends, the length is checked: "toolong12" has nine
    // characters and is refused, while the seven of "Ok_1234" are taken below.
    for (const char* name : {"../x", "..", "", "a/b", "a.b", "toolong12", "a b", "x\n"})
        EXPECT_FALSE(InstanceLayout::make(root_.path(), name).has_value()) << name;
    EXPECT_TRUE(InstanceLayout::make(root_.path(), "Ok_1234").has_value());

    std::optional<InstanceLayout> layout;
    EXPECT_EQ(InstanceLayout::named("../x", layout), SQLO_INSTANCE_NOT_VALID);
    EXPECT_FALSE(layout.has_value());
    // An empty name means different things to the two functions: make refuses it, named looks up
    // the current instance.
    ASSERT_EQ(InstanceLayout::named("", layout), 0);  // the current one, from KVTINSTANCE
    EXPECT_EQ(layout->folder(), root_.path() + "/inst1");
    unsetenv("KVTINSTANCE");
    sqlo_force_refresh_env();
    // With no current instance the code differs from the one for a bad name, so a caller can tell
    // the two apart.
    EXPECT_EQ(InstanceLayout::named("", layout), SQLO_NO_INSTANCE);
}

TEST_F(KvtInst, AnInstanceFolderThatIsALinkIsNotOpenedNorRemoved) {
    zqtest::ScratchFolder elsewhere{"kvtinstelse"};
    auto real = *InstanceLayout::make(elsewhere.path().string(), "inst1");
    ASSERT_EQ(createInstance(real), 0);
    // The link leads to a complete instance that opens under its own path, so the link itself is
    // the only reason left for the refusals below.
    std::filesystem::create_directory_symlink(real.folder(), layout_.folder());
    EXPECT_EQ(openInstance(layout_), SQLO_NOT_FOUND);
    EXPECT_EQ(removeInstance(layout_), SQLO_NOT_FOUND);
    // The refused removal must not have reached through the link and taken the real tree.
    EXPECT_EQ(openInstance(real), 0);
}

TEST_F(KvtInst, DatabaseFoldersHoldTheirPartsAndTheDefaultConfiguration) {
    ASSERT_EQ(createInstance(layout_), 0);
    int number = 0;
    ASSERT_EQ(nextDatabaseNumber(layout_, 0, number), 0);
    EXPECT_EQ(number, 1);
    ASSERT_EQ(createDatabaseFolder(layout_, 0, number), 0);
    EXPECT_EQ(createDatabaseFolder(layout_, 0, number), SQLO_ALREADY_EXISTS);
    EXPECT_EQ(layout_.databaseFolder(0, 1), root_.path() + "/inst1/NODE0000/DB00001");
    for (const std::string& folder : {layout_.databaseLogFolder(0, 1), layout_.journalFolder(0, 1),
                                      layout_.databaseTmpFolder(0, 1), layout_.loadFolder(0, 1)})
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    ConfigBlock db(ConfigScope::Database);
    ASSERT_EQ(readConfig(layout_.dbCfg(0, 1), ConfigScope::Database, db), 0);
    bool folder = false;
    // The database's file is closed to the group, unlike the instance's dbmCfg with its 0640.
    EXPECT_EQ(modeOf(layout_.dbCfg(0, 1), folder), 0600);
    ASSERT_EQ(nextDatabaseNumber(layout_, 0, number), 0);
    // Creating folder 1 is what moves the next number on to 2.
    EXPECT_EQ(number, 2);

    // Another node gets its own folders on the way.
    ASSERT_EQ(createDatabaseFolder(layout_, 3, 7), 0);
    // Each database has a seed of its own, never 0.
    ConfigBlock other(ConfigScope::Database);
    ASSERT_EQ(readConfig(layout_.dbCfg(3, 7), ConfigScope::Database, other), 0);
    int32_t seed = 0, otherSeed = 0;
    // The seed is fetched by its token as four raw bytes, and the size passed must match the
    // variable.
    ASSERT_EQ(db.getBinary(kDatabaseSeedToken, &seed, sizeof seed), 0);
    ASSERT_EQ(other.getBinary(kDatabaseSeedToken, &otherSeed, sizeof otherSeed), 0);
    EXPECT_NE(seed, 0);
    EXPECT_NE(otherSeed, 0);
    EXPECT_NE(seed, otherSeed);
    EXPECT_TRUE(std::filesystem::is_directory(layout_.localDatabaseDirectory(3)));
    EXPECT_EQ(layout_.restoreInProgressFile(3, 7), root_.path() + "/inst1/NODE0003/SQLDBDIR/DB00007.BRG");
    EXPECT_EQ(layout_.incrementalRestoreFile(3, 7), root_.path() + "/inst1/NODE0003/SQLDBDIR/DB00007.BRI");

    ASSERT_EQ(removeDatabaseFolder(layout_, 0, 1), 0);
    EXPECT_FALSE(std::filesystem::exists(layout_.databaseFolder(0, 1)));
    // Each pair has one number out of range: 1000 is one above the highest node the node file
    // takes, and 100000 needs a sixth digit where names such as DB00001 have five. The first
    // element is spelled std::pair so that the type of the braced list can be deduced.
    for (auto [node, db] : {std::pair{-1, 1}, {1000, 1}, {0, 0}, {0, 100000}})
        EXPECT_EQ(createDatabaseFolder(layout_, node, db), SQLO_CALL_FAILED) << node << " " << db;
}

}  // namespace
