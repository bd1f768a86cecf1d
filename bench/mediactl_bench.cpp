// Media controllers writing and reading disk files: 256 MB through one and
// through three writing controllers (EDUs "kvtmed") in 1 MB and 4 MB
// buffers, each file synced at its end, beside `dd bs=1M conv=fsync` of the
// same size into the same folder; and the 256 MB file read back through one
// reader beside `cat` of it to the null device (from the page cache). The
// two alternate inside each round.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "benchratio.h"
#include "imageformat.h"
#include "kvtnumbers.h"
#include "sqloedu.h"
#include "sqlt.h"
#include "sqlumedia.h"
#include "targetpaths.h"

// Times disk-file controllers against ordinary programs: writing beside dd, reading beside cat. An
// Agent plays the controlling side, exchanging control messages with the spawned controller and
// passing it addresses of buffers that a Memory owns. When writing, filled buffers go out on the
// full queue and come back on the empty one; when reading, the two queues swap roles. The start
// messages have to be answered in a fixed order before any buffer counts, since an unexpected
// reply aborts the program.
extern char** environ;

namespace {

// 268,435,456 bytes, a whole multiple of both buffer sizes: a single writer sends exactly 256
// buffers of 1 MB or 64 of 4 MB.
constexpr uint64_t kTotal = 256ull << 20;

// The agent's side of one controller: its queue set, its start, the
// messages it sends and the replies it waits for (a failure aborts: the
// bench measures only runs that worked).
class Agent {
public:
    // The four entries have fixed roles: 0 carries replies to the agent, 1 empty buffers, 2 full
    // buffers, and 3 is the controller's own entry, whose queue takes the agent's messages. The
    // names of the first three reach the controller through parms_, entry 3 through start_. The
    // set has to exist before the queues can be opened by name.
    explicit Agent(SQLU_SEQ_SHARED* shared) : list_(4) {
        if (sqluCreateQueueSet(list_.data(), 0, 1, kvtEduCurrentId()) != 0) std::abort();
        std::memcpy(parms_.agentQueue, list_[0].queue.name, SQLO_QUEUE_NAME_SIZE);
        std::memcpy(parms_.emptyQueue, list_[1].queue.name, SQLO_QUEUE_NAME_SIZE);
        std::memcpy(parms_.fullQueue, list_[2].queue.name, SQLO_QUEUE_NAME_SIZE);
        parms_.agentEduId = kvtEduCurrentId();
        parms_.seq = shared;
        sqluEduSignalsInit(&list_[3].signals);
        open(&agent_, 0, SQLO_QUE_OPEN_READ);
        open(&listen_, 3, SQLO_QUE_OPEN_READ_WRITE);
        open(&empty_, 1, SQLO_QUE_OPEN_READ_WRITE);
        open(&full_, 2, SQLO_QUE_OPEN_READ_WRITE);
    }
    // Queues are closed before the set that holds them is destroyed. The controller works with
    // addresses inside this object, so waitEnded belongs before destruction.
    ~Agent() {
        for (SQLO_QUE_DESC* q : {&agent_, &listen_, &empty_, &full_}) sqluCloseQueue(q);
        sqluEduSignalsTerm(&list_[3].signals);
        sqluDestroyQueueSet(list_.data(), uint32_t(list_.size()));
    }
    // start_ holds the addresses of parms_ and list_[3], so the Agent has to stay at one address
    // while the controller runs. That is why writeThroughControllers keeps its agents behind
    // unique_ptr, where a growing vector moves only the pointers.
    void start(SQLO_EDU_ENTRY body) {
        start_ = {nullptr, &list_[3], &parms_, &list_[3]};
        SQLO_EDU_SPAWN_ATTRS attrs{};
        std::snprintf(attrs.name, sizeof attrs.name, "kvtmed");
        if (sqloSpawnEDU(body, &start_, sizeof start_, &attrs, &edu_) != 0) std::abort();
    }
    void send(SQLU_MSG_HEAD* m) {
        if (sqluWriteMsg(&listen_, m, nullptr) != 0) std::abort();
    }
    // A null q means the controller's own queue. The end of a backup is sent on the full queue
    // instead, the one the data buffers travel on.
    void control(uint32_t kind, SQLO_QUE_DESC* q) {
        SQLU_END_MSG m{};
        if (sqluSendCtlMsg(q ? q : &listen_, &m.head, kind, 0, kvtEduCurrentId(), nullptr) != 0) std::abort();
    }
    // The length is set to the area's capacity before the read and the kind is checked after it.
    // Replies are neither skipped nor kept for later, so calls must follow the exact order in
    // which the controller sends.
    void expect(uint32_t kind) {
        uint8_t area[2048];
        auto* h = reinterpret_cast<SQLU_MSG_HEAD*>(area);
        h->length = sizeof area;
        if (sqluReadMsg(&agent_, h, 0, 60, nullptr) != 0 || h->kind != kind) std::abort();
    }
    // Only the buffer's address travels, not its bytes, so the Memory behind it has to outlive its
    // use by the controller.
    void buffer(SQLU_XFER_BUFFER* b, SQLO_QUE_DESC* q) {
        SQLU_BUF_ADDR_MSG m{};
        m.head = {sizeof m, sqluKind::SQLU_BUFADDR_MSG, 0, kvtEduCurrentId()};
        m.buffer = b;
        if (sqluWriteBufAddr(q, &m, nullptr) != 0) std::abort();
    }
    // Returns null when the read fails; both callers treat that as fatal.
    SQLU_XFER_BUFFER* take(SQLO_QUE_DESC* q) {
        SQLU_BUF_ADDR_MSG m{};
        int32_t notABuffer = 0;
        return sqluReadBufAddr(q, &m, 25, 60, &notABuffer, nullptr) == 0 ? m.buffer : nullptr;
    }
    // Waits for the end signal first and then joins the EDU. Callers read the clock before this,
    // so the controller's shutdown is not part of the measured time.
    void waitEnded() {
        (void)sqluEduWaitEnded(&list_[3].signals, 60000);
        (void)kvtEduJoin(edu_);
    }
    SQLO_QUE_DESC* full() { return &full_; }
    SQLO_QUE_DESC* empty() { return &empty_; }
    // Completes the header of a message whose action and contents the free function initiate has
    // already set.
    void initiate(SQLU_INITIATE_MSG& init) {
        init.head.length = sizeof init;
        init.head.kind = sqluKind::SQLU_INITIATE_MSG;
        init.head.sender = kvtEduCurrentId();
        send(&init.head);
    }

private:
    void open(SQLO_QUE_DESC* q, size_t entry, uint32_t mode) {
        if (sqluOpenQueue(q, list_[entry].queue.name, mode) != 0) std::abort();
    }
    std::vector<SQLU_EDU_ENTRY> list_;
    SQLO_QUE_DESC agent_{}, listen_{}, empty_{}, full_{};
    sqlumMCParms parms_;
    sqlumMCStart start_;
    uint32_t edu_ = 0;
};

// Buffers that start out full, each with its own byte value: buffer 0 holds 0x40, buffer 7 holds
// 0x47. The buffers vector gets its final size at once, so the addresses handed to a controller
// stay valid; storage may grow, because moving a unique_ptr leaves its array in place.
struct Memory {
    std::vector<std::unique_ptr<uint8_t[]>> storage;
    std::vector<SQLU_XFER_BUFFER> buffers;
    Memory(size_t count, uint32_t size) : buffers(count) {
        for (size_t i = 0; i < count; ++i) {
            storage.emplace_back(new uint8_t[size]);
            std::memset(storage.back().get(), int(0x40 + i), size);
            buffers[i].size = size;
            buffers[i].used = size;
            buffers[i].data = storage.back().get();
        }
    }
};

// The transfer size goes both into the media header and into the message's bufferSize, and both
// come from the one argument so that they agree. A device path longer than deviceName is cut short
// by snprintf.
SQLU_INITIATE_MSG initiate(int32_t action, const std::string& device, uint32_t transfer) {
    sqluMediaHeaderFields f;
    std::snprintf(f.alias, sizeof f.alias, "BENCH");
    std::snprintf(f.aliasName, sizeof f.aliasName, "BENCH");
    std::snprintf(f.database, sizeof f.database, "BENCH");
    std::snprintf(f.instance, sizeof f.instance, "KVTB");
    std::snprintf(f.timestamp, sizeof f.timestamp, "20261229130000");
    f.headerLength = KVT_IMG_MEDIA_HEADER_WRITTEN;
    f.transferSize = transfer;
    f.sequence = 1;
    SQLU_MEDIA_HEADER header{};
    sqluPutMediaHeader(f, header);
    SQLU_INITIATE_MSG init{};
    init.head.action = action;
    init.deviceClass = 'L';
    std::snprintf(init.deviceName, sizeof init.deviceName, "%s", device.c_str());
    init.bufferSize = transfer;
    init.tailDetection = 1;
    std::memcpy(init.mediaHeader, header.bytes, sizeof init.mediaHeader);
    return init;
}

// Deletes whatever an earlier run left under this name, then makes the folder anew.
std::string folderOf(const char* name) {
    const std::string f = std::string(MEDIACTL_FOLDER) + "/" + name;
    std::filesystem::remove_all(f);
    std::filesystem::create_directories(f);
    return f;
}

// Runs a program with its output to the null device; the seconds it took.
double runProgram(std::vector<std::string> args, const char* out = "/dev/null") {
    // The time covers starting the program, its run and the wait for its exit.
    const auto start = std::chrono::steady_clock::now();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened without O_CREAT, so out has to name something that exists, as the null device does.
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // The pointers lead into args, which is this function's own copy and lives until the program
    // has been started. posix_spawnp needs the closing null pointer to find the end of the list.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program that was killed or reported an error would give a meaningless time, so it ends the
    // bench.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One writer's part: its buffers kept in flight until `count` were written.
void feed(Agent& a, Memory& m, uint64_t count) {
    // With 256 buffers to write and 8 in memory, the first loop sends 8, each of the next 248
    // returns sends one more, and the last 8 returns are only counted. When this ends, no buffer
    // is still with the controller. A count below the number of buffers uses just that many.
    uint64_t sent = 0, done = 0;
    for (; sent < count && sent < m.buffers.size(); ++sent) a.buffer(&m.buffers[size_t(sent)], a.full());
    while (done < count) {
        SQLU_XFER_BUFFER* b = a.take(a.empty());
        if (!b) std::abort();
        ++done;
        if (sent < count) {
            b->used = b->size;
            a.buffer(b, a.full());
            ++sent;
        }
    }
}

// kTotal bytes through `writers` controllers in buffers of `transfer`
// bytes (8 in flight each); the seconds it took, the files synced.
double writeThroughControllers(int writers, uint32_t transfer, const std::string& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Shared by all controllers of the run and declared before the agents, so it is destroyed
    // after them.
    SQLU_SEQ_SHARED shared;
    sqluInitSeqShared(&shared);
    std::vector<std::unique_ptr<Agent>> agents;
    std::vector<std::unique_ptr<Memory>> memory;
    for (int i = 0; i < writers; ++i) {
        agents.push_back(std::make_unique<Agent>(&shared));
        memory.push_back(std::make_unique<Memory>(8, transfer));
    }
    // Allocating and filling the memory is already done here; starting the controllers and the
    // opening messages are timed.
    const auto start = std::chrono::steady_clock::now();
    for (auto& a : agents) {
        a->start(sqlumMCMain);
        SQLU_INITIATE_MSG init = initiate(SQLU_ACTION_BACKUP, folder, transfer);
        a->initiate(init);
    }
    // Each step is finished for all the controllers before the next begins. The sequence number
    // that follows gets no continue message; the buffers come next.
    for (uint32_t kind : {sqluKind::SQLU_PARMSOK_MSG, sqluKind::SQLU_MEDIA_TYPE_MSG}) {
        for (auto& a : agents) {
            a->expect(kind);
            a->control(sqluKind::SQLU_CONTINUE_MSG, nullptr);
        }
    }
    for (auto& a : agents) a->expect(sqluKind::SQLU_SEQUENCE_NO_MSG);
    const uint64_t each = kTotal / uint64_t(writers) / transfer;
    std::vector<std::thread> feeders;
    // Each thread works on its own Agent and Memory, so the feeders need no lock between them.
    // std::ref is needed because std::thread would otherwise copy its arguments.
    for (int i = 0; i < writers; ++i) feeders.emplace_back(feed, std::ref(*agents[size_t(i)]), std::ref(*memory[size_t(i)]), each);
    for (auto& t : feeders) t.join();
    // All ends are sent before any reply is awaited, so the controllers can finish their files at
    // the same time rather than one after another.
    for (auto& a : agents) a->control(sqluKind::SQLU_END_OF_BACKUP_MSG, a->full());
    for (auto& a : agents) a->expect(sqluKind::SQLU_END_OF_BACKUP_MSG);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto& a : agents) a->waitEnded();
    return seconds;
}

double ddOfTheSameSize(const std::string& folder) {
    const std::string out = folder + "/dd.out";
    std::filesystem::remove(out);
    // conv=fsync makes dd sync its file before it exits, so the sync falls inside the measured
    // time. The count is 256 blocks of 1 MB. Both removals lie outside it.
    const double s = runProgram({"dd", "if=/dev/zero", "of=" + out, "bs=1M", "count=" + std::to_string(kTotal >> 20),
                                 "conv=fsync"});
    std::filesystem::remove(out);
    return s;
}

// The image file a single writer made under `folder`.
std::string onlyFile(const std::string& folder) {
    // Returns the first regular file met, so the folder must hold no other; finding none aborts.
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file()) return e.path().string();
    std::abort();
}

