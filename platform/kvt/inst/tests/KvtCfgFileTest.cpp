// The parameter table and the configuration files dbm.cfg and db.cfg: the
// table's integrity, type and range checks, the block's bytes, refused
// files, and writers in other processes (one stopped at a kill point).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "InstTestSupport.h"
#include "cfgfile.h"
#include "instlayout.h"
#include "kvtfault.h"
#include "kvtnumbers.h"

using namespace kvt::inst;

namespace {

// Exercises the configuration in three stages: the parameter table, then a ConfigBlock in memory
// through its text and binary accessors, then blocks on disk through readConfig, updateConfig and
// writeConfig. The tests in memory need no instance, while those on disk get a new instance and
// database folder from their fixture. Concurrent and interrupted updates run in child processes,
// and the parent judges them by reading the file afterwards.
constexpr ConfigScope kDbm = ConfigScope::DatabaseManager;
constexpr ConfigScope kDb = ConfigScope::Database;

// Reads four bytes with the lowest first, whatever the byte order of the machine. The step through
// uint8_t matters where char is signed: 0x80 would otherwise widen to 0xFFFFFF80 and spoil the
// higher bytes. The bytes 60 EA 00 00 give 0x60 + 0xEA00 = 60000.
uint32_t littleWord(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// Tokens and names must be unique within one scope only, so the sets start empty for each scope;
// token 101, for one, is looked up in both scopes further down.
TEST(KvtCfgFileParamTable, IsConsistentInEachScope) {
    for (ConfigScope scope : {kDbm, kDb}) {
        std::set<int> tokens;
        std::set<std::string> names;
        std::vector<bool> used(kConfigSize, false);
        for (const ParamInfo* info : paramsOf(scope)) {
            EXPECT_TRUE(tokens.insert(info->token).second) << info->name;
            EXPECT_TRUE(names.insert(info->name).second) << info->name;
            // Values must stay between the header and the checksum, or setting a parameter would
            // overwrite one of them.
            EXPECT_GE(info->offset, kConfigHeaderSize) << info->name;
            EXPECT_LE(info->offset + info->size, kConfigCrcOffset) << info->name;
            // A number has to start at a multiple of its own width; texts and lists are runs of
            // bytes and may start anywhere.
            if (info->type != ParamType::TEXT && info->type != ParamType::LIST) {
                EXPECT_EQ(info->offset % info->size, 0u) << info->name << " is not aligned";
            }
            // The expectations above do not stop the test, so the second bound keeps the index
            // inside the map even when an entry runs past the block.
            for (uint32_t at = info->offset; at < info->offset + info->size && at < kConfigSize; ++at) {
                EXPECT_FALSE(used[at]) << info->name << " overlaps at " << at;
                used[at] = true;
            }
            // Every default passes the parameter's own checks.
            ConfigBlock block(scope);
            // The last argument sets the value as the engine does; without it a read-only
            // parameter such as NODETYPE would refuse even its own default.
            EXPECT_EQ(block.set(info->token, info->defaultValue, true), 0) << info->name;
        }
        // Keeps the loop above from passing on a table that is empty or has lost many entries.
        EXPECT_GT(tokens.size(), 80u);
    }
}

// The lower-case "diagpath" at the end of the list shows that lookup by name ignores case.
TEST(KvtCfgFileParamTable, HoldsEveryParameterItsCallersName) {
    for (const char* name : {"NODETYPE", "NNAME", "AUTHENTICATION", "SVCENAME", "MAXAGENTS", "DFTDBPATH", "DIAGPATH",
                             "DIR_PATH_NAME", "SPM_LOG_PATH", "JDK_PATH", "TPNAME", "FILESERVER", "OBJECTNAME",
                             "IPX_SOCKET", "FCM_NUM_RQB", "FCM_NUM_CONNECT", "FCM_NUM_ANCHORS", "diagpath"})
        EXPECT_NE(findParam(kDbm, name), nullptr) << name;
    EXPECT_EQ(findParam(kDbm, "KVTCOMM"), nullptr);  // a registry variable
    for (int token : {18, 19, 40, 100, 101, 804}) EXPECT_NE(findParam(kDbm, token), nullptr) << token;
    for (int token : {51, 101, 104, 124, 703, 809, 1002}) EXPECT_NE(findParam(kDb, token), nullptr) << token;
    EXPECT_EQ(findParam(kDbm, SQLF_KTN_DIR_CACHE)->token, 40);
    EXPECT_EQ(findParam(kDb, SQLF_DBTN_CODEPAGE)->type, ParamType::U16);
}

// All cases go through one block in turn, so an accepted value stands until a later case for the
// same parameter replaces it. Each accepted value is read back at once, before that can happen.
TEST(KvtCfgFile, ValuesAreCheckedAgainstTypeAndRange) {
    ConfigBlock dbm(kDbm);
    struct Case {
        const char* name;
        const char* value;
        int32_t rc;
        const char* readBack;  // null: as written
    };
    // Many pairs sit on either side of a limit. 65536 is one more than 16 bits hold, 2147483648
    // one more than a signed 32-bit number, and 9223372036854775808 one more than a signed 64-bit
    // number, whose lowest value is accepted. NNAME takes nine characters and refuses ten.
    // Switches and lists are stored in one form, so "on" and "1" both read back as "ON".
    const Case cases[] = {
        {"HEALTH_MON", "on", 0, "ON"},
        {"HEALTH_MON", "1", 0, "ON"},
        {"HEALTH_MON", "0", 0, "OFF"},
        {"HEALTH_MON", "Off", 0, "OFF"},
        {"HEALTH_MON", "yes", SQLF_PARM_VALUE_NOT_VALID, nullptr},
        {"HEALTH_MON", "2", SQLF_PARM_VALUE_NOT_VALID, nullptr},
        {"DIAGLEVEL", "4", 0, nullptr},
        {"DIAGLEVEL", "5", SQLF_PARM_VALUE_NOT_VALID, nullptr},
        {"NUMDB", "65536", SQLF_PARM_VALUE_NOT_VALID, nullptr},
        {"MAXAGENTS", "abc", SQLF_PARM_VALUE_NOT_VALID, nullptr},
        {"MAXAGENTS", "12x", SQLF_PARM_VALUE_NOT_VALID, nullptr},
        {"MAXAGENTS", "", SQLF_PARM_VALUE_NOT_VALID, nullptr},
        {"MAXAGENTS", "400", 0, nullptr},
        {"BACKBUFSZ", "-5", 0, nullptr},
        {"BACKBUFSZ", "2147483648", SQLF_PARM_VALUE_NOT_VALID, nullptr},
        {"INSTANCE_MEMORY", "-9223372036854775808", 0, nullptr},
        {"INSTANCE_MEMORY", "9223372036854775808", SQLF_PARM_VALUE_NOT_VALID, nullptr},
        {"NNAME", "NINECHARS", 0, nullptr},
        {"NNAME", "TENCHARS10", SQLF_PARM_VALUE_NOT_VALID, nullptr},
        {"DIAGPATH", "/var/diag\n[x]", SQLF_PARM_VALUE_NOT_VALID, nullptr},
        {"DIAGPATH", "/var/diag", 0, nullptr},
        {"CPUSPEED", "0.5", 0, nullptr},
        {"CPUSPEED", "nan", SQLF_PARM_VALUE_NOT_VALID, nullptr},
        {"CPUSPEED", "-1", SQLF_PARM_VALUE_NOT_VALID, nullptr},
        {"DFENCRYPTLIST", "none, dh_des_56", 0, "NONE, DH_DES_56"},
        {"DFENCRYPTLIST", "NONE,  other", SQLF_PARM_VALUE_NOT_VALID, nullptr},
        {"DFENCRYPTLIST", "", 0, nullptr},
        {"NODETYPE", "1", SQLF_PARM_READ_ONLY, nullptr},
        {"NO_SUCH_PARAMETER", "1", SQLF_PARM_UNKNOWN, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dbm.set(c.name, c.value), c.rc) << c.name << "=" << c.value;
        if (c.rc != 0) continue;
        std::string value;
        ASSERT_EQ(dbm.get(c.name, value), 0) << c.name;
        EXPECT_EQ(value, c.readBack ? c.readBack : c.value) << c.name;
    }
    // The engine sets its own parameters.
    EXPECT_EQ(dbm.set(SQLF_KTN_NODETYPE, "1", true), 0);

    // A password parameter is written, never read back.
    ConfigBlock db(kDb);
    EXPECT_EQ(db.set("KWF_PASSWORD", "secret"), 0);
    std::string value;
    // The answer is the same code that an unknown name gets, and the caller's string stays empty.
    EXPECT_EQ(db.get("KWF_PASSWORD", value), SQLF_PARM_UNKNOWN);
    EXPECT_TRUE(value.empty());
}

TEST(KvtCfgFile, AllParametersAtOnce) {
    ConfigBlock db(kDb);
    auto all = db.values();
    EXPECT_EQ(all.size(), paramsOf(kDb).size() - 1);  // all but the password
    for (const auto& [name, value] : all) EXPECT_NE(name, "KWF_PASSWORD");
    EXPECT_NE(std::find(all.begin(), all.end(), std::pair<std::string, std::string>{"CODEPAGE", "1208"}), all.end());

    // All or none: a refused value leaves the earlier ones unset too.
    EXPECT_EQ(db.setAll({{"LOGFILSIZ", "2000"}, {"LOGPRIMARY", "1"}}), SQLF_PARM_VALUE_NOT_VALID);
    std::string value;
    db.get("LOGFILSIZ", value);
    // The block still has the value it was built with, although LOGFILSIZ came first in the list
    // and 2000 is acceptable, as the next call shows.
    EXPECT_EQ(value, "1000");
    ASSERT_EQ(db.setAll({{"logfilsiz", "2000"}, {"LOGPRIMARY", "5"}}), 0);
    db.get("LOGFILSIZ", value);
    EXPECT_EQ(value, "2000");
}

// Binary access copies a value in its stored form, so the caller's variable must match the
// parameter's width; a text only needs a buffer that is large enough. Values set this way pass the
// same range checks as text: diagnostic level 9 is refused here just as "5" is above.
TEST(KvtCfgFile, BinaryValuesByToken) {
    ConfigBlock dbm(kDbm);
    uint16_t release = 0;
    ASSERT_EQ(dbm.getBinary(SQLF_KTN_RELEASE, &release, sizeof release), 0);
    EXPECT_EQ(release, 1010);
    uint16_t dirCache = 0;
    ASSERT_EQ(dbm.getBinary(40, &dirCache, sizeof dirCache), 0);
    EXPECT_EQ(dirCache, 1);
    int64_t memory = -42;
    ASSERT_EQ(dbm.setBinary(SQLF_KTN_INSTANCE_MEMORY, &memory, sizeof memory), 0);
    memory = 0;
    ASSERT_EQ(dbm.getBinary(SQLF_KTN_INSTANCE_MEMORY, &memory, sizeof memory), 0);
    EXPECT_EQ(memory, -42);
    // 1.5 has an exact binary form, so the text read back can be compared without rounding.
    float speed = 1.5f;
    ASSERT_EQ(dbm.setBinary(SQLF_KTN_CPUSPEED, &speed, sizeof speed), 0);
    std::string text;
    dbm.get(SQLF_KTN_CPUSPEED, text);
    EXPECT_EQ(text, "1.5");
    char path[216] = "/diag";
    ASSERT_EQ(dbm.setBinary(SQLF_KTN_DIAGPATH, path, sizeof path), 0);
    char back[300];
    ASSERT_EQ(dbm.getBinary(SQLF_KTN_DIAGPATH, back, sizeof back), 0);
    EXPECT_STREQ(back, "/diag");
    uint16_t diagLevel = 9;
    EXPECT_EQ(dbm.setBinary(SQLF_KTN_DIAGLEVEL, &diagLevel, sizeof diagLevel), SQLF_PARM_VALUE_NOT_VALID);
    EXPECT_EQ(dbm.getBinary(SQLF_KTN_DIAGLEVEL, &memory, sizeof memory), SQLO_CALL_FAILED);  // wrong width
    EXPECT_EQ(dbm.getBinary(SQLF_KTN_DIAGPATH, back, 10), SQLO_CALL_FAILED);                // too small
    EXPECT_EQ(dbm.getBinary(9999, back, sizeof back), SQLF_PARM_UNKNOWN);
    // A list is stored as one code per byte. Codes 1 and 4 read back as two names, and the zero
    // bytes after them add none; an unknown code such as 9 makes the whole list refused.
    uint8_t codes[24] = {1, 4, 0};
    ASSERT_EQ(dbm.setBinary(SQLF_KTN_DFENCRYPTLIST, codes, sizeof codes), 0);
    dbm.get("DFENCRYPTLIST", text);
    EXPECT_EQ(text, "NONE, DH_3DES_192");
    codes[1] = 9;
    EXPECT_EQ(dbm.setBinary(SQLF_KTN_DFENCRYPTLIST, codes, sizeof codes), SQLF_PARM_VALUE_NOT_VALID);
}

// Gives each test its own instance with a dbm.cfg and one database folder with a db.cfg. Members
// are built in the order they are declared, so root_ must stay ahead of layout_, whose initializer
// takes its path. A failed assertion in SetUp keeps the test body from running on a half-made
// instance.
class KvtCfgFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(createInstance(layout_), 0);
        ASSERT_EQ(createDatabaseFolder(layout_, 0, 1), 0);
    }
    kvtinsttest::InstanceRoot root_{"inst1"};
    InstanceLayout layout_ = *InstanceLayout::make(root_.path(), "inst1");
};

