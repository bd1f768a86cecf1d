// The distribution and output map files: their exact bytes, the map
// recomputed by the balancing, the access of the files made, and the
// failures of names that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "ScratchFolder.h"
#include "parthashtestsupport.h"
#include "sqluNodeArray.h"
#include "sqlusBucketCounts.h"
#include "sqlusPartInfo.h"

namespace {

// One line per bucket in index order, so an empty bucket still gives its "0" line and the text
// always has as many lines as there are counts. The counts {0, 2} give "0\n2\n".
std::string distText(const std::vector<uint32_t>& counts) {
    std::string out;
    for (uint32_t c : counts) out += std::to_string(c) + "\n";
    return out;
}

// The map file's layout written out by hand: ten a line, the tenth with a
// newline, the last line's six values each followed by a blank.
std::string mapText(const int16_t* map) {
    std::string out;
    // Counting from 1 puts i % 10 == 0 on the tenth value, map[9]; counted from 0, the first line
    // would hold a single value.
    for (int i = 1; i <= SQLUS_BUCKETS; ++i) out += std::to_string(map[i - 1]) + (i % 10 == 0 ? "\n" : " ");
    return out;
}

// The output partition list of `nodes`, each taking output.
struct Outputs {
    // The checks are EXPECT because gtest's ASSERT forms return from the function and cannot be
    // used in a constructor; a failed step is reported and the building goes on.
    explicit Outputs(std::vector<uint16_t> nodes) {
        EXPECT_EQ(list.init(pool.pool), 0);
        for (uint16_t n : nodes) {
            EXPECT_EQ(list.append(n), 0);
            // The state is indexed by the partition number, not by the place in the list, and the
            // bit is or-ed in so that the other bits stay as they are.
            list.states[n] |= SQLUS_OUTPUT_RECEIVES;
        }
    }
    ~Outputs() { EXPECT_EQ(list.term(), 0); }
    // Declared before the list and so destroyed after it: the list is set up on this pool and its
    // term() must still find the pool alive.
    parthashtest::TestPool pool;
    sqluNodeArray list;
};

// Each case builds its own, so no counts of one case reach the next.
struct Counts {
    Counts() {
        EXPECT_EQ(counts.init(nullptr), 0);
        counts.iResetMembers();
    }
    sqlusBucketCounts counts;
};

// The mask drops the file type bits, which leaves a number to compare with 0600 or 0644. If stat
// fails, the zeroed struct gives 0, which matches neither.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

// `mode` as a file made with it comes out under the process's umask.
mode_t underUmask(mode_t mode) {
    // The umask can only be read by setting it, so it is set to 0 and put back at once. It belongs
    // to the whole process: no other thread should make files in between. A mask of 077 turns 0644
    // into 0600.
    const mode_t mask = umask(0);
    umask(mask);
    return mode & ~mask;
}

TEST(DistFiles, DistributionFileHoldsOneCountALine) {
    datautiltest::DiagCapture diag;
    zqtest::ScratchFolder dir("distfiles");
    struct Case {
        const char* name;
        std::vector<uint32_t> rows;  // buckets of the rows counted
    };
    // A fixed seed gives the same 20000 rows in each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<uint32_t> many;
    for (int i = 0; i < 20000; ++i) many.push_back(random() % SQLUS_BUCKETS);
    // The single row of "one" goes to the last bucket, 4095, where a loop ending one too early
    // would show.
    const Case cases[] = {{"empty", {}}, {"one", {4095}}, {"many", many}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counts k;
        std::vector<uint32_t> expected(SQLUS_BUCKETS, 0);
        for (uint32_t b : c.rows) {
            k.counts.add(b);
            ++expected[b];
        }
        const std::string path = dir.file(std::string(c.name) + ".dist");
        sqlca ca{};
        // Without a map, neither a partition list nor a map name is needed. The 0 before the sqlca
        // goes with the owner-only mode checked below; the map test passes 1 and expects 0644
        // under the umask.
        ASSERT_EQ(k.counts.writeFiles(false, true, nullptr, nullptr, path.c_str(), 0, &ca), 0);
        EXPECT_EQ(dir.read(std::string(c.name) + ".dist"), distText(expected));
        EXPECT_EQ(modeOf(path), 0600u) << "bucket statistics of the user's rows are the owner's";
    }
}

TEST(DistFiles, EmptyInputGives4096Zeros) {
    datautiltest::DiagCapture diag;
    zqtest::ScratchFolder dir("distfiles");
    Counts k;
    const std::string path = dir.file("d");
    // A longer file of an earlier run is replaced, not written over.
    dir.write("d", std::string(100000, 'x'));
    // The new text is 4096 times two bytes, 8192 in all, so anything left of the 100000 old ones
    // would show after it.
    ASSERT_EQ(k.counts.writeFiles(false, true, nullptr, nullptr, path.c_str(), 0, nullptr), 0);
    std::string zeros;
    for (int i = 0; i < SQLUS_BUCKETS; ++i) zeros += "0\n";
    EXPECT_EQ(dir.read("d"), zeros);
}

TEST(DistFiles, OutputMapIsTheBalancingOfTheCounts) {
    datautiltest::DiagCapture diag;
    zqtest::ScratchFolder dir("distfiles");
    std::mt19937 random(11);
    const std::vector<uint16_t> nodes = {0, 1, 2};
    for (const int rows : {0, 1, 30000}) {
        SCOPED_TRACE(rows);
        Counts k;
        for (int i = 0; i < rows; ++i) k.counts.add(random() % 97);  // skewed: 97 buckets only
        // The balancing recomputed apart, over a copy of the table.
        sqlusBucketCount copy[SQLUS_BUCKETS];
        // The balancing gets a copy, so whatever it does to the entries cannot reach the table
        // that writeFiles reads afterwards.
        memcpy(copy, k.counts.table, sizeof copy);
        // The totals are chained inside the array, 0 to 1 to 2, and end with null. The balancing
        // takes the address of the head pointer, hence the separate variable.
        sqlusNodeTotal totals[3] = {{0, 0, &totals[1]}, {1, 0, &totals[2]}, {2, 0, nullptr}};
        sqlusNodeTotal* head = totals;
        std::vector<uint32_t> counts(SQLUS_BUCKETS, 0);
        std::vector<int16_t> map(SQLUS_BUCKETS, 0);
        ASSERT_EQ(sqlusBalanceMap(copy, &head, counts.data(), map.data()), 0);

        Outputs out(nodes);
        const std::string mapPath = dir.file("out.map"), distPath = dir.file("out.dist");
        ASSERT_EQ(k.counts.writeFiles(true, true, &out.list, mapPath.c_str(), distPath.c_str(), 1, nullptr), 0);
        const std::string text = dir.read("out.map");
        EXPECT_EQ(text, mapText(map.data()));
        // 4096 values make 409 full lines and leave six, so the text after the last newline is the
        // short line.
        const size_t lastLine = text.rfind('\n') + 1;
        const std::string last = text.substr(lastLine);
        EXPECT_EQ(std::count(last.begin(), last.end(), ' '), 6) << "six values, each followed by a blank";
        EXPECT_NE(text.back(), '\n');
        EXPECT_EQ(dir.read("out.dist"), distText(counts));
        for (int b = 0; b < SQLUS_BUCKETS; ++b) EXPECT_EQ(k.counts.table[b].bucket, b) << "the table keeps its order";
        EXPECT_EQ(modeOf(mapPath), underUmask(0644)) << "readable by all when the user asked so (as the umask lets)";
    }
}

TEST(DistFiles, NamesThatCannotBeWrittenFailWithTheirCode) {
    datautiltest::DiagCapture diag;
    zqtest::ScratchFolder dir("distfiles");
    const std::string victim = dir.write("victim", "keep");
    // The link leads to an existing file that can be written: an open that followed it would
    // succeed and destroy "keep".
    ASSERT_EQ(symlink(victim.c_str(), dir.file("link").c_str()), 0);
    const std::string missing = dir.file("no/such/folder/f");
    const std::string link = dir.file("link");
    Outputs out({0, 1});
    struct Case {
        bool map;
        std::string mapName, distName;
        int expected;
    };
    // In the map cases the distribution name is a good one, so the failure can only come from the
    // map; in the other two no map is asked for and its name stays empty.
    const Case cases[] = {
        {true, missing, dir.file("d"), SQLUS_RC_MAPFILE_OPEN},
        {false, "", missing, SQLUS_RC_DISTFILE},
        {false, "", link, SQLUS_RC_DISTFILE},
        {true, link, dir.file("d"), SQLUS_RC_MAPFILE_OPEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distName + " " + c.mapName);
        Counts k;
        sqlca ca{};
        EXPECT_EQ(k.counts.writeFiles(c.map, true, &out.list, c.mapName.c_str(), c.distName.c_str(), 0, &ca), c.expected);
        EXPECT_EQ(ca.sqlcode, c.expected);
        // sqlerrmc is a fixed field without a terminating zero, so sqlerrml gives the length. A
        // long path may be cut to fit, which is why only as much of the name as the token holds is
        // compared. An empty token would match any name, hence the last check.
        const std::string token(ca.sqlerrmc, size_t(ca.sqlerrml));
        EXPECT_EQ(token, c.map ? c.mapName.substr(0, token.size()) : c.distName.substr(0, token.size()));
        EXPECT_FALSE(token.empty());
    }
    EXPECT_EQ(dir.read("victim"), "keep") << "a link is never followed";
}

}  // namespace
