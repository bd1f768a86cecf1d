// The table class's Import and Export (and the view's Export) over SAMPLE
// on the provider's connection: a DEL file that kvtgen wrote imported and
// exported again byte for byte, the counts against kvtgen's oracle and the
// store's own client, a rejected row and a utility error; the request
// blocks as a worker standing in for the utility sees them (action texts,
// input blocks, descriptors, null indicators); and the refusals, among
// them every file outside the provider's file roots.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "ObjectClassTesting.h"
#include "RegistryKey.h"
#include "boundedwait.h"
#include "cliwork.h"
#include "datamovement.h"

namespace {

using namespace mgmtprovtest;

class BlockRecorder {
public:
    BlockRecorder(int32_t code, wmiRequestWorker worker) : code_(code), old_(wmiSetRequestWorker(code, worker)) {}
    ~BlockRecorder() { wmiSetRequestWorker(code_, old_); }

private:
    int32_t code_;
    wmiRequestWorker old_;
};

struct Seen {
    int calls = 0;
    std::string dataFile, action, fileType, modifier, message;
    bool modifierNull = true, inputNull = true, indicatorsNull = true, lobsNull = true, columnsNull = true;
    sqluimpt_in input{};
    int32_t callerAction = 0;
    std::vector<int32_t> indicators;
    char method = 0;
    std::vector<std::pair<int16_t, std::string>> entries;
    std::vector<int16_t> pairs;
    std::vector<std::string> lobs;
};
Seen seen;

std::string counted(const sqlchar* s) { return s ? std::string(s->data, s->length) : std::string(); }

void descriptor(const sqldcol* d) {
    seen.columnsNull = !d;
    if (!d) return;
    seen.method = char(d->dcolmeth);
    for (int16_t i = 0; i < d->dcolnum; ++i) {
        const sqldcoln& e = d->dcolname[i];
        seen.entries.emplace_back(e.dcolnlen, d->dcolmeth == 'N' && e.dcolnptr ? std::string(e.dcolnptr) : "");
    }
    if (d->dcolmeth == 'L' && d->dcolnum)
        for (int16_t i = 0; i < 2 * d->dcolnum; ++i)
            seen.pairs.push_back(reinterpret_cast<const int16_t*>(d->dcolname[0].dcolnptr)[i]);
}

int16_t importSeen(void*, void* data, struct sqlca*, wmiErrorRecord*) {
    const auto& r = *static_cast<wmiImportRequest*>(data);
    ++seen.calls;
    seen.dataFile = r.dataFile;
    seen.action = counted(r.action);
    seen.fileType = r.fileType;
    seen.modifierNull = !r.modifier;
    seen.modifier = counted(r.modifier);
    seen.message = r.messageFile;
    seen.callerAction = r.callerAction;
    seen.inputNull = !r.input;
    if (r.input) seen.input = *r.input;
    seen.indicatorsNull = !r.nullIndicators;
    for (int i = 0; r.nullIndicators && i < 3; ++i) seen.indicators.push_back(r.nullIndicators[i]);
    seen.lobsNull = !r.lobPaths;
    for (int32_t i = 0; r.lobPaths && i < r.lobPaths->sessions; ++i)
        seen.lobs.emplace_back(r.lobPaths->target.media[i].media_entry);
    descriptor(r.columns);
    r.output->rowsRead = 7;
    return 0;
}

struct LoadSeen {
    int calls = 0;
    std::string action, local, remote;
    bool inputNull = true, copyNull = true;
    sqluload_in input{};
    char sourceType = 0;
    int32_t sources = 0;
};
LoadSeen loadSeen;

int16_t loadSeenWorker(void*, void* data, struct sqlca*, wmiErrorRecord*) {
    const auto& r = *static_cast<wmiLoadRequest*>(data);
    ++loadSeen.calls;
    loadSeen.action = counted(r.action);
    loadSeen.local = r.localMessageFile;
    loadSeen.remote = r.remoteMessagePath;
    loadSeen.inputNull = !r.input;
    if (r.input) loadSeen.input = *r.input;
    loadSeen.copyNull = !r.copyTarget;
    loadSeen.sourceType = r.source->media_type;
    loadSeen.sources = r.source->sessions;
    r.output->rowsLoaded = 5;
    return 0;
}

// A load that holds the connection thread until the test lets it go (at
// most the wait bound: a test that never lets go fails, it does not hang).
std::atomic<bool> g_loadHeld{false}, g_loadReleased{false};

int16_t holdingLoadWorker(void*, void* data, struct sqlca*, wmiErrorRecord*) {
    g_loadHeld = true;
    (void)zqtest::waitUntil([] { return g_loadReleased.load(); }, "the held load's release");
    static_cast<wmiLoadRequest*>(data)->output->rowsLoaded = 5;
    return 0;
}

int16_t exportSeen(void*, void* data, struct sqlca*, wmiErrorRecord*) {
    const auto& r = *static_cast<wmiExportRequest*>(data);
    ++seen.calls;
    seen.action = counted(r.action);
    seen.dataFile = r.dataFile;
    for (int32_t i = 0; r.lobFiles && i < r.lobFiles->sessions; ++i)
        seen.lobs.emplace_back(r.lobFiles->target.location[i].location_entry);
    descriptor(r.columns);
    r.output->rowsExported = 3;
    return 0;
}

class TableDataMovement : public ObjectClassTest {
protected:
    void SetUp() override {
        ObjectClassTest::SetUp();
        seen = Seen{};
        root_ = scratch_.folder("files");
        zqwin::RegistryKey key;
        ASSERT_EQ(key.create(u"SOFTWARE\\JQZ\\KVT\\WMI"), 0);
        const std::u16string roots = wide(root_) + u'\0' + u'\0';
        ASSERT_EQ(key.setValue(u"FileRoots", zqwin::RegType::MultiString, roots.data(), roots.size() * 2), 0);
        ASSERT_EQ(sql("CREATE TABLE ADM.T1 (A INTEGER NOT NULL, B VARCHAR(20), C DECIMAL(9,2))"), 0);
    }
    void TearDown() override {
        zqwin::deleteKey(u"SOFTWARE\\JQZ\\KVT\\WMI");
        ObjectClassTest::TearDown();
    }
    std::string in(const std::string& name) const { return root_ + "/" + name; }
    Call import(const Props& setting, const std::u16string& table = u"ADM.T1") {
        return method(u"JQZKVT_Table.Name=\"" + table + u"\"", u"Import", u"JQZKVT_Table",
                      {O(u"ImportSetting", object(u"JQZKVT_ImportSetting", setting))});
    }
    Call exportRows(const Props& setting, const std::u16string& path = u"JQZKVT_Table.Name=\"ADM.T1\"",
                    const char16_t* className = u"JQZKVT_Table") {
        return method(path, u"Export", className, {O(u"ExportSetting", object(u"JQZKVT_ExportSetting", setting))});
    }
    // A count of the method's result object, or "<none>".
    static std::u16string count(const Call& c, const char16_t* result, const char16_t* name) {
        if (c.objects.empty()) return u"<none>";
        Variant v;
        if (c.objects[0]->Get(result, 0, &v, nullptr, nullptr) != S_OK || v.vt != VT_UNKNOWN || !v.punkVal)
            return u"<none>";
        ComRef<IWbemClassObject> o;
        v.punkVal->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(o.out()));
        return property(o.get(), name);
    }
    Props importable(const std::string& file) {
        return {T(u"DataFileName", wide(in(file))), T(u"DataFileType", u"DEL"), T(u"InsertMode", u"I"),
                T(u"MessageFileName", wide(in("import.msg")))};
    }
    std::string rows(const std::string& query) {
        return backend_ == zqtest::Backend::SQLite ? sqlite("ADM.db", query) : psql(query);
    }
    std::string root_;
};

