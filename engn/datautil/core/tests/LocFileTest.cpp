// The load's file names and the location file: names from the ids, the
// writer, and the reader against good, short, long and hostile files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "DatautilTestSupport.h"
#include "sqluint.h"

namespace {

using datautiltest::DiagCapture;
using datautiltest::FakeAgent;
using datautiltest::ThreadStaticData;

// No engine runs here: a fake agent supplies the database folder, and the files are real ones in a
// scratch folder. The tests get file names from the name builder, put a location file there
// through the writer or as raw bytes, and let the reader judge it. A path must lead to the working
// folder of the very pool and table asked for, so schemePath makes good ones of a chosen length
// and the cases spoil them one at a time.
class LocFile : public ::testing::Test {
protected:
    zqtest::ScratchFolder dir{"locfile"};
    // Built from dir and used by agent. Members are initialised in the order they are declared, so
    // these three have to stay in this order.
    std::string db = dir.folder("NODE0000/DB00001") + "/";
    FakeAgent agent{db};
    // Uses the code's own name builder, so the raw files land exactly where the reader looks for
    // them.
    std::string locName(uint16_t pool, uint16_t table) {
        char name[SQLU_NAME_SIZE];
        sqluBuildLocFileName(name, pool, table, agent.get());
        return name;
    }
    // Writes raw bytes as the location file of (pool, table), its folders made.
    void writeRaw(uint16_t pool, uint16_t table, const std::string& bytes) {
        const std::string name = locName(pool, table);
        std::filesystem::create_directories(std::filesystem::path(name).parent_path());
        // Truncating lets a test write one case after another to the same name. The stream is a
        // temporary and closes at the end of the statement, so the bytes are in the file before
        // the reader opens it.
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
    }
    // A path of the scheme for (pool, table), padded to `length` characters.
    static std::string schemePath(size_t length, uint16_t pool, uint16_t table) {
        // The ids are written as five hexadecimal digits: pool 2 and table 17 give
        // /KVT00002.PID/KVT00011.OID/load, which is 31 characters. A length of 40 is then reached
        // with a slash and eight p's in front. Lengths below 32 cannot be had, because the leading
        // slash is always there.
        char tail[64];
        std::snprintf(tail, sizeof tail, "/KVT%05X.PID/KVT%05X.OID/load", pool, table);
        std::string path = "/";
        while (path.size() + std::strlen(tail) < length) path += 'p';
        return path + tail;
    }
};

TEST_F(LocFile, NamesFromTheIds) {
    char name[SQLU_NAME_SIZE];
    // The ids are shown in hexadecimal with leading zeros, so 0x1A becomes 0001A, and 65534
    // further down becomes 0FFFE.
    sqluBuildLoadFileName(name, 0x1A, 0x1234, agent.get());
    EXPECT_EQ(std::string(name), db + "load/KVT0001A.PID/KVT01234.OID/load");
    EXPECT_EQ(locName(0x1A, 0x1234), db + "load/KVT0001A.PID/KVT01234.OID/load.loc");
    sqluGetMinFileName(name, 10, 65534, agent.get());
    EXPECT_EQ(std::string(name), db + "load/KVT0000A.PID/KVT0FFFE.OID/load.min");
    // The database folder without its trailing separator gives the same names.
    FakeAgent bare(db.substr(0, db.size() - 1));
    sqluBuildLoadFileName(name, 0x1A, 0x1234, bare.get());
    EXPECT_EQ(std::string(name), db + "load/KVT0001A.PID/KVT01234.OID/load");
}

TEST_F(LocFile, PartitionedNamesCarryTheNode) {
    ThreadStaticData thread;
    FakeAgent partitioned(db, true);
    // The node number comes from the thread's static data and not from the agent. It is added to
    // the name as four digits.
    thread.get()->nodeNumber = 3;
    char name[SQLU_NAME_SIZE];
    sqluBuildLoadFileName(name, 2, 17, partitioned.get());
    EXPECT_EQ(std::string(name), db + "load/KVT00002.PID/KVT00011.OID/load0003");
    DiagCapture diag;
    // A node number below zero adds no digits: the name falls back to the plain form and one
    // diagnostic is written. The capture starts after the good call, so the single entry belongs
    // to this one.
    thread.get()->nodeNumber = -1;
    sqluBuildLoadFileName(name, 2, 17, partitioned.get());
    EXPECT_EQ(std::string(name), db + "load/KVT00002.PID/KVT00011.OID/load");
    ASSERT_EQ(diag.ofFunction(SQLU_FN_REPORT_ERR_TO_DIAG).size(), 1u);
    EXPECT_NE(diag.ofFunction(SQLU_FN_REPORT_ERR_TO_DIAG)[0].body.find("-2038"), std::string::npos);
}

TEST_F(LocFile, WrittenWithItsNulAndReadBack) {
    writeRaw(2, 17, "");  // the folders
    const std::string path = schemePath(40, 2, 17);
    ASSERT_EQ(path.size(), 40u);
    sqlca ca{};
    ASSERT_EQ(sqluWriteLocFile(path.c_str(), 2, 17, agent.get(), &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0);
    // The 40 characters of the path and the NUL, which is stored in the file as well.
    EXPECT_EQ(std::filesystem::file_size(locName(2, 17)), 41u);
    char back[SQLU_NAME_SIZE];
    ASSERT_EQ(sqluReadLocFile(back, 2, 17, agent.get()), 0);
    EXPECT_EQ(std::string(back), path);
}

TEST_F(LocFile, WriteFailureSetsTheSqlca) {
    DiagCapture diag;
    sqlca ca{};
    // The folders are missing: the open fails.
    EXPECT_EQ(sqluWriteLocFile(schemePath(40, 3, 4).c_str(), 3, 4, agent.get(), &ca), -3508);
    EXPECT_EQ(ca.sqlcode, -3508);
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLULOCF");
    // The file name follows as the third token when it fits the 70 bytes.
    const std::string tokens(ca.sqlerrmc, size_t(ca.sqlerrml));
    const std::string all = "LOCATION FILE\xFF" "1\xFF" + locName(3, 4);
    // The fixed tokens and their separators take 16 bytes, so a name of up to 53 characters fits
    // in. A longer one is left out whole, not cut. The length of the scratch folder decides which
    // of the two happens.
    EXPECT_EQ(tokens, all.size() < 70 ? all : "LOCATION FILE\xFF" "1");
    const auto entries = diag.ofFunction(SQLU_FN_REPORT_ERR_TO_DIAG);
    ASSERT_EQ(entries.size(), 2u);
    // rfind with position 0 can match nowhere but at the start, so this checks the first words of
    // the entry.
    EXPECT_EQ(entries[0].body.rfind("open locfile for write failed!", 0), 0u);
    EXPECT_NE(entries[0].body.find("Detected in file: sqlulocf"), std::string::npos);
}

struct ReadCase {
    const char* what;
    // A std::string because the contents may include NUL bytes, inside as well as at the end.
    std::string bytes;
    int rc;
    const char* diagnostic;  // the first words of the diagnostic, or null
};

TEST_F(LocFile, ReaderAcceptsOnlyAWholeSchemePath) {
    // The names count the bytes in the file: a path of 255 characters and its NUL make 256, the
    // largest size accepted, and one character more makes 257.
    const std::string good256 = schemePath(255, 2, 17);
    const std::string long257 = schemePath(256, 2, 17);
    // The cases cover size, closing NUL and then the path itself. The path must be absolute, have
    // no parent steps and end in the folders of this pool and table, with nothing after "load" but
    // node digits. In the embedded NUL case the text before the first NUL is a good path, so it is
    // refused just because bytes follow it.
    const ReadCase cases[] = {
        {"256 bytes", good256 + std::string(1, '\0'), 0, nullptr},
        {"257 bytes", long257 + std::string(1, '\0'), -3508, "locfile size too big!"},
        {"0 bytes", "", -3508, "locfile data corrupt! (0 byte length)"},
        {"10 bytes without NUL", "0123456789", -3508, "locfile data corrupt!"},
        {"another table", schemePath(60, 2, 18) + std::string(1, '\0'), -3508, "locfile names no working folder"},
        {"another pool", schemePath(60, 3, 17) + std::string(1, '\0'), -3508, "locfile names no working folder"},
        {"a parent step", "/tmp/../etc/KVT00002.PID/KVT00011.OID/load" + std::string(1, '\0'), -3508,
         "locfile names no working folder"},
        {"backslash parent step", "/tmp/x\\..\\..\\KVT00002.PID/KVT00011.OID/load" + std::string(1, '\0'), -3508,
         "locfile names no working folder"},
        {"relative", "tmp/KVT00002.PID/KVT00011.OID/load" + std::string(1, '\0'), -3508,
         "locfile names no working folder"},
        {"a folder outside", "/etc" + std::string(1, '\0'), -3508, "locfile names no working folder"},
        {"embedded NUL", schemePath(40, 2, 17) + std::string(1, '\0') + "x" + std::string(1, '\0'), -3508,
         "locfile names no working folder"},
        {"node digits", schemePath(40, 2, 17) + "0003" + std::string(1, '\0'), 0, nullptr},
        {"other tail", schemePath(40, 2, 17) + "x" + std::string(1, '\0'), -3508, "locfile names no working folder"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeRaw(2, 17, c.bytes);
        DiagCapture diag;
        char back[SQLU_NAME_SIZE] = {};
        EXPECT_EQ(sqluReadLocFile(back, 2, 17, agent.get()), c.rc);
        const auto entries = diag.ofFunction(SQLU_FN_REPORT_ERR_TO_DIAG);
        if (!c.diagnostic) {
            EXPECT_TRUE(entries.empty());
            // The accepted path comes back unchanged, without the NUL that closed it in the file.
            EXPECT_EQ(std::string(back), c.bytes.substr(0, c.bytes.size() - 1));
            continue;
        }
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].body.rfind(c.diagnostic, 0), 0u) << entries[0].body;
    }
}

// When the open fails, the output holds the name of the location file itself, so the caller can
// say which file was missing. No folder was made for pool 9 and table 9.
TEST_F(LocFile, MissingFileGivesItsOwnName) {
    DiagCapture diag;
    char back[SQLU_NAME_SIZE] = {};
    EXPECT_EQ(sqluReadLocFile(back, 9, 9, agent.get()), -3508);
    EXPECT_EQ(std::string(back), locName(9, 9));
    ASSERT_EQ(diag.ofFunction(SQLU_FN_REPORT_ERR_TO_DIAG).size(), 1u);
    EXPECT_EQ(diag.ofFunction(SQLU_FN_REPORT_ERR_TO_DIAG)[0].body.rfind("open locfile for read failed!", 0), 0u);
}

// Three ways through one call: with a source and a destination the bytes are copied and out is the
// destination. With a null source the given length is cleared, here two bytes, and "cd" stays.
// With a null destination nothing is copied and out is the source pointer itself.
TEST(LoadCopyOrClear, CopiesClearsOrHandsBack) {
    const char source[4] = {'a', 'b', 'c', 'd'};
    char destination[4] = {'x', 'x', 'x', 'x'};
    const void* out = nullptr;
    sqluCopyOrClear(source, 4, &out, destination);
    EXPECT_EQ(std::string(destination, 4), "abcd");
    EXPECT_EQ(out, destination);
    sqluCopyOrClear(nullptr, 2, &out, destination);
    // The explicit length of 4 is needed because the expected text starts with NUL bytes.
    EXPECT_EQ(std::string(destination, 4), std::string("\0\0cd", 4));
    sqluCopyOrClear(source, 4, &out, nullptr);
    EXPECT_EQ(out, source);
}

}  // namespace
