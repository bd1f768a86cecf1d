// The engine's message queues beside a raw mutex, condition variables and a
// ring of slots doing the same copies: four writers and one reader pass 16-byte
// control messages, then 1 KB messages, through one queue, in alternating
// rounds. Usage: bench_kvtqueue [benchmark flags]
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "benchratio.h"
#include "sqloque.h"

namespace {

constexpr int kWriters = 4;
constexpr int kPerWriter = 20000;

// A message of `bytes` bytes in all: its length word counts the rest.
std::vector<unsigned char> message(uint32_t bytes) {
    std::vector<unsigned char> m(bytes, 0x42);
    const uint32_t length = bytes - 4;
    std::memcpy(m.data(), &length, 4);
    return m;
}

// The baseline: what a queue needs at least, a lock, a wake-up and a copy in
// and out of every message, through slots taken once (a ring that writers
// wait on when it is full), so that no message costs an allocation.
class RawQueue {
public:
    static constexpr std::size_t kSlots = 4096;
    static constexpr std::size_t kSlotBytes = 2048;

    void write(const unsigned char* m, uint32_t bytes) {
        {
            std::unique_lock lock(mutex_);
            if (count_ == kSlots) {
                ++writersWaiting_;
                room_.wait(lock, [&] { return count_ < kSlots; });
                --writersWaiting_;
            }
            Slot& s = slots_[(first_ + count_) % kSlots];
            std::memcpy(s.bytes, m, bytes);
            s.size = bytes;
            ++count_;
        }
        arrived_.notify_one();
    }
    void read(unsigned char* area) {
        bool wake = false;
        {
            std::unique_lock lock(mutex_);
            arrived_.wait(lock, [&] { return count_ > 0; });
            const Slot& s = slots_[first_];
            std::memcpy(area, s.bytes, s.size);
            first_ = (first_ + 1) % kSlots;
            --count_;
            // Waiting writers go on once half the ring is free, not one by one.
            wake = writersWaiting_ > 0 && count_ == kSlots / 2;
        }
        if (wake) room_.notify_all();
    }

private:
    struct Slot {
        uint32_t size = 0;
        unsigned char bytes[kSlotBytes];
    };
    std::mutex mutex_;
    std::condition_variable arrived_, room_;
    std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
    std::size_t first_ = 0, count_ = 0;
    int writersWaiting_ = 0;
};

// One round: the writers send, the reader takes every message.
template <class Write, class Read>
void round(Write write, Read read) {
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&] {
            for (int i = 0; i < kPerWriter; ++i) write();
        });
    for (int i = 0; i < kWriters * kPerWriter; ++i) read();
    for (auto& t : writers) t.join();
}

void BM_Queue(benchmark::State& state) {
    const uint32_t bytes = static_cast<uint32_t>(state.range(0));
    const uint32_t priority = bytes <= 20 ? 15 : 7;
    const std::vector<unsigned char> m = message(bytes);
    SQLO_QUE_DESC queue{};
    char name[SQLO_QUEUE_NAME_SIZE] = {};
    if (sqloique(&queue, name, 1) != 0) std::abort();
    RawQueue raw;
    std::vector<unsigned char> area(2048);
    zqtest::alternateRounds(
        state, kWriters * kPerWriter,
        [&] {
            round([&] { if (sqlowque(&queue, m.data(), priority) != 0) std::abort(); },
                  [&] {
                      const uint32_t capacity = static_cast<uint32_t>(area.size());
                      std::memcpy(area.data(), &capacity, 4);
                      if (sqlorque2(&queue, area.data(), 0x18, -1) != 0) std::abort();
                  });
        },
        [&] { round([&] { raw.write(m.data(), bytes); }, [&] { raw.read(area.data()); }); });
    sqlodque(&queue);
}

BENCHMARK(BM_Queue)->Arg(20)->Arg(1024)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"Queue, 16-byte control messages, 4 writers and 1 reader",
          {"BM_Queue/20/iterations:10/real_time", "class_per_s"},
          {"BM_Queue/20/iterations:10/real_time", "raw_per_s"}},
         {"Queue, 1 KB messages, 4 writers and 1 reader",
          {"BM_Queue/1024/iterations:10/real_time", "class_per_s"},
          {"BM_Queue/1024/iterations:10/real_time", "raw_per_s"}}});
}
