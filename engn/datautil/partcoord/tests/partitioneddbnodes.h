// A database partitioned over the three kvtinstd nodes of a test instance
// (kvtstart, the real libdatautil.so on every node): DDL through node 0's
// channel, loads sent to node 0 as the administration API sends them (the
// route-in runs the coordinator for a partitioned table), a group's map
// installed by kvteng set-map on every node, and each node's rows read back
// by `kvteng dump --node n --canonical-csv` from the stopped instance.
// The placement oracle is the test's own: zlib's crc32 over the key bytes
// of the documented canonical rule, never the engine's hash.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "KvtCommandRun.h"
#include "LoadNodeClient.h"
#include "datautilnodetest.h"
#include "instancecontrol.h"
#include "loopbackports.h"
#include "boundedwait.h"

namespace partcoordtest {

constexpr int kDbNodes = 3;

// The fields of one canonical CSV line: character data quoted with doubled
// quotes, a null empty and unquoted (*isNull set for it).
inline std::vector<std::string> csvFields(const std::string& line, std::vector<bool>* isNull = nullptr) {
    std::vector<std::string> out;
    if (isNull) isNull->clear();
    size_t i = 0;
    while (true) {
        std::string field;
        bool quoted = false;
        if (i < line.size() && line[i] == '"') {
            quoted = true;
            for (++i; i < line.size(); ++i) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') field += line[++i];
                    else { ++i; break; }
                } else {
                    field += line[i];
                }
            }
        }
        while (i < line.size() && line[i] != ',') field += line[i++];
        out.push_back(field);
        if (isNull) isNull->push_back(!quoted && field.empty());
        if (i >= line.size()) break;
        ++i;
    }
    return out;
}

// The bucket of an (INTEGER, VARCHAR) key: the integer's 4 bytes big-endian,
// the text without trailing blanks; a null VARCHAR is "C".
inline uint32_t bucketOfIntText(int32_t c1, const std::string& c2, bool c2Null) {
    std::string key = {char(uint32_t(c1) >> 24), char(uint32_t(c1) >> 16), char(uint32_t(c1) >> 8), char(c1)};
    if (c2Null) {
        key += 'C';
    } else {
        std::string t = c2;
        while (!t.empty() && t.back() == ' ') t.pop_back();
        key += t;
    }
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(key.data()), uInt(key.size()))) & 0xFFF;
}

// A partitioned load's options as the request carries them; the data
// ports always come from a free loopback range of the test's own.
using PartOptions = zqtest::PartOptions;

// The canonical bytes of a DECIMAL(p, s) from its canonical text: the
// packed form, (p + 2) / 2 bytes, two digits a byte, sign nibble 0xC or
// 0xD (a negative zero is 0xC).
inline std::string packedDecimal(const std::string& text, int precision) {
    std::string digits;
    bool negative = false;
    for (const char c : text) {
        if (c == '-') negative = true;
        else if (c >= '0' && c <= '9') digits += c;
    }
    const size_t nibbles = size_t(2 * ((precision + 2) / 2));
    while (digits.size() < nibbles - 1) digits.insert(digits.begin(), '0');
    if (digits.find_first_not_of('0') == std::string::npos) negative = false;
    std::string out;
    for (size_t i = 0; i < nibbles; i += 2) {
        const int high = digits[i] - '0';
        const int low = i + 1 < digits.size() ? digits[i + 1] - '0' : (negative ? 0xD : 0xC);
        out += char((high << 4) | low);
    }
    return out;
}
// A DATE's canonical bytes from yyyy-mm-dd: the engine's 4 bytes, two
// decimal digits a byte.
inline std::string dateBytes(const std::string& text) {
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9') digits += c;
    std::string out;
    for (size_t i = 0; i + 1 < digits.size(); i += 2) out += char(((digits[i] - '0') << 4) | (digits[i + 1] - '0'));
    return out;
}
inline uint32_t bucketOfBytes(const std::string& key) {
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(key.data()), uInt(key.size()))) & 0xFFF;
}

