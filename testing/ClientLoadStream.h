// Test support (header-only): a client of a node's channel that loads
// files as the load route-in's request block carries them, either the
// server's files by their paths (media 'S') or the client's own streamed
// in push mode (media 'C'): the request with the remote-load header
// (triplet 166) and the transfer size with an empty chunk (triplet 167),
// then one continuation call per chunk while the node answers 3534. The
// stream of the files is built here from the files' bytes: per file its
// flags (1, or 2 for one that is not there), segments of at most 32768
// bytes with flags 0, the file's last with 8; chunks behind their flags
// (1, and 3 on the last).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "LoadNodeClient.h"
#include "clientfiles.h"
#include "clientstream.h"
#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "sqle.h"

namespace zqtest::clientload {

inline constexpr uint32_t kTriplets = 168, kHeader = 166, kData = 167, kFinalSqlca = 97;
inline constexpr int32_t kSendNextChunk = 3534;

inline std::vector<uint8_t> word(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// The remote-load header: header flags 0, a client level (push mode's
// unless told), little-endian.
inline std::vector<uint8_t> remoteHeader(uint32_t clientLevel = 200) {
    std::vector<uint8_t> h = word(0), level = word(clientLevel), order = word(0);
    h.insert(h.end(), level.begin(), level.end());
    h.insert(h.end(), order.begin(), order.end());
    return h;
}

inline std::vector<uint8_t> streamOf(const std::vector<std::string>& files) {
    std::vector<uint8_t> s;
    auto put16 = [&](uint16_t v) {
        s.push_back(uint8_t(v));
        s.push_back(uint8_t(v >> 8));
    };
    for (const std::string& f : files) {
        std::ifstream in(f, std::ios::binary);
        if (!in) {
            put16(2);
            continue;
        }
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        put16(1);
        size_t at = 0;
        do {
            const size_t n = std::min<size_t>(32768, data.size() - at);
            const auto l = word(uint32_t(n));
            s.insert(s.end(), l.begin(), l.end());
            s.insert(s.end(), data.begin() + long(at), data.begin() + long(at + n));
            at += n;
            put16(at == data.size() ? 8 : 0);
        } while (at < data.size());
    }
    return s;
}

struct Triplet {
    uint32_t kind = SQLE_KVTRA_INPUT;
    std::vector<uint8_t> bytes;
};

inline std::vector<unsigned char> frame(const std::vector<Triplet>& e) {
    std::vector<uint64_t> memory((sizeof(sqle_kvtra) + e.size() * sizeof(sqle_kvtra_triplet) + 7) / 8);
    auto* r = reinterpret_cast<sqle_kvtra*>(memory.data());
    kvtRequestInit(r, SQLE_REQUEST_LOAD, uint16_t(e.size()));
    sqlca ca{};
    r->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
    for (size_t k = 1; k < e.size(); ++k)
        r->triplet[k] = {uint32_t(e[k].bytes.size()), e[k].kind,
                         e[k].bytes.empty() ? nullptr : const_cast<uint8_t*>(e[k].bytes.data())};
    std::vector<unsigned char> out(KVT_CHANNEL_MAX_BODY);
    uint32_t length = 0;
    if (kvtRequestToFrame(r, out.data(), uint32_t(out.size()), &length) != 0) return {};
    out.resize(length);
    return out;
}

// A load request of DEL files: the table, the action ('I', 'R', 'T'), the
// media list ('S' the server's files, 'C' the client's) and entry 97.
inline std::vector<Triplet> loadTriplets(const std::string& schema, const std::string& table, char action, char media,
                                         const std::vector<std::string>& files) {
    std::vector<Triplet> e(kTriplets);
    auto text = [](const std::string& v) { return std::vector<uint8_t>(v.begin(), v.end()); };
    e[1] = {SQLE_KVTRA_TEXT_IN, text(schema + '\0')};
    e[2] = {SQLE_KVTRA_TEXT_IN, text(table + '\0')};
    e[3] = {SQLE_KVTRA_TEXT_IN, {uint8_t(action)}};
    e[4] = {SQLE_KVTRA_U32_IN, word(5)};
    const uint16_t mode = action == 'T' ? 5 : 0;
    e[45 + 1] = {SQLE_KVTRA_U32_IN, {uint8_t(mode), uint8_t(mode >> 8)}};
    e[45 + 48] = {SQLE_KVTRA_TEXT_IN, {uint8_t('1')}};
    if (!files.empty()) {
        std::vector<uint8_t> entries;
        for (const std::string& f : files) {
            std::vector<uint8_t> entry(260, 0);
            std::memcpy(entry.data() + 4, f.data(), std::min<size_t>(f.size(), 255));
            entries.insert(entries.end(), entry.begin(), entry.end());
        }
        e[45 + 4] = {SQLE_KVTRA_TEXT_IN, {uint8_t(media)}};
        e[45 + 5] = {SQLE_KVTRA_U32_IN, word(uint32_t(files.size()))};
        e[45 + 6] = {SQLE_KVTRA_TEXT_IN, entries};
    }
    e[kFinalSqlca] = {SQLE_KVTRA_SQLCA, std::vector<uint8_t>(sizeof(sqlca), 0)};
    return e;
}

// The request block of `e` in this process, as the load route-in takes it
// on an agent (entry 0 the caller's sqlca; the triplets point into `e`).
struct InProcessRequest {
    explicit InProcessRequest(std::vector<Triplet> entries) : e(std::move(entries)) {
        memory.resize((sizeof(sqle_kvtra) + e.size() * sizeof(sqle_kvtra_triplet) + 7) / 8);
        request = reinterpret_cast<sqle_kvtra*>(memory.data());
        kvtRequestInit(request, SQLE_REQUEST_LOAD, uint16_t(e.size()));
        request->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
        for (size_t k = 1; k < e.size(); ++k)
            request->triplet[k] = {uint32_t(e[k].bytes.size()), e[k].kind, e[k].bytes.empty() ? nullptr : e[k].bytes.data()};
    }
    InProcessRequest(const InProcessRequest&) = delete;
    InProcessRequest& operator=(const InProcessRequest&) = delete;
    // The final sqlca the route-in copied into entry 97.
    sqlca finalCa() const {
        sqlca out{};
        if (e.size() > kFinalSqlca && e[kFinalSqlca].bytes.size() >= sizeof out)
            std::memcpy(&out, e[kFinalSqlca].bytes.data(), sizeof out);
        return out;
    }
    std::vector<Triplet> e;
    std::vector<uint64_t> memory;
    sqle_kvtra* request = nullptr;
    sqlca ca{};
};

// A CLI load's request (file type '6': the rows come from the
// application's array inserts) of `schema`.`table`.
inline std::vector<Triplet> cliLoadTriplets(const std::string& schema, const std::string& table, char action) {
    std::vector<Triplet> e = loadTriplets(schema, table, action, 'S', {});
    e[45 + 48] = {SQLE_KVTRA_TEXT_IN, {uint8_t('6')}};
    return e;
}

struct Answer {
    bool answered = false;
    sqlca ca{};
    int calls = 0;
};

inline std::string tokensOf(const sqlca& ca) {
    return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(ca.sqlerrml, 0)));
}

