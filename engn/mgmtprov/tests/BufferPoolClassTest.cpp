// The buffer-pool class over SAMPLE, a store database of the back end that
// ZQ_TEST_DB chooses, on the provider's connection: the list with node
// groups and partition sizes, create with each clause, alter from the
// context or (create-or-update of an existing pool) from the instance,
// drop; the statements as the CLI's recorder saw them.
#include <algorithm>

#include "DatabaseClassTesting.h"
#include "StatementRecorder.h"
#include "TableSpaceTesting.h"

namespace {

using namespace mgmtprovtest;

// The name goes in as written, with no folding or escaping. The list test relies on that when it
// asks for bp2 and expects nothing.
std::u16string poolPath(const std::u16string& name) { return u"JQZKVT_BufferPool.Name=\"" + name + u"\""; }

// Fixture on the connected SAMPLE database. Tests describe a pool as a plain Pool value; put turns
// it into a provider instance and sends it, and the readers below turn the returned arrays back
// into vectors that compare directly.
class BufferPoolClass : public DatabaseClassTest {
protected:
    void SetUp() override {
        DatabaseClassTest::SetUp();
        connectSample();
    }
    // A size of -1 or an empty text means that the property isn't set, which leaves 0 and -8 free
    // as page sizes to test. The two with... flags tell an absent array from an empty one, which
    // the vectors alone couldn't.
    struct Pool {
        std::u16string name = {};
        LONG size = -1, pageSize = -1;
        std::u16string storage = {};
        std::vector<std::u16string> groups = {};
        bool withGroups = false;
        std::vector<std::pair<LONG, LONG>> nodes = {};  // NodeNum, Size
        bool withNodes = false;
    };
    // Sets only the properties that the Pool asks for; the rest stay as the class gives them. That
    // is how the refusal cases get their missing Name or Size.
    ComRef<IWbemClassObject> instance(const Pool& p) {
        ComRef<IWbemClassObject> o = instanceOf(ns_.get(), u"JQZKVT_BufferPool");
        if (!p.name.empty()) putText(o.get(), u"Name", p.name);
        if (p.size != -1) putInt(o.get(), u"Size", p.size);
        if (p.pageSize != -1) putInt(o.get(), u"PageSize", p.pageSize);
        if (!p.storage.empty()) putText(o.get(), u"UseExtendedStorage", p.storage);
        if (p.withGroups) {
            Variant v;
            v.vt = VT_ARRAY | VT_BSTR;
            v.parray = SafeArrayCreateVector(VT_BSTR, 0, ULONG(p.groups.size()));
            for (LONG i = 0; i < LONG(p.groups.size()); ++i) {
                BSTR s = SysAllocString(p.groups[size_t(i)].c_str());
                // SafeArrayPutElement stores its own copy of the string, so the local one has to
                // be freed in each turn.
                SafeArrayPutElement(v.parray, &i, s);
                SysFreeString(s);
            }
            EXPECT_EQ(o->Put(u"NodeGroupName", 0, &v, 0), S_OK);
        }
        if (p.withNodes) {
            // Each pair becomes an embedded instance of its own, and the references in this vector
            // keep those alive until putObjects has placed them in the pool.
            std::vector<ComRef<IWbemClassObject>> settings;
            for (const auto& [node, size] : p.nodes) {
                settings.push_back(instanceOf(ns_.get(), u"JQZKVT_BufferPoolSettingForNode"));
                putInt(settings.back().get(), u"NodeNum", node);
                putInt(settings.back().get(), u"Size", size);
            }
            putObjects(o.get(), u"BufferPoolSettingForNode", settings);
        }
        return o;
    }
    // The flags are WMI's: 0 creates or updates, 1 only updates, 2 only creates. The context
    // carries the changed values of an update. The instance is held in a local because the
    // provider is handed a bare pointer to it.
    Call put(const Pool& p, LONG flags, IWbemContext* context = nullptr) {
        ComRef<IWbemClassObject> o = instance(p);
        return callOn([&](IWbemObjectSink* s) { return provider_->PutInstanceAsync(o.get(), flags, context, s); });
    }
    Call list() {
        return callOn([&](IWbemObjectSink* s) {
            return provider_->CreateInstanceEnumAsync(Text(u"JQZKVT_BufferPool"), 0, nullptr, s);
        });
    }
    // Returns an empty vector when the property can't be read or isn't a string array, so a null
    // property and an empty array look alike to the caller.
    static std::vector<std::u16string> strings(IWbemClassObject* o, const char16_t* name) {
        std::vector<std::u16string> out;
        Variant v;
        if (o->Get(name, 0, &v, nullptr, nullptr) != S_OK || v.vt != (VT_ARRAY | VT_BSTR)) return out;
        // The start values make the loop run zero times. An empty vector reports the same bounds,
        // 0 and -1.
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(v.parray, 1, &lower);
        SafeArrayGetUBound(v.parray, 1, &upper);
        for (LONG i = lower; i <= upper; ++i) {
            BSTR s = nullptr;
            // SafeArrayGetElement hands out a copy of the string, which belongs to the caller and
            // is freed after use.
            SafeArrayGetElement(v.parray, &i, &s);
            out.push_back(str(s));
            SysFreeString(s);
        }
        return out;
    }
    // Reads the embedded settings as pairs of texts, partition number and size, in the order of
    // the array; like strings, it answers an empty vector for a null property.
    static std::vector<std::pair<std::u16string, std::u16string>> settings(IWbemClassObject* o) {
        std::vector<std::pair<std::u16string, std::u16string>> out;
        Variant v;
        if (o->Get(u"BufferPoolSettingForNode", 0, &v, nullptr, nullptr) != S_OK || v.vt != (VT_ARRAY | VT_UNKNOWN))
            return out;
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(v.parray, 1, &lower);
        SafeArrayGetUBound(v.parray, 1, &upper);
        for (LONG i = lower; i <= upper; ++i) {
            IUnknown* u = nullptr;
            // The array gives out a counted reference, and QueryInterface adds a second one for s.
            // Releasing u leaves s as the single owner.
            SafeArrayGetElement(v.parray, &i, &u);
            ComRef<IWbemClassObject> s;
            u->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(s.out()));
            u->Release();
            out.emplace_back(property(s.get(), u"NodeNum"), property(s.get(), u"Size"));
        }
        return out;
    }
};

