// Crashes everywhere: a sequence of units (1000 inserts and a commit; 500
// updates and deletes, log records over several log files, a pending entry
// and a commit; inserts rolled back)
// is run once with every kill point's passes traced, then once for each
// (kill point, pass) killed there; after each the restart must leave the
// table as it was before or after the unit that was running, and the
// pending entry must have run once if its unit committed, else never (or,
// killed between its end and its done mark reaching the log, once more at
// restart).
#include "LogTestSupport.h"

namespace {

using namespace logtest;
using Calls = std::vector<std::string>;

class KvtCrash : public LogTest {
protected:
    int bufferPoolFrames() override { return 12; }
    int32_t logFilePages() override { return 4; }

    // The sequence on the child's side.
    int sequence(dmtest::RowTable& t) {
        std::vector<uint32_t> rids(1000);
        for (int i = 0; i < 1000; ++i)
            if (insert(t, i, "a" + std::to_string(i), 0, &rids[size_t(i)])) return 1;
        if (sqlrr_commit(agent(0), nullptr)) return 2;
        for (int i = 0; i < 500; ++i) {
            const int rc = i % 2 ? updateName(t, rids[size_t(i)], "b" + std::to_string(i) + std::string(40, 'x').substr(0, 30))
                                 : sqldDeleteRow(agent(0), &t.tcb, rids[size_t(i)]);
            if (rc) return 3;
        }
        // Records enough to pass from one log file (4 pages) into the next.
        for (int i = 0; i < 8; ++i)
            if (writeRecord(0, SQLP_LR_LOAD_START_COMPENSATION, std::string(3000, char('0' + i)))) return 7;
        if (queue(0, 26, "once") || sqlrr_commit(agent(0), nullptr)) return 4;
        for (int i = 2000; i < 2100; ++i)
            if (insert(t, i, "rolled back")) return 5;
        return sqlrr_rollback(agent(0), nullptr) ? 6 : 0;
    }
    static std::vector<std::string> stateAfter(int units) {
        std::vector<std::string> rows;
        for (int i = 0; i < 1000 && units > 0; ++i) {
            if (units >= 2 && i < 500 && i % 2 == 0) continue;
            const std::string name =
                units >= 2 && i < 500 ? "b" + std::to_string(i) + std::string(30, 'x') : "a" + std::to_string(i);
            rows.push_back(std::to_string(i) + ":" + name);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Every (kill point, pass) of a trace of "name count" lines.
    static std::vector<std::pair<std::string, unsigned>> passesOf(const std::vector<std::string>& trace) {
        std::vector<std::pair<std::string, unsigned>> out;
        for (const std::string& line : trace) {
            std::istringstream in(line);
            std::string name;
            unsigned n = 0;
            if (in >> name >> n) out.emplace_back(name, n);
        }
        return out;
    }
};

TEST_F(KvtCrash, EveryKillPointOfTheSequenceLeavesEachUnitAllOrNothing) {
    auto& t = makeTable(dmtest::peopleTable());
    closeAll();
    // A copy of the database as the sequence finds it, for each run.
    const std::string pristine = scratch_.folder("pristine");
    std::filesystem::copy(dbFolder_, pristine, std::filesystem::copy_options::recursive);
    auto fresh = [&] {
        std::filesystem::remove_all(dbFolder_);
        std::filesystem::copy(pristine, dbFolder_, std::filesystem::copy_options::recursive);
        std::filesystem::remove(recording().file);
    };
    const std::string traceFile = scratch_.file("trace.txt");
    recording().file = scratch_.file("hooks.txt");
    fresh();
    ASSERT_EQ(childOverClosedDatabase([&](SQLD_DATABASE*) {
                  kvtKillPointTrace(traceFile.c_str());
                  return sequence(t);
              }),
              0);
    std::ifstream in(traceFile);
    std::vector<std::string> trace;
    for (std::string line; std::getline(in, line);) trace.push_back(line);
    const auto passes = passesOf(trace);
    RecordProperty("kills", int(passes.size()));
    for (const char* name : {"log.write", "log.flush", "log.newfile", "journal.write", "journal.reuse", "journal.sync",
                             "uow.forced", "uow.commit", "uow.pendingdone", "uow.dropjournal", "uow.rollback",
                             "storage.write"})
        EXPECT_TRUE(std::any_of(passes.begin(), passes.end(), [&](const auto& p) { return p.first == name; }))
            << name << " was never passed";
    const std::vector<std::vector<std::string>> states{stateAfter(0), stateAfter(1), stateAfter(2)};
    for (const auto& [name, n] : passes) {
        SCOPED_TRACE(name + " " + std::to_string(n));
        fresh();
        const int status = childOverClosedDatabase([&, name = name, n = n](SQLD_DATABASE*) {
            kvtKillPointSet(name.c_str(), n);
            return sequence(t);
        });
        EXPECT_EQ(status, KVT_KILLPOINT_STATUS);
        openAll();
        if (HasFailure()) return;
        const std::vector<std::string> now = people(t);
        const auto at = std::find(states.begin(), states.end(), now);
        ASSERT_NE(at, states.end()) << "the table is neither before nor after a unit: " << now.size() << " rows";
        EXPECT_EQ(pendingRuns(recording().fromFile(), "pending 26 once", name), at == states.begin() + 2 ? 1u : 0u);
        EXPECT_TRUE(journals().empty());
        closeAll();
    }
    fresh();
    openAll();
}

}  // namespace