// The file of one writer read back by one reader into 8 buffers.
double readThroughReader(const std::string& folder, uint32_t transfer) {
    SQLU_SEQ_SHARED shared;
    sqluInitSeqShared(&shared);
    Agent a(&shared);
    Memory m(8, transfer);
    const auto start = std::chrono::steady_clock::now();
    a.start(sqlumMRMain);
    SQLU_INITIATE_MSG init = initiate(SQLU_ACTION_RESTORE, folder, transfer);
    a.initiate(init);
    a.expect(sqluKind::SQLU_PARMSOK_MSG);
    a.control(sqluKind::SQLU_CONTINUE_MSG, nullptr);
    a.expect(sqluKind::SQLU_MEDIA_TYPE_MSG);
    a.control(sqluKind::SQLU_CONTINUE_MSG, nullptr);
    a.expect(sqluKind::SQLU_MEDIA_HEADER_MSG);
    // The empty buffers are queued before the continue message, so the reader finds them waiting
    // when it goes on.
    for (auto& b : m.buffers) b.used = 0, a.buffer(&b, a.empty());
    a.control(sqluKind::SQLU_CONTINUE_MSG, nullptr);
    uint64_t bytes = 0;
    while (bytes < kTotal) {
        SQLU_XFER_BUFFER* b = a.take(a.full());
        if (!b) std::abort();
        // Counts the bytes the reader reports, not buffers, so partly filled ones are handled too.
        // Every buffer goes back empty, even the last, before the closing warning is awaited.
        bytes += b->used;
        b->used = 0;
        a.buffer(b, a.empty());
    }
    a.expect(sqluKind::SQLU_WARNING_MSG);  // all restore files processed
    a.control(sqluKind::SQLU_END_OF_RESTORE_MSG, nullptr);
    a.expect(sqluKind::SQLU_END_OF_RESTORE_MSG);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    a.waitEnded();
    return seconds;
}

