// Media controllers as real EDUs driven by a scripted agent
// (`ctest -R 'MediaController|MediaReader'`): a writer puts an image's
// buffers on a disk file of its image tree, a FIFO read by a thread and the
// test vendor library; kvtimg walks what was written; a reader reads the
// disk file back into buffers with the same bytes and reports the tail.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "imagefixture.h"
#include "mediatestenv.h"
#include "scriptedagent.h"

namespace {

using imagefixture::Bytes;

// An image of one medium cut into transfer buffers (without its header).
struct Stream {
    Bytes header;                    // the medium's first 4096 bytes
    std::vector<Bytes> buffers;      // each buffer's bytes as written
    uint32_t transfer = 0;
};

Stream imageStream(uint32_t transfer) {
    imagefixture::ImageShape shape;
    shape.media = 1;
    shape.header.transferSize = transfer;
    shape.header.sessions = 1;
    shape.tableDataPages = 8;
    const Bytes medium = imagefixture::databaseImage(shape)[0];
    Stream s;
    s.transfer = transfer;
    s.header.assign(medium.begin(), medium.begin() + 4096);
    for (size_t at = 4096; at < medium.size(); at += transfer)
        s.buffers.emplace_back(medium.begin() + long(at), medium.begin() + long(std::min(medium.size(), at + transfer)));
    return s;
}

std::string verify(const std::vector<std::string>& files) {
    std::string command = std::string(KVTIMG_PROGRAM) + " verify";
    for (const auto& f : files) command += " '" + f + "'";
    command += " 2>&1";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "cannot run kvtimg";
    char line[512];
    while (std::fgets(line, sizeof line, p)) out += line;
    const int status = pclose(p);
    return status == 0 ? "" : out;
}

class MediaController : public testing::Test {
protected:
    mediatest::Env env_;

    // Transfer buffers of the test's memory holding the stream.
    std::vector<SQLU_XFER_BUFFER> fill(const Stream& s) {
        storage_.clear();
        std::vector<SQLU_XFER_BUFFER> out(s.buffers.size());
        for (size_t i = 0; i < s.buffers.size(); ++i) {
            storage_.emplace_back(s.transfer, 0);
            std::copy(s.buffers[i].begin(), s.buffers[i].end(), storage_.back().begin());
            out[i].size = s.transfer;
            out[i].data = storage_.back().data();
            out[i].used = uint32_t(s.buffers[i].size());
            if (i + 1 == s.buffers.size()) {
                out[i].flags = KVT_IMG_BUFFER_TAIL_FLAG;
                out[i].used = uint32_t(s.buffers[i].size()) - 4096;
            }
        }
        return out;
    }

    // Drives a writer (action 2) through a whole stream; the device's name
    // and class in the INITIATE.
    void writeStream(const Stream& s, char cls, const std::string& device, const std::string& library = "",
                     const std::string& options = "") {
        mediatest::ScriptedAgent agent(&env_.shared());
        agent.start(sqlumMCMain);
        SQLU_INITIATE_MSG init{};
        init.head.action = SQLU_ACTION_LOAD;
        init.deviceClass = cls;
        std::snprintf(init.deviceName, sizeof init.deviceName, "%s", device.c_str());
        std::snprintf(init.vendorLibrary, sizeof init.vendorLibrary, "%s", library.c_str());
        init.vendorOptions = options.c_str();
        init.bufferSize = s.transfer;
        std::memcpy(init.mediaHeader, s.header.data(), sizeof init.mediaHeader);
        agent.initiate(init);
        ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_PARMSOK_MSG);
        agent.control(sqluKind::SQLU_CONTINUE_MSG);
        ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_MEDIA_TYPE_MSG);
        agent.control(sqluKind::SQLU_CONTINUE_MSG);
        ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_SEQUENCE_NO_MSG);
        EXPECT_EQ(agent.lastAs<SQLU_DEVICE_MSG>().sequence, 1);
        std::vector<SQLU_XFER_BUFFER> buffers = fill(s);
        for (auto& b : buffers) agent.buffer(&b, agent.full());
        for (size_t i = 0; i < buffers.size(); ++i) ASSERT_NE(agent.bufferFrom(agent.empty()), nullptr) << i;
        agent.control(sqluKind::SQLU_END_OF_LOAD_MSG, agent.full());
        ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_END_OF_LOAD_MSG);
        EXPECT_TRUE(agent.waitEnded());
    }

    std::vector<Bytes> storage_;
};

// The image file a writer made under `root`.
std::vector<std::string> imageFiles(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file()) files.push_back(e.path().string());
    return files;
}

TEST_F(MediaController, AWriterPutsAStreamOnADiskFileOfItsImageTree) {
    const Stream s = imageStream(65536);
    ASSERT_GE(s.buffers.size(), 3u);
    const std::string root = env_.folder("images");
    writeStream(s, 'L', root);
    const auto files = imageFiles(root);
    ASSERT_EQ(files.size(), 1u);
    struct stat st;
    ASSERT_EQ(stat(files[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(verify(files), "");
}

TEST_F(MediaController, AWriterPutsAStreamOnAFifoReadByAThread) {
    const Stream s = imageStream(65536);
    const std::string fifo = env_.file("stream.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Bytes got;
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    writeStream(s, 'L', fifo);
    reader.join();
    const std::string copy = env_.file("stream.001");
    std::ofstream(copy, std::ios::binary).write(reinterpret_cast<const char*>(got.data()), long(got.size()));
    EXPECT_EQ(verify({copy}), "");
}

TEST_F(MediaController, AWriterPutsAStreamOnTheTestVendorLibrary) {
    const Stream s = imageStream(65536);
    writeStream(s, 'O', "vendor", TEST_VENDOR_LIBRARY, env_.options());
    std::vector<std::string> objects;
    for (const auto& e : std::filesystem::directory_iterator(env_.objects()))
        if (e.path().filename() != "calls.log") objects.push_back(e.path().string());
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(verify(objects), "");
}

TEST_F(MediaController, AnInitiateFromAnotherThreadEndsTheControllerSilently) {
    mediatest::ScriptedAgent agent(&env_.shared());
    agent.start(sqlumMCMain);
    SQLU_INITIATE_MSG init{};
    init.head = {sizeof init, sqluKind::SQLU_INITIATE_MSG, SQLU_ACTION_BACKUP, agent.id() + 99};
    init.deviceClass = 'L';
    agent.send(&init.head);
    EXPECT_TRUE(agent.waitEnded());
    EXPECT_EQ(agent.replyKind(0), 0xFFFFu) << "no reply";
}

TEST_F(MediaController, TerminateInStateZeroOpensNothing) {
    mediatest::ScriptedAgent agent(&env_.shared());
    agent.start(sqlumMCMain);
    agent.control(sqluKind::SQLU_TERMINATE_MSG);
    EXPECT_TRUE(agent.waitEnded());
    EXPECT_EQ(agent.replyKind(0), 0xFFFFu);
}

}  // namespace
