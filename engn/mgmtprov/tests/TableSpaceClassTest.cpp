// The table-space class over SAMPLE, a store database of the back end that
// ZQ_TEST_DB chooses, on the provider's connection: Create with its storage
// clause (the store makes the containers, the catalog shows the row),
// ListContainers through the engine's container query, the list and the
// lookup, the update from the context, the other methods and drop; the
// statements as the CLI's recorder saw them.
#include <sys/stat.h>
#include <unistd.h>

#include "DatabaseClassTesting.h"
#include "StatementRecorder.h"
#include "TableSpaceTesting.h"

HRESULT wmiTableSpaceExecMethod(IWbemServices* ns, const BSTR path, const BSTR method, LONG flags,
                                IWbemContext* context, IWbemClassObject* in, IWbemObjectSink* sink,
                                wmiErrorRecord* err);

namespace {

using namespace mgmtprovtest;

std::u16string tableSpacePath(const std::u16string& name) { return u"JQZKVT_TableSpace.Name=\"" + name + u"\""; }

class TableSpaceClass : public DatabaseClassTest {
protected:
    void SetUp() override {
        DatabaseClassTest::SetUp();
        connectSample();
    }
    Call method(const std::u16string& path, const std::u16string& name, IWbemClassObject* in = nullptr) {
        return callOn([&](IWbemObjectSink* s) {
            return provider_->ExecMethodAsync(Text(path), Text(name), 0, nullptr, in, s);
        });
    }
    // Create with the descriptor and more text in-parameters.
    Call create(const std::u16string& name, const TestTableSpace& t,
                std::initializer_list<std::pair<const char16_t*, std::u16string>> texts = {}) {
        ComRef<IWbemClassObject> in = inParameters(ns_.get(), u"JQZKVT_TableSpace", u"Create");
        if (!name.empty()) putText(in.get(), u"Name", name);
        putObject(in.get(), u"TableSpaceDescriptor", tableSpaceObject(ns_.get(), t).get());
        for (const auto& [n, text] : texts) putText(in.get(), n, text);
        return method(u"JQZKVT_TableSpace", u"Create", in.get());
    }
    Call put(const std::u16string& name, LONG flags, IWbemContext* context) {
        ComRef<IWbemClassObject> instance = instanceOf(ns_.get(), u"JQZKVT_TableSpace");
        putText(instance.get(), u"Name", name);
        return callOn([&](IWbemObjectSink* s) { return provider_->PutInstanceAsync(instance.get(), flags, context, s); });
    }
    std::vector<ComRef<IWbemClassObject>> containers(const Call& c) {
        std::vector<ComRef<IWbemClassObject>> out;
        if (c.objects.empty()) return out;
        Variant v;
        if (c.objects[0]->Get(u"Containers", 0, &v, nullptr, nullptr) != S_OK || v.vt != (VT_ARRAY | VT_UNKNOWN))
            return out;
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(v.parray, 1, &lower);
        SafeArrayGetUBound(v.parray, 1, &upper);
        for (LONG i = lower; i <= upper; ++i) {
            IUnknown* u = nullptr;
            SafeArrayGetElement(v.parray, &i, &u);
            ComRef<IWbemClassObject> o;
            u->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(o.out()));
            u->Release();
            out.push_back(std::move(o));
        }
        return out;
    }
    std::string folder() { return install_.layout().databaseFolder(0, 1); }
    static long long fileSize(const std::string& path) {
        struct stat st {};
        return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (long long)st.st_size : -1;
    }
    static bool isFolder(const std::string& path) {
        struct stat st {};
        return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
};

TEST_F(TableSpaceClass, CreateMakesTheFilesOfItsContainersWhichListContainersReturns) {
    StatementRecorder recorder;
    const Call made = create(u"TS1", {.type = 'D', .descriptors = {{{'F', u"ts1a", 100}, {'F', u"ts1b", 200}}}});
    ASSERT_EQ(made.status, S_OK);
    ASSERT_EQ(made.returned_(u"StatusCode"), u"0") << narrow(made.returned_(u"Description"));
    const std::vector<std::string> sent = recorder.executed();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "CREATE TABLESPACE TS1 MANAGED BY DATABASE USING ( FILE 'ts1a' 100, FILE 'ts1b' 200 )");
    EXPECT_EQ(fileSize(folder() + "/ts1a"), 100 * 4096);
    EXPECT_EQ(fileSize(folder() + "/ts1b"), 200 * 4096);
    EXPECT_EQ(catalogRows("TBSPACE, TBSPACETYPE, DATATYPE", "TABLESPACES", "TBSPACE = 'TS1'"), "TS1|D|A\n");

