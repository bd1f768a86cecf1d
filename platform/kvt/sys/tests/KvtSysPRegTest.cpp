// The profile registry: its writer (set and delete by level, through the safe
// writer, refusing texts that would forge a line), its reader by number with
// the instance level over the global one, the cluster's own files, and a
// value that another process writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ScratchFolder.h"
#include "kvtchildrun.h"
#include "kvtnumbers.h"
#include "sqloenv.h"
#include "sqlopreg.h"

namespace {

// Runs the registry against a scratch instance root, so that its files can be compared with what
// the calls answer. SetUp puts the root and the instance name into the environment, refreshes the
// layer's view of it and only then opens the machine and cluster handles that the tests pass on.
// Values are written by name and level and read back by number, and the raw text of the files is
// checked beside them. TearDown closes both handles before the environment is taken away.
class KvtSysPRegTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root_.file("preg/cfg"));
        setenv("KVT_INSTROOT", root_.path().c_str(), 1);
        setenv("KVTINSTANCE", "preg", 1);
        // A value inherited from the shell that runs the tests must not mix with those that the
        // tests put into the registry.
        unsetenv("DUVODAV");
        sqlo_force_refresh_env();
        ASSERT_EQ(sqloPRegMachineOpen(0, &machine_), 0);
        ASSERT_EQ(sqloPRegClusterOpen(0, &cluster_), 0);
    }
    void TearDown() override {
        EXPECT_EQ(sqloPRegMachineClose(machine_), 0);
        EXPECT_EQ(sqloPRegClusterClose(cluster_), 0);
        unsetenv("KVT_INSTROOT");
        unsetenv("KVTINSTANCE");
        sqlo_force_refresh_env();
    }
    // Reads the exact bytes, line ends included; a file that does not exist gives an empty string.
    std::string content(const std::string& name) const {
        std::ifstream in(root_.file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The value read through the machine registry, or the code.
    std::string machineValue(int level, const char* instance, int number, int node = -1) const {
        char value[SQLO_PREG_VALUE_SIZE];
        // With the default node of -1 no particular node is asked for. A code comes back as text
        // such as "rc " and its number, so one comparison covers both values and failures.
        int rc = sqloPRegRemoteValuePE(level, machine_, instance, node, number, value);
        return rc == 0 ? std::string(value) : "rc " + std::to_string(rc);
    }

    zqtest::ScratchFolder root_{"kvtpreg"};
    SQLO_PREG_HANDLE machine_ = nullptr;
    SQLO_PREG_HANDLE cluster_ = nullptr;
};

// Built in the same form as machineValue answers a code, so the two can be compared directly.
const std::string kNotFound = "rc " + std::to_string(SQLO_VALUE_NOT_FOUND);

TEST_F(KvtSysPRegTest, TheInstanceLevelReadsItsFileThenTheGlobalOne) {
    ASSERT_EQ(sqloPRegSetValue(machine_, SQLO_PREG_GLOBAL, nullptr, "DUVODAV", "global"), 0);
    ASSERT_EQ(sqloPRegSetValue(machine_, SQLO_PREG_GLOBAL, nullptr, "KVTSYSTEM", "host1"), 0);
    // No instance file exists yet, so the global value is the answer. A null instance stands for
    // the one named in KVTINSTANCE, here preg.
    EXPECT_EQ(machineValue(SQLO_PREG_INSTANCE, nullptr, SQLO_ENV_DUVODAV), "global");
    ASSERT_EQ(sqloPRegSetValue(machine_, SQLO_PREG_INSTANCE, "preg", "DUVODAV", "instance"), 0);
    EXPECT_EQ(machineValue(SQLO_PREG_INSTANCE, nullptr, SQLO_ENV_DUVODAV), "instance");
    EXPECT_EQ(machineValue(SQLO_PREG_INSTANCE, "preg", SQLO_ENV_DUVODAV, 3), "instance");
    // The fallback works value by value: the instance has a file by now, but this name is not in
    // it.
    EXPECT_EQ(machineValue(SQLO_PREG_INSTANCE, "preg", SQLO_ENV_KVTSYSTEM), "host1");
    EXPECT_EQ(machineValue(SQLO_PREG_GLOBAL, nullptr, SQLO_ENV_DUVODAV), "global");
    EXPECT_EQ(machineValue(SQLO_PREG_INSTANCE, nullptr, SQLO_ENV_SOCKS_NS), kNotFound);
    EXPECT_EQ(content("global.env"), "DUVODAV=global\nKVTSYSTEM=host1\n");
    EXPECT_EQ(content("preg/cfg/profile.env"), "DUVODAV=instance\n");
    // The registry variables read the same files.
    const char* value = nullptr;
    // The by-name variables also put the instance's value before the global one.
    ASSERT_EQ(sqloGetEnvInternal(SQLO_ENV_DUVODAV, &value), 0);
    EXPECT_STREQ(value, "instance");
}

TEST_F(KvtSysPRegTest, TheEnumerationListsTheLevelsOwnFileInOrder) {
    ASSERT_EQ(sqloPRegSetValue(machine_, SQLO_PREG_GLOBAL, nullptr, "DUVODAV", "global"), 0);
    ASSERT_EQ(sqloPRegSetValue(machine_, SQLO_PREG_INSTANCE, nullptr, "KVTSYSTEM", "host1"), 0);
    // Written after KVTSYSTEM although it sorts before it, so the list below shows the order of
    // the file and not of the alphabet.
    ASSERT_EQ(sqloPRegSetValue(machine_, SQLO_PREG_INSTANCE, nullptr, "A", "1"), 0);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    auto listed = [this](int level, const char* instance, int expectedRc) {
        Pairs pairs;
        EXPECT_EQ(sqloPRegEnumValues(
                      machine_, level, instance,
                      [](const char* name, const char* value, void* context) {
                          // The lambda captures nothing and can be passed as a plain function; the
                          // list reaches it through the context pointer. Name and value are copied
                          // into strings at once.
                          static_cast<Pairs*>(context)->emplace_back(name, value);
                      },
                      &pairs),
                  expectedRc);
        return pairs;
    };
    // The instance's own file only, without the global one it falls back on.
    EXPECT_EQ(listed(SQLO_PREG_INSTANCE, nullptr, 0), (Pairs{{"KVTSYSTEM", "host1"}, {"A", "1"}}));
    EXPECT_EQ(listed(SQLO_PREG_GLOBAL, nullptr, 0), (Pairs{{"DUVODAV", "global"}}));
    // An instance without a file is an empty list and no error, while a name that breaks the rules
    // for instances has a code of its own.
    EXPECT_TRUE(listed(SQLO_PREG_INSTANCE, "other", 0).empty());
    EXPECT_TRUE(listed(SQLO_PREG_INSTANCE, "bad name", SQLO_INSTANCE_NOT_VALID).empty());
    EXPECT_EQ(sqloPRegEnumValues(machine_, SQLO_PREG_GLOBAL, nullptr, nullptr, nullptr), SQLO_CALL_FAILED);
}

TEST_F(KvtSysPRegTest, SettingAgainReplacesInPlaceAndDeletingANameNotSetIsRefused) {
    ASSERT_EQ(sqloPRegSetValue(machine_, SQLO_PREG_INSTANCE, nullptr, "A", "1"), 0);
    ASSERT_EQ(sqloPRegSetValue(machine_, SQLO_PREG_INSTANCE, nullptr, "B", "2"), 0);
    // The value holds an equals sign itself, so only the first one in a line ends the name. The
    // new value takes the old line's place ahead of B.
    ASSERT_EQ(sqloPRegSetValue(machine_, SQLO_PREG_INSTANCE, nullptr, "A", "3 = three"), 0);
    EXPECT_EQ(content("preg/cfg/profile.env"), "A=3 = three\nB=2\n");
    EXPECT_EQ(sqloPRegDeleteValue(machine_, SQLO_PREG_INSTANCE, nullptr, "C"), SQLO_VALUE_NOT_FOUND);
    // A is set for the instance only. A delete looks at the level it is given and does not go on
    // to the other one.
    EXPECT_EQ(sqloPRegDeleteValue(machine_, SQLO_PREG_GLOBAL, nullptr, "A"), SQLO_VALUE_NOT_FOUND);
    EXPECT_EQ(sqloPRegDeleteValue(machine_, SQLO_PREG_INSTANCE, nullptr, "A"), 0);
    EXPECT_EQ(content("preg/cfg/profile.env"), "B=2\n");
    EXPECT_EQ(sqloPRegDeleteValue(machine_, SQLO_PREG_INSTANCE, nullptr, "A"), SQLO_VALUE_NOT_FOUND);
}

TEST_F(KvtSysPRegTest, TextsThatWouldForgeALineAreRefusedAndNothingIsWritten) {
    // As many characters as the value buffer has bytes, which is one too many once the terminator
    // is counted.
    const std::string longText(SQLO_PREG_VALUE_SIZE, 'v');
    // Written as it stands, the first value would add a line B=2 of its own, and the name A=B
    // would read back as the name A with the value B=1.
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {{"A", "1\nB=2"}, {"A", "1\r"}, {"A\nB", "1"}, {"A=B", "1"}, {"", "1"},
                 {"A", longText.c_str()}, {longText.c_str(), "1"}, {nullptr, "1"}, {"A", nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(sqloPRegSetValue(machine_, SQLO_PREG_INSTANCE, nullptr, c.name, c.value), SQLO_CALL_FAILED)
            << (c.name ? c.name : "(null)");
    // The file did not exist before, so its absence shows that no refused call got as far as
    // creating it.
    EXPECT_FALSE(std::filesystem::exists(root_.file("preg/cfg/profile.env")));
    // The longest value fits.
    EXPECT_EQ(sqloPRegSetValue(machine_, SQLO_PREG_INSTANCE, nullptr, "DUVODAV", longText.substr(1).c_str()), 0);
    // Without its first character the text is one shorter than the buffer, and it comes back
    // whole.
    EXPECT_EQ(machineValue(SQLO_PREG_INSTANCE, nullptr, SQLO_ENV_DUVODAV), longText.substr(1));
}

TEST_F(KvtSysPRegTest, AValueTooLongForTheBufferIsRefusedWithoutOverrunningIt) {
    // The file is written directly, because sqloPRegSetValue refuses a value of this length.
    std::ofstream(root_.file("global.env")) << "DUVODAV=" << std::string(SQLO_PREG_VALUE_SIZE, 'x') << "\n";
    // The 16 bytes behind the real buffer size hold a known character; the last check finds any
    // write past the end.
    std::vector<char> buffer(SQLO_PREG_VALUE_SIZE + 16, '#');
    EXPECT_EQ(sqloPRegRemoteValuePE(SQLO_PREG_INSTANCE, machine_, nullptr, -1, SQLO_ENV_DUVODAV, buffer.data()),
              SQLO_AREA_TOO_SMALL);
    // The failing call leaves an empty string, not the beginning of a value that was cut off.
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(std::string(buffer.begin() + SQLO_PREG_VALUE_SIZE, buffer.end()), std::string(16, '#'));
}

TEST_F(KvtSysPRegTest, InstancesThatCannotBeFoundAndCallsThatMakeNoSense) {
    struct Case {
        int level;
        const char* instance;
        int node;
        int number;
        int rc;
    } cases[] = {
        {SQLO_PREG_INSTANCE, "../preg", -1, SQLO_ENV_DUVODAV, SQLO_INSTANCE_NOT_VALID},
        {SQLO_PREG_INSTANCE, "a/b", -1, SQLO_ENV_DUVODAV, SQLO_INSTANCE_NOT_VALID},
        {SQLO_PREG_INSTANCE, "ninechars", -1, SQLO_ENV_DUVODAV, SQLO_INSTANCE_NOT_VALID},
        {SQLO_PREG_INSTANCE, "other", -1, SQLO_ENV_DUVODAV, SQLO_VALUE_NOT_FOUND},
        {SQLO_PREG_INSTANCE, nullptr, -1, 5000, SQLO_CALL_FAILED},
        {SQLO_PREG_INSTANCE, nullptr, -2, SQLO_ENV_DUVODAV, SQLO_CALL_FAILED},
        {SQLO_PREG_INSTANCE, nullptr, 1000, SQLO_ENV_DUVODAV, SQLO_CALL_FAILED},
        {7, nullptr, -1, SQLO_ENV_DUVODAV, SQLO_CALL_FAILED},
    };
    // The instance "other" is well formed but has no value at either level, so it gets
    // SQLO_VALUE_NOT_FOUND and not the code for a bad name. Nodes -2 and 1000 are refused, while
    // -1 is accepted in the other rows.
    for (const Case& c : cases) {
        char value[SQLO_PREG_VALUE_SIZE];
        EXPECT_EQ(sqloPRegRemoteValuePE(c.level, machine_, c.instance, c.node, c.number, value), c.rc)
            << (c.instance ? c.instance : "(null)") << " " << c.node << " " << c.number;
    }
    EXPECT_EQ(sqloPRegSetValue(machine_, SQLO_PREG_INSTANCE, "../preg", "A", "1"), SQLO_INSTANCE_NOT_VALID);
    // With the variable gone a null instance can no longer be resolved, and the call sees this
    // without a refresh.
    unsetenv("KVTINSTANCE");
    EXPECT_EQ(sqloPRegSetValue(machine_, SQLO_PREG_INSTANCE, nullptr, "A", "1"), SQLO_NO_INSTANCE);
    // The global file lies directly under the root, so this level needs the root but no instance
    // name.
    unsetenv("KVT_INSTROOT");
    EXPECT_EQ(sqloPRegSetValue(machine_, SQLO_PREG_GLOBAL, nullptr, "A", "1"), SQLO_NO_INSTANCE);
    // None of the refused writes has left a file behind, not even a temporary one.
    EXPECT_TRUE(std::filesystem::is_empty(root_.file("preg/cfg")));
}

TEST_F(KvtSysPRegTest, TheClusterRegistryKeepsFilesOfItsOwn) {
    ASSERT_EQ(sqloPRegSetValue(cluster_, SQLO_PREG_INSTANCE, "preg", "KVT_INSTANCE_ROOT", "/data/inst"), 0);
    ASSERT_EQ(sqloPRegSetValue(cluster_, SQLO_PREG_GLOBAL, nullptr, "KVT_FORCED_STOP", "yes"), 0);
    char value[SQLO_PREG_VALUE_SIZE];
    ASSERT_EQ(sqloPRegClusterValuePE(SQLO_PREG_INSTANCE, cluster_, "preg", -1, SQLO_ENV_INSTANCE_ROOT, value), 0);
    EXPECT_STREQ(value, "/data/inst");
    // The flag was set at the global level only, so the cluster's instance level falls back on the
    // cluster's global file just as the machine registry does on its own.
    ASSERT_EQ(sqloPRegClusterValuePE(SQLO_PREG_INSTANCE, cluster_, "preg", -1, SQLO_ENV_FORCED_STOP, value), 0);
    EXPECT_EQ(sqloStr2Flag(value), 1);
    // The value is in the cluster's file for the same instance, and the machine registry does not
    // look there.
    EXPECT_EQ(machineValue(SQLO_PREG_INSTANCE, "preg", SQLO_ENV_INSTANCE_ROOT), kNotFound);
    EXPECT_EQ(content("cluster.env"), "KVT_FORCED_STOP=yes\n");
    EXPECT_EQ(content("preg/cfg/cluster.env"), "KVT_INSTANCE_ROOT=/data/inst\n");
    // The user level is not accepted for a write to the cluster registry.
    EXPECT_EQ(sqloPRegSetValue(cluster_, SQLO_PREG_USER, nullptr, "A", "1"), SQLO_CALL_FAILED);
}

TEST_F(KvtSysPRegTest, AValueThatAnotherProcessWritesIsReadAfterARefresh) {
    const char* value = nullptr;
    // A variable that is not set answers 0 with a null pointer, not a code. This read also makes
    // the layer remember the absence, which the check after the child's write relies on.
    ASSERT_EQ(sqloGetEnvInternal(SQLO_ENV_DUVODAV, &value), 0);
    EXPECT_EQ(value, nullptr);
    kvttest::ChildRun writer;
    // Waits for the child to end, so the value is in the file before the next read.
    ASSERT_EQ(kvttest::ChildRun::wait(writer.start({"pregset", "DUVODAV", "from another process"})), 0);
    ASSERT_EQ(sqloGetEnvInternal(SQLO_ENV_DUVODAV, &value), 0);
    EXPECT_EQ(value, nullptr);  // kept until the refresh
    sqlo_force_refresh_env();
    ASSERT_EQ(sqloGetEnvInternal(SQLO_ENV_DUVODAV, &value), 0);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "from another process");
}

TEST_F(KvtSysPRegTest, WritersOfOneFileLoseNoneOfEachOthersValues) {
    std::vector<std::thread> writers;
    // One counter for each thread, all made before the threads start, so the threads share no
    // element and need no lock.
    std::vector<int> failed(4, 0);
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([this, t, &failed] {
            for (int i = 0; i < 25; ++i) {
                // The names run from V0_0 to V3_24 and never repeat, so no set replaces another's
                // line.
                std::string name = "V" + std::to_string(t) + "_" + std::to_string(i);
                failed[t] += sqloPRegSetValue(machine_, SQLO_PREG_INSTANCE, nullptr, name.c_str(), "x") != 0;
            }
        });
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(failed, std::vector<int>(4, 0));
    std::string text = content("preg/cfg/profile.env");
    // Four threads with 25 values each make 100 lines. If one writer saved a copy of the file read
    // before another's change, that line would be lost and the count would fall short.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100);
}

}  // namespace
