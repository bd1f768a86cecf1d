// The table utilities' message file: in the current instance's profile
// folder, else in the provider's private folder, never a cut path.
#include <sys/stat.h>

#include "RegistryKey.h"
#include "ScratchFolder.h"
#include "ServerInstall.h"
#include "connection.h"
#include "sqloenv.h"

namespace {

using namespace mgmtprovtest;

class MessageFilePath : public testing::Test {
protected:
    // Points the private folder into the scratch folder, so the expected paths are known and the
    // account's real state folder stays out of the test.
    void SetUp() override { setenv("XDG_STATE_HOME", state_.path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_STATE_HOME"); }
    static std::string path() {
        char out[256];
        // Filled with a visible character, so a result without its terminator would show up as
        // trailing x's in the comparison.
        std::memset(out, 'x', sizeof out);
        wmiGetMessageFilePath(out);
        return out;
    }
    std::string privateFolder() const { return state_.path().string() + "/zq/kvtwmi"; }
    zqtest::ScratchFolder state_{"kvtwmistate"};
    zqtest::KvtTestInstall install_ = serverInstall(1);
};

TEST_F(MessageFilePath, TheThreeOutcomesAndTheirPrivateFallbacks) {
    makeCurrent("KVTT");
    EXPECT_EQ(path(), install_.layout().tmpFolder() + "/kvtwmi.msg");

    // The instance's key without its profile value.
    zqwin::RegistryKey key;
    ASSERT_EQ(zqwin::deleteKey(kvt::inst::instanceKeyPath("KVTT")), 0);
    // Deleting and creating the key again leaves it present but empty, a case whose private path
    // has a tmp folder that the case without a key lacks.
    ASSERT_EQ(key.create(kvt::inst::instanceKeyPath("KVTT")), 0);
    EXPECT_EQ(path(), privateFolder() + "/tmp/kvtwmi.msg");
    struct stat st {};
    ASSERT_EQ(stat(privateFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // No key at all, or no current instance.
    ASSERT_EQ(zqwin::deleteKey(kvt::inst::instanceKeyPath("KVTT")), 0);
    EXPECT_EQ(path(), privateFolder() + "/kvtwmi.msg");
    unsetenv("KVTINSTANCE");
    // Has to follow unsetenv, so that the changed environment is what the next path() sees.
    sqlo_force_refresh_env();
    EXPECT_EQ(path(), privateFolder() + "/kvtwmi.msg");
}

TEST_F(MessageFilePath, AProfileTooLongTakesThePrivateFileNeverACutPath) {
    makeCurrent("KVTT");
    zqwin::RegistryKey key;
    ASSERT_EQ(key.open(kvt::inst::instanceKeyPath("KVTT")), 0);
    // The root alone has 251 characters; with the 11 of "/kvtwmi.msg" that makes at least 262,
    // more than the 256 bytes of the buffer in path().
    const std::u16string longRoot = u"/" + std::u16string(250, u'r');
    // The size is in bytes and counts the terminator: (251 + 1) * 2 = 504.
    ASSERT_EQ(key.setValue(u"KVTINSTPROF", zqwin::RegType::String, longRoot.c_str(), (longRoot.size() + 1) * 2), 0);
    EXPECT_EQ(path(), privateFolder() + "/kvtwmi.msg");
}

}  // namespace
