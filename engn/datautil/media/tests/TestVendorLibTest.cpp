// The file-backed test vendor library on its own (`ctest -R TestVendorLib`):
// objects as files with safe modes, never over an existing one, kept or
// removed at their end, an image's objects deleted, the call log, and a
// missing or unsafe folder refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "kvtnumbers.h"
#include "mediatestenv.h"

namespace {

class TestVendorLib : public testing::Test {
protected:
    void SetUp() override {
        std::snprintf(module_.name, sizeof module_.name, "%s", TEST_VENDOR_LIBRARY);
        ASSERT_EQ(sqloLoadModule(&module_, nullptr, SQLO_MODULE_DEFAULT), 0);
        ASSERT_EQ(sqloResolveAddress(0, &module_, "sqluvint", reinterpret_cast<void**>(&vint_)), 0);
        ASSERT_EQ(sqloResolveAddress(0, &module_, "sqluvput", reinterpret_cast<void**>(&vput_)), 0);
        ASSERT_EQ(sqloResolveAddress(0, &module_, "sqluvget", reinterpret_cast<void**>(&vget_)), 0);
        ASSERT_EQ(sqloResolveAddress(0, &module_, "sqluvend", reinterpret_cast<void**>(&vend_)), 0);
        ASSERT_EQ(sqloResolveAddress(0, &module_, "sqluvdel", reinterpret_cast<void**>(&vdel_)), 0);
        dir_ = env_.objects() + "/store";
        options_ = "dir=" + dir_;
    }
    void TearDown() override { (void)sqloUnloadModule(&module_); }

    // An init input for the image SAMPLE.SAMPLE.20261229120000.
    SQLU_VENDOR_INIT_IN input(const char* action, const char* seq) {
        info_ = SQLU_VENDOR_INFO{};
        info_.slot[SQLU_VSLOT_ACTION].text = action;
        info_.slot[SQLU_VSLOT_DATABASE].text = "SAMPLE";
        info_.slot[SQLU_VSLOT_ALIAS].text = "SAMPLE";
        info_.slot[SQLU_VSLOT_TIMESTAMP].text = "20261229120000";
        info_.slot[SQLU_VSLOT_SEQUENCE].text = seq;
        SQLU_VENDOR_INIT_IN in{};
        in.info = &info_;
        in.options = options_.c_str();
        return in;
    }
    void writeObject(const char* seq, const std::string& bytes, int32_t action) {
        SQLU_VENDOR_INIT_IN in = input("W", seq);
        SQLU_VENDOR_INIT_OUT out{};
        SQLU_VENDOR_RETURN rc{};
        ASSERT_EQ(vint_(&in, &out, &rc), 0);
        SQLU_VENDOR_DATA data{0, uint32_t(bytes.size()), 0, const_cast<char*>(bytes.data())};
        ASSERT_EQ(vput_(out.handle, &data, &rc), 0);
        EXPECT_EQ(data.actual, bytes.size());
        ASSERT_EQ(vend_(action, out.handle, &out, &rc), 0);
    }
    std::string object(int seq) const { return dir_ + "/SAMPLE.SAMPLE.20261229120000." + std::to_string(seq); }

