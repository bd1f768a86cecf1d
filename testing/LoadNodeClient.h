// Test support (header-only): a client of a node's channel that sends load
// requests as the administration API's load sends them. loadFrame builds
// the UTILITY frame of one request (the table, INSERT 'I', REPLACE 'R',
// RESTART ' ' or TERMINATE 'T', the input file as the first media list,
// SAVECOUNT, COPY YES to a folder, the file type modifiers, a cursor's
// statement instead of the file, and entry 97 for the final sqlca);
// queryFrame builds a LOAD QUERY request and parse reads its answer;
// partitionedLoadParms adds a partitioned load's options; channelSql runs
// a statement; LoadNodeClient connects to a database of the instance and
// runs one request (or statement) on its own connection.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "sqle.h"

namespace zqtest {

// The load request's triplets (the load parameters from 45).
inline constexpr uint32_t kLoadReqSchema = 1, kLoadReqTable = 2, kLoadReqAction = 3, kLoadReqKind = 4,
                          kLoadReqParms = 45, kLoadReqFinalSqlca = 97, kLoadReqCount = 166,
                          kLoadReqStatement = 81;  // from the load parameters' base
inline constexpr uint32_t kLoadKindTable = 5;
inline constexpr uint16_t kLoadModeNew = 0, kLoadModeRestart = 5;

// One more parameter of the request, by its number from the load
// parameters' base (the partitioned-load options from 61, say).
struct LoadParm {
    uint32_t number;
    uint32_t kind;
    std::vector<uint8_t> bytes;
};
inline LoadParm loadParm16(uint32_t number, uint16_t value) {
    return {number, SQLE_KVTRA_U32_IN, {uint8_t(value), uint8_t(value >> 8)}};
}
// The six row counters' rooms (read, skipped, loaded, rejected, deleted,
// committed, from the load parameters' 37), which the load writes back.
inline constexpr uint32_t kLoadReqRowCounts = 37, kLoadRowCounters = 6;
inline std::vector<LoadParm> rowCountRooms() {
    std::vector<LoadParm> rooms;
    for (uint32_t k = 0; k < kLoadRowCounters; ++k)
        rooms.push_back({kLoadReqRowCounts + k, SQLE_KVTRA_U32_OUT, std::vector<uint8_t>(8, 0)});
    return rooms;
}

// A partitioned load's options as the request carries them (from the
// load parameters' 61); the data ports are a range of the caller's.
struct PartOptions {
    uint16_t mode = 0;  // PARTITION_AND_LOAD
    std::vector<uint16_t> partitioningNodes;
    std::vector<uint16_t> outputNodes;  // the loading nodes (empty: the table's)
    int failureHandling = -1;  // -1: the default
    std::string modifiers;
    char fileType = '1';  // DEL; '3' IXF
    uint32_t saveCount = 0;  // SAVECOUNT: a consistency point every so many rows (the load frame's)
};
inline constexpr uint32_t kLoadReqFileType = 48;  // the load parameter of the file type
// The row counters' rooms and the options of `o` with the data ports
// `lowPort` to `lowPort + portCount - 1`.
inline std::vector<LoadParm> partitionedLoadParms(const PartOptions& o, unsigned lowPort, unsigned portCount) {
    std::vector<LoadParm> more = rowCountRooms();
    more.push_back(loadParm16(61, 1));  // the options are given
    more.push_back(loadParm16(68, o.mode));
    more.push_back(loadParm16(72, uint16_t(lowPort)));
    more.push_back(loadParm16(73, uint16_t(lowPort + portCount - 1)));
    if (o.failureHandling >= 0) more.push_back(loadParm16(70, uint16_t(o.failureHandling)));
    more.push_back({kLoadReqFileType, SQLE_KVTRA_TEXT_IN, {uint8_t(o.fileType)}});
    for (const auto& [number, list] : {std::pair{65u, &o.outputNodes}, std::pair{66u, &o.partitioningNodes}}) {
        if (list->empty()) continue;
        LoadParm nodes{number, SQLE_KVTRA_TEXT_IN, {}};
        for (const uint16_t n : *list) nodes.bytes.insert(nodes.bytes.end(), {uint8_t(n), uint8_t(n >> 8)});
        more.push_back(nodes);
    }
    return more;
}

inline std::vector<unsigned char> loadFrame(const std::string& schema, const std::string& table, char action,
                                            const std::string& file, uint32_t saveCount = 0,
                                            const std::string& copyFolder = "", const std::string& modifiers = "",
                                            const std::string& statement = "",
                                            const std::vector<LoadParm>& more = {}) {
    struct Entry {
        uint32_t kind = SQLE_KVTRA_INPUT;  // no bytes: a parameter left out
        std::vector<uint8_t> bytes;
    };
    std::vector<Entry> e(kLoadReqCount);
    auto text = [](const std::string& v) { return std::vector<uint8_t>(v.begin(), v.end()); };
    auto word = [](uint32_t v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; };
    e[kLoadReqSchema] = {SQLE_KVTRA_TEXT_IN, text(schema + '\0')};
    e[kLoadReqTable] = {SQLE_KVTRA_TEXT_IN, text(table + '\0')};
    e[kLoadReqAction] = {SQLE_KVTRA_TEXT_IN, {uint8_t(action)}};
    e[kLoadReqKind] = {SQLE_KVTRA_U32_IN, word(kLoadKindTable)};
    const uint16_t mode = action == ' ' || action == 'T' ? kLoadModeRestart : kLoadModeNew;
    e[kLoadReqParms + 1] = {SQLE_KVTRA_U32_IN, {uint8_t(mode), uint8_t(mode >> 8)}};
    e[kLoadReqParms + 48] = {SQLE_KVTRA_TEXT_IN, {uint8_t('1')}};  // DEL
    if (!modifiers.empty()) {
        // MODIFIED BY: a 16-bit length, then the text.
        std::vector<uint8_t> mods = {uint8_t(modifiers.size()), uint8_t(modifiers.size() >> 8)};
        mods.insert(mods.end(), modifiers.begin(), modifiers.end());
        e[kLoadReqParms + 47] = {SQLE_KVTRA_TEXT_IN, mods};
    }
    if (saveCount) e[kLoadReqParms + 17] = {SQLE_KVTRA_U32_IN, word(saveCount)};
    if (!file.empty()) {
        std::vector<uint8_t> entry(260, 0);  // the name at offset 4 of its 260 bytes
        std::memcpy(entry.data() + 4, file.data(), std::min<size_t>(file.size(), 255));
        e[kLoadReqParms + 4] = {SQLE_KVTRA_TEXT_IN, {uint8_t('S')}};
        e[kLoadReqParms + 5] = {SQLE_KVTRA_U32_IN, word(1)};
        e[kLoadReqParms + 6] = {SQLE_KVTRA_TEXT_IN, entry};
    }
    if (!copyFolder.empty()) {
        // COPY YES TO the folder: the fourth media list, one 'L' entry of 220 bytes.
        std::vector<uint8_t> entry(220, 0);
        std::memcpy(entry.data() + 4, copyFolder.data(), std::min<size_t>(copyFolder.size(), 215));
        e[kLoadReqParms + 13] = {SQLE_KVTRA_TEXT_IN, {uint8_t('L')}};
        e[kLoadReqParms + 14] = {SQLE_KVTRA_U32_IN, word(1)};
        e[kLoadReqParms + 15] = {SQLE_KVTRA_TEXT_IN, entry};
    }
    if (!statement.empty()) {
        // FROM a cursor: the statement as the first media list 'Q', file type '5'.
        e[kLoadReqParms + 48] = {SQLE_KVTRA_TEXT_IN, {uint8_t('5')}};
        e[kLoadReqParms + 4] = {SQLE_KVTRA_TEXT_IN, {uint8_t('Q')}};
        e[kLoadReqParms + 5] = {SQLE_KVTRA_U32_IN, word(1)};
        e[kLoadReqParms + kLoadReqStatement] = {SQLE_KVTRA_TEXT_IN, text(statement)};
    }
    for (const LoadParm& m : more)
        if (kLoadReqParms + m.number < kLoadReqCount) e[kLoadReqParms + m.number] = {m.kind, m.bytes};
    e[kLoadReqFinalSqlca] = {SQLE_KVTRA_SQLCA, std::vector<uint8_t>(sizeof(sqlca), 0)};
    std::vector<uint64_t> memory((sizeof(sqle_kvtra) + kLoadReqCount * sizeof(sqle_kvtra_triplet) + 7) / 8);
    auto* r = reinterpret_cast<sqle_kvtra*>(memory.data());
    kvtRequestInit(r, SQLE_REQUEST_LOAD, uint16_t(kLoadReqCount));
    sqlca ca{};
    r->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
    for (size_t k = 1; k < kLoadReqCount; ++k)
        r->triplet[k] = {uint32_t(e[k].bytes.size()), e[k].kind, e[k].bytes.empty() ? nullptr : e[k].bytes.data()};
    std::vector<unsigned char> frame(KVT_CHANNEL_MAX_BODY);
    uint32_t length = 0;
    if (kvtRequestToFrame(r, frame.data(), uint32_t(frame.size()), &length) != 0) return {};
    frame.resize(length);
    return frame;
}

struct LoadAnswer {
    bool answered = false;  // false: no connection, or the node went away first
    sqlca ca{};             // the request's sqlca
    sqlca final{};          // entry 97's
    std::vector<unsigned char> raw;  // the whole answer
};

// The row counters a load wrote back into the rooms of rowCountRooms(),
// read from the answer of `frame`; empty when it cannot be read.
inline std::vector<uint64_t> rowCountsOf(const std::vector<unsigned char>& frame, const LoadAnswer& a) {
    sqle_kvtra* block = nullptr;
    std::vector<uint64_t> out;
    if (!a.answered || kvtRequestFromFrame(frame.data(), uint32_t(frame.size()), &block) != 0) return out;
    if (kvtRequestAnswerFromFrame(a.raw.data(), uint32_t(a.raw.size()), block) == 0)
        for (uint32_t k = 0; k < kLoadRowCounters; ++k) {
            const sqle_kvtra_triplet& t = block->triplet[kLoadReqParms + kLoadReqRowCounts + k];
            uint64_t v = 0;
            if (t.data) std::memcpy(&v, t.data, std::min<size_t>(t.length, sizeof v));
            out.push_back(v);
        }
    kvtRequestFree(block);
    return out;
}

// A LOAD QUERY request (utility request 23) of 41 parameters.
inline std::vector<unsigned char> queryFrame(const std::string& table, uint16_t flags, uint16_t wanted) {
    std::vector<std::vector<uint8_t>> bytes(41);
    std::vector<uint32_t> kinds(41, SQLE_KVTRA_INPUT);
    auto word = [](uint32_t v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; };
    bytes[3].assign(table.begin(), table.end());
    bytes[3].push_back(0);
    kinds[3] = SQLE_KVTRA_TEXT_IN;
    bytes[4] = {uint8_t(flags), uint8_t(flags >> 8)};
    kinds[4] = SQLE_KVTRA_U16_IN;
    bytes[5] = {uint8_t(wanted), uint8_t(wanted >> 8)};
    kinds[5] = 0xC0000003u;
    for (int i = 6; i <= 25; ++i) bytes[i].assign(sizeof(sqlca), 0), kinds[i] = SQLE_KVTRA_SQLCA;
    bytes[26] = word(0), kinds[26] = SQLE_KVTRA_U32_IN;
    bytes[27] = word(0), kinds[27] = SQLE_KVTRA_U32_IN;
    for (int i = 28; i <= 40; ++i) bytes[i] = word(0), kinds[i] = SQLE_KVTRA_U32_OUT;
    std::vector<uint64_t> memory((sizeof(sqle_kvtra) + 41 * sizeof(sqle_kvtra_triplet) + 7) / 8);
    auto* r = reinterpret_cast<sqle_kvtra*>(memory.data());
    kvtRequestInit(r, 23, 41);
    sqlca ca{};
    r->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
    for (int k = 1; k < 41; ++k)
        r->triplet[k] = {uint32_t(bytes[k].size()), kinds[k], bytes[k].empty() ? nullptr : bytes[k].data()};
    std::vector<unsigned char> frame(KVT_CHANNEL_MAX_BODY);
    uint32_t length = 0;
    if (kvtRequestToFrame(r, frame.data(), uint32_t(frame.size()), &length) != 0) return {};
    frame.resize(length);
    return frame;
}

// A query's answer: the sqlca, then the outputs in order (the slot count,
// twenty slots, thirteen words).
struct LoadQueryAnswer {
    sqlca ca{};
    uint16_t filled = 0;
    std::vector<sqlca> slots;
    uint32_t words[13] = {};
};
inline bool parse(const std::vector<unsigned char>& a, LoadQueryAnswer* q) {
    const size_t need = KVT_SQLCA_SIZE + 2 + 20 * KVT_SQLCA_SIZE + 13 * 4;
    if (a.size() < KVT_SQLCA_SIZE) return false;
    kvtSqlcaFromBytes(a.data(), &q->ca);
    if (a.size() < need) return false;
    std::memcpy(&q->filled, a.data() + KVT_SQLCA_SIZE, 2);
    for (int i = 0; i < 20; ++i) {
        sqlca s{};
        kvtSqlcaFromBytes(a.data() + KVT_SQLCA_SIZE + 2 + size_t(i) * KVT_SQLCA_SIZE, &s);
        q->slots.push_back(s);
    }
    std::memcpy(q->words, a.data() + KVT_SQLCA_SIZE + 2 + 20 * KVT_SQLCA_SIZE, sizeof q->words);
    return true;
}

// A statement on a connected channel: PREPARE, then EXECUTE with
// automatic commit; the SQL code of the first that fails, else of the
// execute (-1 when the node did not answer).
inline int32_t channelSql(int fd, const std::string& text) {
    for (int step = 0; step < 2; ++step) {
        std::vector<unsigned char> body(4, 0);
        uint32_t kind = KVT_CHANNEL_PREPARE;
        if (step == 0) {
            const uint32_t length = uint32_t(text.size());
            body.insert(body.end(), {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)});
            body.insert(body.end(), text.begin(), text.end());
        } else {
            kind = KVT_CHANNEL_EXECUTE;
            body.insert(body.end(), {1, 0, 0, 0});  // automatic commit, no parameters
        }
        if (kvtChannelSend(fd, kind, body.data(), uint32_t(body.size())) != 0) return -1;
        std::vector<unsigned char> answer(KVT_CHANNEL_MAX_BODY);
        uint32_t got = 0, length = 0;
        if (kvtChannelReceive(fd, &got, answer.data(), uint32_t(answer.size()), &length, 120000) != 0 || got != kind ||
            length < KVT_SQLCA_SIZE)
            return -1;
        sqlca ca;
        kvtSqlcaFromBytes(answer.data(), &ca);
        if (ca.sqlcode < 0 || step == 1) return ca.sqlcode;
    }
    return -1;
}

