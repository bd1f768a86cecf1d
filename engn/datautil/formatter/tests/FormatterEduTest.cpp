// The formatter EDUs as a load runs them: real threads and queues, the
// real delimited reader, a capturing sink in the RIDder's place. The sink's
// records must equal the engine's records of the input's good lines, in
// input order, with the bad lines' empty entries at their places; the dump
// file must hold exactly the bad lines; the counters and the message file
// must count them exactly, with any number of formatters.
#include "formatterpipeline.h"

#include <map>

namespace {

// One harness database for the whole binary.
class HarnessEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        folder_ = std::make_unique<zqtest::ScratchFolder>("frmharness");
        frmtest::g_harness = new zqtest::KvtEngineHarness(folder_->path());
        ASSERT_EQ(frmtest::g_harness->openCode(), 0);
    }
    void TearDown() override {
        delete frmtest::g_harness;
        frmtest::g_harness = nullptr;
        folder_.reset();
    }

private:
    std::unique_ptr<zqtest::ScratchFolder> folder_;
};
[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment);

using frmtest::FormatterRun;
using frmtest::Input;

int count(const std::vector<struct sqlca>& messages, int32_t code) {
    int n = 0;
    for (const auto& m : messages) n += m.sqlcode == code;
    return n;
}

std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string firstToken(const struct sqlca& m) {
    std::string t(m.sqlerrmc, size_t(m.sqlerrml));
    return t.substr(0, t.find('\xFF'));
}

void expectOracle(FormatterRun& run, const frmtest::Table& t, const Input& in, int32_t formatters) {
    ASSERT_TRUE(run.sink.fault.empty()) << run.sink.fault;
    size_t line = 0;
    int mismatches = 0;

    for (const auto& list : run.sink.ordered(formatters >= 2)) {
        for (size_t r = 0; r < list.rows.size(); ++r, ++line) {
            ASSERT_LT(line, in.lines.size());
            if (in.bad[line]) {
                EXPECT_EQ(list.rejected[r], 1) << "line " << line;
                continue;
            }
            EXPECT_EQ(list.rejected[r], 0) << "line " << line;
            if (list.rows[r] != frmtest::engineRow(t.tcb, Input::values(int(line))) && ++mismatches < 5)
                ADD_FAILURE() << "record of line " << line << " differs from the engine's";
        }
    }
    EXPECT_EQ(line, in.lines.size());
    EXPECT_EQ(mismatches, 0);
}

// 100,000 rows; under the thread sanitizer a fifth of them, so that a run
// stays inside the harness's bound on one agent's work.
#if defined(__SANITIZE_THREAD__)
constexpr int kOracleRows = 20000;
#else
constexpr int kOracleRows = 100000;
#endif

TEST(FormatterRowLoop, OneFourAndEightFormattersGiveTheEnginesRecordsInInputOrder) {
    const Input in = Input::make(kOracleRows, 100);
    const int bad = int(std::count(in.bad.begin(), in.bad.end(), true));
    std::string badLines;
    for (size_t i = 0; i < in.lines.size(); ++i)
        if (in.bad[i]) badLines += in.lines[i];
    for (int32_t n : {1, 4, 8}) {
        SCOPED_TRACE("formatters " + std::to_string(n));
        frmtest::Table t(frmtest::pipelineColumns());
        FormatterRun run(t, n);
        run.dumpTo("rows.dump");
        run.feed(in.lines);
        ASSERT_TRUE(run.run()) << "the formatters did not all end";
        EXPECT_EQ(run.sqlcodes(), std::vector<int32_t>(size_t(n), 0));
        for (const auto& f : run.finals) EXPECT_EQ(f.status, SQLU_FRM_STATUS_OK);
        expectOracle(run, t, in, n);
        // Several formatters write the dump as they meet their bad rows.
        const std::string dump = run.dumpText();
        EXPECT_TRUE(n == 1 ? dump == badLines : sortedLines(dump) == sortedLines(badLines)) << "the dump file differs";
        const SQLU_LOAD_STATS& s = run.load().blocks.acb.stats;
        EXPECT_EQ(s.rowsRead, int64_t(in.lines.size()));
        EXPECT_EQ(s.rowsRejected, bad);
        EXPECT_EQ(s.rowsLoaded + s.rowsRejected + s.rowsSkipped, s.rowsRead);
        EXPECT_EQ(count(run.load().blocks.messages(), SQLU_WARN_ROW_REJECTED), bad);
        EXPECT_TRUE(run.sink.endOfData);
    }
}

