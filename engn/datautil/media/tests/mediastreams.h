// Image streams of the media tests: one medium of a golden image cut into
// transfer buffers, buffers of the test's memory holding it, a scripted
// writer that puts a stream on a device, and kvtimg's verdict.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imagefixture.h"
#include "mediatestenv.h"
#include "scriptedagent.h"

namespace mediatest {

using imagefixture::Bytes;

struct Stream {
    Bytes header;                // the medium's first 4096 bytes
    std::vector<Bytes> buffers;  // each buffer's bytes as written
    uint32_t transfer = 0;
};

inline Stream imageStream(uint32_t transfer, uint32_t pages = 8) {
    imagefixture::ImageShape shape;
    shape.media = 1;
    shape.header.transferSize = transfer;
    shape.header.sessions = 1;
    shape.tableDataPages = pages;
    const Bytes medium = imagefixture::databaseImage(shape)[0];
    Stream s;
    s.transfer = transfer;
    s.header.assign(medium.begin(), medium.begin() + 4096);
    for (size_t at = 4096; at < medium.size(); at += transfer)
        s.buffers.emplace_back(medium.begin() + long(at), medium.begin() + long(std::min(medium.size(), at + transfer)));
    return s;
}

// Sets the media count of the stream's tail (in its last buffer).
inline void setTailMedia(Stream& s, uint32_t media) {
    Bytes& last = s.buffers.back();
    for (size_t at = 0; at + KVT_IMG_TAIL <= last.size(); ++at)
        if (std::memcmp(last.data() + at, KVT_IMG_TAIL_EYECATCHER, KVT_IMG_EYECATCHER_COMPARE) == 0) {
            std::memcpy(last.data() + at + 20, &media, sizeof media);
            return;
        }
    ADD_FAILURE() << "no tail in the stream's last buffer";
}

// kvtimg's findings over the files: empty when it passes them.
inline std::string verify(const std::vector<std::string>& files) {
    std::string command = std::string(KVTIMG_PROGRAM) + " verify";
    for (const auto& f : files) command += " '" + f + "'";
    command += " 2>&1";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "cannot run kvtimg";
    char line[512];
    while (std::fgets(line, sizeof line, p)) out += line;
    return pclose(p) == 0 ? "" : out;
}

// The regular files under `root`.
inline std::vector<std::string> filesUnder(const std::string& root, const std::string& skip = "calls.log") {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().filename() != skip) files.push_back(e.path().string());
    return files;
}

// Transfer buffers in memory of their own.
class Buffers {
public:
    // Empty buffers of `size` bytes (and room for a load's alignment).
    Buffers(size_t count, uint32_t size) : storage_(count), buffers_(count) {
        for (size_t i = 0; i < count; ++i) {
            storage_[i].assign(size + 2 * 32768 + 8192, 0);
            buffers_[i].size = size;
            buffers_[i].data = storage_[i].data();
        }
    }
    // Buffers holding the stream, the last one flagged as the tail's.
    explicit Buffers(const Stream& s) : Buffers(s.buffers.size(), s.transfer) {
        for (size_t i = 0; i < s.buffers.size(); ++i) {
            std::copy(s.buffers[i].begin(), s.buffers[i].end(), storage_[i].begin());
            buffers_[i].used = uint32_t(s.buffers[i].size());
            if (i + 1 == s.buffers.size()) {
                buffers_[i].flags = KVT_IMG_BUFFER_TAIL_FLAG;
                buffers_[i].used = uint32_t(s.buffers[i].size()) - 4096;
            }
        }
    }
    SQLU_XFER_BUFFER& operator[](size_t i) { return buffers_[i]; }
    size_t size() const { return buffers_.size(); }

private:
    std::vector<Bytes> storage_;
    std::vector<SQLU_XFER_BUFFER> buffers_;
};

inline SQLU_INITIATE_MSG initiateFor(int32_t action, char cls, const std::string& device, const Stream& s) {
    SQLU_INITIATE_MSG init{};
    init.head.action = action;
    init.deviceClass = cls;
    std::snprintf(init.deviceName, sizeof init.deviceName, "%s", device.c_str());
    init.bufferSize = s.transfer;
    std::memcpy(init.mediaHeader, s.header.data(), sizeof init.mediaHeader);
    return init;
}

// The writer's opening: INITIATE, PARMSOK, CONTINUE, MEDIA_TYPE, CONTINUE,
// SEQUENCE_NO; false when a reply was not the expected one.
// `beforeMedia` runs before the medium is started (nothing is read from
// the full-buffer queue before then).
inline bool openWriter(ScriptedAgent& agent, SQLU_INITIATE_MSG& init, const std::function<void()>& beforeMedia = {}) {
    agent.initiate(init);
    if (agent.replyKind() != sqluKind::SQLU_PARMSOK_MSG) return false;
    agent.control(sqluKind::SQLU_CONTINUE_MSG);
    if (agent.replyKind() != sqluKind::SQLU_MEDIA_TYPE_MSG) return false;
    if (beforeMedia) beforeMedia();
    agent.control(sqluKind::SQLU_CONTINUE_MSG);
    return agent.replyKind() == sqluKind::SQLU_SEQUENCE_NO_MSG;
}

// A whole stream through a writer of `action` (0 backup or 2 load copy).
inline void writeStream(Env& env, const Stream& s, char cls, const std::string& device,
                        const std::string& library = "", const std::string& options = "",
                        int32_t action = SQLU_ACTION_LOAD) {
    ScriptedAgent agent(&env.shared());
    agent.start(sqlumMCMain);
    SQLU_INITIATE_MSG init = initiateFor(action, cls, device, s);
    std::snprintf(init.vendorLibrary, sizeof init.vendorLibrary, "%s", library.c_str());
    init.vendorOptions = options.c_str();
    ASSERT_TRUE(openWriter(agent, init));
    Buffers buffers(s);
    for (size_t i = 0; i < buffers.size(); ++i) agent.buffer(&buffers[i], agent.full());
    for (size_t i = 0; i < buffers.size(); ++i) ASSERT_NE(agent.bufferFrom(agent.empty()), nullptr) << i;
    agent.control(action == SQLU_ACTION_BACKUP ? sqluKind::SQLU_END_OF_BACKUP_MSG : sqluKind::SQLU_END_OF_LOAD_MSG,
                  agent.full());
    ASSERT_EQ(agent.replyKind(), action == SQLU_ACTION_BACKUP ? sqluKind::SQLU_END_OF_BACKUP_MSG
                                                              : sqluKind::SQLU_END_OF_LOAD_MSG);
    EXPECT_TRUE(agent.waitEnded());
}

}  // namespace mediatest