class LoadNodeClient {
public:
    LoadNodeClient(std::string instance, std::string alias, int node = 0)
        : m_instance(std::move(instance)), m_alias(std::move(alias)), m_node(node) {}

    LoadAnswer run(const std::vector<unsigned char>& frame, int32_t waitMs = 600000) const {
        LoadAnswer a;
        const int fd = connect();
        if (fd < 0) return a;
        std::vector<unsigned char> answer(KVT_CHANNEL_MAX_BODY);
        uint32_t kind = 0, length = 0;
        a.answered = kvtChannelSend(fd, KVT_CHANNEL_UTILITY, frame.data(), uint32_t(frame.size())) == 0 &&
                     kvtChannelReceive(fd, &kind, answer.data(), uint32_t(answer.size()), &length, waitMs) == 0 &&
                     length >= KVT_SQLCA_SIZE;
        if (a.answered) {
            a.raw.assign(answer.begin(), answer.begin() + length);
            kvtSqlcaFromBytes(answer.data(), &a.ca);
            if (length >= 2 * KVT_SQLCA_SIZE) kvtSqlcaFromBytes(answer.data() + KVT_SQLCA_SIZE, &a.final);
        }
        kvtChannelClose(fd);
        return a;
    }

    // One statement on a connection of its own (channelSql's answer; -1
    // when no connection came).
    int32_t sql(const std::string& text) const {
        const int fd = connect();
        if (fd < 0) return -1;
        const int32_t rc = channelSql(fd, text);
        kvtChannelClose(fd);
        return rc;
    }