TEST_F(KvtCfgFileOnDisk, TheBlockHoldsEachValueAtItsOffsetAndTheCrcAtTheEnd) {
    ASSERT_EQ(updateConfig(layout_.dbmCfg(), kDbm, [](ConfigBlock& b) {
                  // The callback returns the first code that is not 0, so a failed first set
                  // cannot be hidden by a second that succeeds.
                  int32_t rc = b.set("DIAGPATH", "/srv/diag");
                  return rc ? rc : b.set("MAXAGENTS", "60000");
              }),
              0);
    // The raw file is read here rather than a ConfigBlock, so an error that reading and writing
    // share would still show.
    std::string bytes = root_.folder().read("inst1/cfg/dbm.cfg");
    ASSERT_EQ(bytes.size(), kConfigSize);
    EXPECT_EQ(bytes.substr(0, 8), "KVTDBMCF");
    const ParamInfo* diagpath = findParam(kDbm, "DIAGPATH");
    EXPECT_STREQ(bytes.data() + diagpath->offset, "/srv/diag");
    EXPECT_EQ(littleWord(bytes, findParam(kDbm, "MAXAGENTS")->offset), 60000u);
    // The checksum is zlib's CRC-32 over all bytes before its own place, and is stored with the
    // lowest byte first.
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(kConfigCrcOffset));
    EXPECT_EQ(littleWord(bytes, kConfigCrcOffset), static_cast<uint32_t>(crc));
}