TEST_F(BufferPoolClass, CreateWritesEachClauseInOrder) {
    StatementRecorder recorder;
    // Uses the clauses for size, partitions, page size and storage at once to fix their order. The
    // page size 8 is written as 8 K, and the pair {2, 500} becomes the exception for node 2.
    const Call example = put({.name = u"BP1", .size = 1000, .pageSize = 8, .storage = u"N", .nodes = {{2, 500}},
                              .withNodes = true},
                             2);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(recorder.executed().empty());
    EXPECT_EQ(recorder.executed().back(),
              "CREATE BUFFERPOOL BP1 SIZE 1000 EXCEPT ON NODES (2 SIZE 500) PAGESIZE 8 K NOT EXTENDED STORAGE");
    EXPECT_EQ(example.status, S_OK) << narrow(statusOf(example, u"Description"));
    // The values 4, 0 and -8 are written with K, while 4096 goes out as it is. 100, 33 and 4095
    // are refused before any statement is built for the store, and the refusal quotes the number.
    struct Case {
        LONG pageSize;
        std::string clause;  // empty: refused
    } cases[] = {{4, " PAGESIZE 4 K"}, {4096, " PAGESIZE 4096"}, {0, " PAGESIZE 0 K"}, {-8, " PAGESIZE -8 K"},
                 {100, ""}, {33, ""}, {4095, ""}};
    for (const Case& c : cases) {
        // The drop at the end of the turn before was recorded too, so the list is emptied before
        // the next create is counted.
        recorder.clear();
        const Call made = put({.name = u"BPX", .size = 10, .pageSize = c.pageSize}, 2);
        if (c.clause.empty()) {
            EXPECT_EQ(made.status, WBEM_E_FAILED) << c.pageSize;
            EXPECT_EQ(statusOf(made, u"Operation"), u"CreateBufferPool");
            EXPECT_EQ(statusOf(made, u"ParameterInfo"), u"PageSize=" + wide(std::to_string(c.pageSize)));
            EXPECT_TRUE(recorder.executed().empty()) << c.pageSize;
            continue;
        }
        ASSERT_EQ(recorder.executed().size(), 1u) << c.pageSize;
        EXPECT_EQ(recorder.executed()[0], "CREATE BUFFERPOOL BPX SIZE 10" + c.clause);
        // Every case uses the name BPX, so the pool is dropped again before the next create.
        callOn([&](IWbemObjectSink* s) { return provider_->DeleteInstanceAsync(Text(poolPath(u"BPX")), 0, nullptr, s); });
    }
    // Holds a pool with one thing wrong and the ParameterInfo expected for it. Pool and node-group
    // names stand in the statement without quotes, so a name with further SQL text in it, such as
    // "G1 SIZE 5", is refused and not delimited.
    struct Refusal {
        Pool pool;
        std::u16string parameter;
    } refusals[] = {
        {{.size = 10}, u"Name=(null)"},
        {{.name = u"BPX"}, u"Size=(null)"},
        {{.name = u"BPX", .size = 10, .storage = u"Q"}, u"UseExtendedStorage=Q"},
        {{.name = u"BPX", .size = 10, .nodes = {{1, 5}}, .withNodes = true}, u""},
        {{.name = u"BPX; DROP BUFFERPOOL BP1", .size = 10}, u"Name"},
        {{.name = u"BPX", .size = 10, .groups = {u"G1 SIZE 5"}, .withGroups = true}, u"NodeGroupName"},
    };
    // Cleared once before the loop, so the check after it covers all refusals together.
    recorder.clear();
    for (const Refusal& r : refusals) {
        if (r.parameter.empty()) continue;  // the case of a complete setting below
        const Call refused = put(r.pool, 2);
        EXPECT_EQ(refused.status, WBEM_E_FAILED) << narrow(r.parameter);
        EXPECT_EQ(statusOf(refused, u"ParameterInfo"), r.parameter);
    }
    EXPECT_TRUE(recorder.executed().empty());
    const Call empties = put({.name = u"BP3", .size = 10, .withGroups = true, .withNodes = true}, 2);
    EXPECT_EQ(recorder.executed().back(), "CREATE BUFFERPOOL BP3 SIZE 10") << "empty arrays leave their clauses out";
    EXPECT_EQ(empties.status, S_OK);
    // BP3 exists by now, but the status is about the flags: create-only and update-only can't be
    // asked for together.
    EXPECT_EQ(put({.name = u"BP3", .size = 10}, 3).status, WBEM_E_INVALID_PARAMETER);
}