    mediatest::Env env_;
    SQLO_MODULE module_{};
    sqluvint_fn vint_ = nullptr;
    sqluvput_fn vput_ = nullptr;
    sqluvget_fn vget_ = nullptr;
    sqluvend_fn vend_ = nullptr;
    sqluvdel_fn vdel_ = nullptr;
    SQLU_VENDOR_INFO info_{};
    std::string dir_, options_;
};

TEST_F(TestVendorLib, ObjectsAreFilesWithSafeModesReadBackWhole) {
    writeObject("1", "first object", SQLU_VENDOR_END_KEEP);
    writeObject("2", "second", SQLU_VENDOR_END_KEEP);
    struct stat st;
    ASSERT_EQ(stat(dir_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(object(1).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    SQLU_VENDOR_INIT_IN in = input("R", "");
    SQLU_VENDOR_INIT_OUT out{};
    SQLU_VENDOR_RETURN rc{};
    ASSERT_EQ(vint_(&in, &out, &rc), 0);
    EXPECT_EQ(out.objects->objectCount, 2);
    char buffer[64] = {};
    SQLU_VENDOR_DATA data{1, sizeof buffer, 0, buffer};
    EXPECT_EQ(vget_(out.handle, &data, &rc), KVT_VENDOR_OBJECT_LAST);
    EXPECT_EQ(std::string(buffer, data.actual), "second");
    EXPECT_EQ(vget_(out.handle, &data, &rc), KVT_VENDOR_OBJECT_EMPTY);
    EXPECT_EQ(data.actual, 0u);
    EXPECT_EQ(vend_(0, out.handle, &out, &rc), 0);

    std::vector<std::string> calls;
    std::ifstream log(dir_ + "/calls.log");
    for (std::string line; std::getline(log, line);) calls.push_back(line);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(mediatest::countOf(calls, "sqluvput obj=SAMPLE.SAMPLE.20261229120000.1 req=12 act=12 rc=0"), 1);
}

TEST_F(TestVendorLib, AnExistingObjectIsNeverOverwrittenAndAnAbandonedOneGoes) {
    writeObject("1", "kept", SQLU_VENDOR_END_KEEP);
    SQLU_VENDOR_INIT_IN in = input("W", "1");
    SQLU_VENDOR_INIT_OUT out{};
    SQLU_VENDOR_RETURN rc{};
    EXPECT_EQ(vint_(&in, &out, &rc), KVT_VENDOR_SESSION_EXISTS);
    writeObject("2", "abandoned", SQLU_VENDOR_END_ABANDON);
    EXPECT_TRUE(std::filesystem::exists(object(1)));
    EXPECT_FALSE(std::filesystem::exists(object(2)));
    // A link planted as the next object is not followed.
    std::filesystem::create_symlink(env_.file("elsewhere"), object(3));
    in = input("W", "3");
    EXPECT_EQ(vint_(&in, &out, &rc), KVT_VENDOR_SESSION_EXISTS);
    EXPECT_FALSE(std::filesystem::exists(env_.file("elsewhere")));
}

TEST_F(TestVendorLib, DeleteRemovesTheImagesObjectsOnly) {
    writeObject("1", "a", SQLU_VENDOR_END_KEEP);
    writeObject("2", "b", SQLU_VENDOR_END_KEEP);
    std::ofstream(dir_ + "/SAMPLE.SAMPLE.20261229120000.notanobject") << "x";
    std::ofstream(dir_ + "/OTHER.SAMPLE.20261229120000.1") << "x";
    SQLU_VENDOR_INIT_IN in = input("W", "");
    SQLU_VENDOR_DEL_IN del{};
    SQLU_VENDOR_RETURN rc{};
    EXPECT_EQ(vdel_(&in, &del, &rc), 0);
    EXPECT_FALSE(std::filesystem::exists(object(1)));
    EXPECT_FALSE(std::filesystem::exists(object(2)));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/SAMPLE.SAMPLE.20261229120000.notanobject"));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/OTHER.SAMPLE.20261229120000.1"));
}

TEST_F(TestVendorLib, OptionsAndNamesItCannotUseAreRefused) {
    struct Case {
        const char* what;
        std::string options;
        const char* database;
        int result;
    } cases[] = {
        {"no folder", "fault=int24", "SAMPLE", KVT_VENDOR_BAD_OPTIONS},
        {"a relative folder", "dir=relative", "SAMPLE", KVT_VENDOR_BAD_OPTIONS},
        {"a name with a separator", "dir=" + dir_, "../x", KVT_VENDOR_BAD_NAME},
        {"a forced result", "dir=" + dir_ + ";fault=rc:sqluvint:11;desc=9 9", "SAMPLE", KVT_VENDOR_INIT_FAILED},
    };
    for (const Case& c : cases) {
        options_ = c.options;
        SQLU_VENDOR_INIT_IN in = input("W", "1");
        info_.slot[SQLU_VSLOT_DATABASE].text = c.database;
        SQLU_VENDOR_INIT_OUT out{};
        SQLU_VENDOR_RETURN rc{};
        EXPECT_EQ(vint_(&in, &out, &rc), c.result) << c.what;
        EXPECT_EQ(rc.code, c.result) << c.what;
        EXPECT_EQ(out.handle, nullptr) << c.what;
    }
}

}  // namespace