    const Call listed = method(tableSpacePath(u"TS1"), u"listcontainers");
    ASSERT_EQ(listed.status, S_OK);
    EXPECT_EQ(listed.returned_(u"StatusCode"), u"0") << narrow(listed.returned_(u"Description"));
    const auto all = containers(listed);
    ASSERT_EQ(all.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(property(all[i].get(), u"Type"), u"F");
        EXPECT_EQ(property(all[i].get(), u"Size"), i ? u"200" : u"100");
        EXPECT_NE(property(all[i].get(), u"Name").find(i ? u"ts1b" : u"ts1a"), std::u16string::npos);
    }
}

TEST_F(TableSpaceClass, ASystemTableSpaceMakesItsFolderAndItsWordsFollowTheParameters) {
    StatementRecorder recorder;
    const Call made = create(u"TS2", {.type = 'S', .descriptors = {{{'P', u"ts2path"}}}, .prefetch = 16},
                             {{u"DataType", u"U"}, {u"DroppedTableRecovery", u"n"}});
    // A user temporary table space takes no recovery; the store says so or takes it.
    ASSERT_EQ(made.status, S_OK);
    ASSERT_FALSE(recorder.executed().empty());
    EXPECT_EQ(recorder.executed().back(),
              "CREATE USER TEMPORARY TABLESPACE TS2 MANAGED BY SYSTEM USING ( 'ts2path' ) PREFETCHSIZE 16 DROP TABLE "
              "RECOVERY OFF");
    const Call regular = create(u"TS3", {.type = 'S', .descriptors = {{{'P', u"ts3path"}}}});
    ASSERT_EQ(regular.returned_(u"StatusCode"), u"0") << narrow(regular.returned_(u"Description"));
    EXPECT_TRUE(isFolder(folder() + "/ts3path"));
    const Call listed = method(tableSpacePath(u"TS3"), u"ListContainers");
    const auto all = containers(listed);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(property(all[0].get(), u"Type"), u"P");
}