TEST_F(KvtCfgFileOnDisk, FilesThatAreNotWholeOrNotTheirKindAreRefused) {
    std::string good = root_.folder().read("inst1/cfg/dbm.cfg");
    ConfigBlock block(kDbm);
    // Each round starts from the good bytes again, so exactly one bit differs: in the first byte,
    // further inside, or close to the end.
    for (size_t at : {size_t{0}, size_t{100}, size_t{4091}, size_t{4093}}) {
        std::string flipped = good;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
        root_.folder().write("inst1/cfg/dbm.cfg", flipped);
        EXPECT_EQ(readConfig(layout_.dbmCfg(), kDbm, block), SQLF_CFG_NOT_VALID) << at;
        // The callback changes nothing and returns 0, so the refusal can only come from reading
        // the file.
        EXPECT_EQ(updateConfig(layout_.dbmCfg(), kDbm, [](ConfigBlock&) { return 0; }), SQLF_CFG_NOT_VALID) << at;
        EXPECT_EQ(root_.folder().read("inst1/cfg/dbm.cfg"), flipped);  // never rewritten
    }
    // One byte short, one byte too long, and empty: the length has to match exactly.
    for (const std::string& sized : {good.substr(0, 4095), good + "x", std::string()}) {
        root_.folder().write("inst1/cfg/dbm.cfg", sized);
        EXPECT_EQ(readConfig(layout_.dbmCfg(), kDbm, block), SQLF_CFG_NOT_VALID) << sized.size();
    }
    // A database's block is not a database manager's.
    EXPECT_EQ(readConfig(layout_.dbCfg(0, 1), kDbm, block), SQLF_CFG_NOT_VALID);
    EXPECT_EQ(readConfig(root_.folder().file("none.cfg"), kDbm, block), SQLO_NOT_FOUND);
    // An update needs a file that already stands; it reports the missing one and does not create
    // it.
    EXPECT_EQ(updateConfig(root_.folder().file("none.cfg"), kDbm, [](ConfigBlock&) { return 0; }), SQLO_NOT_FOUND);
    EXPECT_FALSE(root_.folder().exists("none.cfg"));
}