TEST_F(BufferPoolClass, ThePoolsAreListedWithTheirNodeGroupsAndPartitionSizes) {
    // Two node groups and two partition sizes on one pool, so the list has to gather several
    // catalog rows into one instance.
    ASSERT_EQ(put({.name = u"BP2", .size = 100, .groups = {u"G1", u"G2"}, .withGroups = true, .nodes = {{1, 50}, {3, 70}},
                   .withNodes = true},
                  2)
                  .status,
              S_OK);
    const Call all = list();
    ASSERT_EQ(all.status, S_OK) << narrow(statusOf(all, u"Description"));
    EXPECT_TRUE(all.violations.empty());
    std::map<std::u16string, IWbemClassObject*> byName;
    // The map holds bare pointers into all.objects, so that list must stay alive as long as the
    // map is used.
    for (const auto& o : all.objects) byName[property(o.get(), u"Name")] = o.get();
    // The map folds equal names into one entry. If BP2 came back as two instances, the map would
    // be smaller than the list.
    ASSERT_EQ(byName.size(), all.objects.size()) << "one instance per pool";
    ASSERT_TRUE(byName.count(u"KVTDEFAULTBP"));
    ASSERT_TRUE(byName.count(u"BP2"));
    IWbemClassObject* bp2 = byName[u"BP2"];
    // The rows of one pool come in the back end's order.
    std::vector<std::u16string> groups = strings(bp2, u"NodeGroupName");
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, (std::vector<std::u16string>{u"G1", u"G2"}));
    // Compared without sorting, unlike the groups: partition 1 is expected before partition 3.
    EXPECT_EQ(settings(bp2), (std::vector<std::pair<std::u16string, std::u16string>>{{u"1", u"50"}, {u"3", u"70"}}));
    EXPECT_EQ(property(bp2, u"Size"), u"100");
    // The put gave no page size, so this is the default the store filled in.
    EXPECT_EQ(property(bp2, u"PageSize"), u"4096");
    IWbemClassObject* standard = byName[u"KVTDEFAULTBP"];
    EXPECT_EQ(property(standard, u"Size"), u"1000");
    EXPECT_TRUE(strings(standard, u"NodeGroupName").empty());
    EXPECT_TRUE(settings(standard).empty());

    const Call one = get(provider_.get(), poolPath(u"BP2"));
    ASSERT_EQ(one.objects.size(), 1u);
    EXPECT_EQ(strings(one.objects[0].get(), u"NodeGroupName").size(), 2u);
    // Pool names are matched letter for letter. A wrong case, an unknown name and a path without a
    // key all end in S_OK with no object, where the authority classes answer WBEM_E_NOT_FOUND.
    for (const std::u16string& path : {poolPath(u"bp2"), poolPath(u"NOSUCH"), std::u16string(u"JQZKVT_BufferPool")}) {
        const Call none = get(provider_.get(), path);
        EXPECT_EQ(none.status, S_OK) << narrow(path);
        EXPECT_TRUE(none.objects.empty()) << narrow(path);
    }
    const Call dropped = callOn([&](IWbemObjectSink* s) {
        return provider_->DeleteInstanceAsync(Text(poolPath(u"BP2")), 0, nullptr, s);
    });
    EXPECT_EQ(dropped.status, S_OK) << narrow(statusOf(dropped, u"Description"));
    EXPECT_EQ(catalogRows("BPNAME", "BUFFERPOOLS", "BPNAME = 'BP2'"), "");
}

