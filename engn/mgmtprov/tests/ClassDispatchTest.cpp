// The service object: its interfaces, the routing of the five dispatching
// methods through the class table, the arguments they refuse, and calls
// from several threads at once.
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "MgmtprovTesting.h"
#include "wmiClassTable.h"
#include "wmiProvider.h"

using namespace mgmtprovtest;

namespace {

// What a test handler saw of its call.
struct Seen {
    // Grows over the calls of a test, while the other fields describe the latest call alone.
    int calls = 0;
    IWbemServices* ns = nullptr;
    std::u16string subject;
    // Whether the error record was all zero when the handler received it, before the handler wrote
    // to it.
    bool recordZero = false;
};
// Plain, unsynchronised state: the handlers that write it are for tests that call from a single
// thread.
Seen g_seen;

// Compares the raw bytes, so a pointer, number or character left over anywhere in the record makes
// it false.
bool zeroFilled(const wmiErrorRecord* err) {
    static const wmiErrorRecord zero{};
    return std::memcmp(err, &zero, sizeof zero) == 0;
}

HRESULT seenPath(IWbemServices* ns, const BSTR path, LONG, IWbemContext*, IWbemObjectSink* sink, wmiErrorRecord* err) {
    // The old count is read before the assignment replaces the whole of g_seen. The record is
    // judged here, ahead of the write to err->operation below.
    g_seen = {g_seen.calls + 1, ns, path, zeroFilled(err)};
    // Leaves a string in the record: the dispatch frees it.
    err->operation = SysAllocString(u"left by the handler");
    sink->SetStatus(WBEM_STATUS_COMPLETE, WBEM_S_NO_ERROR, nullptr, nullptr);
    return 0x00041234;  // returned unchanged
}

HRESULT seenPut(IWbemServices* ns, IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink* sink, wmiErrorRecord* err) {
    // This call has no path to note, so a fixed word shows that the put handler was the one
    // reached.
    g_seen = {g_seen.calls + 1, ns, u"put", zeroFilled(err)};
    sink->SetStatus(WBEM_STATUS_COMPLETE, WBEM_S_NO_ERROR, nullptr, nullptr);
    return WBEM_S_NO_ERROR;
}

HRESULT seenExec(IWbemServices* ns, const BSTR path, const BSTR method, LONG, IWbemContext*, IWbemClassObject*,
                 IWbemObjectSink* sink, wmiErrorRecord* err) {
    // Path and method are joined by "#", so a single comparison covers both arguments.
    g_seen = {g_seen.calls + 1, ns, std::u16string(path) + u"#" + method, zeroFilled(err)};
    sink->SetStatus(WBEM_STATUS_COMPLETE, WBEM_S_NO_ERROR, nullptr, nullptr);
    return WBEM_S_NO_ERROR;
}

// Atomic because eight threads raise it at the same time.
std::atomic<int> g_counted{0};

// Counts only calls that came with a cleared record and leaves g_seen alone, which makes it usable
// from several threads.
HRESULT countedPath(IWbemServices*, const BSTR, LONG, IWbemContext*, IWbemObjectSink* sink, wmiErrorRecord* err) {
    if (zeroFilled(err)) ++g_counted;
    sink->SetStatus(WBEM_STATUS_COMPLETE, WBEM_S_NO_ERROR, nullptr, nullptr);
    return 0x00041234;
}

// Gives each test a namespace and a provider initialised with it. Tests may patch one row of the
// global wmiClassTable, which TearDown puts back so that later tests see the real handlers.
class ClassDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen = {};
        ns_ = providerNamespace();
        provider_ = provider(ns_.get());
    }
    // Row `row` answers through the test's handlers for the test's length.
    void serveRow(int row) {
        // There is room for one saved row, so a test may call this once. A second call would
        // overwrite the copy and leave the first row patched for good.
        saved_ = wmiClassTable[size_t(row)];
        savedRow_ = row;
        wmiClassEntry& e = wmiClassTable[size_t(row)];
        e.getObject = seenPath;
        e.deleteInstance = seenPath;
        e.enumInstances = seenPath;
        e.putInstance = seenPut;
        e.execMethod = seenExec;
    }
    void TearDown() override {
        // -1 means that no row was patched and there is nothing to put back.
        if (savedRow_ >= 0) wmiClassTable[size_t(savedRow_)] = saved_;
    }

    ComRef<kvt::wbem::Namespace> ns_;
    ComRef<IWbemServices> provider_;
    wmiClassEntry saved_{};
    // Row held in saved_, or -1 while the table is as the library built it.
    int savedRow_ = -1;
};