class Client {
public:
    Client(std::string instance, std::string alias, std::string schema, int32_t waitMs = 120000)
        : m_node(std::move(instance), std::move(alias)), m_schema(std::move(schema)), m_waitMs(waitMs) {}

    // A load of the server's files (or a TERMINATE without files).
    Answer serverLoad(const std::string& table, char action, const std::vector<std::string>& files) const {
        Answer a;
        const int fd = m_node.open();
        if (fd < 0) return a;
        std::vector<Triplet> e = loadTriplets(m_schema, table, action, 'S', files);
        e.resize(166);
        a = exchange(fd, e);
        a.calls = 1;
        kvtChannelClose(fd);
        return a;
    }
    // The files as a client's stream cut at `cuts` (then at the transfer
    // size); `hook` runs before each continuation call (the number of calls
    // so far): false leaves the connection without sending it.
    Answer stream(const std::string& table, char action, const std::vector<std::string>& files, uint32_t transfer,
                  const std::vector<uint32_t>& cuts = {}, const std::function<bool(int, int)>& hook = {}) const {
        Answer a;
        const int fd = m_node.open();
        if (fd < 0) return a;
        const std::vector<uint8_t> all = streamOf(files);
        std::vector<Triplet> e = loadTriplets(m_schema, table, action, 'C', files);
        e[kHeader] = {SQLE_KVTRA_INPUT, remoteHeader()};
        std::vector<uint8_t> first = word(transfer);
        first.push_back(1);
        first.push_back(0);
        e[kData] = {SQLE_KVTRA_INPUT, first};
        a = exchange(fd, e);
        int calls = 1;
        size_t at = 0, k = 0;
        while (a.answered && a.ca.sqlcode == kSendNextChunk) {
            if (hook && !hook(fd, calls)) break;
            const size_t n = std::min<size_t>(k < cuts.size() ? cuts[k] : transfer, all.size() - at);
            ++k;
            std::vector<Triplet> next(kTriplets);
            next[kFinalSqlca] = {SQLE_KVTRA_SQLCA, std::vector<uint8_t>(sizeof(sqlca), 0)};
            next[kHeader] = {SQLE_KVTRA_INPUT, remoteHeader()};
            std::vector<uint8_t> chunk = {uint8_t(at + n == all.size() ? 3 : 1), 0};
            chunk.insert(chunk.end(), all.begin() + long(at), all.begin() + long(at + n));
            at += n;
            next[kData] = {SQLE_KVTRA_INPUT, chunk};
            a = exchange(fd, next);
            ++calls;
        }
        a.calls = calls;
        kvtChannelClose(fd);
        return a;
    }