    // A connection kept for a series of requests (a load query's calls):
    // its descriptor, or -1; each exchange sends one UTILITY frame and
    // gives the whole answer (false when the node did not answer).
    int open() const { return connect(); }
    static bool exchange(int fd, const std::vector<unsigned char>& frame, std::vector<unsigned char>& answer,
                         int32_t waitMs = 600000) {
        answer.assign(KVT_CHANNEL_MAX_BODY, 0);
        uint32_t kind = 0, length = 0;
        if (kvtChannelSend(fd, KVT_CHANNEL_UTILITY, frame.data(), uint32_t(frame.size())) != 0 ||
            kvtChannelReceive(fd, &kind, answer.data(), uint32_t(answer.size()), &length, waitMs) != 0)
            return false;
        answer.resize(length);
        return length >= KVT_SQLCA_SIZE;
    }

private:
    static std::vector<unsigned char> text16(const std::string& text) {
        std::vector<unsigned char> b = {static_cast<unsigned char>(text.size()),
                                        static_cast<unsigned char>(text.size() >> 8)};
        b.insert(b.end(), text.begin(), text.end());
        return b;
    }
    // A connection to the database with the process's own user: its
    // descriptor, or -1.
    int connect() const {
        int fd = -1;
        if (kvtChannelConnect(m_instance.c_str(), m_node, &fd) != 0) return -1;
        std::vector<unsigned char> body = text16(m_alias);
        for (int i = 0; i < 2; ++i) {
            const auto part = text16("");
            body.insert(body.end(), part.begin(), part.end());
        }
        uint32_t kind = 0, length = 0;
        std::vector<unsigned char> answer(KVT_CHANNEL_MAX_BODY);
        sqlca ca{};
        if (kvtChannelSend(fd, KVT_CHANNEL_CONNECT, body.data(), uint32_t(body.size())) != 0 ||
            kvtChannelReceive(fd, &kind, answer.data(), uint32_t(answer.size()), &length, 60000) != 0 ||
            length < KVT_SQLCA_SIZE) {
            kvtChannelClose(fd);
            return -1;
        }
        kvtSqlcaFromBytes(answer.data(), &ca);
        if (ca.sqlcode != 0) {
            kvtChannelClose(fd);
            return -1;
        }
        return fd;
    }

    std::string m_instance, m_alias;
    int m_node = 0;
};

}  // namespace zqtest