TEST_F(TableDataMovement, ImportOfAGeneratedFileThenExportGivesTheSameBytesAndTheOraclesCounts) {
    std::ofstream(in("t.sql")) << "CREATE TABLE T1 (A INTEGER NOT NULL, B VARCHAR(20), C DECIMAL(9,2))\n";
    zqtest::ProgramRun gen(scratch_, "kvtgen");
    const auto made = gen.run({KVTGEN_PROGRAM, "--schema", in("t.sql"), "--seed", "11", "--rows", "300", "--format",
                               "del", "--out", in("t1")},
                              {}, "");
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string original = fileText(in("t1.del"));
    const std::string oracle = fileText(in("t1.oracle.csv"));
    const size_t oracleRows = size_t(std::count(oracle.begin(), oracle.end(), '\n'));
    ASSERT_EQ(oracleRows, 300u);

    Props setting = importable("t1.del");
    setting.push_back(TA(u"ColumnName", {u"A", u"B", u"C"}));
    const Call imported = import(setting);
    ASSERT_EQ(imported.status, S_OK);
    EXPECT_EQ(imported.returned_(u"StatusCode"), u"0") << narrow(imported.returned_(u"Description"));
    EXPECT_EQ(count(imported, u"ImportResult", u"RowsRead"), u"300");
    EXPECT_EQ(count(imported, u"ImportResult", u"RowsInserted"), u"300");
    EXPECT_EQ(count(imported, u"ImportResult", u"RowsRejected"), u"0");
    EXPECT_EQ(count(imported, u"ImportResult", u"RowsCommitted"), u"300");
    EXPECT_EQ(rows(backend_ == zqtest::Backend::SQLite ? "SELECT count(*) FROM T1" : "SELECT count(*) FROM adm.t1"),
              "300\n");

    const Call exported = exportRows({T(u"DataFileName", wide(in("back.del"))), T(u"DataFileType", u"DEL"),
                                      T(u"FullSelect", u"SELECT A, B, C FROM ADM.T1"),
                                      T(u"MessageFileName", wide(in("export.msg")))});
    EXPECT_EQ(exported.returned_(u"StatusCode"), u"0") << narrow(exported.returned_(u"Description"));
    EXPECT_EQ(count(exported, u"ExportResult", u"RowsExported"), u"300");
    EXPECT_EQ(fileText(in("back.del")), original);
    struct stat st {};
    ASSERT_EQ(stat(in("back.del").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(TableDataMovement, ARejectedRowIsAWarningWithItsCountsAndAUtilityErrorGivesNoResult) {
    std::ofstream(in("bad.del")) << "1,\"one\",1.50\nx1,\"two\",2.00\n3,,\n";
    const Call warned = import(importable("bad.del"));
    EXPECT_EQ(warned.returned_(u"StatusCode"), u"3107") << narrow(warned.returned_(u"Description"));
    EXPECT_EQ(warned.returned_(u"Operation"), u"sqluimpr_api");
    EXPECT_EQ(count(warned, u"ImportResult", u"RowsRead"), u"3");
    EXPECT_EQ(count(warned, u"ImportResult", u"RowsRejected"), u"1");
    EXPECT_EQ(count(warned, u"ImportResult", u"RowsInserted"), u"2");
    // The utility counts every row it processed as committed (the restart
    // count that resumes after the last commit).
    EXPECT_EQ(count(warned, u"ImportResult", u"RowsCommitted"), u"3");
    EXPECT_NE(fileText(in("import.msg")).find("2"), std::string::npos);

    const Call missing = import(importable("absent.del"));
    EXPECT_EQ(missing.returned_(u"StatusCode"), u"-3025") << narrow(missing.returned_(u"Description"));
    EXPECT_EQ(missing.returned_(u"Operation"), u"sqluimpr_api");
    EXPECT_EQ(count(missing, u"ImportResult", u"RowsRead"), u"<none>");
}

TEST_F(TableDataMovement, ImportHandsOverTheActionTextAndOnlyTheBlocksGiven) {
    BlockRecorder recorder(kImportRequest, importSeen);
    struct Case {
        const char* what;
        Props more;
        std::string action;
    } const cases[] = {
        {"insert with columns", {T(u"InsertMode", u"I"), TA(u"ColumnName", {u"A", u"B"})}, "INSERT INTO ADM.T1(A,B)"},
        {"insert, empty column list", {T(u"InsertMode", u"i"), TA(u"ColumnName", {})}, "INSERT INTO ADM.T1"},
        {"insert_update", {T(u"InsertMode", u"U")}, "INSERT_UPDATE INTO ADM.T1"},
        {"replace", {T(u"InsertMode", u"r"), TA(u"ColumnName", {u"\"a b\""})}, "REPLACE INTO ADM.T1(\"a b\")"},
        {"datalink",
         {T(u"InsertMode", u"I"),
          OA(u"DatalinkSetting", {object(u"JQZKVT_DatalinkSpecification", {T(u"DefaultPrefix", u"http://h")})})},
         "INSERT INTO ADM.T1 DATALINK SPECIFICATION (DL_LINKTYPE URL DL_URL_DEFAULT_PREFIX \"http://h\")"},
    };
    for (const Case& c : cases) {
        seen = Seen{};
        Props setting{T(u"DataFileName", wide(in("d.del"))), T(u"DataFileType", u"DEL")};
        setting.insert(setting.end(), c.more.begin(), c.more.end());
        const Call done = import(setting);
        EXPECT_EQ(done.returned_(u"StatusCode"), u"0") << c.what << narrow(done.returned_(u"ParameterInfo"));
        EXPECT_EQ(seen.action, c.action) << c.what;
        EXPECT_EQ(count(done, u"ImportResult", u"RowsRead"), u"7") << c.what;
    }
    // Nothing optional given: no modifier, input block, descriptor, LOB list or indicators.
    EXPECT_TRUE(seen.modifierNull && seen.inputNull && seen.columnsNull && seen.lobsNull && seen.indicatorsNull);
    char message[256] = {};
    wmiGetMessageFilePath(message);
    EXPECT_EQ(seen.message, message);
    EXPECT_EQ(seen.dataFile, in("d.del"));

    seen = Seen{};
    import({T(u"DataFileName", wide(in("d.del"))), T(u"DataFileType", u"DEL"), T(u"InsertMode", u"I"),
            N(u"CommitCount", 0), N(u"RestartCount", 0)});
    EXPECT_TRUE(seen.inputNull) << "both counts 0";
    seen = Seen{};
    const Call full = import({T(u"DataFileName", wide(in("d.del"))), T(u"DataFileType", u"DEL"),
                              T(u"InsertMode", u"I"), N(u"CommitCount", 10), T(u"FileTypeMod", u"coldel;"),
                              S16(u"CallerAction", 0), TA(u"LobPaths", {wide(in("lobs"))}),
                              IA(u"NullIndicators", {0, 1, 0}),
                              O(u"DataDescriptor", object(u"JQZKVT_DataDescriptor",
                                                          {T(u"ColumnMethod", u"N"), TA(u"ColumnName", {u"B", u"A"})}))});
    EXPECT_EQ(full.returned_(u"StatusCode"), u"0") << narrow(full.returned_(u"ParameterInfo"));
    ASSERT_FALSE(seen.inputNull);
    EXPECT_EQ(seen.input.sizeOfStruct, 12u);
    EXPECT_EQ(seen.input.commitcnt, 10u);
    EXPECT_EQ(seen.input.restartcnt, 0u);
    EXPECT_EQ(seen.modifier, "coldel;");
    EXPECT_EQ(seen.lobs, std::vector<std::string>{in("lobs")});
    EXPECT_EQ(seen.method, 'N');
    EXPECT_EQ(seen.entries, (std::vector<std::pair<int16_t, std::string>>{{2, "B"}, {2, "A"}}));
    EXPECT_EQ(seen.indicators, (std::vector<int32_t>{0, 1, 0}));
}

TEST_F(TableDataMovement, TheColumnDescriptorOfEachMethod) {
    BlockRecorder recorder(kImportRequest, importSeen);
    auto with = [&](const Props& descriptor) {
        seen = Seen{};
        return import({T(u"DataFileName", wide(in("d.del"))), T(u"DataFileType", u"DEL"), T(u"InsertMode", u"I"),
                       O(u"DataDescriptor", object(u"JQZKVT_DataDescriptor", descriptor))});
    };
    with({T(u"ColumnMethod", u"D"), TA(u"ColumnName", {u"A"})});
    EXPECT_TRUE(seen.columnsNull) << "D";
    with({T(u"ColumnMethod", u"N")});
    EXPECT_TRUE(seen.columnsNull) << "N without names";
    Obj l1 = object(u"JQZKVT_ColumnLocation", {S16(u"Begin", 1), S16(u"End", 4)});
    Obj l2 = object(u"JQZKVT_ColumnLocation", {S16(u"Begin", 5), S16(u"End", 9)});
    EXPECT_EQ(with({T(u"ColumnMethod", u"L"), OA(u"ColummLocation", {l1, l2})}).returned_(u"StatusCode"), u"0");
    EXPECT_EQ(seen.method, 'L');
    EXPECT_EQ(seen.pairs, (std::vector<int16_t>{1, 4, 5, 9}));
    const Call badMethod = with({T(u"ColumnMethod", u"X")});
    EXPECT_EQ(badMethod.returned_(u"ParameterInfo"), u"ColumnMethod=X");
    EXPECT_EQ(badMethod.returned_(u"Operation"), u"Import");
    EXPECT_EQ(with({TA(u"ColumnName", {u"A"})}).returned_(u"ParameterInfo"), u"ColumnMethod=(null)");
    EXPECT_EQ(with({T(u"ColumnMethod", u"N"), TA(u"ColumnName", {std::u16string(129, u'A')})})
                  .returned_(u"ParameterInfo"),
              u"ColumnName");
    EXPECT_EQ(seen.calls, 0);
}

TEST_F(TableDataMovement, RefusalsReachNoUtility) {
    BlockRecorder recorder(kImportRequest, importSeen);
    ASSERT_EQ(symlink("/etc", in("link").c_str()), 0);
    fs::create_directories(in("sub"));
    const Props base{T(u"DataFileType", u"DEL"), T(u"InsertMode", u"I")};
    auto file = [&](const std::string& path) {
        Props p = base;
        p.push_back(T(u"DataFileName", wide(path)));
        return p;
    };
    auto plus = [](Props p, std::initializer_list<Prop> more) {
        p.insert(p.end(), more);
        return p;
    };
    std::vector<std::u16string> columns36(36, u"A");
    Prop many{Prop::Texts, u"ColumnName", {}, 0, {}, {}, columns36};
    struct Case {
        const char* what;
        Props setting;
        std::u16string parameter;
    } const cases[] = {
        {"no data file", base, u"DataFileName=(null)"},
        {"no file type", {T(u"DataFileName", wide(in("d.del"))), T(u"InsertMode", u"I")}, u"DataFileType=(null)"},
        {"no insert mode", {T(u"DataFileName", wide(in("d.del"))), T(u"DataFileType", u"DEL")}, u"InsertMode=(null)"},
        {"restart mode", plus(file(in("d.del")), {T(u"InsertMode", u"S")}), u"InsertMode=S"},
        {"outside the roots", file("/etc/passwd"), u"DataFileName"},
        {"relative", file("d.del"), u"DataFileName"},
        {"up and out", file(in("sub/../../x.del")), u"DataFileName"},
        {"through a link", file(in("link/passwd")), u"DataFileName"},
        {"too long", file(in(std::string(300, 'd'))), u"DataFileName"},
        {"file type too long", plus(file(in("d.del")), {T(u"DataFileType", u"DELIMITEDXX")}), u"DataFileType"},
        {"message file outside", plus(file(in("d.del")), {T(u"MessageFileName", u"/tmp/kvtwmi.msg")}),
         u"MessageFileName"},
        {"LOB path outside", plus(file(in("d.del")), {TA(u"LobPaths", {u"/var"})}), u"LobPaths"},
        {"36 columns", plus(file(in("d.del")), {many}), u"ColumnName"},
        {"33 null indicators", plus(file(in("d.del")), {IA(u"NullIndicators", std::vector<LONG>(33, 0))}),
         u"NullIndicators"},
        {"column that is no name", plus(file(in("d.del")), {TA(u"ColumnName", {u"A) VALUES (1"})}), u"ColumnName"},
    };
    for (const Case& c : cases) {
        const Call refused = import(c.setting);
        EXPECT_EQ(refused.status, S_OK) << c.what;
        EXPECT_EQ(refused.returned_(u"StatusCode"), u"87") << c.what;
        EXPECT_EQ(refused.returned_(u"ParameterInfo"), c.parameter) << c.what;
        EXPECT_EQ(count(refused, u"ImportResult", u"RowsRead"), u"<none>") << c.what;
    }
    const Call table = import(file(in("d.del")), u"ADM.T1(A) SELECT");
    EXPECT_EQ(table.returned_(u"ParameterInfo"), u"Name");
    const Call none = method(u"JQZKVT_Table.Name=\"ADM.T1\"", u"Import", u"JQZKVT_Table", {});
    EXPECT_EQ(none.returned_(u"ParameterInfo"), u"ImportSetting=(null)");
    EXPECT_EQ(seen.calls, 0);
}

// A long import holds the connection thread; eight client threads that
// enumerate tables meanwhile wait their turn and each sees every table.
TEST_F(TableDataMovement, AnImportHoldsTheConnectionWhileEightThreadsEnumerateTables) {
    constexpr int kRows = 20000, kThreads = 8, kRounds = 3;
    {
        std::ofstream big(in("big.del"));
        for (int i = 0; i < kRows; ++i) big << i << ",\"row " << i << "\"," << i % 1000 << ".25\n";
    }
    const size_t tables = enumerate(u"JQZKVT_Table").objects.size();
    ASSERT_GT(tables, 0u);
    std::atomic<int> wrong{0};
    std::atomic<bool> importing{true};
    std::thread importer([&] {
        kvt::wbem::ClientCall call(selfAccount());
        const Call done = import(importable("big.del"));
        if (done.returned_(u"StatusCode") != u"0" || count(done, u"ImportResult", u"RowsInserted") != u"20000") ++wrong;
        importing = false;
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < kThreads; ++t)
        readers.emplace_back([&] {
            kvt::wbem::ClientCall call(selfAccount());
            for (int r = 0; r < kRounds; ++r) {
                const Call c = enumerate(u"JQZKVT_Table");
                if (c.status != S_OK || c.objects.size() != tables || !c.violations.empty()) ++wrong;
            }
        });
    for (std::thread& t : readers) t.join();
    importer.join();
    EXPECT_FALSE(importing.load());
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(rows(backend_ == zqtest::Backend::SQLite ? "SELECT count(*) FROM T1" : "SELECT count(*) FROM adm.t1"),
              "20000\n");
}

// A load holds the connection thread: eight client threads that enumerate
// tables meanwhile finish nothing until it ends, then each sees every table.
TEST_F(TableDataMovement, ALoadHoldsTheConnectionWhileEightThreadsEnumerateTables) {
    constexpr int kThreads = 8, kRounds = 3;
    BlockRecorder recorder(kLoadRequest, holdingLoadWorker);
    g_loadHeld = false;
    g_loadReleased = false;
    const size_t tables = enumerate(u"JQZKVT_Table").objects.size();
    ASSERT_GT(tables, 0u);
    std::atomic<int> wrong{0}, begun{0}, finished{0};
    std::thread loader([&] {
        kvt::wbem::ClientCall call(selfAccount());
        const Call done = method(
            u"JQZKVT_Table.Name=\"ADM.T1\"", u"Load", u"JQZKVT_Table",
            {O(u"LoadSetting", object(u"JQZKVT_LoadSetting",
                                      {O(u"SourceMedia", object(u"JQZKVT_Media", {TA(u"Location", {wide(in("d.del"))})})),
                                       T(u"DataFileType", u"DEL"), T(u"InsertMode", u"I")}))});
        if (done.returned_(u"StatusCode") != u"0" || count(done, u"LoadResult", u"RowsLoaded") != u"5") ++wrong;
    });
    const bool held = zqtest::waitUntil([] { return g_loadHeld.load(); }, "the load on the connection thread");
    EXPECT_TRUE(held);
    std::vector<std::thread> readers;
    for (int t = 0; t < kThreads; ++t)
        readers.emplace_back([&] {
            kvt::wbem::ClientCall call(selfAccount());
            ++begun;
            for (int r = 0; r < kRounds; ++r) {
                const Call c = enumerate(u"JQZKVT_Table");
                if (c.status != S_OK || c.objects.size() != tables || !c.violations.empty()) ++wrong;
            }
            ++finished;
        });
    EXPECT_TRUE(zqtest::waitUntil([&] { return begun.load() == kThreads; }, "the readers' start"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(finished.load(), 0) << "a reader ended while the load held the connection";
    g_loadReleased = true;
    for (std::thread& t : readers) t.join();
    loader.join();
    EXPECT_EQ(finished.load(), kThreads);
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(TableDataMovement, ExportOfAViewUsesTheFullSelectAlone) {
    BlockRecorder recorder(kExportRequest, exportSeen);
    const Props setting{T(u"DataFileName", wide(in("v.del"))), T(u"DataFileType", u"DEL"),
                        T(u"FullSelect", u"SELECT A FROM ADM.T1 WHERE A > 0"), TA(u"LobFiles", {u"lob1", u"lob2"})};
    const Call viewed = exportRows(setting, u"JQZKVT_View.Name=\"NOSUCH.VIEW\"", u"JQZKVT_View");
    EXPECT_EQ(viewed.returned_(u"StatusCode"), u"0") << narrow(viewed.returned_(u"ParameterInfo"));
    EXPECT_EQ(seen.action, "SELECT A FROM ADM.T1 WHERE A > 0");
    EXPECT_EQ(seen.lobs, (std::vector<std::string>{"lob1", "lob2"}));
    EXPECT_EQ(count(viewed, u"ExportResult", u"RowsExported"), u"3");

    struct Case {
        const char* what;
        Props setting;
        std::u16string parameter;
    } const cases[] = {
        {"no select", {T(u"DataFileName", wide(in("v.del"))), T(u"DataFileType", u"DEL")}, u"FullSelect=(null)"},
        {"second statement",
         {T(u"DataFileName", wide(in("v.del"))), T(u"DataFileType", u"DEL"),
          T(u"FullSelect", u"SELECT A FROM ADM.T1; DROP TABLE ADM.T1")},
         u"FullSelect"},
        {"LOB file with a folder",
         {T(u"DataFileName", wide(in("v.del"))), T(u"DataFileType", u"DEL"), T(u"FullSelect", u"SELECT 1"),
          TA(u"LobFiles", {u"../x"})},
         u"LobFiles"},
        {"data file outside", {T(u"DataFileName", u"/tmp/out.del"), T(u"DataFileType", u"DEL"), T(u"FullSelect", u"SELECT 1")},
         u"DataFileName"},
    };
    for (const Case& c : cases) {
        const Call refused = exportRows(c.setting);
        EXPECT_EQ(refused.returned_(u"StatusCode"), u"87") << c.what;
        EXPECT_EQ(refused.returned_(u"ParameterInfo"), c.parameter) << c.what;
        EXPECT_EQ(refused.returned_(u"Operation"), u"Export") << c.what;
    }
    EXPECT_EQ(seen.calls, 1);
}

// Load: the action with its exception table, the input block with only
// the fields given, the refusals; on the SQL store the utility's refusal.
TEST_F(TableDataMovement, LoadPassesOnlyTheInputFieldsGivenAndRefusesWhatImportTakes) {
    BlockRecorder recorder(kLoadRequest, loadSeenWorker);
    auto load = [&](const Props& more) {
        loadSeen = LoadSeen{};
        Props setting{O(u"SourceMedia", object(u"JQZKVT_Media", {TA(u"Location", {wide(in("d.del"))})})),
                      T(u"DataFileType", u"DEL")};
        setting.insert(setting.end(), more.begin(), more.end());
        return method(u"JQZKVT_Table.Name=\"ADM.T1\"", u"Load", u"JQZKVT_Table",
                      {O(u"LoadSetting", object(u"JQZKVT_LoadSetting", setting))});
    };
    const Call plain = load({T(u"InsertMode", u"I"), TA(u"ColumnName", {u"A", u"B"}), T(u"ExceptionTableName", u"ADM.E")});
    EXPECT_EQ(plain.returned_(u"StatusCode"), u"0") << narrow(plain.returned_(u"ParameterInfo"));
    EXPECT_EQ(loadSeen.action, "INSERT INTO ADM.T1(A,B) FOR EXCEPTION ADM.E");
    EXPECT_EQ(loadSeen.remote, ".");
    EXPECT_TRUE(loadSeen.inputNull) << "none of the eleven given";
    EXPECT_TRUE(loadSeen.copyNull);
    EXPECT_EQ(loadSeen.sourceType, 'L');
    EXPECT_EQ(loadSeen.sources, 1);
    EXPECT_EQ(count(plain, u"LoadResult", u"RowsLoaded"), u"5");

    load({T(u"InsertMode", u"r"), N(u"SaveCount", 500)});
    ASSERT_FALSE(loadSeen.inputNull);
    EXPECT_EQ(loadSeen.action, "REPLACE INTO ADM.T1");
    EXPECT_EQ(loadSeen.input.sizeOfStruct, 40u);
    EXPECT_EQ(loadSeen.input.savecnt, 500u);
    EXPECT_EQ(loadSeen.input.restartcnt + loadSeen.input.rowcnt + loadSeen.input.warningcnt +
                  loadSeen.input.data_buffer_size + loadSeen.input.sort_buffer_size + loadSeen.input.hold_quiesce +
                  loadSeen.input.cpu_parallelism + loadSeen.input.disk_parallelism + loadSeen.input.non_recoverable +
                  loadSeen.input.indexing_mode,
              0u);
    EXPECT_EQ(loadSeen.input.statsopt, 0);
    load({T(u"InsertMode", u"S"), N(u"SaveCount", 1), N(u"WarningCount", 9), F(u"HoldQuiesce", true),
          T(u"RunStatOption", u"Y"), S16(u"CPUParallelism", 4), T(u"RemoteMessagePath", wide(in("remote")))});
    EXPECT_EQ(loadSeen.action, "RESTART INTO ADM.T1");
    EXPECT_EQ(loadSeen.input.savecnt, 1u);
    EXPECT_EQ(loadSeen.input.warningcnt, 9u);
    EXPECT_EQ(loadSeen.input.hold_quiesce, 1u);
    EXPECT_EQ(loadSeen.input.statsopt, 'Y');
    EXPECT_EQ(loadSeen.input.cpu_parallelism, 4u);
    EXPECT_EQ(loadSeen.remote, in("remote"));
    EXPECT_EQ(loadSeen.calls, 1);

    struct Case {
        const char* what;
        Props more;
        std::u16string operation, parameter;
    } const cases[] = {
        {"insert_update", {T(u"InsertMode", u"U")}, u"Load", u"InsertMode=U"},
        {"no insert mode", {}, u"Load", u"InsertMode=(null)"},
        {"descriptor method X",
         {T(u"InsertMode", u"I"), O(u"DataDescriptor", object(u"JQZKVT_DataDescriptor", {T(u"ColumnMethod", u"X")}))},
         u"Import", u"ColumnMethod=X"},
        {"exception table that is no name", {T(u"InsertMode", u"I"), T(u"ExceptionTableName", u"E; DROP TABLE X")},
         u"Load", u"ExceptionTableName"},
        {"copy target of a tape", {T(u"InsertMode", u"I"), O(u"CopyTarget", object(u"JQZKVT_Media", {T(u"Type", u"T")}))},
         u"wmiProcessMediaObject", u"Type=T"},
        {"remote path outside", {T(u"InsertMode", u"I"), T(u"RemoteMessagePath", u"/tmp")}, u"Load",
         u"RemoteMessagePath"},
    };
    for (const Case& c : cases) {
        const Call refused = load(c.more);
        EXPECT_EQ(refused.returned_(u"StatusCode"), u"87") << c.what;
        EXPECT_EQ(refused.returned_(u"Operation"), c.operation) << c.what;
        EXPECT_EQ(refused.returned_(u"ParameterInfo"), c.parameter) << c.what;
        EXPECT_EQ(loadSeen.calls, 0) << c.what;
    }
    const Call noSource = method(u"JQZKVT_Table.Name=\"ADM.T1\"", u"Load", u"JQZKVT_Table",
                                 {O(u"LoadSetting", object(u"JQZKVT_LoadSetting", {T(u"DataFileType", u"DEL")}))});
    EXPECT_EQ(noSource.returned_(u"ParameterInfo"), u"SourceMedia=(null)");
}

TEST_F(TableDataMovement, LoadOfAnSqlStoreTableIsTheStoresRefusal) {
    std::ofstream(in("l.del")) << "1,\"one\",1.00\n";
    const Call refused = method(
        u"JQZKVT_Table.Name=\"ADM.T1\"", u"Load", u"JQZKVT_Table",
        {O(u"LoadSetting", object(u"JQZKVT_LoadSetting",
                                  {O(u"SourceMedia", object(u"JQZKVT_Media", {TA(u"Location", {wide(in("l.del"))})})),
                                   T(u"DataFileType", u"DEL"), T(u"InsertMode", u"I"),
                                   T(u"LocalMessageFileName", wide(in("load.msg")))}))});
    EXPECT_EQ(refused.returned_(u"StatusCode"), u"-270") << narrow(refused.returned_(u"Description"));
    EXPECT_EQ(refused.returned_(u"Operation"), u"sqluload_api");
    EXPECT_EQ(count(refused, u"LoadResult", u"RowsLoaded"), u"<none>");
    EXPECT_EQ(rows(backend_ == zqtest::Backend::SQLite ? "SELECT count(*) FROM T1" : "SELECT count(*) FROM adm.t1"),
              "0\n");
}

}  // namespace