    // The files as the client feeder streams them (kvt::load::ClientStream:
    // read segment by segment as the chunks go, never the whole file in
    // memory), one chunk of at most `transfer` bytes per continuation call.
    Answer feed(const std::string& table, char action, const std::vector<std::string>& files,
                uint32_t transfer) const {
        Answer a;
        const int fd = m_node.open();
        if (fd < 0) return a;
        kvt::load::ClientStream source(files, transfer);
        std::vector<Triplet> e = loadTriplets(m_schema, table, action, 'C', files);
        e[kHeader] = {SQLE_KVTRA_INPUT, remoteHeader()};
        e[kData] = {SQLE_KVTRA_INPUT, source.first()};
        a = exchange(fd, e);
        int calls = 1;
        std::vector<Triplet> next(kTriplets);
        next[kHeader] = {SQLE_KVTRA_INPUT, remoteHeader()};
        while (a.answered && a.ca.sqlcode == kSendNextChunk) {
            next[kFinalSqlca] = {SQLE_KVTRA_SQLCA, std::vector<uint8_t>(sizeof(sqlca), 0)};
            // Asked beyond the stream's end, the call without a chunk ends the load.
            next[kData] = {SQLE_KVTRA_INPUT, source.done() ? std::vector<uint8_t>{} : source.next()};
            a = exchange(fd, next);
            ++calls;
        }
        a.calls = calls;
        kvtChannelClose(fd);
        return a;
    }

    // The files in file-access mode (client level 165): one request, inside
    // which the node reads them through the remote file services, answered
    // by kvt::load::ClientFiles from `root` (the client's own folder: the
    // request names the files relative to it). `hook` runs before each
    // answer (the number of file frames so far): false leaves the
    // connection without answering.
    Answer fileAccess(const std::string& table, char action, const std::vector<std::string>& files,
                      const std::string& root, const std::function<bool(int, int)>& hook = {}) const {
        Answer a;
        const int fd = m_node.open();
        if (fd < 0) return a;
        std::vector<Triplet> e = loadTriplets(m_schema, table, action, 'C', files);
        e[kHeader] = {SQLE_KVTRA_INPUT, remoteHeader(165)};
        kvt::load::ClientFiles served(files, root);
        const std::vector<unsigned char> request = frame(e);
        std::vector<unsigned char> answer(KVT_CHANNEL_MAX_BODY);
        uint32_t kind = 0, length = 0;
        bool sent = kvtChannelSend(fd, KVT_CHANNEL_UTILITY, request.data(), uint32_t(request.size())) == 0;
        while (sent && kvtChannelReceive(fd, &kind, answer.data(), uint32_t(answer.size()), &length, m_waitMs) == 0) {
            if (!kvt::load::ClientFiles::isFileFrame(kind)) {
                a.answered = kind == KVT_CHANNEL_UTILITY && length >= KVT_SQLCA_SIZE;
                if (a.answered) kvtSqlcaFromBytes(answer.data(), &a.ca);
                break;
            }
            ++a.calls;
            if (hook && !hook(fd, a.calls)) break;
            const std::vector<uint8_t> reply = served.answer(kind, answer.data(), length);
            sent = kvtChannelSend(fd, kind, reply.data(), uint32_t(reply.size())) == 0;
        }
        kvtChannelClose(fd);
        return a;
    }

private:
    Answer exchange(int fd, const std::vector<Triplet>& e) const {
        Answer a;
        std::vector<unsigned char> answer;
        a.answered = LoadNodeClient::exchange(fd, frame(e), answer, m_waitMs);
        if (a.answered) kvtSqlcaFromBytes(answer.data(), &a.ca);
        return a;
    }

    LoadNodeClient m_node;
    std::string m_schema;
    int32_t m_waitMs;
};

}  // namespace zqtest::clientload