TEST_F(TableSpaceClass, AnInvalidDescriptorFieldOrParameterRunsNothing) {
    struct Case {
        const char* what;
        TestTableSpace t;
        std::initializer_list<std::pair<const char16_t*, std::u16string>> texts;
        std::u16string operation, statusCode, shown;  // shown: in ParameterInfo, else in Description
        bool inDescription;
    } cases[] = {
        {"a file in a system table space", {.type = 'S', .descriptors = {{{'F', u"f", 10}}}}, {}, u"CreateTableSpace",
         u"-1241", u"containr[0].sqlctype", true},
        {"extent 1", {.type = 'S', .descriptors = {{{'P', u"p"}}}, .extent = 1}, {}, u"CreateTableSpace", u"-1241",
         u"sqlextnt", true},
        {"extent 257", {.type = 'S', .descriptors = {{{'P', u"p"}}}, .extent = 257}, {}, u"CreateTableSpace", u"-1241",
         u"sqlextnt", true},
        {"prefetch 32768", {.type = 'S', .descriptors = {{{'P', u"p"}}}, .prefetch = 32768}, {}, u"CreateTableSpace",
         u"-1241", u"sqlprftc", true},
        {"overhead 0.0", {.type = 'S', .descriptors = {{{'P', u"p"}}}, .overhead = 0.0}, {}, u"CreateTableSpace",
         u"-1241", u"sqlpovhd", true},
        {"a data type X", {.type = 'S', .descriptors = {{{'P', u"p"}}}}, {{u"DataType", u"X"}}, u"CreateTableSpace",
         u"87", u"DataType", false},
        {"recovery Q", {.type = 'S', .descriptors = {{{'P', u"p"}}}}, {{u"DroppedTableRecovery", u"Q"}},
         u"CreateTableSpace", u"87", u"DroppedTableRecovery", false},
        {"a node group that is no name", {.type = 'S', .descriptors = {{{'P', u"p"}}}},
         {{u"NodeGroupName", u"G1 BUFFERPOOL X"}}, u"CreateTableSpace", u"87", u"NodeGroupName", false},
    };
    StatementRecorder recorder;
    for (const Case& c : cases) {
        const Call refused = create(u"TSX", c.t, c.texts);
        EXPECT_EQ(refused.status, S_OK) << c.what;
        EXPECT_EQ(refused.returned_(u"Operation"), c.operation) << c.what;
        EXPECT_EQ(refused.returned_(u"StatusCode"), c.statusCode) << c.what;
        const std::u16string where = refused.returned_(c.inDescription ? u"Description" : u"ParameterInfo");
        EXPECT_NE(where.find(c.shown), std::u16string::npos) << c.what << ": " << narrow(where);
    }
    const Call unnamed = create(u"", {.type = 'S'});
    EXPECT_EQ(unnamed.returned_(u"ParameterInfo"), u"Name");
    const Call injected = create(u"TSX MANAGED BY SYSTEM USING ('x'); DROP TABLESPACE USERSPACE1 --", {.type = 'S'});
    EXPECT_EQ(injected.returned_(u"ParameterInfo"), u"Name") << "a name that is no identifier runs nothing";
    const Call noDescriptor = method(u"JQZKVT_TableSpace", u"Create", [&] {
        ComRef<IWbemClassObject> in = inParameters(ns_.get(), u"JQZKVT_TableSpace", u"Create");
        putText(in.get(), u"Name", u"TSX");
        return in;
    }().get());
    EXPECT_EQ(noDescriptor.returned_(u"ParameterInfo"), u"TableSpaceDescriptor");
    EXPECT_TRUE(recorder.executed().empty()) << recorder.executed().front();
    EXPECT_EQ(catalogRows("TBSPACE", "TABLESPACES", "TBSPACE = 'TSX'"), "");
}

TEST_F(TableSpaceClass, AContainerOutsideTheDatabasesFoldersGetsTheStoresRefusalAndNothingIsMade) {
    const std::string outside = scratch_.folder("outside");
    ASSERT_EQ(symlink(outside.c_str(), (scratch_.path().string() + "/link").c_str()), 0);
    const std::u16string up = u"../ts4up";
    const std::u16string linked = wide(scratch_.path().string() + "/link/ts4");
    for (const std::u16string& name : {up, linked}) {
        const Call refused = create(u"TS4", {.type = 'D', .descriptors = {{{'F', name, 10}}}});
        EXPECT_EQ(refused.returned_(u"StatusCode"), u"-1051") << narrow(name) << narrow(refused.returned_(u"Description"));
    }
    EXPECT_EQ(fileSize(folder() + "/../ts4up"), -1);
    EXPECT_EQ(fileSize(outside + "/ts4"), -1);
    EXPECT_EQ(catalogRows("TBSPACE", "TABLESPACES", "TBSPACE = 'TS4'"), "");
}

TEST_F(TableSpaceClass, TheListIsOrderedByNameAndTheKeyIsComparedLetterForLetter) {
    ASSERT_EQ(create(u"\"O'NEIL\"", {.type = 'S', .descriptors = {{{'P', u"oneil"}}}}).returned_(u"StatusCode"), u"0");
    const Call all = callOn([&](IWbemObjectSink* s) {
        return provider_->CreateInstanceEnumAsync(Text(u"JQZKVT_TableSpace"), 0, nullptr, s);
    });
    ASSERT_EQ(all.status, S_OK);
    EXPECT_TRUE(all.violations.empty());
    std::vector<std::u16string> names;
    for (const auto& o : all.objects) names.push_back(property(o.get(), u"Name"));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"O'NEIL", u"SYSCATSPACE", u"TEMPSPACE1", u"USERSPACE1"}));
    const Call user = get(provider_.get(), tableSpacePath(u"USERSPACE1"));
    ASSERT_EQ(user.objects.size(), 1u);
    IWbemClassObject* o = user.objects[0].get();
    EXPECT_EQ(property(o, u"Type"), u"S");
    EXPECT_EQ(property(o, u"DataType"), u"A");
    EXPECT_EQ(property(o, u"PageSize"), u"4096");
    EXPECT_EQ(property(o, u"Comment"), u"<null>");
    EXPECT_NE(property(o, u"BufferPoolId"), u"<null>");
    EXPECT_EQ(get(provider_.get(), tableSpacePath(u"userspace1")).objects.size(), 0u);
    EXPECT_EQ(get(provider_.get(), tableSpacePath(u"userspace1")).status, S_OK);
    EXPECT_EQ(get(provider_.get(), tableSpacePath(u"O'NEIL")).objects.size(), 1u);
}