// What a partitioned load writes back into its output rooms: the
// partitioning's rows read, rejected and partitioned (the load parameters'
// 106 to 108), the number of agents it lists (109) and, of the first
// kAgentRoom (the capacity, 36), each agent's SQL code, partition, kind and
// extra word (118, 119, 120 and 23).
struct MppOutput {
    struct Agent {
        int32_t sqlcode = 0;
        uint16_t node = 0, kind = 0;
        uint32_t extra = 0;
    };
    bool present = false;
    uint64_t read = 0, rejected = 0, partitioned = 0;
    uint32_t agents = 0;
    std::vector<Agent> listed;
};
inline constexpr uint32_t kAgentRoom = 8;
inline std::vector<zqtest::LoadParm> mppOutputRooms() {
    const uint32_t room = kAgentRoom;
    std::vector<zqtest::LoadParm> r = {{36, SQLE_KVTRA_U32_IN, {uint8_t(room), 0, 0, 0}}};
    for (const uint32_t n : {106u, 107u, 108u}) r.push_back({n, SQLE_KVTRA_U32_OUT, std::vector<uint8_t>(8, 0)});
    r.push_back({109, SQLE_KVTRA_U32_OUT, std::vector<uint8_t>(4, 0)});
    r.push_back({118, SQLE_KVTRA_U32_OUT, std::vector<uint8_t>(4 * room, 0)});
    r.push_back({119, SQLE_KVTRA_U32_OUT, std::vector<uint8_t>(2 * room, 0)});
    r.push_back({120, SQLE_KVTRA_U32_OUT, std::vector<uint8_t>(2 * room, 0)});
    r.push_back({23, SQLE_KVTRA_U32_OUT, std::vector<uint8_t>(4 * room, 0)});
    return r;
}
inline MppOutput mppOutputOf(const std::vector<unsigned char>& frame, const zqtest::LoadAnswer& a) {
    MppOutput out;
    sqle_kvtra* block = nullptr;
    if (!a.answered || kvtRequestFromFrame(frame.data(), uint32_t(frame.size()), &block) != 0) return out;
    auto at = [&](uint32_t n, size_t offset, size_t width) {
        const sqle_kvtra_triplet& t = block->triplet[zqtest::kLoadReqParms + n];
        uint64_t v = 0;
        if (t.data && offset + width <= t.length) std::memcpy(&v, static_cast<const uint8_t*>(t.data) + offset, width);
        return v;
    };
    if (kvtRequestAnswerFromFrame(a.raw.data(), uint32_t(a.raw.size()), block) == 0) {
        out.present = true;
        out.read = at(106, 0, 8), out.rejected = at(107, 0, 8), out.partitioned = at(108, 0, 8);
        out.agents = uint32_t(at(109, 0, 4));
        for (uint32_t i = 0; i < std::min(out.agents, kAgentRoom); ++i)
            out.listed.push_back({int32_t(uint32_t(at(118, 4 * i, 4))), uint16_t(at(119, 2 * i, 2)),
                                  uint16_t(at(120, 2 * i, 2)), uint32_t(at(23, 4 * i, 4))});
    }
    kvtRequestFree(block);
    return out;
}

class PartitionedDbTest : public partloadtest::DatautilNodeTest {
protected:
    static constexpr uint32_t kFileType = zqtest::kLoadReqFileType;
    PartitionedDbTest() : DatautilNodeTest(DATAUTIL_LIBRARY, kDbNodes) {}

    // DDL on node 0 (it reaches every node): the SQL code.
    int32_t ddl(const std::string& text) {
        kvtpeerstest::ChannelClient client("KVTT", 0);
        const int32_t connected = client.connect("SAMPLE");
        return connected != 0 ? connected : client.sql(text);
    }
    struct Loaded {
        zqtest::LoadAnswer answer;
        std::vector<uint64_t> counts;  // the six row counters; empty when none came back
        MppOutput output;              // the partitioned-load output
    };
    // One load request to node 0 on a connection of its own.
    Loaded load(const std::string& table, char action, const std::string& file, const PartOptions& o = {}) {
        std::vector<zqtest::LoadParm> more = zqtest::partitionedLoadParms(o, zqtest::freePortRange(32), 32);
        for (const zqtest::LoadParm& room : mppOutputRooms()) more.push_back(room);
        const std::vector<unsigned char> frame =
            zqtest::loadFrame("KVTOWNER", table, action, file, o.saveCount, "", o.modifiers, "", more);
        Loaded l;
        l.answer = zqtest::LoadNodeClient("KVTT", "sample").run(frame, 300000);
        l.counts = zqtest::rowCountsOf(frame, l.answer);
        l.output = mppOutputOf(frame, l.answer);
        return l;
    }
    void stopInstance() { (void)run("kvtstop", {"NOMSG", "FORCE"}); }
    bool startInstance() { return run("kvtstart", {"NOMSG"}).status == 0; }

