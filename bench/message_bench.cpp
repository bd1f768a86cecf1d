// Packing and unpacking of typical kernel and agent messages, in messages
// and bytes per second, beside a plain copy of the same number of bytes. At
// the end it prints how many times slower than the copy each one is.
//
// Packing is what Send does between measuring and handing the buffer to the
// transport (both sizes, header and base part, the kind's part), without the
// address look-up that measuring a request adds. Unpacking is what a queue's
// reader does with a received message.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ZQAgentMessage.h"
#include "ZQKernelMessage.h"

namespace {

ZQAttributeData column(int i) {
    ZQAttributeData c;
    c.TableName = "ORDER_LINES";
    c.TableQualifier = "SALES";
    c.ColumnName = "COLUMN_" + std::to_string(i);
    c.SQLType = 12;
    c.PrecDigits = 40;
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

// A catalogue import: tables, columns and keys of one source.
ZQKernelMessage typicalKernel() {
    ZQKernelMessage m;
    fillHeader(m, 31);
    m.InformationResource = "Sales source";
    m.Userid = "warehouse";
    m.Password = "secret99";
    m.Qualifier = "IWH";
    for (int i = 0; i < 10; ++i) {
        ZQTableNameData t;
        t.TableName = "TABLE_" + std::to_string(i);
        t.Qualifier = "SALES";
        t.TypeName = "TABLE";
        m.TableList.append(t);
    }
    for (int i = 0; i < 40; ++i) m.DataList.append(column(i));
    ZQPrimaryKeyData pk;
    pk.Table_Name = "ORDER_LINES";
    pk.Column_Name = "ID";
    m.PrimaryKeyList.append(pk);
    ZQForeignKeyData fk;
    fk.PKTable_Name = "ORDERS";
    fk.FKTable_Name = "ORDER_LINES";
    fk.FKColumn_Name = "ORDER_ID";
    m.ForeignKeyList.append(fk);
    return m;
}

// A fetch-and-insert command: statement, columns and both databases.
ZQAgentMessage typicalAgent() {
    ZQAgentMessage m;
    fillHeader(m, 0);
    RWTValSlist<ZQAttributeData> columns;
    std::string statement = "SELECT ";
    for (int i = 0; i < 30; ++i) {
        columns.append(column(i));
        statement += (i ? ", COLUMN_" : "COLUMN_") + std::to_string(i);
    }
    statement += " FROM SALES.ORDER_LINES WHERE SHIPPED > CURRENT DATE - 7 DAYS";
    if (m.SetSelectEditionData(statement, columns) != 0 ||
        m.SetFetchAndInsertXData("INSERT INTO IWH.ORDER_LINES VALUES (?)", columns, 1, 1000) != 0)
        std::abort();
    m.SourceDBConnectString = "DSN=SALES;UID=reader;PWD=secret";
    m.SourceDBName = "SALES";
    m.SourceDBUserid = "reader";
    m.SourceDBPassword = "secret";
    m.TargetDBConnectString = "DSN=IWH;UID=loader;PWD=secret";
    m.TargetDBName = "IWH";
    m.TargetDBUserid = "loader";
    m.TargetDBPassword = "secret";
    m.ControlDBQualifier = "IWH";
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

// Prints each run's rates and the copy's rate over it.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto bytes = run.counters.find("bytes_per_second");
            const auto items = run.counters.find("items_per_second");
            if (bytes != run.counters.end() && items != run.counters.end())
                rates_[run.benchmark_name()] = {items->second.value, bytes->second.value};
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const {
        std::printf("\nAgainst a plain copy of the same bytes:\n");
        for (const char* kind : {"kernel", "agent"}) {
            const auto copy = rates_.find(std::string("copy/") + kind);
            for (const char* step : {"pack/", "unpack/"}) {
                const auto run = rates_.find(step + std::string(kind));
                if (run == rates_.end() || copy == rates_.end()) continue;
                std::printf("%-14s %10.0f messages/s %8.1f MB/s   copy %8.1f MB/s   %6.1f times slower\n",
                            run->first.c_str(), run->second.first, run->second.second / 1e6,
                            copy->second.second / 1e6, copy->second.second / run->second.second);
            }
        }
    }

private:
    std::map<std::string, std::pair<double, double>> rates_;
};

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
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