TEST_F(TableSpaceClass, PutInstanceAltersFromTheContextInItsOrder) {
    StatementRecorder recorder;
    const Value prefetch = Value::i4(32), overhead = Value::r8(12.5);
    const Call altered = put(u"USERSPACE1", 1, contextOf({{u"PrefetchSize", &prefetch}, {u"Overhead", &overhead}}).get());
    EXPECT_EQ(altered.status, S_OK) << narrow(statusOf(altered, u"Description"));
    ASSERT_FALSE(recorder.executed().empty());
    EXPECT_EQ(recorder.executed().back(), "ALTER TABLESPACE USERSPACE1 PREFETCHSIZE 32 OVERHEAD 12.500000");
    EXPECT_EQ(catalogRows("PREFETCHSIZE, OVERHEAD", "TABLESPACES", "TBSPACE = 'USERSPACE1'"), "32|12.5\n");

    const Value yes = Value::text(u"yes"), x = Value::text(u"X"), pool = Value::i4(999), other = Value::i4(1);
    const Call on = put(u"USERSPACE1", 1, contextOf({{u"DroppedTableRecovery", &yes}}).get());
    EXPECT_EQ(on.status, S_OK) << narrow(statusOf(on, u"Description"));
    EXPECT_EQ(recorder.executed().back(), "ALTER TABLESPACE USERSPACE1 DROPPED TABLE RECOVERY ON");
    recorder.clear();
    struct Refusal {
        const char16_t* name;
        const VARIANT* value;
        std::u16string parameter;
    } refusals[] = {{u"DroppedTableRecovery", &x, u"DroppedTableRecovery"},
                    {u"BufferPoolId", &pool, u"BufferPoolId"},
                    {u"PageSize", &other, u"PageSize"}};
    for (const Refusal& r : refusals) {
        const Call refused = put(u"USERSPACE1", 1, contextOf({{r.name, r.value}}).get());
        EXPECT_EQ(refused.status, WBEM_E_FAILED) << narrow(r.name);
        EXPECT_EQ(statusOf(refused, u"Operation"), u"AlterTableSpace");
        EXPECT_EQ(statusOf(refused, u"ParameterInfo"), r.parameter);
    }
    EXPECT_TRUE(recorder.executed().empty()) << "nothing runs after a refusal";
    for (LONG flags : {0, 2}) EXPECT_EQ(put(u"USERSPACE1", flags, nullptr).status, WBEM_E_NOT_SUPPORTED) << flags;
    EXPECT_EQ(put(u"USERSPACE1", 3, nullptr).status, WBEM_E_INVALID_PARAMETER);
    const Call bare = put(u"USERSPACE1", 1, contextOf({}).get());
    EXPECT_EQ(recorder.executed().back(), "ALTER TABLESPACE USERSPACE1");
    EXPECT_EQ(bare.status, WBEM_E_INVALID_OPERATION) << "the store rejects an ALTER without a clause";
}