    // Node n's folder of the database (the one with its pools table).
    std::string databaseFolder(int node) {
        for (int number = 1; number < 10; ++number) {
            const std::string f = m_install.layout().databaseFolder(node, number);
            if (std::filesystem::exists(std::filesystem::path(f) / "pools.tbl")) return f;
        }
        return m_install.layout().databaseFolder(node, 1);
    }
    // The rows of `table` on node n, canonical CSV lines (the instance
    // stopped); a failing dump fails the test.
    std::vector<std::string> dumpNode(int node, const std::string& table) {
        const kvtpeerstest::ProgramRun d = run(
            "kvteng", {"dump", databaseFolder(0), "KVTOWNER." + table, "--canonical-csv", "--node", std::to_string(node)});
        EXPECT_EQ(d.status, 0) << "kvteng dump of node " << node << ": " << d.errors;
        std::vector<std::string> out;
        std::istringstream in(d.output);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    // The group's map set on every node (the instance stopped): empty, or why not.
    std::string setMap(const std::string& group, const std::vector<uint16_t>& map) {
        std::string text;
        for (const uint16_t n : map) text += std::to_string(n) + "\n";
        const std::string file = m_scratch.write("map.txt", text);
        for (int n = 0; n < kDbNodes; ++n) {
            const kvtpeerstest::ProgramRun r = run("kvteng", {"set-map", databaseFolder(n), group, file});
            if (r.status != 0) return "kvteng set-map on node " + std::to_string(n) + ": " + r.output + r.errors;
        }
        return "";
    }
    std::string diagnostics() { return kvtpeerstest::fileText(m_install.layout().logFolder() + "/kvtdiag.log"); }
    // The threads of node n's process whose names are a load's (kvtl...).
    int loadThreads(int node) {
        const int pid = nodePid(kvt::inst::serviceNameOf("KVTT", node, false));
        int count = 0;
        std::error_code ec;
        for (const auto& t : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
            std::ifstream in(t.path() / "comm");
            std::string name;
            if (std::getline(in, name) && name.rfind("kvtl", 0) == 0) ++count;
        }
        return count;
    }
    static int occurrences(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    ::testing::AssertionResult killDbNode(int node) {
        return killNode(kvt::inst::serviceNameOf("KVTT", node, false));
    }
};

// A second table keyed on DECIMAL(9,2) and DATE.
inline constexpr const char* kOrdersSchema =
    "CREATE TABLE ORDERS (K1 DECIMAL(9,2) NOT NULL, K2 DATE NOT NULL, V VARCHAR(20))";
inline constexpr const char* kOrdersTable =
    "CREATE TABLE KVTOWNER.ORDERS (K1 DECIMAL(9,2) NOT NULL, K2 DATE NOT NULL, V VARCHAR(20)) IN SALESTS "
    "PARTITIONING KEY (K1, K2)";
inline constexpr const char* kSalesSchema = "CREATE TABLE SALES (C1 INTEGER NOT NULL, C2 VARCHAR(20) NOT NULL, C3 VARCHAR(30))";
inline constexpr const char* kSalesTable =
    "CREATE TABLE KVTOWNER.SALES (C1 INTEGER NOT NULL, C2 VARCHAR(20) NOT NULL, C3 VARCHAR(30)) IN SALESTS "
    "PARTITIONING KEY (C1, C2)";

inline std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}
inline std::string joined(std::vector<std::string> lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// A map that is no round robin: blocks of 7 buckets per node, so that a
// placement by the default map fails.
inline std::vector<uint16_t> blockMap() {
    std::vector<uint16_t> map(4096);
    for (size_t b = 0; b < map.size(); ++b) map[b] = uint16_t((b / 7 + 1) % kDbNodes);
    return map;
}

class PartitionedLoadTest : public PartitionedDbTest {
protected:
    void SetUp() override {
        PartitionedDbTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(ddl("CREATE TABLESPACE SALESTS MANAGED BY SYSTEM USING ('SALESTS')"), 0);
        ASSERT_EQ(ddl(kSalesTable), 0);
        ASSERT_EQ(ddl(kOrdersTable), 0);
        stopInstance();
        const std::string why = setMap("KVTDEFAULTGROUP", m_map);
        ASSERT_EQ(why, "");
        ASSERT_TRUE(startInstance());
    }
    void TearDown() override {
        stopInstance();
        PartitionedDbTest::TearDown();
    }
    // kvtgen's DEL file of `rows` rows (one in a hundred bad), or its IXF
    // file (none bad), and its oracle.
    std::string generate(int rows, int seed, std::string* oracle, const std::string& format = "del",
                         const char* schemaText = kSalesSchema) {
        const std::string schema = m_files.write("schema" + std::to_string(seed) + ".sql", schemaText);
        const std::string stem = m_files.file("input" + std::to_string(seed));
        std::vector<std::string> args = {KVTGEN_PROGRAM, "--schema", schema, "--seed", std::to_string(seed),
                                         "--rows", std::to_string(rows), "--format", format, "--out", stem};
        if (format == "del") args.insert(args.end(), {"--bad-rate", "0.01", "--csv-subset"});
        const kvtpeerstest::ProgramRun gen = runPath(args);
        EXPECT_EQ(gen.status, 0) << gen.errors;
        *oracle = stem + ".oracle.csv";
        return stem + "." + format;
    }
    // Every node's rows (the instance stopped, then started again): the
    // rows that sit on another node than their bucket names are counted.
    struct Dumped {
        std::vector<std::string> all;
        std::vector<size_t> perNode;
        int misplaced = 0;
        std::string firstMisplaced;
    };
    Dumped dumpAll(const std::string& table = "SALES") {
        stopInstance();
        Dumped d;
        for (int n = 0; n < kDbNodes; ++n) {
            const std::vector<std::string> rows = dumpNode(n, table);
            d.perNode.push_back(rows.size());
            for (const std::string& row : rows) {
                const uint16_t home = table == "ORDERS" ? orderNodeOf(row) : nodeOf(row);
                if (home != n && !d.misplaced++) d.firstMisplaced = "node " + std::to_string(n) + ": " + row;
                d.all.push_back(row);
            }
        }
        EXPECT_TRUE(startInstance());
        return d;
    }

    // The bucket's node of a canonical row of SALES under the test's map.
    uint16_t nodeOf(const std::string& row) const {
        std::vector<bool> nulls;
        const std::vector<std::string> f = csvFields(row, &nulls);
        return f.size() < 2 ? uint16_t(0xFFFF) : m_map[bucketOfIntText(std::stoi(f[0]), f[1], nulls[1])];
    }
    // The same for a row of ORDERS (DECIMAL(9,2), DATE).
    uint16_t orderNodeOf(const std::string& row) const {
        const std::vector<std::string> f = csvFields(row);
        return f.size() < 2 ? uint16_t(0xFFFF) : m_map[bucketOfBytes(packedDecimal(f[0], 9) + dateBytes(f[1]))];
    }
    // How many of `rows` each node must hold.
    std::vector<size_t> expectedPerNode(const std::vector<std::string>& rows) const {
        std::vector<size_t> out(kDbNodes, 0);
        for (const std::string& r : rows)
            if (const uint16_t n = nodeOf(r); n < kDbNodes) ++out[n];
        return out;
    }

    // What one walk of the partitioned LOAD QUERY (flag 0x80) from a
    // connection of node 0 of its own tells of each loading node: its
    // phase and counters from the first piece of its message file.
    struct NodeProgress {
        int32_t status = 0;
        std::string phase;
        int32_t read = 0, loaded = 0, rejected = 0;
    };
    struct PartitionedWalk {
        int32_t sqlcode = 0;
        int calls = 0;
        std::map<uint32_t, NodeProgress> loading;  // by node
        std::string seen;                           // for a failure's message
        std::string pieces;                         // every piece's node, kind, slots, status
    };
    // On a connection of its own, or on `connection` (the load's, say), kept open.
    PartitionedWalk partitionedQuery(int connection = -1) {
        PartitionedWalk w;
        const int fd = connection >= 0 ? connection : zqtest::LoadNodeClient("KVTT", "sample", 0).open();
        EXPECT_GE(fd, 0) << "no connection to node 0";
        if (fd < 0) return w;
        for (;; ++w.calls) {
            // The partitioning node's file holds a message for every rejected row.
            if (w.calls == 5000) {
                ADD_FAILURE() << "the partitioned query never ended its stream";
                break;
            }
            const uint16_t flags = uint16_t(kQueryPartitioned | (w.calls == 0 ? kQueryOpenMessages : 0));
            std::vector<unsigned char> answer;
            zqtest::LoadQueryAnswer q;
            if (!zqtest::LoadNodeClient::exchange(fd, zqtest::queryFrame("KVTOWNER.SALES", flags, 20), answer) ||
                !zqtest::parse(answer, &q)) {
                ADD_FAILURE() << "node 0 did not answer the partitioned LOAD QUERY";
                break;
            }
            w.sqlcode = q.ca.sqlcode;
            if (q.ca.sqlcode < 0 || q.filled == 0) break;
            const uint32_t node = word(q.slots[0], 2), kind = word(q.slots[0], 3);
            w.pieces += " [" + std::to_string(node) + "/" + std::to_string(kind) + " n" + std::to_string(q.filled) +
                        " s" + std::to_string(q.slots[1].sqlcode) + " p" + std::to_string(q.filled >= 3 ? q.slots[2].sqlcode : 0) +
                        " r" + std::to_string(q.slots[0].sqlerrd[0]) + "]";
            // A loading node's first piece: its status, counters and phase
            // (a node that holds no load answers with no phase slot: its
            // counters are those of the load's end, or none).
            const bool phased = q.filled >= 3 && q.slots[2].sqlcode == kPhaseMessage;
            if (kind == kReadMessages && q.filled >= 2 && !w.loading.count(node))
                w.loading[node] = {q.slots[1].sqlcode,
                                   phased ? std::string(q.slots[2].sqlerrmc, size_t(std::max<int16_t>(0, q.slots[2].sqlerrml)))
                                          : std::string(),
                                   q.slots[0].sqlerrd[0], q.slots[0].sqlerrd[3], q.slots[0].sqlerrd[4]};
        }
        for (const auto& [node, p] : w.loading)
            w.seen += " node " + std::to_string(node) + " " + p.phase + " read " + std::to_string(p.read);
        if (connection < 0) kvtChannelClose(fd);
        return w;
    }
    // A load of `file` into SALES on the kept connection `fd` of node 0.
    Loaded loadOn(int fd, const std::string& file) {
        std::vector<zqtest::LoadParm> more = zqtest::partitionedLoadParms({}, zqtest::freePortRange(32), 32);
        for (const zqtest::LoadParm& room : mppOutputRooms()) more.push_back(room);
        const std::vector<unsigned char> frame = zqtest::loadFrame("KVTOWNER", "SALES", 'I', file, 0, "", "", "", more);
        Loaded l;
        std::vector<unsigned char> answer;
        l.answer.answered = zqtest::LoadNodeClient::exchange(fd, frame, answer, 300000);
        if (l.answer.answered) {
            l.answer.raw = answer;
            kvtSqlcaFromBytes(answer.data(), &l.answer.ca);
        }
        l.counts = zqtest::rowCountsOf(frame, l.answer);
        l.output = mppOutputOf(frame, l.answer);
        return l;
    }
    static uint32_t word(const sqlca& ca, int i) {
        uint32_t w = 0;
        std::memcpy(&w, reinterpret_cast<const uint8_t*>(&ca) + 4 * i, 4);
        return w;
    }
    static constexpr uint16_t kQueryOpenMessages = 0x01, kQueryMessageNames = 0x04, kQueryPartitioned = 0x80;
    static constexpr uint32_t kReadMessages = 4;  // the read-file kind of a loading node's message file
    static constexpr int32_t kPhaseMessage = 3532;  // the phase slot before a loading node's messages

    zqtest::ScratchFolder m_files{"partload"};
    const std::vector<uint16_t> m_map = blockMap();
};

}  // namespace partcoordtest
