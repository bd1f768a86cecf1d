// The populate tree job on an SQLite control file (ZQ_TEST_DB may choose
// another), its nodes' edition requests answered at once by a recording
// kernel at the kernel's address:
//   wide   a step with 200 child steps (201 nodes),
//   chain  a chain of 50 steps (each the only child of the one above),
// each run as the kernel starts a POPULATE_BV with edition 0 and wanting a
// reply: the time from the request to the reply, per node, beside the same
// number of request and reply exchanges between two queues of this program
// (a request sent, answered by a thread of the program, the answer received),
// in alternating rounds.
//
//   build/release/bench/bench_treejob
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "AgentSite.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "QmdDatabase.h"
#include "RecordingKernel.h"
#include "ScratchFolder.h"
#include "ZQKernel.h"
#include "ZQKernelMessage.h"
#include "ZQMessageQ.h"
#include "ZQPopulateTreeJob.h"
#include "ZQRequest.h"
#include "benchratio.h"
#include "commandcodes.h"
#include "commoncontroltables.h"
#include "jobmakers.h"
#include "kerneltrace.h"

namespace {

constexpr int kWide = 200;
constexpr int kChain = 50;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "bench_treejob: %s\n", why.c_str());
    std::abort();
}

void check(const ZQRC& rc, const char* what) {
    if (rc != 0)
        fail(std::string(what) + ": " + std::to_string(rc.GetCode()) + "/" + std::to_string(rc.GetSecondaryCode()) + " " +
             rc.GetComment().toAscii() + " " + rc.GetSystemMessage().toAscii());
}

// "W12": the letter and the number.
std::string named(char letter, int number) {
    std::string name(1, letter);
    name += std::to_string(number);
    return name;
}

// The control file with the two trees, the recording kernel and the
// requester's queue, made once.
struct Setup {
    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
    zqtest::ScratchFolder folder{"zqbenchtree"};
    std::unique_ptr<RecordingKernel> kernel;
    ZQMessageQ replies;
    std::unique_ptr<AgentSite> site;
    InformationResource warehouse;
    std::vector<std::unique_ptr<BusinessView>> steps;
    std::vector<std::unique_ptr<DataResource>> tables;

    Setup() {
        // The test library's stand-ins claim these kinds: the real classes back.
        if (!DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType) ||
            !DIRBase::registerKind<AgentSite>(DIRBase::AgentSiteType))
            fail("kinds");
        setKernelTraceSettings(0, "", "HUBSERVER");
        check(qmdtest::createCommonControlTables(db), "control tables");
        kernel = std::make_unique<RecordingKernel>(folder, 0);
        check(replies.Create(0, 100), "the requester's queue");
        AgentSite stored;
        check(stored.setName("bench"), "site name");
        check(stored.setSiteHostName(""), "site host");
        check(stored.setModuleName(""), "site module");
        check(stored.create(1), "site");
        site = std::make_unique<AgentSite>();
        check(site->retrieve("bench"), "site read");
        check(warehouse.setName("WH"), "warehouse name");
        check(warehouse.setDbType(IR_DBTYPE_KVT_FAMILY), "warehouse type");
        check(warehouse.setSubdbType(IR_SDBTYPE_NQW), "warehouse sub-type");
        check(warehouse.setDbName("WHDB"), "warehouse database");
        check(warehouse.setisWarehouse(1), "warehouse flag");
        check(warehouse.create(1), "warehouse");
        BusinessView& wide = step("WIDE", true);
        for (int i = 1; i <= kWide; ++i) reads(wide, step(named('W', i).c_str(), false));
        BusinessView* above = &step("C0", true);
        for (int i = 1; i < kChain; ++i) {
            BusinessView& below = step(named('C', i).c_str(), false);
            reads(*above, below);
            above = &below;
        }
        check(db.exec("UPDATE " + db.table("businessview") + " SET status = 'Test'"), "status");
        check(db.connection().commit(), "commit");
    }

    // A step on the site writing a table of its own (kept: the root's).
    BusinessView& step(const char* name, bool keeps) {
        auto s = std::make_unique<BusinessView>();
        check(s->setName(name), "step name");
        s->setBVType(2);
        check(s->create(1), name);
        check(s->setAgentSite(site.get()), "step site");
        auto t = std::make_unique<DataResource>();
        check(t->setName(std::string("DWH.") + name), "table name");
        if (keeps)
            t->makePersistent();
        else
            t->makeTransient();
        check(warehouse.createDataResource(t.get()), "table");
        check(s->setTargetResource(t.get()), "target");
        check(s->update(), "step update");
        check(db.connection().commit(), "commit");
        steps.push_back(std::move(s));
        tables.push_back(std::move(t));
        return *steps.back();
    }
    // `reader` reads what `writer` writes: writer is its child step.
    void reads(const BusinessView& reader, const BusinessView& writer) {
        ZQRC rc;
        const DataResource* t = const_cast<BusinessView&>(writer).getTargetResource(rc);
        if (!t) fail("no target table");
        check(db.exec("INSERT INTO " + db.table("relationship") +
                      " (relation_name, source_rztid, target_rztid) VALUES ('BV_TO_Input_DR', '" +
                      reader.getDIRId().toString() + "', '" + t->getDIRId().toString() + "')"),
              "relation");
    }
};