TEST_F(KvtCfgFileOnDisk, ADbCfgCopiedToAnotherDatabaseReadsTheSame) {
    ASSERT_EQ(updateConfig(layout_.dbCfg(0, 1), kDb, [](ConfigBlock& b) {
                  int32_t rc = b.set("LOGFILSIZ", "4096");
                  if (rc == 0) rc = b.set(SQLF_DBTN_DB_LOG_VALUE, "77", true);
                  return rc ? rc : b.set("NEWLOGPATH", "/logs/db1");
              }),
              0);
    ASSERT_EQ(createDatabaseFolder(layout_, 2, 5), 0);
    // The new database folder already has its own db.cfg, and copy_file would throw on it without
    // overwrite_existing.
    std::filesystem::copy_file(layout_.dbCfg(0, 1), layout_.dbCfg(2, 5),
                               std::filesystem::copy_options::overwrite_existing);
    ConfigBlock first(kDb), second(kDb);
    ASSERT_EQ(readConfig(layout_.dbCfg(0, 1), kDb, first), 0);
    ASSERT_EQ(readConfig(layout_.dbCfg(2, 5), kDb, second), 0);
    EXPECT_EQ(first.bytes(), second.bytes());
    // The password parameter passes through this loop too: both calls return the same refusal and
    // leave both strings empty.
    for (const ParamInfo* info : paramsOf(kDb)) {
        std::string a, b;
        EXPECT_EQ(first.get(info->token, a), second.get(info->token, b));
        EXPECT_EQ(a, b) << info->name;
    }
    std::string value;
    ASSERT_EQ(second.get("NEWLOGPATH", value), 0);
    EXPECT_EQ(value, "/logs/db1");
    // A restore writes a backup's block back as it stands.
    ConfigBlock restored(kDb);
    auto image = first.bytes();
    ASSERT_EQ(ConfigBlock::fromBytes(kDb, image.data(), image.size(), restored), 0);
    ASSERT_EQ(writeConfig(layout_.dbCfg(2, 5), restored), 0);
    ASSERT_EQ(readConfig(layout_.dbCfg(2, 5), kDb, second), 0);
    second.get(1002, value);
    EXPECT_EQ(value, "77");
}

