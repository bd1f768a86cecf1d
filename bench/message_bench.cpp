// Packing and unpacking of typical kernel and agent messages, in messages
// and bytes per second, beside a plain copy of the same number of bytes. At
// the end it prints how many times the copy's time each one takes.
//
// Packing is what Send does between measuring and handing the buffer to the
// transport (both sizes, header and base part, the kind's part), without the
// address look-up that measuring a request adds. Unpacking is what a queue's
// reader does with a received message.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "ZQAgentMessage.h"
#include "ZQKernelMessage.h"
#include "benchratio.h"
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

template <class Message>
void packs(benchmark::State& state, Message message) {
    const unsigned long total = message.PackedSize();
    std::vector<unsigned char> buffer(total);
    for (auto _ : state) {
        const unsigned long size = message.PackedSize();
        const unsigned long part = message.CalculateSize();
        message.PackMessage(buffer.data(), size);
        message.PackMessage(buffer.data() + size - part);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(total));
}

template <class Message>
void unpacks(benchmark::State& state, Message message) {
    std::vector<unsigned char> packed = message.Packed();
    Message received;
    for (auto _ : state) {
        received.SetUnpackLimit(packed.size());
        if (received.UnpackMessage(packed.data()) != 0) state.SkipWithError("the message does not unpack");
        benchmark::DoNotOptimize(received);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(packed.size()));
}

void copies(benchmark::State& state, std::size_t bytes) {
    std::vector<unsigned char> from(bytes, 'm');
    std::vector<unsigned char> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

}  // namespace

int main(int argc, char** argv) {
    const ZQKernelMessage kernel = typicalKernel();
    const ZQAgentMessage agent = typicalAgent();
    benchmark::RegisterBenchmark("pack/kernel", packs<ZQKernelMessage>, kernel);
    benchmark::RegisterBenchmark("unpack/kernel", unpacks<ZQKernelMessage>, kernel);
    benchmark::RegisterBenchmark("copy/kernel", copies, kernel.PackedSize());
    benchmark::RegisterBenchmark("pack/agent", packs<ZQAgentMessage>, agent);
    benchmark::RegisterBenchmark("unpack/agent", unpacks<ZQAgentMessage>, agent);
    benchmark::RegisterBenchmark("copy/agent", copies, agent.PackedSize());
    std::vector<zqtest::Comparison> comparisons;
    for (const std::string kind : {"kernel", "agent"})
        for (const std::string step : {"pack/", "unpack/"})
            comparisons.push_back({"bytes of " + step + kind + " against a copy of them",
                                   {step + kind, "bytes_per_second"}, {"copy/" + kind, "bytes_per_second"}});
    return zqtest::runWithRatios(argc, argv, comparisons);
}
