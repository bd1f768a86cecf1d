// Test support (header-only): a client of a node's channel that sends load
// requests as the administration API's load sends them. loadFrame builds
// the UTILITY frame of one request (the table, INSERT 'I', REPLACE 'R',
// RESTART ' ' or TERMINATE 'T', the input file as the first media list,
// SAVECOUNT, COPY YES to a folder, the file type modifiers, a cursor's
// statement instead of the file, CPU_PARALLELISM, and entry 97 for the
// final sqlca);
// LoadNodeClient connects to a
// database of the instance and runs one request on its own connection.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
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

inline std::vector<unsigned char> loadFrame(const std::string& schema, const std::string& table, char action,
                                            const std::string& file, uint32_t saveCount = 0,
                                            const std::string& copyFolder = "", const std::string& modifiers = "",
                                            const std::string& statement = "", uint16_t cpuParallelism = 0) {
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
    // CPU_PARALLELISM: a 16-bit word (0: the load chooses).
    if (cpuParallelism) e[kLoadReqParms + 57] = {SQLE_KVTRA_U32_IN, {uint8_t(cpuParallelism), uint8_t(cpuParallelism >> 8)}};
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
};

class LoadNodeClient {
public:
    LoadNodeClient(std::string instance, std::string alias) : m_instance(std::move(instance)), m_alias(std::move(alias)) {}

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
            kvtSqlcaFromBytes(answer.data(), &a.ca);
            if (length >= 2 * KVT_SQLCA_SIZE) kvtSqlcaFromBytes(answer.data() + KVT_SQLCA_SIZE, &a.final);
        }
        kvtChannelClose(fd);
        return a;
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
        if (kvtChannelConnect(m_instance.c_str(), 0, &fd) != 0) return -1;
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
};

}  // namespace zqtest
