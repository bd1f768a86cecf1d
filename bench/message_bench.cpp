// Packing and unpacking of typical kernel and agent messages beside a
// minimal hand-written codec of the same fields, and the cost of sizing a
// request for sending with the local address looked up once per process
// beside looking it up for every request. Each pair runs in alternating
// rounds, so that a change in the machine's load meets both alike; at the
// end the program prints how many times the baseline's time each one takes.
//
// Packing is what Send does between measuring and handing the buffer to the
// transport (both sizes, header and base part, the kind's part). The hand
// codec does the least a codec of these fields must: it sizes the fields,
// copies the fixed header and writes each field as its 5-digit length and
// its UTF-16 units; it reads them back into texts. Unpacking is what a
// queue's reader does with a received message.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ZQAgentMessage.h"
#include "ZQKernelMessage.h"
#include "ZQLogMessage.h"
#include "benchpin.h"
#include "benchratio.h"
#include "failureorigin.h"
#include "filledmessages.h"

namespace {

// A column of the order lines, with its remarks.
ZQAttributeData column(int i) {
    ZQAttributeData c = zqtest::sampleColumn(ZQSTRING("COLUMN_" + std::to_string(i)));
    c.TableName = "ORDER_LINES";
    c.TableQualifier = "SALES";
    c.IsNull = 1;
    c.Remarks = "a column of the order lines";
    return c;
}

void fillHeader(ZQBaseMessage& m, int command) {
    m.SetDestQueueHost("warehouse-server.example.com");
    m.SetDestQueuePort(11001);
    m.SetOriginQueueHost("client-host.example.com");
    m.SetOriginQueuePort(11002);
    m.SetOrigInetAddr("192.168.10.20");
    m.SetCommand(command);
    m.SetBVName("Load order lines");
    m.SetBENumber(4711);
}

// A catalogue import: the filled request grown to the 10 tables and 40
// columns of one source.
ZQKernelMessage typicalKernel() {
    ZQKernelMessage m = zqtest::filledKernelMessage();
    fillHeader(m, 31);
    for (int i = 1; i < 10; ++i) {
        ZQTableNameData t = zqtest::sampleTable();
        t.TableName = "TABLE_" + std::to_string(i);
        t.TypeName = "TABLE";
        m.TableList.append(t);
    }
    for (int i = 1; i < 40; ++i) m.DataList.append(column(i));
    return m;
}

// A fetch-and-insert command: the filled command with a statement of 30
// columns, read and written.
ZQAgentMessage typicalAgent() {
    ZQAgentMessage m = zqtest::filledAgentMessage();
    fillHeader(m, 0);
    RWTValSlist<ZQAttributeData> columns;
    std::string statement = "SELECT ";
    for (int i = 0; i < 30; ++i) {
        columns.append(column(i));
        statement += (i ? ", COLUMN_" : "COLUMN_") + std::to_string(i);
    }
    statement += " FROM SALES.ORDER_LINES WHERE SHIPPED > CURRENT DATE - 7 DAYS";
    if (m.SetSelectEditionData(statement, columns) != 0 ||
        m.SetFetchAndInsertXData("INSERT INTO RZT.ORDER_LINES VALUES (?)", columns, 1, 1000) != 0)
        std::abort();
    return m;
}

using Units = std::vector<std::u16string>;

// The same fields as a packed message: its fixed header and the texts of
// its fields in order.
struct HandCodec {
    std::vector<unsigned char> header;
    Units fields;

    std::size_t size() const {
        std::size_t bytes = header.size();
        for (const std::u16string& f : fields) bytes += 2 * (5 + f.size());
        return bytes;
    }

    // Writes the header and the fields; the bytes written.
    std::size_t pack(std::vector<unsigned char>& out) const {
        out.resize(size());
        unsigned char* at = out.data();
        std::memcpy(at, header.data(), header.size());
        at += header.size();
        for (const std::u16string& f : fields) {
            char16_t length[5];
            for (std::size_t n = f.size(), i = 5; i-- > 0; n /= 10) length[i] = static_cast<char16_t>(u'0' + n % 10);
            std::memcpy(at, length, sizeof length);
            std::memcpy(at + sizeof length, f.data(), 2 * f.size());
            at += sizeof length + 2 * f.size();
        }
        return static_cast<std::size_t>(at - out.data());
    }

    // Reads the fields that follow the header into into.
    static void unpack(const std::vector<unsigned char>& in, Units& into) {
        into.clear();
        for (std::size_t at = ZQBaseMessage::kHeaderBytes; at + 10 <= in.size();) {
            char16_t length[5];
            std::memcpy(length, in.data() + at, sizeof length);
            std::size_t units = 0;
            for (const char16_t digit : length) units = units * 10 + static_cast<std::size_t>(digit - u'0');
            at += sizeof length;
            std::u16string& f = into.emplace_back(units, u'\0');
            std::memcpy(f.data(), in.data() + at, 2 * units);
            at += 2 * units;
        }
    }

