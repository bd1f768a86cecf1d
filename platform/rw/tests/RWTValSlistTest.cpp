#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "RWTValSlist.h"
#include "ScratchFolder.h"
#include "exceptionlog.h"

namespace fs = std::filesystem;

namespace {

// An element whose destructor throws when told to.
struct Fragile {
    int value = 0;
    bool throwOnDestroy = false;
    bool operator==(const Fragile& o) const { return value == o.value; }
    ~Fragile() noexcept(false) {
        if (throwOnDestroy) throw 42;
    }
};

class GuardedList : public testing::Test {
protected:
    void SetUp() override { setenv("ZQS_LOGGING", dir_.c_str(), 1); }
    void TearDown() override { unsetenv("ZQS_LOGGING"); }
    std::string exceptionLog() const { return folder_.read("exception.log"); }
    const zqtest::ScratchFolder folder_{"zqrw"};
    const fs::path dir_ = folder_.path();
};

const std::string kClearSentence = "EXCEPTION IN DESTRUCTOR OF RWTIsvSlist:clearAndDestroy method";

TEST_F(GuardedList, ThrowingElementsAreReportedOnceEachAndTheListEndsEmpty) {
    RWTValSlist<Fragile> list;
    for (int i = 0; i < 4; ++i) list.append(Fragile{i, false});
    list[1].throwOnDestroy = true;
    list[3].throwOnDestroy = true;

    list.clearAndDestroy();

    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(exceptionLog(), kClearSentence + kClearSentence);  // no line ends
}

TEST_F(GuardedList, DestructorNeverThrows) {
    {
        RWTValSlist<Fragile> list;
        list.append(Fragile{1, false});
        list.first().throwOnDestroy = true;
    }
    EXPECT_EQ(exceptionLog(), kClearSentence);
}

TEST_F(GuardedList, UnwritableFolderLosesTheLineSilently) {
    setenv("ZQS_LOGGING", (dir_ / "missing").c_str(), 1);
    RWTValSlist<Fragile> list;
    list.append(Fragile{1, false});
    list.first().throwOnDestroy = true;
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(GuardedList, ExceptionLogIsPrivate) {
    const mode_t previous = umask(0);  // the mode asked for, whatever the umask
    rw::appendExceptionLog("one");
    umask(previous);
    rw::appendExceptionLog("two");
    EXPECT_EQ(exceptionLog(), "onetwo");
    EXPECT_EQ(fs::status(dir_ / "exception.log").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(GuardedList, ExceptionLogFollowsNoLink) {
    const fs::path target = dir_ / "elsewhere.txt";
    folder_.write("elsewhere.txt", "kept");
    fs::create_symlink(target, dir_ / "exception.log");
    rw::appendExceptionLog(kClearSentence.c_str());
    EXPECT_EQ(folder_.read("elsewhere.txt"), "kept");
    EXPECT_TRUE(fs::is_symlink(dir_ / "exception.log"));
}

// Never a shared temporary folder: without $ZQS_LOGGING the log folder the
// process chose, and without that no file at all.
TEST(GuardedListPath, FolderFromEnvironmentElseTheProcesssLogFolderElseNone) {
    const char* before = std::getenv("ZQS_LOGGING");
    const std::string kept = before ? before : "";
    setenv("ZQS_LOGGING", "/var/log/zq", 1);
    rw::setExceptionLogFolder("/home/u/.local/state/zq/log/");
    EXPECT_EQ(rw::exceptionLogPath(), "/var/log/zq/exception.log");
    unsetenv("ZQS_LOGGING");
    EXPECT_EQ(rw::exceptionLogPath(), "/home/u/.local/state/zq/log/exception.log");
    rw::setExceptionLogFolder("");
    EXPECT_EQ(rw::exceptionLogPath(), "");
    rw::appendExceptionLog("dropped");  // no folder known: nothing written, no failure
    if (before) setenv("ZQS_LOGGING", kept.c_str(), 1);
}

TEST(ValueList, CopiesAreDeepAndPositionalAccessIsByIndex) {
    RWTValSlist<std::string> a;
    a.insert("x");
    a.append("y");
    a.prepend("w");
    a.insertAt(1, "v");
    RWTValSlist<std::string> b(a);
    b[0] = "changed";

    ASSERT_EQ(a.entries(), 4u);
    EXPECT_EQ(a.at(0), "w");
    EXPECT_EQ(a.at(1), "v");
    EXPECT_EQ(a.last(), "y");
    EXPECT_EQ(b.first(), "changed");
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.index("x"), 2u);
    EXPECT_EQ(a.index("nothing"), a.entries());
}

TEST(ValueList, RemovalKeepsOrder) {
    RWTValSlist<int> list;
    for (int i = 0; i < 5; ++i) list.append(i);
    EXPECT_EQ(list.get(), 0);
    EXPECT_TRUE(list.remove(3));
    EXPECT_FALSE(list.remove(3));
    EXPECT_EQ(list.removeLast(), 4);
    std::string seen;
    for (int v : list) seen += std::to_string(v);
    EXPECT_EQ(seen, "12");
    RWTValSlist<int> moved(std::move(list));
    EXPECT_EQ(moved.entries(), 2u);
    EXPECT_TRUE(list.isEmpty());  // NOLINT: a moved-from list is empty by contract
}

}  // namespace