TEST_F(ClassDispatch, TheTableHolds22RowsInLookupOrderAndEveryClassIsInTheSchema) {
    EXPECT_EQ(wmiClassCount, 22);
    // Samples the first, a middle and the last of the 22 rows. The order matters to this fixture
    // as well: serveRow takes an index, and the tests below count on row 1 being
    // JQZKVT_DatabaseServer and row 3 JQZKVT_Database.
    EXPECT_EQ(std::u16string(wmiClassTable[0].className), u"JQZKVT_TapeBackupDevice");
    EXPECT_EQ(std::u16string(wmiClassTable[12].className), u"JQZKVT_Column");
    EXPECT_EQ(std::u16string(wmiClassTable[21].className), u"JQZKVT_Trigger");
    // The embedded classes have no row in the table, so their names are gathered separately and
    // join the rows' names for one schema check.
    std::vector<const OLECHAR*> names(wmiEmbeddedClassNames.begin(), wmiEmbeddedClassNames.end());
    for (const wmiClassEntry& e : wmiClassTable) names.push_back(e.className);
    for (const OLECHAR* name : names) {
        ComRef<IWbemClassObject> c;
        EXPECT_EQ(ns_->GetObject(Text(name), 0, nullptr, c.out(), nullptr), S_OK) << narrow(name);
    }
}