Setup& setup() {
    static Setup* s = new Setup();  // lives to the end of the process
    return *s;
}

// One POPULATE_BV of the step started as the kernel starts it; waits for its reply.
void populateTree(const char* root) {
    Setup& s = setup();
    ZQKernelMessage m;
    check(m.SetRouting(ZQCharUnicode, 0, s.replies.GetPort(), "127.0.0.1", s.kernel->port(), 1), "routing");
    m.SetCommand(POPULATE_BV);
    m.SetBVName(root);
    m.SetBENumber(0);
    std::unique_ptr<ZQabsJob> job = makeJob(ZQAddress(0, "localhost", ""), m, new ZQRequest(m, u"127.0.0.1"));
    if (!job) fail("no job for POPULATE_BV");
    check(ZQKernel::Instance()->StartJob(job), "start");
    ZQKernelMessage reply;
    check(s.replies.Receive(reply, 120000), "the tree's reply");
    ZQRC code;
    (void)reply.GetRCFromReply(code);
    check(code, "the tree");
}

// The same number of exchanges between two queues of this program.
class Echo {
public:
    Echo() {
        check(server_.Create(0, 100), "echo queue");
        check(client_.Create(0, 100), "client queue");
        thread_ = std::thread([this] {
            while (running_) {
                ZQKernelMessage m;
                if (server_.Receive(m, 100) != 0) continue;
                m.SetIsRequest(0);
                m.SetOrigInetAddr(u"127.0.0.1");
                (void)m.Send();
            }
        });
    }
    ~Echo() {
        running_ = false;
        thread_.join();
    }
    void exchange(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            ZQKernelMessage m;
            check(m.SetRouting(ZQCharUnicode, 0, client_.GetPort(), "127.0.0.1", server_.GetPort(), 1), "routing");
            m.SetCommand(POPULATE_BE);
            m.SetBVName("W1");
            check(m.Send(), "send");
            ZQKernelMessage answer;
            check(client_.Receive(answer, 10000), "answer");
        }
    }

private:
    ZQMessageQ server_, client_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

void treeRun(benchmark::State& state, const char* root, int nodes) {
    Setup& s = setup();
    Echo echo;
    // The exchanges of one run: every request its nodes send.
    const std::size_t before = s.kernel->requests().size();
    populateTree(root);
    const std::size_t exchanges = s.kernel->requests().size() - before;
    zqtest::alternateRounds(
        state, nodes, [&] { populateTree(root); }, [&] { echo.exchange(exchanges); });
    state.counters["exchanges_per_run"] = static_cast<double>(exchanges);
}

void BM_WideTree(benchmark::State& state) { treeRun(state, "WIDE", kWide + 1); }
void BM_DeepChain(benchmark::State& state) { treeRun(state, "C0", kChain); }

BENCHMARK(BM_WideTree)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();
BENCHMARK(BM_DeepChain)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The job's maker registers itself in its file of the static library:
    // the reference brings that file in.
    static const std::type_info* volatile kept = &typeid(ZQPopulateTreeJob);
    (void)kept;
    return zqtest::runWithRatios(
        argc, argv,
        {{"populate tree job, a step with 200 children, nodes per second beside as many plain queue exchanges",
          {"BM_WideTree/iterations:6/real_time", "class_per_s"},
          {"BM_WideTree/iterations:6/real_time", "raw_per_s"}},
         {"populate tree job, a chain of 50 steps, nodes per second beside as many plain queue exchanges",
          {"BM_DeepChain/iterations:6/real_time", "class_per_s"},
          {"BM_DeepChain/iterations:6/real_time", "raw_per_s"}}});
}