TEST_F(TableSpaceClass, RenameCommentContainersAndDrop) {
    ASSERT_EQ(create(u"TS5", {.type = 'D', .descriptors = {{{'F', u"ts5a", 50}}}}).returned_(u"StatusCode"), u"0");
    StatementRecorder recorder;
    ComRef<IWbemClassObject> comment = inParameters(ns_.get(), u"JQZKVT_TableSpace", u"ChangeComment");
    const Call noComment = method(tableSpacePath(u"TS5"), u"ChangeComment", comment.get());
    EXPECT_EQ(noComment.returned_(u"Operation"), u"ChangeTableSpaceComment");
    EXPECT_EQ(noComment.returned_(u"ParameterInfo"), u"Comment");
    EXPECT_TRUE(recorder.executed().empty());
    putText(comment.get(), u"Comment", u"it's mine");
    EXPECT_EQ(method(tableSpacePath(u"TS5"), u"changecomment", comment.get()).returned_(u"StatusCode"), u"0");
    EXPECT_EQ(catalogRows("REMARKS", "TABLESPACES", "TBSPACE = 'TS5'"), "it's mine\n");

    ComRef<IWbemClassObject> add = inParameters(ns_.get(), u"JQZKVT_TableSpace", u"AddContainers");
    std::vector<ComRef<IWbemClassObject>> adds;
    adds.push_back(tscObject(ns_.get(), {{'F', u"ts5b", 30}}));
    putObjects(add.get(), u"TSCDescriptors", adds);
    const Call added = method(tableSpacePath(u"TS5"), u"AddContainers", add.get());
    EXPECT_EQ(added.returned_(u"StatusCode"), u"0") << narrow(added.returned_(u"Description"));
    EXPECT_EQ(recorder.executed().back(), "ALTER TABLESPACE TS5 ADD ( FILE 'ts5b' 30)");
    EXPECT_EQ(fileSize(folder() + "/ts5b"), 30 * 4096);
    ComRef<IWbemClassObject> extend = inParameters(ns_.get(), u"JQZKVT_TableSpace", u"ExtendContainers");
    std::vector<ComRef<IWbemClassObject>> extends;
    extends.push_back(tscObject(ns_.get(), {{'F', u"ts5a", 10}}));
    putObjects(extend.get(), u"TSCDescriptors", extends);
    const Call extended = method(tableSpacePath(u"TS5"), u"ExtendContainers", extend.get());
    EXPECT_EQ(extended.returned_(u"StatusCode"), u"0") << narrow(extended.returned_(u"Description"));
    EXPECT_EQ(fileSize(folder() + "/ts5a"), 60 * 4096);
    const Call bare = method(tableSpacePath(u"TS5"), u"AddContainers", nullptr);
    EXPECT_EQ(recorder.executed().back(), "ALTER TABLESPACE TS5");
    EXPECT_NE(bare.returned_(u"StatusCode"), u"0");

    ComRef<IWbemClassObject> rename = inParameters(ns_.get(), u"JQZKVT_TableSpace", u"Rename");
    putText(rename.get(), u"Name", u"TS6");
    EXPECT_EQ(method(tableSpacePath(u"TS5"), u"Rename", rename.get()).returned_(u"StatusCode"), u"0");
    EXPECT_EQ(recorder.executed().back(), "RENAME TABLESPACE TS5 TO TS6");
    const Call dropped = callOn([&](IWbemObjectSink* s) {
        return provider_->DeleteInstanceAsync(Text(tableSpacePath(u"TS6")), 0, nullptr, s);
    });
    EXPECT_EQ(dropped.status, S_OK) << narrow(statusOf(dropped, u"Description"));
    EXPECT_EQ(recorder.executed().back(), "DROP TABLESPACE TS6");
    EXPECT_EQ(catalogRows("TBSPACE", "TABLESPACES", "TBSPACE = 'TS6'"), "");
}

TEST_F(TableSpaceClass, AContainerListThatCannotBeWrittenRunsNothingAndFreesItsLists) {
    StatementRecorder recorder;
    // A type of no container in the second descriptor, after the first was read.
    ComRef<IWbemClassObject> add = inParameters(ns_.get(), u"JQZKVT_TableSpace", u"AddContainers");
    std::vector<ComRef<IWbemClassObject>> descriptors;
    descriptors.push_back(tscObject(ns_.get(), {{'F', u"a", 10}, {'F', u"b", 10}}, {1, 2}));
    descriptors.push_back(tscObject(ns_.get(), {{'F', u"c", 10}, {'Q', u"q", 10}}));
    putObjects(add.get(), u"TSCDescriptors", descriptors);
    const Call refused = method(tableSpacePath(u"USERSPACE1"), u"AddContainers", add.get());
    EXPECT_EQ(refused.returned_(u"Operation"), u"AlterTableSpaceContainers");
    EXPECT_EQ(refused.returned_(u"ParameterInfo"), u"TSCDescriptors");
    // A statement longer than its buffer is refused, never cut.
    std::vector<TestContainer> many;
    for (int i = 0; i < 300; ++i) many.push_back({'F', std::u16string(240, char16_t(u'a' + i % 26)), 10});
    ComRef<IWbemClassObject> big = inParameters(ns_.get(), u"JQZKVT_TableSpace", u"ExtendContainers");
    std::vector<ComRef<IWbemClassObject>> one;
    one.push_back(tscObject(ns_.get(), many));
    putObjects(big.get(), u"TSCDescriptors", one);
    const Call tooLong = method(tableSpacePath(u"USERSPACE1"), u"ExtendContainers", big.get());
    EXPECT_EQ(tooLong.returned_(u"Operation"), u"AlterTableSpaceContainers");
    EXPECT_EQ(tooLong.returned_(u"StatusCode"), u"87");
    EXPECT_TRUE(recorder.executed().empty()) << recorder.executed().front();
}