TEST_F(ClassDispatch, TheIdentityIsTheInitInterfaceAndOtherInterfacesAreRefused) {
    // other starts as a non-null value, so the null check below proves that the refused query
    // cleared it.
    void *unknown = nullptr, *init = nullptr, *services = nullptr, *other = reinterpret_cast<void*>(1);
    ASSERT_EQ(provider_->QueryInterface(IID_IUnknown, &unknown), S_OK);
    ASSERT_EQ(provider_->QueryInterface(IID_IWbemProviderInit, &init), S_OK);
    ASSERT_EQ(provider_->QueryInterface(IID_IWbemServices, &services), S_OK);
    // COM identifies an object by its IUnknown pointer. Here that is the pointer of the init
    // interface, so comparing a services pointer with it says nothing about identity.
    EXPECT_EQ(unknown, init);
    EXPECT_EQ(services, static_cast<void*>(provider_.get()));
    EXPECT_EQ(provider_->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // The fixture's reference and the three granted queries make 4. The refused query must not add
    // one.
    EXPECT_EQ(refCount(provider_.get()), 4u);
    for (void* p : {unknown, init, services}) static_cast<IUnknown*>(p)->Release();
}

TEST_F(ClassDispatch, InitializeKeepsTheNamespaceWithOneReferenceUntilTheObjectEnds) {
    // The fixture's own provider already refers to the namespace, so the test compares with this
    // count and not with a fixed number.
    const ULONG before = refCount(ns_.get());
    {
        // The inner scope ends this provider before the last check, which is where its reference
        // has to be given back.
        ComRef<IWbemServices> second = provider(ns_.get());
        EXPECT_EQ(refCount(ns_.get()), before + 1);
    }
    EXPECT_EQ(refCount(ns_.get()), before);
}

TEST_F(ClassDispatch, RefusedArgumentsAnswerInvalidParameterAndLeaveTheSinkUntouched) {
    // A provider without a namespace, for the cases that call it before Initialize.
    ComRef<IWbemServices> uninitialised = provider(nullptr);
    ComRef<IWbemClassObject> server = instanceOf(ns_.get(), u"JQZKVT_DatabaseServer");
    Text path(u"JQZKVT_Database.Name=\"SAMPLE\""), cls(u"JQZKVT_Database"), method(u"Connect");
    // The text before the run of A's has 22 characters and the closing quote is one more, hence
    // 262 - 23 = 239 A's. The assertion below catches a change to the text that upsets this sum.
    const std::u16string tooLong = u"JQZKVT_Database.Name=\"" + std::u16string(262 - 23, u'A') + u"\"";
    const std::u16string longClass = std::u16string(256, u'C') + u".K=\"v\"";
    Text overlong(tooLong), longName(longClass);
    ASSERT_EQ(SysStringLen(overlong), 262u);
    struct Case {
        const char* what;
        // The null sink cases ignore the sink they are handed and pass nullptr themselves.
        std::function<HRESULT(IWbemServices*, IWbemObjectSink*)> call;
        // True selects the provider without a namespace, and false the fixture's initialised one,
        // so that with false the refusal cannot come from a missing namespace.
        bool needsNamespace;
    };
    const Case cases[] = {
        {"GetObjectAsync null path", [&](IWbemServices* p, IWbemObjectSink* s) { return p->GetObjectAsync(nullptr, 0, nullptr, s); }, false},
        {"GetObjectAsync null sink", [&](IWbemServices* p, IWbemObjectSink*) { return p->GetObjectAsync(path, 0, nullptr, nullptr); }, false},
        {"GetObjectAsync before Initialize", [&](IWbemServices* p, IWbemObjectSink* s) { return p->GetObjectAsync(path, 0, nullptr, s); }, true},
        {"GetObjectAsync 262 characters", [&](IWbemServices* p, IWbemObjectSink* s) { return p->GetObjectAsync(overlong, 0, nullptr, s); }, false},
        {"GetObjectAsync class of 256", [&](IWbemServices* p, IWbemObjectSink* s) { return p->GetObjectAsync(longName, 0, nullptr, s); }, false},
        {"DeleteInstanceAsync null path", [&](IWbemServices* p, IWbemObjectSink* s) { return p->DeleteInstanceAsync(nullptr, 0, nullptr, s); }, false},
        {"DeleteInstanceAsync before Initialize", [&](IWbemServices* p, IWbemObjectSink* s) { return p->DeleteInstanceAsync(path, 0, nullptr, s); }, true},
        {"ExecMethodAsync null path", [&](IWbemServices* p, IWbemObjectSink* s) { return p->ExecMethodAsync(nullptr, method, 0, nullptr, nullptr, s); }, false},
        {"ExecMethodAsync before Initialize", [&](IWbemServices* p, IWbemObjectSink* s) { return p->ExecMethodAsync(path, method, 0, nullptr, nullptr, s); }, true},
        {"PutInstanceAsync null instance", [&](IWbemServices* p, IWbemObjectSink* s) { return p->PutInstanceAsync(nullptr, 0, nullptr, s); }, false},
        {"PutInstanceAsync null sink", [&](IWbemServices* p, IWbemObjectSink*) { return p->PutInstanceAsync(server.get(), 0, nullptr, nullptr); }, false},
        {"CreateInstanceEnumAsync null class", [&](IWbemServices* p, IWbemObjectSink* s) { return p->CreateInstanceEnumAsync(nullptr, 0, nullptr, s); }, false},
        {"CreateInstanceEnumAsync null sink", [&](IWbemServices* p, IWbemObjectSink*) { return p->CreateInstanceEnumAsync(cls, 0, nullptr, nullptr); }, false},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so a status or object found in it can only come from that
        // call.
        ComRef<kvt::wbem::SinkRecorder> sink = recorder();
        IWbemServices* p = c.needsNamespace ? uninitialised.get() : provider_.get();
        EXPECT_EQ(c.call(p, sink.get()), WBEM_E_INVALID_PARAMETER) << c.what;
        EXPECT_FALSE(sink->Status().set) << c.what;
        EXPECT_TRUE(sink->Objects().empty()) << c.what;
    }
}

TEST_F(ClassDispatch, OperationsAClassDoesNotOfferAreNotSupportedWithoutStatus) {
    ComRef<IWbemClassObject> server = instanceOf(ns_.get(), u"JQZKVT_DatabaseServer");
    ComRef<kvt::wbem::SinkRecorder> put = recorder(), exec = recorder(), table = recorder();
    // The server class has a row but no put, and JQZKVT_Column lacks the two operations tried
    // below. That differs from a class without a row, which ends with success and a status.
    EXPECT_EQ(provider_->PutInstanceAsync(server.get(), 0, nullptr, put.get()), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(provider_->ExecMethodAsync(Text(u"JQZKVT_Column.Name=\"C1\""), Text(u"Alter"), 0, nullptr, nullptr,
                                         exec.get()),
              WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(provider_->CreateInstanceEnumAsync(Text(u"JQZKVT_Column"), 0, nullptr, table.get()), WBEM_E_NOT_SUPPORTED);
    // The refusal reaches the caller through the return value alone; a status on top would report
    // the same call twice.
    for (auto* sink : {put.get(), exec.get(), table.get()}) EXPECT_FALSE(sink->Status().set);
}

TEST_F(ClassDispatch, TheClassNameIsMatchedWithoutCaseAndTheHandlerGetsTheCallAsGiven) {
    // Row 1 is JQZKVT_DatabaseServer, the class that the calls below name in three different
    // spellings.
    serveRow(1);
    ComRef<kvt::wbem::SinkRecorder> sink = recorder();
    Text path(u"jqzkvt_databaseserver.Name=\"KVT1\"");
    // The handler's value differs from WBEM_S_NO_ERROR, so a dispatch that replaced the result
    // with its own success would show here.
    EXPECT_EQ(provider_->GetObjectAsync(path, 0, nullptr, sink.get()), 0x00041234);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.ns, static_cast<IWbemServices*>(ns_.get()));
    // Case is ignored for the lookup only. The handler receives the path in the caller's spelling.
    EXPECT_EQ(g_seen.subject, u"jqzkvt_databaseserver.Name=\"KVT1\"");
    EXPECT_TRUE(g_seen.recordZero);

    struct Case {
        std::function<HRESULT(IWbemObjectSink*)> call;
        std::u16string subject;
    };
    // PutInstanceAsync takes no path, so the row has to be found from the class of this instance.
    ComRef<IWbemClassObject> server = instanceOf(ns_.get(), u"JQZKVT_DatabaseServer");
    const Case cases[] = {
        {[&](IWbemObjectSink* s) { return provider_->DeleteInstanceAsync(Text(u"JQZKVT_DATABASESERVER.Name=\"A\""), 0, nullptr, s); },
         u"JQZKVT_DATABASESERVER.Name=\"A\""},
        {[&](IWbemObjectSink* s) { return provider_->CreateInstanceEnumAsync(Text(u"JQZKVT_DatabaseServer"), 0, nullptr, s); },
         u"JQZKVT_DatabaseServer"},
        {[&](IWbemObjectSink* s) { return provider_->PutInstanceAsync(server.get(), 0, nullptr, s); }, u"put"},
        {[&](IWbemObjectSink* s) {
             // The key value holds a dot of its own. The class name must end at the first dot; a
             // cut at the last one would give JQZKVT_DatabaseServer.Name="A, which no row matches.
             return provider_->ExecMethodAsync(Text(u"JQZKVT_DatabaseServer.Name=\"A.B\""), Text(u"Start"), 0, nullptr, nullptr, s);
         },
         u"JQZKVT_DatabaseServer.Name=\"A.B\"#Start"},
    };
    for (const Case& c : cases) {
        ComRef<kvt::wbem::SinkRecorder> s = recorder();
        const int before = g_seen.calls;
        // The path handlers return 0x00041234 and the others WBEM_S_NO_ERROR. Both have the top
        // bit clear, which is what SUCCEEDED tests.
        EXPECT_TRUE(SUCCEEDED(c.call(s.get())));
        EXPECT_EQ(g_seen.calls, before + 1);
        EXPECT_EQ(g_seen.subject, c.subject);
        // Earlier calls through seenPath left a string in their record, so a zero record here
        // shows that nothing carries over from one call to the next.
        EXPECT_TRUE(g_seen.recordZero);
        EXPECT_TRUE(s->Close().empty());
    }
}

TEST_F(ClassDispatch, AClassNoRowServesEndsAtOnceWithSuccess) {
    // 255 characters of class name and 6 of key make a path of 261, one below the 262 that is
    // refused above. It must pass the length checks and then simply find no row.
    const std::u16string longest = std::u16string(255, u'C') + u".K=\"v\"";
    // The first path has no dot, so the whole text is the class name.
    for (const std::u16string& path : {std::u16string(u"JQZKVT_Nothing"), std::u16string(u"JQZKVT_Nothing.Name=\"x\""), longest}) {
        ComRef<kvt::wbem::SinkRecorder> sink = recorder();
        EXPECT_EQ(provider_->GetObjectAsync(Text(path), 0, nullptr, sink.get()), WBEM_S_NO_ERROR);
        // With no handler to do it, the dispatch itself must set the final status, or the caller
        // would wait for an end that never comes.
        EXPECT_TRUE(sink->Status().set);
        EXPECT_EQ(sink->Status().result, WBEM_S_NO_ERROR);
        EXPECT_EQ(sink->Status().object, nullptr);
        EXPECT_TRUE(sink->Close().empty());
    }
    ComRef<kvt::wbem::SinkRecorder> sink = recorder();
    EXPECT_EQ(provider_->CreateInstanceEnumAsync(Text(u"JQZKVT_Nothing"), 0, nullptr, sink.get()), WBEM_S_NO_ERROR);
    EXPECT_TRUE(sink->Close().empty());
}

TEST_F(ClassDispatch, TheSlotsThatServeNothingAnswerNotSupported) {
    IWbemServices* p = provider_.get();
    // One dummy text fills the string arguments, and the result pointers are null, so a slot has
    // to answer without writing a result.
    Text t(u"x");
    EXPECT_EQ(p->OpenNamespace(t, 0, nullptr, nullptr, nullptr), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(p->CancelAsyncCall(nullptr), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(p->QueryObjectSink(0, nullptr), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(p->GetObject(t, 0, nullptr, nullptr, nullptr), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(p->PutClass(nullptr, 0, nullptr, nullptr), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(p->PutClassAsync(nullptr, 0, nullptr, nullptr), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(p->DeleteClass(t, 0, nullptr, nullptr), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(p->DeleteClassAsync(t, 0, nullptr, nullptr), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(p->CreateClassEnum(t, 0, nullptr, nullptr), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(p->CreateClassEnumAsync(t, 0, nullptr, nullptr), WBEM_E_NOT_SUPPORTED);
    // The synchronous forms are refused although PutInstanceAsync, DeleteInstanceAsync,
    // CreateInstanceEnumAsync and ExecMethodAsync are dispatched.
    EXPECT_EQ(p->PutInstance(nullptr, 0, nullptr, nullptr), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(p->DeleteInstance(t, 0, nullptr, nullptr), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(p->CreateInstanceEnum(t, 0, nullptr, nullptr), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(p->ExecQuery(t, t, 0, nullptr, nullptr), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(p->ExecQueryAsync(t, t, 0, nullptr, nullptr), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(p->ExecNotificationQuery(t, t, 0, nullptr, nullptr), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(p->ExecNotificationQueryAsync(t, t, 0, nullptr, nullptr), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(p->ExecMethod(t, t, 0, nullptr, nullptr, nullptr, nullptr), WBEM_E_NOT_SUPPORTED);
}

// Eight threads make factories and providers and call the dispatch at once;
// the counts end where they began.
TEST_F(ClassDispatch, CallsFromEightThreadsAtOnceKeepTheCountsRight) {
    serveRow(3);
    // Replaces seenPath, whose writes to g_seen would race between the threads. serveRow has
    // already saved the row, so TearDown still restores the real handler.
    wmiClassTable[3].getObject = countedPath;
    g_counted = 0;
    // The fixture's provider is already in this count, so the end is compared with it and not with
    // zero.
    const LONG objectsBefore = wmiObjectCount.load();
    std::vector<std::thread> threads;
    // The threads only count what went wrong, and the test reports the sum after the join.
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Odd threads make a provider of their own each time, even ones share one.
                ComRef<IWbemServices> own = t % 2 ? provider(ns_.get()) : ComRef<IWbemServices>();
                // The four odd threads make and end 4 * 50 = 200 providers while the even ones
                // keep calling the fixture's.
                IWbemServices* target = own ? own.get() : provider_.get();
                ComRef<kvt::wbem::SinkRecorder> sink = recorder();
                if (target->GetObjectAsync(Text(u"JQZKVT_Database.Name=\"SAMPLE\""), 0, nullptr, sink.get()) != 0x00041234)
                    ++failures;
                ComRef<kvt::wbem::SinkRecorder> other = recorder();
                // Mixes a refused call on another row with the served one, so both ways through
                // the dispatch run at the same time.
                if (target->CreateInstanceEnumAsync(Text(u"JQZKVT_Column"), 0, nullptr, other.get()) != WBEM_E_NOT_SUPPORTED)
                    ++failures;
                if (!sink->Close().empty()) ++failures;
            }
        });
    }
    // The counts are final only after the join, and TearDown must not rewrite the table while a
    // thread may still read it.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    // countedPath skips a call whose record was not zero, so fewer than 400 also reveals a record
    // shared between threads.
    EXPECT_EQ(g_counted.load(), 8 * 50);
    EXPECT_EQ(wmiObjectCount.load(), objectsBefore);
}

}  // namespace