TEST(FormatterRowLoop, RowIdsNameTheFormatterWhenThereAreSeveral) {
    // Buffers of 20 lines go round robin; the last one's 17th line is bad.
    struct Case {
        int32_t formatters;
        int buffers;
        std::string id;
    } cases[] = {{1, 1, "17"}, {2, 1, "F0-17"}, {3, 3, "F2-17"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        frmtest::Table t(frmtest::pipelineColumns());
        FormatterRun run(t, k.formatters);
        for (int b = 0; b < k.buffers; ++b) {
            std::string text;
            for (int i = 0; i < 20; ++i) text += Input::line(b * 20 + i, b + 1 == k.buffers && i == 16 ? 5 : 0);
            run.feedText(text);  // one data buffer
        }
        ASSERT_TRUE(run.run());
        std::vector<std::string> ids;
        for (const auto& m : run.load().blocks.messages())
            if (m.sqlcode == SQLU_WARN_ROW_REJECTED) ids.push_back(firstToken(m));
        EXPECT_EQ(ids, std::vector<std::string>{k.id});
        if (k.formatters >= 2) {
            // The row number reaches the record list too.
            bool found = false;
            for (const auto& l : run.sink.ordered(true))
                for (int32_t r : l.rejected) found = found || r;
            EXPECT_TRUE(found);
        }
    }
}

TEST(FormatterRowLoop, UseDefaultsFillsMissingValuesOrRejectsWith3116) {
    using frmtest::col;
    frmtest::Table t({col(SQLV_TYPE_INTEGER, 4, false), col(SQLV_TYPE_INTEGER, 4, false), col(SQLV_TYPE_VARCHAR, 8, true)});
    FormatterRun run(t, 1);
    run.load().mods.useDefaults = 1;
    run.dumpTo("rows.dump");
    run.feed({"1,2,abc\n", "3,4\n", "5\n", "6,7,xyz\n"});
    ASSERT_TRUE(run.run());
    EXPECT_EQ(run.sqlcodes(), std::vector<int32_t>{0});
    const auto lists = run.sink.ordered(false);
    std::vector<int32_t> rejected;
    std::vector<std::vector<uint8_t>> rows;
    for (const auto& l : lists) {
        rejected.insert(rejected.end(), l.rejected.begin(), l.rejected.end());
        rows.insert(rows.end(), l.rows.begin(), l.rows.end());
    }
    ASSERT_EQ(rejected, (std::vector<int32_t>{0, 0, 1, 0}));
    frmtest::Row defaulted;
    defaulted.integer(3).integer(4).null(SQLV_TYPE_VARCHAR, 8);
    EXPECT_EQ(rows[1], frmtest::engineRow(t.tcb, defaulted));
    // The third line lacks the NOT NULL second column: 3116 names its row and column.
    std::vector<std::string> missing;
    for (const auto& m : run.load().blocks.messages())
        if (m.sqlcode == SQLU_WARN_MISSING_NOT_NULL) missing.push_back(std::string(m.sqlerrmc, size_t(m.sqlerrml)));
    EXPECT_EQ(missing, std::vector<std::string>{"3\xFF" "2"});
    EXPECT_EQ(run.dumpText(), "5\n");
}

TEST(FormatterRowLoop, WarningLimitEndsTheLoad) {
    frmtest::Table t(frmtest::pipelineColumns());
    FormatterRun run(t, 1);
    run.load().blocks.options.warningLimit = 5;
    run.feed(Input::make(500, 10).lines);
    ASSERT_TRUE(run.run());
    ASSERT_EQ(run.finals.size(), 1u);
    EXPECT_EQ(run.finals[0].kind, uint32_t(sqluKind::SQLU_WARNING_MSG));
    EXPECT_EQ(run.finals[0].ca.sqlcode, SQLU_SQLCODE_TOO_MANY_WARNINGS);
    EXPECT_EQ(firstToken(run.finals[0].ca), "5");
    EXPECT_LT(run.load().blocks.acb.stats.rowsRead, 500);
}

TEST(FormatterRowLoop, RowCountLimitGivesTheInputBufferBack) {
    frmtest::Table t(frmtest::pipelineColumns());
    FormatterRun run(t, 1);
    run.load().blocks.acb.recListWatermark = 1;
    // The placement says the limit is reached once it has placed a list.
    run.load().blocks.acb.placeList = [](sqlucacb* c, sqlulFRMCB* frm, SQLU_RECLIST_REC* head, int32_t final) {
        const int32_t rc = frmtest::placeInThread(c, frm, head, final);
        c->pLoadACB->stopFlag = 1;
        return rc;
    };
    const Input in = Input::make(6000, 0);
    run.feed(in.lines);
    ASSERT_TRUE(run.run());
    ASSERT_EQ(run.sqlcodes(), std::vector<int32_t>{0});
    const auto& acb = run.load().blocks.acb;
    EXPECT_LT(acb.stats.rowsRead, int64_t(in.lines.size()));
    // Every data buffer is either back with the reader or still unread.
    squeduinfo& q = run.load().blocks.table;
    std::map<uint32_t, int> back;
    for (SQLU_MSG_AREA a; pipetest::LoadBlocks::take(q.mrQ, &a) >= 0;) ++back[a.head.kind];
    std::map<uint32_t, int> unread;
    for (SQLU_MSG_AREA a; pipetest::LoadBlocks::take(&q.frmInQ[0], &a) >= 0;) ++unread[a.head.kind];
    EXPECT_GE(back[sqluKind::SQLU_BUFADDR_MSG], 1);
    EXPECT_EQ(back[sqluKind::SQLU_BUFADDR_MSG] + unread[sqluKind::SQLU_BUFADDR_MSG], int(run.buffersFed()));
    EXPECT_EQ(unread[sqluKind::SQLU_END_OF_DATA_MSG], 1);
}

TEST(FormatterEdu, TerminateBeforeInitiateEndsFormatterZeroWithStatusZero) {
    for (int32_t n : {1, 4}) {
        frmtest::Table t(frmtest::pipelineColumns());
        FormatterRun run(t, n);
        run.feed(Input::make(50, 0).lines);
        ASSERT_TRUE(run.run(sqluKind::SQLU_TERMINATE_MSG));
        ASSERT_EQ(run.finals.size(), size_t(n));
        for (const auto& f : run.finals) {
            EXPECT_EQ(f.kind, uint32_t(sqluKind::SQLU_END_OF_LOAD_MSG));
        }
        int zero = 0, aborted = 0;
        for (const auto& f : run.finals) zero += f.status == SQLU_FRM_STATUS_OK, aborted += f.status == SQLU_FRM_STATUS_ABORTED;
        // Formatter 0 ends at once; the others are let go from the start barrier.
        EXPECT_EQ(zero, 1);
        EXPECT_EQ(aborted, n - 1);
        EXPECT_EQ(run.load().blocks.acb.stats.rowsRead, 0);
    }
}

TEST(FormatterEdu, FirstFormatterFailingBeforeTheBarrierLetsTheOthersGo) {
    // A METHOD list longer than the table fails formatter 0's set-up.
    frmtest::Table t(frmtest::pipelineColumns());
    FormatterRun run(t, 3);
    std::vector<sqluColumnSelectionEntry> entries;
    for (int i = 1; i <= 9; ++i) entries.push_back({int16_t(i), nullptr});
    const sqluColumnSelection s{'P', 9, entries.data()};
    run.load().blocks.cacb.columnSelection = &s;
    run.feed(Input::make(50, 0).lines);
    ASSERT_TRUE(run.run());
    EXPECT_EQ(run.sqlcodes(), (std::vector<int32_t>{SQLU_SQLCODE_METHOD_TOO_LONG, 0, 0}));
    int aborted = 0;
    for (const auto& f : run.finals) aborted += f.kind == sqluKind::SQLU_END_OF_LOAD_MSG && f.status == SQLU_FRM_STATUS_ABORTED;
    EXPECT_EQ(aborted, 2);
}

// A failed allocation or queue call at any step ends the formatters with a
// report each; none waits for another that has gone.
TEST(FormatterEdu, FaultsAtEveryStepEndEveryFormatter) {
    struct Fault {
        const char* what;
        std::function<void(FormatterRun&, unsigned)> set;
        unsigned count;
    };
    const std::vector<Fault> faults = {
        {"allocation", [](FormatterRun& r, unsigned k) { kvtFaultFailAllocation(k, r.load().blocks.pool, 0); }, 24},
        {"input read", [](FormatterRun& r, unsigned k) {
             kvtFaultFailQueue(r.load().blocks.table.frmInQ[0].name, KVT_FAULT_QUEUE_READ, k, 0);
         }, 3},
        {"record list send", [](FormatterRun& r, unsigned k) {
             kvtFaultFailQueue(r.load().blocks.table.ridQ->name, KVT_FAULT_QUEUE_WRITE, k, 0);
         }, 3},
    };
    for (const Fault& f : faults) {
        for (unsigned k = 1; k <= f.count; ++k) {
            SCOPED_TRACE(std::string(f.what) + " " + std::to_string(k));
            frmtest::Table t(frmtest::pipelineColumns());
            FormatterRun run(t, 2);
            run.seedRecordLists(2);
            run.feed(Input::make(3000, 100).lines);
            run.beforeStart = [&] { f.set(run, k); };
            ASSERT_TRUE(run.run()) << "a formatter did not end; finals " << run.finals.size() << " first kind "
                                   << (run.finals.empty() ? 0u : run.finals[0].kind) << " code "
                                   << (run.finals.empty() ? 0 : run.finals[0].ca.sqlcode);
            for (const auto& fin : run.finals) {
                if (fin.kind == sqluKind::SQLU_WARNING_MSG) {
                    EXPECT_LT(fin.ca.sqlcode, 0);
                }
            }
        }
    }
}

TEST(FormatterEdu, RestartCountPastTheInputFailsWithBothNumbers) {
    frmtest::Table t(frmtest::pipelineColumns());
    FormatterRun run(t, 1);
    run.load().blocks.options.restartCount = 500;
    run.feed(Input::make(100, 0).lines);
    ASSERT_TRUE(run.run());
    ASSERT_EQ(run.finals.size(), 1u);
    EXPECT_EQ(run.finals[0].ca.sqlcode, SQLU_SQLCODE_RESTART_PAST_END);
    EXPECT_EQ(std::string(run.finals[0].ca.sqlerrmc, size_t(run.finals[0].ca.sqlerrml)), "500\xFF" "100");
    EXPECT_EQ(run.load().blocks.acb.stats.rowsSkipped, 100);
}

TEST(FormatterEdu, RestartCountSkipsRowsBeforeLoading) {
    frmtest::Table t(frmtest::pipelineColumns());
    FormatterRun run(t, 1);
    run.load().blocks.options.restartCount = 30;
    run.load().blocks.acb.loadMode = 'I';
    run.feed(Input::make(100, 0).lines);
    ASSERT_TRUE(run.run());
    EXPECT_EQ(run.sqlcodes(), std::vector<int32_t>{0});
    const auto& s = run.load().blocks.acb.stats;
    EXPECT_EQ(s.rowsRead, 100);
    EXPECT_EQ(s.rowsSkipped, 30);
    EXPECT_EQ(s.rowsLoaded, 70);
}

TEST(LoadDumpFile, FailingDumpWriteEndsTheLoadWith3508) {
    frmtest::Table t(frmtest::pipelineColumns());
    FormatterRun run(t, 1);
    run.dumpTo("rows.dump");
    // The dump handle opened for reading only: every write fails.
    const int readOnly = ::open(run.load().mods.dumpFile, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    run.load().blocks.acb.dumpFileHandle = readOnly;
    run.feed(Input::make(300, 50).lines);
    ASSERT_TRUE(run.run());
    ::close(readOnly);
    ASSERT_EQ(run.finals.size(), 1u);
    const struct sqlca& ca = run.finals[0].ca;
    EXPECT_EQ(ca.sqlcode, SQLU_SQLCODE_TEMP_FILE);
    EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)),
              std::string("DUMPFILE\xFF" "3\xFF") + run.load().mods.dumpFile);
    EXPECT_EQ(std::string(ca.sqlerrp, 7), "SQLUVLD");
}

}  // namespace
