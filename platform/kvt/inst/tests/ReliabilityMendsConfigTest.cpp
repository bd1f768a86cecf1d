// Configuration files that cannot be trusted: a block whose CRC is right
// but whose values no set could have stored is refused, and the readers
// never follow a link, never wait on a FIFO and never read past a block.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>

#include "ScratchFolder.h"
#include "cfgfile.h"
#include "kvtnumbers.h"

using namespace kvt::inst;

namespace {

constexpr ConfigScope kDbm = ConfigScope::DatabaseManager;

using Block = std::array<uint8_t, kConfigSize>;

// A block of defaults with one parameter's bytes changed and the CRC made
// right again.
Block pokedBlock(const char* name, const std::function<void(uint8_t* at)>& poke) {
    Block block = ConfigBlock(kDbm).bytes();
    poke(block.data() + findParam(kDbm, name)->offset);
    const auto crc = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), block.data(), kConfigCrcOffset));
    for (int i = 0; i < 4; ++i) block[kConfigCrcOffset + i] = static_cast<uint8_t>(crc >> (8 * i));
    return block;
}

void putFloat(uint8_t* at, float value) { std::memcpy(at, &value, 4); }

TEST(ReliabilityMendsConfig, ABlockWithValuesOutOfRangeIsNotValid) {
    struct Case {
        const char* what;
        const char* name;
        std::function<void(uint8_t*)> poke;
    };
    const Case cases[] = {
        {"NODETYPE 65535", "NODETYPE", [](uint8_t* at) { at[0] = at[1] = 0xFF; }},
        {"NUMDB 0, below its least", "NUMDB", [](uint8_t* at) { at[0] = at[1] = 0; }},
        {"a NaN speed", "CPUSPEED", [](uint8_t* at) { putFloat(at, std::numeric_limits<float>::quiet_NaN()); }},
        {"an infinite bandwidth", "COMM_BANDWIDTH", [](uint8_t* at) { putFloat(at, std::numeric_limits<float>::infinity()); }},
        {"a negative speed", "CPUSPEED", [](uint8_t* at) { putFloat(at, -1.0f); }},
        {"a text that is not UTF-8", "TP_MON_NAME", [](uint8_t* at) { std::memcpy(at, "ab\xFF\xFE", 4); }},
        {"a text with a line end", "TP_MON_NAME", [](uint8_t* at) { std::memcpy(at, "ab\ncd", 5); }},
        {"a text without its terminator", "TM_DATABASE", [](uint8_t* at) { std::memset(at, 'A', 9); }},
        {"an unknown list code", "DFENCRYPTLIST", [](uint8_t* at) { at[0] = 1; at[1] = 9; }},
    };
    zqtest::ScratchFolder folder("cfgrange");
    for (const Case& c : cases) {
        const Block block = pokedBlock(c.name, c.poke);
        ConfigBlock read(kDbm);
        EXPECT_EQ(ConfigBlock::fromBytes(kDbm, block.data(), block.size(), read), SQLF_CFG_NOT_VALID) << c.what;
        const std::string path = folder.write("dbm.cfg", std::string(block.begin(), block.end()));
        EXPECT_EQ(readConfig(path, kDbm, read), SQLF_CFG_NOT_VALID) << c.what;
        EXPECT_EQ(updateConfig(path, kDbm, [](ConfigBlock&) { return 0; }), SQLF_CFG_NOT_VALID) << c.what;
    }
    // A value in range is read as it stands.
    const Block fine = pokedBlock("NODETYPE", [](uint8_t* at) { at[0] = 2; at[1] = 0; });
    ConfigBlock read(kDbm);
    ASSERT_EQ(ConfigBlock::fromBytes(kDbm, fine.data(), fine.size(), read), 0);
    std::string value;
    ASSERT_EQ(read.get("NODETYPE", value), 0);
    EXPECT_EQ(value, "2");
}

TEST(ReliabilityMendsConfig, NoSetStoresAValueThatTheReaderRefuses) {
    ConfigBlock block(kDbm);
    EXPECT_EQ(block.set("TP_MON_NAME", "ab\xFF"), SQLF_PARM_VALUE_NOT_VALID);
    EXPECT_EQ(block.set("TP_MON_NAME", "\xC3\xA9t\xC3\xA9"), 0);  // UTF-8 is taken
    EXPECT_EQ(block.set("CPUSPEED", "1e-42"), SQLF_PARM_VALUE_NOT_VALID);  // below the normal floats
    const float tiny = 1e-42f;
    EXPECT_EQ(block.setBinary(SQLF_KTN_CPUSPEED, &tiny, sizeof tiny), SQLF_PARM_VALUE_NOT_VALID);
    const Block bytes = block.bytes();
    ConfigBlock again(kDbm);
    EXPECT_EQ(ConfigBlock::fromBytes(kDbm, bytes.data(), bytes.size(), again), 0);
}

// Runs `body` in a child process that must end within a bound: its exit
// status, or -1 when it did not end in time (it is then killed) or did not
// exit.
int boundedChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body() & 0xFF);
    if (pid < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The code's low byte, as a child's exit status carries it.
int low(int32_t code) { return code & 0xFF; }

TEST(ReliabilityMendsConfig, AFifoOrALinkIsRefusedWithoutWaitingOrFollowing) {
    zqtest::ScratchFolder folder("cfgfifo");
    const std::string fifo = folder.file("dbm.cfg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(boundedChild([&] {
                  ConfigBlock block(kDbm);
                  return readConfig(fifo, kDbm, block);
              }),
              low(SQLO_ACCESS_DENIED))
        << "a FIFO is no configuration, and its open must not wait for a writer";
    EXPECT_EQ(boundedChild([&] { return updateConfig(fifo, kDbm, [](ConfigBlock&) { return 0; }); }),
              low(SQLO_ACCESS_DENIED));

    const std::string real = folder.file("real.cfg");
    ASSERT_EQ(writeDefaultConfig(real, kDbm), 0);
    const std::string link = folder.file("linked.cfg");
    std::filesystem::create_symlink(real, link);
    ConfigBlock block(kDbm);
    EXPECT_EQ(readConfig(link, kDbm, block), SQLO_ACCESS_DENIED) << "read through a link";
}

TEST(ReliabilityMendsConfig, TheSafeWriterReadsNoMoreThanABlockOfALongFile) {
    zqtest::ScratchFolder folder("cfglong");
    const std::string path = folder.file("dbm.cfg");
    constexpr off_t kLong = 256 << 20;  // sparse: no disk, but read whole it fills memory
    ASSERT_EQ(truncate(folder.write("dbm.cfg", "").c_str(), kLong), 0);
    // The child reports whether its memory grew by a quarter of the file.
    const int status = boundedChild([&] {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const int32_t rc = updateConfig(path, kDbm, [](ConfigBlock&) { return 0; });
        getrusage(RUSAGE_SELF, &after);
        const bool grew = after.ru_maxrss - before.ru_maxrss > (kLong / 4) / 1024;
        return rc == SQLF_CFG_NOT_VALID && !grew ? 0 : grew ? 2 : 1;
    });
    EXPECT_EQ(status, 0) << (status == 2 ? "the old file was read whole" : "not refused as a configuration");
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(kLong)) << "the file was changed";
}

}  // namespace
