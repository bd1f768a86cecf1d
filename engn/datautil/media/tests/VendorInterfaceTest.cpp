// The vendor library interface against the file-backed test library loaded
// from a test install (`ctest -R VendorInterface`): loading and its
// refusals, opening, the transfers with their retries and results, the
// end of an object, the class 'A' reason rule, a signal inside the library,
// and the mapping of every result.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "cfgfile.h"
#include "kvtnumbers.h"
#include "mediatestenv.h"

namespace {

using mediatest::countOf;

class VendorInterface : public testing::Test {
protected:
    mediatest::Env env_;

    // A writer of object `seq` through class 'O' and the library's path.
    std::unique_ptr<sqlumciblkh> writer(const std::string& extra, int16_t seq = 1, char cls = 'O',
                                        const std::string& library = TEST_VENDOR_LIBRARY) {
        auto b = env_.block(SQLU_ACTION_BACKUP, cls, library, env_.options(extra), 1);
        b->seq.seqNum = seq;
        return b;
    }
    std::unique_ptr<sqlumciblkh> reader(const std::string& extra) {
        return env_.block(SQLU_ACTION_RESTORE, 'O', TEST_VENDOR_LIBRARY, env_.options(extra), 0);
    }
    // Writes `bytes` as object `seq` and ends it with action 0.
    void writeObject(int16_t seq, const std::vector<uint8_t>& bytes) {
        auto b = writer("", seq);
        ASSERT_EQ(sqlumInitVendorDevice(b.get()), 0);
        uint32_t length = uint32_t(bytes.size());
        ASSERT_EQ(sqlumVendorWrite(b.get(), b->vendorHandle, const_cast<uint8_t*>(bytes.data()), &length), 0);
        ASSERT_EQ(sqlumVendorEnd(b.get(), b->vendorHandle, &b->vendorOut, SQLU_VENDOR_END_KEEP), 0);
        sqlumUnloadVendor(b.get());
    }
};

TEST_F(VendorInterface, LoadingRefusesWhatMayNotBeLoadedAndNamesTheMissingEntry) {
    namespace fs = std::filesystem;
    const std::string writable = env_.folder("copies") + "/libwritable.so";
    fs::copy_file(TEST_VENDOR_LIBRARY, writable);
    fs::permissions(writable, fs::perms::group_write, fs::perm_options::add);
    struct Case {
        const char* what;
        char cls;
        std::string library;
        int32_t code;
        int32_t reason;  // -1: the resolution's code
    } cases[] = {
        {"a library without sqluvend", 'O', TEST_VENDOR_NOEND_LIBRARY, SQLUM_LIB_NO_ENTRY, SQLO_ENTRY_NOT_FOUND},
        {"a plain name from the install", 'O', "kvttestvendor.dll", 0, 0},
        {"a plain name the install lacks", 'O', "nosuchvendor.dll", SQLUM_LIB_NOT_LOADED, 2},
        {"a relative folder", 'O', "lib/libkvttestvendor.so", SQLUM_LIB_NOT_LOADED, 2},
        {"a file others may write", 'O', writable, SQLUM_LIB_NOT_LOADED, 2},
        {"an absolute path that is missing", 'O', env_.folder("copies") + "/libnone.so", SQLUM_LIB_NOT_LOADED, 1},
        {"the storage manager under the install's bin", 'A', "bin\\kvtkwf.dll", 0, 0},
        {"the XBSA library under the install's bin", 'X', "bin\\kvtxbsa.dll", 0, 0},
    };
    int16_t seq = 1;
    for (const Case& c : cases) {
        auto b = writer("", seq++, c.cls, c.library);
        EXPECT_EQ(sqlumInitVendorDevice(b.get()), c.code) << c.what;
        EXPECT_EQ(b->reason, c.reason) << c.what;
        EXPECT_EQ(b->devInited, c.code == 0 ? 1u : 0u) << c.what;
        if (c.code == 0) {
            EXPECT_EQ(sqlumVendorEnd(b.get(), b->vendorHandle, &b->vendorOut, 2), 0) << c.what;
        }
        sqlumUnloadVendor(b.get());
    }
}

TEST_F(VendorInterface, TransfersMapTheLibrarysResults) {
    struct Case {
        const char* what;
        std::string fault;
        int32_t code;
        int32_t reason;
        int puts;        // sqluvput calls the log shows
        int endAction;   // -1: none
    } cases[] = {
        {"a put answering 16 once is sent again", "fault=put16:1", 0, 0, 2, -1},
        {"a put answering 16 twice ends the object", "fault=put16:2", SQLUM_VENDOR_FAILED, 16, 2, 2},
        {"a result outside 1..30", "fault=rc:sqluvput:77", SQLUM_VENDOR_FAILED, 77, 1, 2},
        {"an input or output error", "fault=rc:sqluvput:25", SQLUM_IO_ERROR, 25, 1, 2},
        {"a warning keeps the object", "fault=rc:sqluvput:19", SQLUM_DEVICE_ERROR, 19, 1, 0},
        {"the end of the medium keeps the object", "fault=eom:10", SQLUM_END_OF_TAPE, 15, 1, 0},
    };
    int16_t seq = 1;
    for (const Case& c : cases) {
        std::filesystem::remove(env_.objects() + "/calls.log");
        auto b = writer(c.fault, seq++);
        ASSERT_EQ(sqlumInitVendorDevice(b.get()), 0) << c.what;
        std::vector<uint8_t> data(4096, 0x5A);
        uint32_t length = uint32_t(data.size());
        EXPECT_EQ(sqlumVendorWrite(b.get(), b->vendorHandle, data.data(), &length), c.code) << c.what;
        if (c.code != 0) {
            EXPECT_EQ(b->reason, c.reason) << c.what;
        }
        const auto calls = env_.calls();
        EXPECT_EQ(countOf(calls, "sqluvput "), c.puts) << c.what;
        if (c.endAction >= 0) {
            EXPECT_EQ(countOf(calls, "sqluvend:" + std::to_string(c.endAction)), 1) << c.what;
            EXPECT_EQ(b->devInited, 0u) << c.what;
        } else {
            EXPECT_EQ(length, 4096u) << c.what;
            EXPECT_EQ(sqlumVendorEnd(b.get(), b->vendorHandle, &b->vendorOut, 0), 0);
        }
        sqlumUnloadVendor(b.get());
    }
}

TEST_F(VendorInterface, ReadsTellTheEndOfAnObjectApart) {
    writeObject(1, std::vector<uint8_t>(100, 0x33));
    struct Case {
        const char* what;
        std::string fault;
        int32_t code;
        uint32_t length;
    } cases[] = {
        {"22 with nothing read", "fault=get22", SQLUM_OBJECT_ENDED, 0},
        {"23 with the object's 100 bytes", "fault=get23", SQLUM_OBJECT_LAST, 100},
        {"a failed read", "fault=rc:sqluvget:18", SQLUM_DEVICE_ERROR, 0},
    };
    for (const Case& c : cases) {
        env_.shared().nextSeqNum = 1;
        auto b = reader(c.fault);
        ASSERT_EQ(sqlumInitVendorDevice(b.get()), 0) << c.what;
        EXPECT_EQ(b->claimedSeq, 1) << c.what;
        EXPECT_EQ(b->sessionCount, 1) << c.what;
        std::vector<uint8_t> data(4096, 0);
        uint32_t length = uint32_t(data.size());
        EXPECT_EQ(sqlumVendorRead(b.get(), b->vendorHandle, data.data(), &length), c.code) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
        if (c.length) {
            EXPECT_EQ(data[99], 0x33) << c.what;
        }
        (void)sqlumVendorEnd(b.get(), b->vendorHandle, &b->vendorOut, 0);
        sqlumUnloadVendor(b.get());
    }
}

TEST_F(VendorInterface, RestoreClaimsEachObjectOnceThenNoneIsLeft) {
    writeObject(1, std::vector<uint8_t>(10, 1));
    writeObject(2, std::vector<uint8_t>(10, 2));
    env_.shared().nextSeqNum = 1;
    std::vector<int32_t> claimed;
    for (int i = 0; i < 3; ++i) {
        auto b = reader("");
        const int32_t rc = sqlumInitVendorDevice(b.get());
        claimed.push_back(rc == 0 ? b->claimedSeq : rc);
        (void)sqlumVendorEnd(b.get(), b->vendorHandle, &b->vendorOut, 0);
        sqlumUnloadVendor(b.get());
    }
    EXPECT_EQ(claimed, (std::vector<int32_t>{1, 2, SQLUM_NO_FILE_LEFT}));
}

TEST_F(VendorInterface, OpeningAnswersAndTheStorageManagersReasonRule) {
    struct Case {
        const char* what;
        char cls;
        std::string extra;
        int32_t code;
        int32_t reason;
        const char* logged;    // a text the diagnostic log must hold, or null
        const char* unlogged;  // a text it must not hold, or null
    } cases[] = {
        {"24 opens the object", 'O', "fault=int24", 0, 0, nullptr, nullptr},
        {"class A takes the second number as reason", 'A', "fault=rc:sqluvint:18;desc=812 121", SQLUM_DEVICE_ERROR,
         121, "Vendor error: rc = 18 returned from function sqluvint.", "line: 812 rc: 121"},
        {"class A logs other numbers", 'A', "fault=rc:sqluvint:18;desc=812 55", SQLUM_DEVICE_ERROR, 55,
         "Error in vendor support code at line: 812 rc: 55", nullptr},
        {"class A with an unsupported level", 'A', "fault=rc:sqluvint:3;desc=1 2", SQLUM_VENDOR_FAILED, 3,
         "Unsupported KWF client API version detected.", nullptr},
        {"class O keeps the library's code", 'O', "fault=rc:sqluvint:5;desc=812 121", SQLUM_DEVICE_ERROR, 5,
         nullptr, nullptr},
        {"no object found", 'O', "fault=rc:sqluvint:6", -2542, 6, nullptr, nullptr},
    };
    int16_t seq = 1;
    for (const Case& c : cases) {
        const std::string library = c.cls == 'A' ? "bin\\kvtkwf.dll" : TEST_VENDOR_LIBRARY;
        auto b = writer(c.extra, seq++, c.cls, library);
        EXPECT_EQ(sqlumInitVendorDevice(b.get()), c.code) << c.what;
        if (c.code) {
            EXPECT_EQ(b->reason, c.reason) << c.what;
        }
        const std::string log = env_.diagLog();
        if (c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << c.what;
        }
        if (c.unlogged) {
            EXPECT_EQ(log.find(c.unlogged), std::string::npos) << c.what;
        }
        if (c.code == 0) {
            EXPECT_EQ(sqlumVendorEnd(b.get(), b->vendorHandle, &b->vendorOut, 2), 0);
        }
        sqlumUnloadVendor(b.get());
    }
    // The library's own code for class 'O' would have been 0: the record's
    // first word is the library's code, the result 5 stood.
}

TEST_F(VendorInterface, ASignalInsideTheLibraryFailsTheOperationAndTheLibraryIsNotCalledAgain) {
    auto b = writer("fault=segv:sqluvput");
    ASSERT_EQ(sqlumInitVendorDevice(b.get()), 0);
    void* session = b->vendorHandle;
    std::vector<uint8_t> data(4096, 1);
    uint32_t length = uint32_t(data.size());
    EXPECT_EQ(sqlumVendorWrite(b.get(), b->vendorHandle, data.data(), &length), SQLUM_VENDOR_FAILED);
    EXPECT_EQ(b->reason, KVT_VENDOR_UNEXPECTED);
    EXPECT_NE(env_.diagLog().find("Signal encountered in sqluvput"), std::string::npos);
    const size_t callsBefore = env_.calls().size();
    length = uint32_t(data.size());
    EXPECT_EQ(sqlumVendorWrite(b.get(), b->vendorHandle, data.data(), &length), SQLUM_VENDOR_FAILED);
    EXPECT_EQ(sqlumInitVendorDevice(b.get()), SQLUM_VENDOR_FAILED);
    EXPECT_EQ(env_.calls().size(), callsBefore) << "the library is never called after a signal";
    // The test ends the library's session itself, so that it leaks nothing.
    SQLU_VENDOR_RETURN rc{};
    EXPECT_EQ(b->vend(SQLU_VENDOR_END_ABANDON, session, nullptr, &rc), 0);
    sqlumUnloadVendor(b.get());
}

TEST_F(VendorInterface, TheInformationRecordCarriesTheDatabasesStorageManagerTexts) {
    const std::string db = env_.folder("db");
    const std::string cfg = db + "/db.cfg";
    ASSERT_EQ(kvt::inst::writeDefaultConfig(cfg, kvt::inst::ConfigScope::Database), 0);
    ASSERT_EQ(kvt::inst::updateConfig(cfg, kvt::inst::ConfigScope::Database, [](kvt::inst::ConfigBlock& c) {
                  if (int32_t rc = c.set(kvt::inst::SQLF_DBTN_KWF_MGMTCLASS, "standard")) return rc;
                  if (int32_t rc = c.set(kvt::inst::SQLF_DBTN_KWF_OWNER, "owner1")) return rc;
                  if (int32_t rc = c.set(kvt::inst::SQLF_DBTN_KWF_NODENAME, "node7")) return rc;
                  return c.set(kvt::inst::SQLF_DBTN_KWF_PASSWORD, "secret");
              }),
              0);
    sqlumMCParms parms;
    parms.databaseFolder = db.c_str();
    auto b = writer("", 1);
    b->parms = &parms;
    ASSERT_EQ(sqlumBuildVendorInfo(b.get()), 0);
    const SQLU_VENDOR_INFO* info = b->vendorInfo;
    EXPECT_STREQ(info->slot[SQLU_VSLOT_OWNER_1].text, "standard");
    EXPECT_STREQ(info->slot[SQLU_VSLOT_OWNER_2].text, "node7");
    EXPECT_STREQ(info->slot[SQLU_VSLOT_OWNER_3].text, "owner1");
    EXPECT_STREQ(info->slot[SQLU_VSLOT_OWNER_4].text, "");
    const std::string all(reinterpret_cast<const char*>(info), sizeof *info);
    EXPECT_EQ(all.find("secret"), std::string::npos);
    EXPECT_STREQ(info->slot[SQLU_VSLOT_LEVEL].text, "SQL08015") << "the record's own texts stay";
    // A database whose configuration cannot be read fails the start.
    parms.databaseFolder = "/nonexistent/db";
    EXPECT_NE(sqlumBuildVendorInfo(b.get()), 0);
    sqlumUnloadVendor(b.get());
}

TEST_F(VendorInterface, TheInformationRecordCarriesTheImageAndTheDirection) {
    auto b = writer("", 7);
    b->initiate()->vendorInfo[0] = 0x10;
    b->initiate()->vendorInfo[1] = 0x2;
    b->initiate()->node = 3;
    ASSERT_EQ(sqlumBuildVendorInfo(b.get()), 0);
    const SQLU_VENDOR_INFO* info = b->vendorInfo;
    EXPECT_STREQ(info->slot[SQLU_VSLOT_LEVEL].text, "SQL08015");
    EXPECT_STREQ(info->slot[SQLU_VSLOT_VERSION].text, "08");
    EXPECT_STREQ(info->slot[SQLU_VSLOT_RELEASE].text, "01");
    EXPECT_STREQ(info->slot[SQLU_VSLOT_LEVEL_MOD].text, "5");
    EXPECT_STREQ(info->slot[SQLU_VSLOT_ACTION].text, "W");
    EXPECT_STREQ(info->slot[SQLU_VSLOT_MODE].text, "0x12");
    EXPECT_STREQ(info->slot[SQLU_VSLOT_DATABASE].text, "SAMPLE");
    EXPECT_STREQ(info->slot[SQLU_VSLOT_TIMESTAMP].text, "20261229120000");
    EXPECT_STREQ(info->slot[SQLU_VSLOT_SEQUENCE].text, "7");
    EXPECT_EQ(info->slot[SQLU_VSLOT_BUFFER_SIZE].number, 32768u);
    EXPECT_EQ(info->slot[SQLU_VSLOT_NODE].number, 3u);
    b->initiate()->vendorInfo[0] = 0x4;
    b->initiate()->vendorInfo[1] = 0x1;
    b->writer = 0;
    ASSERT_EQ(sqlumBuildVendorInfo(b.get()), 0);
    EXPECT_STREQ(b->vendorInfo->slot[SQLU_VSLOT_MODE].text, "5");
    EXPECT_STREQ(b->vendorInfo->slot[SQLU_VSLOT_ACTION].text, "R");
    EXPECT_EQ(b->vendorIn->options, b->initiate()->vendorOptions);
    sqlumUnloadVendor(b.get());
}

}  // namespace