TEST_F(TableSpaceClass, MethodsWithoutAPathOrAnUnknownNameAnswerWithoutRunning) {
    const Call unknown = method(tableSpacePath(u"NOSUCH"), u"ListContainers");
    EXPECT_EQ(unknown.status, S_OK);
    EXPECT_EQ(unknown.returned_(u"Operation"), u"sqlbtcq");
    EXPECT_NE(unknown.returned_(u"StatusCode"), u"0") << "no table space is no success";
    EXPECT_TRUE(containers(unknown).empty());
    Variant none;
    ASSERT_FALSE(unknown.objects.empty());
    EXPECT_EQ(unknown.objects[0]->Get(u"Containers", 0, &none, nullptr, nullptr), S_OK);
    EXPECT_EQ(none.vt, VT_NULL);
    // The dispatch routes by the path's class; the handler itself sees an empty one.
    const Call pathless = callOn([&](IWbemObjectSink* s) {
        wmiErrorRecord err{};
        const HRESULT hr = wmiTableSpaceExecMethod(ns_.get(), Text(u""), Text(u"Rename"), 0, nullptr, nullptr, s, &err);
        wmiResetErrorRecord(err);
        return hr;
    });
    EXPECT_EQ(pathless.returned_(u"Operation"), u"ExecMethodAsync");
    EXPECT_EQ(pathless.returned_(u"ParameterInfo"), u"Rename");
    EXPECT_EQ(method(tableSpacePath(u"TS1"), u"GetStatistics").status, WBEM_E_NOT_SUPPORTED);
}

TEST_F(TableSpaceClass, AnotherProcessThroughKvtwmicReachesTheClassWithoutAConnection) {
    const auto run = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv{KVTWMIC};
        argv.insert(argv.end(), args.begin(), args.end());
        return zqtest::ProgramRun(scratch_, "kvtwmic" + std::to_string(++runs_))
            .run(argv, {{"KVT_WBEM_SCHEMA", MGMTPROV_SCHEMA}}, "");
    };
    ASSERT_EQ(run({"register", MGMTPROV_LIBRARY}).status, 0);
    const zqtest::ProgramEnd listed = run({"enum", "JQZKVT_TableSpace"});
    EXPECT_NE(listed.out.find("ExtendedStatus.StatusCode -1024"), std::string::npos) << listed.out << listed.err;
    // The descriptor is read and its clause refused before any request.
    const zqtest::ProgramEnd refused = run(
        {"exec", "JQZKVT_TableSpace", "Create", "Name=TS1",
         "TableSpaceDescriptor=instance of JQZKVT_TableSpaceDescriptor { Type = \"S\"; TSCDescriptors = { instance of "
         "JQZKVT_TableSpaceContainerDescriptor { Containers = { instance of JQZKVT_TableSpaceContainer { Type = \"F\"; "
         "Name = \"f\"; Size = 10; } }; } }; }"});
    EXPECT_NE(refused.out.find("ExtendedStatus.StatusCode -1241\n"), std::string::npos) << refused.out << refused.err;
    EXPECT_NE(refused.out.find("containr[0].sqlctype"), std::string::npos) << refused.out;
    const zqtest::ProgramEnd flags = run({"put", "--flags", "2", "JQZKVT_TableSpace.Name=\"USERSPACE1\""});
    EXPECT_NE(flags.out.find("status 0x8004100C"), std::string::npos) << flags.out << flags.err;
}

}  // namespace