TEST_F(KvtCfgFileOnDisk, AParameterWrittenByOneProcessIsReadByAnother) {
    int status = kvtinsttest::inChild([&] {
        return updateConfig(layout_.dbmCfg(), kDbm, [](ConfigBlock& b) { return b.set("DIAGPATH", "/child/diag"); });
    });
    ASSERT_EQ(status, 0);
    ConfigBlock dbm(kDbm);
    ASSERT_EQ(readConfig(layout_.dbmCfg(), kDbm, dbm), 0);
    std::string value;
    ASSERT_EQ(dbm.get("DIAGPATH", value), 0);
    EXPECT_EQ(value, "/child/diag");
}

TEST_F(KvtCfgFileOnDisk, TwoProcessesUpdatingAtOnceLoseNeitherChange) {
    // Each writer counts its own parameter up to 40 by reading, changing and rewriting the whole
    // block. If two updates could overlap, one would put back the other's older value, for example
    // 39 after 40 had been written, and the final check for 40 in both would fail.
    auto writer = [&](const char* name) {
        return [this, name] {
            for (int i = 1; i <= 40; ++i) {
                if (updateConfig(layout_.dbmCfg(), kDbm, [&](ConfigBlock& b) {
                        return b.set(name, std::to_string(i));
                    }) != 0)
                    return 1;
            }
            return 0;
        };
    };
    pid_t first = fork();
    // The first child is forked by hand because inChild waits for its child to end, and the two
    // writers must run side by side. _exit leaves without the fixture's teardown, which belongs to
    // the parent.
    if (first == 0) _exit(writer("BACKBUFSZ")());
    int second = kvtinsttest::inChild(writer("RESTBUFSZ"));
    int status = 0;
    // The file may be judged only after both writers have ended; inChild has already waited for
    // the second.
    waitpid(first, &status, 0);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ConfigBlock dbm(kDbm);
    ASSERT_EQ(readConfig(layout_.dbmCfg(), kDbm, dbm), 0);
    std::string backup, restore;
    dbm.get("BACKBUFSZ", backup);
    dbm.get("RESTBUFSZ", restore);
    EXPECT_EQ(backup, "40");
    EXPECT_EQ(restore, "40");
}

TEST_F(KvtCfgFileOnDisk, AWriterStoppedBeforeItsRenameLeavesTheOldFileWhole) {
    std::string before = root_.folder().read("inst1/cfg/dbm.cfg");
    int status = kvtinsttest::inChild([&] {
        // Set inside the child, so the kill point ends that process and not the test's own.
        kvtKillPointSet("safewrite.rename", 1);
        return updateConfig(layout_.dbmCfg(), kDbm, [](ConfigBlock& b) { return b.set("DIAGPATH", "/lost"); });
    });
    EXPECT_EQ(status, KVT_KILLPOINT_STATUS);
    EXPECT_EQ(root_.folder().read("inst1/cfg/dbm.cfg"), before);
    ConfigBlock dbm(kDbm);
    ASSERT_EQ(readConfig(layout_.dbmCfg(), kDbm, dbm), 0);
    std::string value;
    dbm.get("DIAGPATH", value);
    // An instance starts with an empty DIAGPATH, so "/lost" here would mean that the unfinished
    // write took effect.
    EXPECT_EQ(value, "");
}

}  // namespace