    // The codec of a packed message, which it must write back byte for byte.
    static HandCodec of(const std::vector<unsigned char>& packed) {
        HandCodec codec;
        codec.header.assign(packed.begin(), packed.begin() + ZQBaseMessage::kHeaderBytes);
        unpack(packed, codec.fields);
        std::vector<unsigned char> again;
        codec.pack(again);
        if (again != packed) {
            std::fprintf(stderr, "bench_messages: the hand codec does not write the message's bytes\n");
            std::abort();
        }
        return codec;
    }
};

// A round of packs or unpacks: slices of kSliceRepetitions, the system's
// and the baseline's in turns (zqtest::slicedRounds), about 25 to 50 ms of
// each side's work. This machine's speed swings for tens of milliseconds
// at a time while its neighbours are busy (by up to half, with no
// preemption or page fault in the round); in slices of under a
// millisecond, both sides of a round meet the swing alike.
constexpr int kSliceRepetitions = 100;
constexpr int kSlicesPerRound = 50;
constexpr int kCodecRounds = 15;

// The system's work and the baseline's in sliced rounds, on one processor
// for the whole run (a move to another leaves the caches behind), after a
// warm-up (zqtest::warmUp): the first rounds of a run came out at up to 1.7
// times the system's steady time, against 1.3 times the baseline's.
template <class System, class Baseline>
void alternate(benchmark::State& state, int count, System&& system, Baseline&& baseline) {
    const zqtest::PinnedScope pinned(0);
    const auto systemSlice = [&] {
        for (int i = 0; i < count; ++i) system();
    };
    const auto baselineSlice = [&] {
        for (int i = 0; i < count; ++i) baseline();
    };
    zqtest::warmUp(std::chrono::milliseconds(200), systemSlice, baselineSlice);
    zqtest::slicedRounds(state, count, kSlicesPerRound, systemSlice, baselineSlice, [] {});
}

template <class Message>
void packs(benchmark::State& state, Message message) {
    std::vector<unsigned char> buffer(message.PackedSize());
    const HandCodec hand = HandCodec::of(message.Packed());
    std::vector<unsigned char> handBuffer;
    alternate(
        state, kSliceRepetitions,
        [&] {
            const unsigned long size = message.PackedSize();
            const unsigned long part = message.CalculateSize();
            message.PackMessage(buffer.data(), size);
            message.PackMessage(buffer.data() + size - part);
            benchmark::DoNotOptimize(buffer.data());
        },
        [&] {
            benchmark::DoNotOptimize(hand.pack(handBuffer));
            benchmark::ClobberMemory();
        });
}

template <class Message>
void unpacks(benchmark::State& state, const Message& message) {
    const std::vector<unsigned char> packed = message.Packed();
    std::vector<unsigned char> work = packed;
    Message received;
    Units fields;
    alternate(
        state, kSliceRepetitions,
        [&] {
            received.SetUnpackLimit(work.size());
            if (received.UnpackMessage(work.data()) != 0) state.SkipWithError("the message does not unpack");
            benchmark::DoNotOptimize(received);
        },
        [&] {
            HandCodec::unpack(packed, fields);
            benchmark::DoNotOptimize(fields.data());
        });
}

// Sizing a request for sending fills in the local address: once looked up
// for the process, beside looked up for every request as it was before
// (the host name and address forgotten before each, as in a new process).
void sizesRequests(benchmark::State& state) {
    ZQLogMessage request = zqtest::filledLogMessage(6);
    if (request.SetRouting(ZQCharUnicode, 0, 0, "127.0.0.1", 11001, 0) != 0) std::abort();
    alternate(
        state, 200, [&] { benchmark::DoNotOptimize(request.ZQBaseMessage::CalculateSize()); },
        [&] {
            resetLocalHostNameForTests();
            benchmark::DoNotOptimize(request.ZQBaseMessage::CalculateSize());
        });
}

}  // namespace

int main(int argc, char** argv) {
    const ZQKernelMessage kernel = typicalKernel();
    const ZQAgentMessage agent = typicalAgent();
    for (auto* b : {benchmark::RegisterBenchmark("pack/kernel", packs<ZQKernelMessage>, kernel),
                    benchmark::RegisterBenchmark("unpack/kernel", unpacks<ZQKernelMessage>, kernel),
                    benchmark::RegisterBenchmark("pack/agent", packs<ZQAgentMessage>, agent),
                    benchmark::RegisterBenchmark("unpack/agent", unpacks<ZQAgentMessage>, agent)})
        b->Unit(benchmark::kMillisecond)->Iterations(kCodecRounds);
    benchmark::RegisterBenchmark("size/request", sizesRequests)->Unit(benchmark::kMillisecond);
    std::vector<zqtest::Comparison> comparisons;
    for (const std::string kind : {"kernel", "agent"})
        for (const std::string step : {"pack/", "unpack/"}) {
            const std::string run = step + kind + "/iterations:" + std::to_string(kCodecRounds);
            comparisons.push_back({step + kind + " message against the hand codec of its fields",
                                   {run, "class_per_s"},
                                   {run, "raw_per_s"},
                                   0.5});
        }
    comparisons.push_back({"sizing a request with the address looked up once, against once per request",
                           {"size/request", "class_per_s"},
                           {"size/request", "raw_per_s"}});
    return zqtest::runWithRatios(argc, argv, comparisons);
}