// An update with flag 1 takes its changes from the context, and the instance only names the pool.
// With flag 0 the instance's own values are applied once the pool turns out to exist. In both,
// each change is a statement of its own, so a later refusal doesn't undo an earlier change.
TEST_F(BufferPoolClass, AlterRunsOneStatementPerChange) {
    // Partition 1 gets a size of its own here, so that the later update from 10 to 20 has a row to
    // change.
    ASSERT_EQ(put({.name = u"BP1", .size = 100, .nodes = {{1, 10}}, .withNodes = true}, 2).status, S_OK);
    StatementRecorder recorder;
    // The contexts below are given the addresses of these values, so the values are named locals
    // that outlive the calls.
    const Value size = Value::i4(2000), name = Value::text(u"BP9");
    const Call sized = put({.name = u"BP1"}, 1, contextOf({{u"Size", &size}}).get());
    EXPECT_EQ(sized.status, S_OK) << narrow(statusOf(sized, u"Description"));
    EXPECT_EQ(recorder.executed(), (std::vector<std::string>{"ALTER BUFFERPOOL BP1 SIZE 2000"}));
    EXPECT_EQ(catalogRows("NPAGES", "BUFFERPOOLS", "BPNAME = 'BP1'"), "2000\n");

    recorder.clear();
    const Value small = Value::i4(300);
    // Size is allowed and Name is not: a pool can't be renamed this way. Size comes first, so its
    // statement has already run when Name is refused.
    const Call named = put({.name = u"BP1"}, 1, contextOf({{u"Size", &small}, {u"Name", &name}}).get());
    EXPECT_EQ(named.status, WBEM_E_FAILED);
    EXPECT_EQ(statusOf(named, u"Operation"), u"AlterBufferPool");
    EXPECT_EQ(statusOf(named, u"ParameterInfo"), u"Name");
    EXPECT_EQ(recorder.executed(), (std::vector<std::string>{"ALTER BUFFERPOOL BP1 SIZE 300"})) << "the change before stays";

    // Create-or-update of the existing pool applies the instance's own values.
    recorder.clear();
    // The create is tried first and fails because BP1 is there; the alter statements follow it,
    // and the call as a whole succeeds.
    const Call updated = put({.name = u"BP1", .size = 400, .pageSize = 8192, .storage = u"N", .groups = {u"G7"},
                              .withGroups = true, .nodes = {{1, 20}}, .withNodes = true},
                             0);
    EXPECT_EQ(updated.status, S_OK) << narrow(statusOf(updated, u"Description"));
    const std::vector<std::string> sent = recorder.executed();
    ASSERT_GE(sent.size(), 2u);
    // rfind from position 0 tests the beginning only. The rest of the create statement is covered
    // by the create test.
    EXPECT_EQ(sent[0].rfind("CREATE BUFFERPOOL BP1", 0), 0u) << sent[0];
    const std::vector<std::string> alters(sent.begin() + 1, sent.end());
    EXPECT_EQ(alters, (std::vector<std::string>{"ALTER BUFFERPOOL BP1 SIZE 400", "ALTER BUFFERPOOL BP1 NOT EXTENDED STORAGE",
                                                "ALTER BUFFERPOOL BP1 NODE 1 SIZE 20"}))
        << "in the instance's property order; node groups and page size are left alone";
    // The instance asked for 8192, yet the page size still reads 4096, so the value was passed
    // over without an error.
    EXPECT_EQ(catalogRows("NPAGES, PAGESIZE", "BUFFERPOOLS", "BPNAME = 'BP1'"), "400|4096\n");
    EXPECT_EQ(catalogRows("NPAGES", "BUFFERPOOLNODES", "NODENUM = 1"), "20\n");

    // Builds a string array with the single element G8. The lambda lets the finished value be
    // const.
    const Value groups = [] {
        Value v;
        v.vt = VT_ARRAY | VT_BSTR;
        v.parray = SafeArrayCreateVector(VT_BSTR, 0, 1);
        LONG i = 0;
        BSTR s = SysAllocString(u"G8");
        SafeArrayPutElement(v.parray, &i, s);
        SysFreeString(s);
        return v;
    }();
    recorder.clear();
    EXPECT_EQ(put({.name = u"BP1"}, 1, contextOf({{u"NodeGroupName", &groups}}).get()).status, S_OK);
    // From the context a node group is added to the pool, while the same property in the instance
    // above was left alone.
    EXPECT_EQ(recorder.executed(), (std::vector<std::string>{"ALTER BUFFERPOOL BP1 ADD NODEGROUP G8"}));
    const Value q = Value::text(u"q");
    // The refused letter is quoted in the case it was given, q and not Q.
    EXPECT_EQ(statusOf(put({.name = u"BP1"}, 1, contextOf({{u"UseExtendedStorage", &q}}).get()), u"ParameterInfo"),
              u"UseExtendedStorage=q");
}

}  // namespace