template <int Writers, uint32_t Transfer>
void BM_WriteBesideDd(benchmark::State& state) {
    // Gives each variant its own folder, such as write3x4 for three writers with 4 MB buffers. The
    // controllers use the image subfolder, which is wiped on each run, while dd writes beside it.
    const std::string folder = folderOf(("write" + std::to_string(Writers) + "x" + std::to_string(Transfer >> 20)).c_str());
    zqtest::alternateMeasuredRounds(
        state, double(kTotal), [&] { return writeThroughControllers(Writers, Transfer, folder + "/image"); },
        [&] { return ddOfTheSameSize(folder); }, [] {});
    std::filesystem::remove_all(folder);
}

void BM_ReadBesideCat(benchmark::State& state) {
    const std::string folder = folderOf("read");
    (void)writeThroughControllers(1, 1u << 20, folder);
    // Looked up once, after the only write; every round then reads this same file.
    const std::string file = onlyFile(folder);
    (void)runProgram({"cat", file});  // into the page cache
    zqtest::alternateMeasuredRounds(
        state, double(kTotal), [&] { return readThroughReader(folder, 1u << 20); },
        [&] { return runProgram({"cat", file}); }, [] {});
    std::filesystem::remove_all(folder);
}

// The template arguments as spelled here, the iteration count and the real-time setting all become
// part of the run's name. The strings in main must match it exactly, so writing 1048576 for 1u <<
// 20 would already break the match.
BENCHMARK_TEMPLATE(BM_WriteBesideDd, 1, 1u << 20)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_WriteBesideDd, 1, 4u << 20)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_WriteBesideDd, 3, 1u << 20)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_WriteBesideDd, 3, 4u << 20)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadBesideCat)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    sqltSetDiagLevel(SQLT_LEVEL_ERROR);  // the expected end-of-set warnings stay out of the report
    auto write = [](const char* label, const char* run) {
        return zqtest::Comparison{label, {run, "class_per_s"}, {run, "raw_per_s"}, 0.85};
    };
    return zqtest::runWithRatios(
        argc, argv,
        {write("256 MB through one controller in 1 MB buffers beside dd",
               "BM_WriteBesideDd<1, 1u << 20>/iterations:5/real_time"),
         write("256 MB through one controller in 4 MB buffers beside dd",
               "BM_WriteBesideDd<1, 4u << 20>/iterations:5/real_time"),
         write("256 MB through three controllers in 1 MB buffers beside dd",
               "BM_WriteBesideDd<3, 1u << 20>/iterations:5/real_time"),
         write("256 MB through three controllers in 4 MB buffers beside dd",
               "BM_WriteBesideDd<3, 4u << 20>/iterations:5/real_time"),
         {"256 MB read back through one reader beside cat",
          {"BM_ReadBesideCat/iterations:5/real_time", "class_per_s"},
          {"BM_ReadBesideCat/iterations:5/real_time", "raw_per_s"},
          0.8}});
}
