// The database-manager configuration class over real test instances: its
// table against the engine's parameter table, GetObject with the instance
// switched for the moment and back (also when a Put fails), the values'
// widths and texts, and PutInstance from the context in one engine call or
// none.
#include <strings.h>

#include <atomic>
#include <thread>

#include "ConfigClassTesting.h"
#include "ServerInstall.h"
#include "instances.h"
#include "kvtfault.h"
#include "programrun.h"
#include "serverconfig.h"
#include "targetpaths.h"
#include "wmiClassTable.h"

namespace {

using namespace mgmtprovtest;
namespace ki = kvt::inst;

// The name goes between the quotes as it is, so it must hold no quote or backslash of its own.
// serverPath("KVTB") gives JQZKVT_DatabaseServerConfig.Name="KVTB".
std::u16string serverPath(const std::string& name) {
    return u"JQZKVT_DatabaseServerConfig.Name=\"" + wide(name) + u"\"";
}

// The engine helpers below read and write whichever instance is current, not the one in name_. A
// test that looks into a second instance calls makeCurrent first and goes back to name_
// afterwards, or its later checks would read the wrong configuration.
class DbmConfigClass : public ConfigClassTest {
protected:
    static std::u16string cutList() {
        std::u16string text;
        for (int i = 0; i < 24; ++i) text += i ? u", DH_3DES_192" : u"DH_3DES_192";
        return text.substr(0, 255);
    }
    // The engine fills the value through an untyped pointer, so T must be exactly as wide as the
    // token's parameter. The failure check is an EXPECT because a gtest ASSERT needs a void
    // function; a failed call returns T's zero value unless the engine wrote something.
    template <class T>
    static T engineValue(uint16_t token) {
        T value{};
        sqlfupd item{token, reinterpret_cast<char*>(&value)};
        sqlca ca{};
        sqlfxsys(1, &item, &ca);
        EXPECT_EQ(ca.sqlcode, 0) << token;
        return value;
    }
    // Also used for the encryption list, whose code bytes end in a zero like a text: codes 1 and 2
    // come back as the two-character string "\x01\x02".
    static std::string engineText(uint16_t token) {
        char text[300] = {};
        sqlfupd item{token, text};
        sqlca ca{};
        sqlfxsys(1, &item, &ca);
        EXPECT_EQ(ca.sqlcode, 0) << token;
        return text;
    }
    // Callers name T explicitly so that the literal's own type doesn't decide how many bytes the
    // engine reads. The ASSERT leaves only this helper: the test goes on after a failed update,
    // with the failure recorded.
    template <class T>
    static void setEngine(uint16_t token, T value) {
        sqlfupd item{token, reinterpret_cast<char*>(&value)};
        sqlca ca{};
        sqlfusys(1, &item, &ca);
        ASSERT_EQ(ca.sqlcode, 0) << token;
    }
    // sqlfupd takes a pointer to non-const characters, hence the copy. snprintf ends the text
    // within the 300 bytes, so at most 299 characters of it reach the engine.
    static void setEngineText(uint16_t token, const char* text) {
        char buffer[300] = {};
        std::snprintf(buffer, sizeof buffer, "%s", text);
        sqlfupd item{token, buffer};
        sqlca ca{};
        sqlfusys(1, &item, &ca);
        ASSERT_EQ(ca.sqlcode, 0) << token;
    }
    // The new values travel in the context and the object put is only identified by its name. A
    // null or empty context therefore means an update with nothing to change.
    Call putContext(const std::string& name, LONG flags, IWbemContext* context) {
        return put(u"JQZKVT_DatabaseServerConfig", wide(name), flags, context);
    }
    // The instance the test starts in. Comparing currentInstance() with it after a call shows
    // whether the provider has switched back.
    std::string name_ = configInstanceName();
};

// Each row is looked up in the engine's table by its token, and the name, width, type and access
// are then compared. A row with the right name but another parameter's token fails here instead of
// reading or changing the wrong parameter.
TEST_F(DbmConfigClass, TheTableAgreesWithTheEnginesParameters) {
    const auto params = wmiServerConfigParams();
    ASSERT_EQ(params.size(), 95u);
    int updatable = 0;
    for (const wmiConfigParam& p : params) {
        const std::string shown = narrow(p.property);
        // The result is dereferenced in all the checks that follow, so a token the engine doesn't
        // know ends the test at once.
        const ki::ParamInfo* info = ki::findParam(ki::ConfigScope::DatabaseManager, int(p.token));
        ASSERT_NE(info, nullptr) << shown;
        // The letters' case may differ between the schema's property and the engine's name, so
        // only the spelling has to agree.
        EXPECT_EQ(strcasecmp(info->name, shown.c_str()), 0) << shown << " is token " << p.token;
        // The width decides how much room a read provides. If it were smaller than the engine's
        // size, the engine would write past the room; if larger, part of the value would be left
        // unset.
        EXPECT_EQ(wmiReadWidth(p), info->size) << shown;
        // Whatever read kind is not named in this chain is expected to be a text. A new kind needs
        // its own branch here, or its rows are compared with the TEXT type.
        const ki::ParamType expected = p.read == wmiReadKind::Unsigned16 ? ki::ParamType::U16
                                       : p.read == wmiReadKind::Signed16 ? ki::ParamType::S16
                                       : p.read == wmiReadKind::Int32    ? ki::ParamType::S32
                                       : p.read == wmiReadKind::Int64    ? ki::ParamType::S64
                                       : p.read == wmiReadKind::Float    ? ki::ParamType::FLOAT
                                       : p.read == wmiReadKind::List     ? ki::ParamType::LIST
                                                                         : ki::ParamType::TEXT;
        EXPECT_EQ(info->type, expected) << shown;
        const bool canUpdate = p.update != wmiUpdateKind::ReadOnly;
        updatable += canUpdate;
        EXPECT_EQ(info->access == ki::ParamAccess::UPDATABLE, canUpdate) << shown;
        // updateMax counts a text's characters without the ending zero, so the update's width must
        // leave at least one byte more. The other updatable kinds have no such slack and must
        // match the engine's size exactly.
        if (p.update == wmiUpdateKind::Text) {
            EXPECT_LE(p.updateMax + 1u, wmiUpdateWidth(p)) << shown;
        } else if (canUpdate) {
            EXPECT_EQ(wmiUpdateWidth(p), info->size) << shown;
        }
        // Every property is one of the schema's.
        ComRef<IWbemClassObject> instance = instanceOf(ns_.get(), u"JQZKVT_DatabaseServerConfig");
        EXPECT_NE(property(instance.get(), p.property), u"<missing>") << shown;
    }
    // With 95 rows in all, this leaves two read-only ones. Adding a parameter means changing the
    // 95 above, and this count too if the parameter can be updated.
    EXPECT_EQ(updatable, 93);
}

TEST_F(DbmConfigClass, ValuesAreShownInTheirWidthsAndTextsByTheTextRule) {
    // The values sit where a wrong width or sign would show: -1 must stay negative in a signed
    // 16-bit parameter, while 65535 in an unsigned one would turn into -1 if it were read as
    // signed.
    setEngine<int16_t>(ki::SQLF_KTN_AGENTPRI, -1);
    setEngine<uint16_t>(ki::SQLF_KTN_INDEXREC, 65535);
    // 0x700000011 is 7 times 2^32 plus 0x11. The property keeps the low 32 bits, so the client
    // sees 17 and the 7 is lost.
    setEngine<int64_t>(ki::SQLF_KTN_INSTANCE_MEMORY, 0x700000011LL);
    setEngine<int32_t>(ki::SQLF_KTN_MAXAGENTS, 12345);
    setEngine<float>(ki::SQLF_KTN_CPUSPEED, 0.5f);
    setEngineText(ki::SQLF_KTN_SVCENAME, "kvtsvc   ");
    setEngineText(ki::SQLF_KTN_DIAGPATH, " /leading/blank");
    setEngineText(ki::SQLF_KTN_TPNAME, "");
    const Call c = get(provider_.get(), serverPath(name_));
    ASSERT_EQ(c.status, S_OK);
    ASSERT_EQ(c.objects.size(), 1u);
    IWbemClassObject* o = c.objects[0].get();
    EXPECT_EQ(property(o, u"Name"), wide(name_));
    EXPECT_EQ(property(o, u"agentpri"), u"-1");
    EXPECT_EQ(property(o, u"indexrec"), u"65535");
    EXPECT_EQ(property(o, u"instance_memory"), u"17") << "the low 32 bits";
    EXPECT_EQ(property(o, u"maxagents"), u"12345");
    // Not set above, since this parameter is read-only; 4 is what the test instance holds.
    EXPECT_EQ(property(o, u"nodetype"), u"4");
    EXPECT_EQ(property(o, u"svcename"), u"kvtsvc") << "trailing blanks go";
    EXPECT_EQ(property(o, u"diagpath"), u"<null>") << "a text starting with a blank";
    EXPECT_EQ(property(o, u"tpname"), u"<null>") << "an empty text";
    // Read as a VARIANT because the text from property() would not tell a 4-byte real from an
    // 8-byte one. 0.5 is exact in binary, so the comparison needs no tolerance.
    Variant cpu;
    ASSERT_EQ(o->Get(u"cpuspeed", 0, &cpu, nullptr, nullptr), S_OK);
    EXPECT_EQ(cpu.vt, VT_R4);
    EXPECT_EQ(cpu.fltVal, 0.5f);
    EXPECT_EQ(property(o, u"dfencryptlist"), u"<null>") << "an empty list";
}

TEST_F(DbmConfigClass, TheEncryptionListShowsItsNamesAndUnknownCodesAddNone) {
    // The list is kept as one byte for each code, ended by a zero, which the literal supplies.
    // Code 2 is shown as DH_DES_56 and code 4 as DH_3DES_192.
    sqlfupd item{ki::SQLF_KTN_DFENCRYPTLIST, const_cast<char*>("\x02\x04")};
    sqlca ca{};
    sqlfusys(1, &item, &ca);
    ASSERT_EQ(ca.sqlcode, 0);
    const Call got = get(provider_.get(), serverPath(name_));
    ASSERT_EQ(got.objects.size(), 1u);
    EXPECT_EQ(property(got.objects[0].get(), u"dfencryptlist"), u"DH_DES_56, DH_3DES_192");

    // The engine keeps only known codes; what another writer might leave is
    // shown without a name for an unknown code and never read past 24 bytes.
    EXPECT_EQ(wmiEncryptionListText("\x01\x09\x03", 24), "NONE, , DH_3DES_128");
    // No zero among the 24 codes, so only the length passed can end the reading.
    const std::string endless(24, '\x04');
    const std::string all = wmiEncryptionListText(endless.data(), endless.size());
    // 24 names of 11 characters and 23 separators of 2 make 264 + 46 = 310 characters.
    EXPECT_EQ(all.size(), 24 * 11 + 23 * 2u);
    // A single unknown code has neither a name nor a neighbour to be separated from, so the text
    // is empty.
    EXPECT_EQ(wmiEncryptionListText("\x07", 24), "");

    // A file holding an unknown code is refused whole by the engine: no instance.
    const ki::ParamInfo* list = ki::findParam(ki::ConfigScope::DatabaseManager, ki::SQLF_KTN_DFENCRYPTLIST);
    ASSERT_NE(list, nullptr);
    // Written straight into the configuration file because an update through the engine would not
    // keep code 9. The explicit length of 4 makes the zero part of the string; without it the
    // string would end after the third code.
    patchConfig(install_.layout().dbmCfg(), list->offset, std::string("\x01\x09\x03\0", 4));
    const Call refused = get(provider_.get(), serverPath(name_));
    EXPECT_TRUE(refused.objects.empty());
    // The engine's read is the step that fails, so the status names it and the client gets no
    // partly filled instance.
    EXPECT_EQ(statusOf(refused, u"Operation"), u"sqlfxsys");
    EXPECT_EQ(refused.status, WBEM_E_INVALID_OPERATION);
}

// A plain TEST, as turning names into codes needs neither an instance nor a provider.
TEST(DbmConfigText, TheTextRuleCutsAtTheWorkBufferAndTheListCodesSplitAtCommasAndBlanks) {
    char codes[24];
    // Names match in any case. The array is not initialised, so reading it as a string below also
    // relies on the conversion writing the ending zero.
    EXPECT_TRUE(wmiEncryptionListCodes("none,dh_des_56", codes, sizeof codes));
    EXPECT_EQ(std::string(codes), "\x01\x02");
    // A run of commas and blanks counts as one separator, and those at either end add no empty
    // name. The codes keep the order of the text: 4, then 1.
    EXPECT_TRUE(wmiEncryptionListCodes(" ,, DH_3DES_192 ,,none  ", codes, sizeof codes));
    EXPECT_EQ(std::string(codes), "\x04\x01");
    // Separators alone are a valid empty list. The true result sets this apart from a refused
    // text.
    EXPECT_TRUE(wmiEncryptionListCodes(" , ", codes, sizeof codes));
    EXPECT_EQ(std::string(codes), "");
    EXPECT_FALSE(wmiEncryptionListCodes("NONE, bogus", codes, sizeof codes));
    // A semicolon does not separate, so the whole text is taken as one name, which is unknown.
    EXPECT_FALSE(wmiEncryptionListCodes("NONE;DH_DES_56", codes, sizeof codes));
    // Two codes and the ending zero need three bytes. The conversion must refuse rather than drop
    // a code or leave out the zero.
    char two[2];
    EXPECT_FALSE(wmiEncryptionListCodes("NONE NONE", two, sizeof two)) << "more codes than room";
}

// The two instances differ in maxagents, 111 against 222, so a reading shows which of them it came
// from. After the calls that need a switch, the current instance has to be name_ again, whether
// they succeeded or not.
TEST_F(DbmConfigClass, GetObjectOfAnotherInstanceSwitchesAndSwitchesBackAlsoWhenAPutFails) {
    ki::InstanceLayout other = mgmtprovtest::addInstance(install_, "KVTB");
    setEngine<int32_t>(ki::SQLF_KTN_MAXAGENTS, 111);
    makeCurrent("KVTB");
    setEngine<int32_t>(ki::SQLF_KTN_MAXAGENTS, 222);
    makeCurrent(name_);

    const Call mine = get(provider_.get(), serverPath(name_));
    ASSERT_EQ(mine.objects.size(), 1u);
    EXPECT_EQ(property(mine.objects[0].get(), u"maxagents"), u"111");
    const Call theirs = get(provider_.get(), serverPath("KVTB"));
    ASSERT_EQ(theirs.objects.size(), 1u) << narrow(statusOf(theirs, u"Description"));
    EXPECT_EQ(property(theirs.objects[0].get(), u"maxagents"), u"222");
    // The current one in other letters: no switch (a lower-case instance does not exist).
    std::string lower = name_;
    // The cast keeps a negative char out of std::tolower, whose behaviour is undefined for one.
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    const Call same = get(provider_.get(), serverPath(lower));
    ASSERT_EQ(same.objects.size(), 1u) << narrow(statusOf(same, u"Description"));
    EXPECT_EQ(property(same.objects[0].get(), u"Name"), wide(lower)) << "the client's letters";
    EXPECT_EQ(property(same.objects[0].get(), u"maxagents"), u"111");
    EXPECT_EQ(currentInstance(), name_);

    // numdb as a boolean in this schema: its Put fails and ends the reading.
    ComRef<kvt::wbem::Namespace> retyped = retypedNamespace("sint32 numdb;", "boolean numdb;");
    ComRef<IWbemServices> p = provider(retyped.get());
    const Call failed = get(p.get(), serverPath("KVTB"));
    EXPECT_EQ(failed.status, WBEM_E_TYPE_MISMATCH);
    EXPECT_TRUE(failed.objects.empty());
    EXPECT_EQ(currentInstance(), name_);
    // A Put that fails by the allocation hook: the copy of a long text's value.
    makeCurrent("KVTB");
    // As UTF-16 the 250 characters take 500 bytes, more than the 480 given to the hook below.
    // Change the two together.
    setEngineText(ki::SQLF_KTN_JDK_PATH, std::string(250, 'j').c_str());
    makeCurrent(name_);
    kvtFaultFailAllocation(1, nullptr, 480);
    const Call hooked = get(provider_.get(), serverPath("KVTB"));
    // Reset before the checks, because the test's own allocations and the calls after it must not
    // meet the fault.
    kvtFaultReset();
    EXPECT_TRUE(FAILED(hooked.status)) << std::hex << hooked.status;
    EXPECT_TRUE(hooked.objects.empty());
    EXPECT_EQ(currentInstance(), name_);
    // Here the switch itself fails: the status names sqlesins, and the current instance must not
    // have been left behind.
    const Call missing = get(provider_.get(), serverPath("NOSUCH"));
    EXPECT_EQ(missing.status, WBEM_E_INVALID_OPERATION);
    EXPECT_EQ(statusOf(missing, u"Operation"), u"sqlesins");
    EXPECT_EQ(currentInstance(), name_);
}

// Calls the class's table entry directly, with each of the three required pointers null in turn.
// The return value alone tells of the refusal; the sink gets neither an object nor a status.
TEST_F(DbmConfigClass, GetObjectRefusesMissingArgumentsWithoutTouchingTheSink) {
    ComRef<kvt::wbem::SinkRecorder> sink = recorder();
    const wmiClassEntry* row = wmiFindClass(u"JQZKVT_DatabaseServerConfig");
    ASSERT_NE(row, nullptr);
    wmiErrorRecord err{};
    Text path(serverPath(name_));
    EXPECT_EQ(row->getObject(nullptr, path, 0, nullptr, sink.get(), &err), WBEM_E_INVALID_PARAMETER);
    EXPECT_EQ(row->getObject(ns_.get(), nullptr, 0, nullptr, sink.get(), &err), WBEM_E_INVALID_PARAMETER);
    EXPECT_EQ(row->getObject(ns_.get(), path, 0, nullptr, nullptr, &err), WBEM_E_INVALID_PARAMETER);
    EXPECT_FALSE(sink->Status().set);
    EXPECT_TRUE(sink->Objects().empty());
}

TEST_F(DbmConfigClass, PutInstanceSendsTheContextInOneCallInItsOrder) {
    const Value agents = Value::i4(400), service = Value::text(u"kvtwmisvc");
    // The trace runs only around this one put, so that what is found in it belongs to this update
    // and not to the reads that follow.
    startTrace();
    // Flag 1 is update only. MAXAGENTS is in other letters than the property, which must still
    // match, and the trace shows the name as the client wrote it.
    const Call c = putContext(name_, 1, contextOf({{u"MAXAGENTS", &agents}, {u"svcename", &service}}).get());
    sqltSetTraceFlags(120, 0);
    EXPECT_EQ(c.status, S_OK) << narrow(statusOf(c, u"Description"));
    EXPECT_EQ(engineValue<int32_t>(ki::SQLF_KTN_MAXAGENTS), 400);
    EXPECT_EQ(engineText(ki::SQLF_KTN_SVCENAME), "kvtwmisvc");
    const std::string trace = traceText();
    const size_t first = trace.find("0x1BC0003A 1BC0003A data probe:1");
    ASSERT_NE(first, std::string::npos) << trace;
    // Both searches start at the probe, so an earlier mention of a name doesn't count. If
    // MAXAGENTS were missing, npos, the largest size_t, would make the comparison below fail as
    // well.
    const size_t agentsAt = trace.find(traceHex(u"MAXAGENTS"), first), serviceAt = trace.find(traceHex(u"svcename"), first);
    ASSERT_NE(serviceAt, std::string::npos);
    EXPECT_LT(agentsAt, serviceAt) << "the context's order";

    // One call: a value the engine refuses (numdb ends at 256) keeps the one before it out too.
    const Value agents2 = Value::i4(500), numdb = Value::i4(9999);
    const Call refused = putContext(name_, 0, contextOf({{u"maxagents", &agents2}, {u"numdb", &numdb}}).get());
    EXPECT_EQ(refused.status, WBEM_E_INVALID_OPERATION);
    EXPECT_EQ(statusOf(refused, u"Operation"), u"sqlfusys");
    // The engine's own SQLCODE is passed on as the status code, unlike the 87 the provider gives
    // for a value it refuses itself.
    EXPECT_EQ(statusOf(refused, u"StatusCode"), u"-5130");
    EXPECT_EQ(engineValue<int32_t>(ki::SQLF_KTN_MAXAGENTS), 400);
}

// A wrong name and a wrong value are told apart: a name that is unknown or read-only gives -5060
// with WBEM_E_INVALID_OPERATION, a value of the wrong type or size gives system code 87 with
// WBEM_E_FAILED.
TEST_F(DbmConfigClass, PutInstanceRefusesBeforeSendingAnything) {
    const Value agents = Value::i4(700), nodeType = Value::i4(1), longService = Value::text(u"sixteen-chars-xx");
    const Value textAgents = Value::text(u"700"), boolean = Value::boolean(true), null = [] {
        Value v;
        v.vt = VT_NULL;
        return v;
    }();
    // The 700 is a whole number but arrives as a real, and is refused by its type without being
    // converted. For the list the status carries the whole text after the name, not just the piece
    // that is unknown.
    const Value badList = Value::text(u"NONE, bogus"), realAgents = Value::r8(700);
    struct Case {
        const char* what;
        const char16_t* name;
        const Value* value;
        HRESULT status;
        std::u16string operation, parameter, code;
    } cases[] = {
        {"a read-only name", u"nodetype", &nodeType, WBEM_E_INVALID_OPERATION, u"UpdateServerConfig", u"nodetype",
         u"-5060"},
        {"an unknown name", u"nosuchparam", &agents, WBEM_E_INVALID_OPERATION, u"UpdateServerConfig", u"nosuchparam",
         u"-5060"},
        {"a text over its maximum", u"svcename", &longService, WBEM_E_FAILED, u"UpdateServerConfig", u"svcename", u"87"},
        {"a number as text", u"maxagents", &textAgents, WBEM_E_FAILED, u"UpdateServerConfig", u"maxagents", u"87"},
        {"a boolean", u"maxagents", &boolean, WBEM_E_FAILED, u"UpdateServerConfig", u"maxagents", u"87"},
        {"a null value", u"maxagents", &null, WBEM_E_FAILED, u"UpdateServerConfig", u"maxagents", u"87"},
        {"a real for an integer", u"maxagents", &realAgents, WBEM_E_FAILED, u"UpdateServerConfig", u"maxagents", u"87"},
        {"a list piece of no name", u"dfencryptlist", &badList, WBEM_E_FAILED, u"UpdateServerConfig",
         u"dfencryptlist=NONE, bogus", u"87"},
    };
    setEngine<int32_t>(ki::SQLF_KTN_MAXAGENTS, 300);
    for (const Case& c : cases) {
        // A valid change stands before the bad one in the context. If the values were sent one by
        // one, or before all were checked, maxagents would be 777 afterwards and not 300.
        const Value first = Value::i4(777);
        const Call call = putContext(name_, 0, contextOf({{u"maxagents", &first}, {c.name, c.value}}).get());
        EXPECT_EQ(call.status, c.status) << c.what;
        EXPECT_EQ(statusOf(call, u"Operation"), c.operation) << c.what;
        EXPECT_EQ(statusOf(call, u"ParameterInfo"), c.parameter) << c.what;
        EXPECT_EQ(statusOf(call, u"StatusCode"), c.code) << c.what;
        EXPECT_EQ(engineValue<int32_t>(ki::SQLF_KTN_MAXAGENTS), 300) << c.what << ": something was sent";
    }
}

TEST_F(DbmConfigClass, ContextValuesOfEachKindReachTheEngineUnchanged) {
    // 100000 does not fit in 16 bits, so a cut to a narrower type would show. instance_memory
    // takes the same 32-bit value into a 64-bit parameter, whose upper half must come out as zero.
    const Value connections = Value::i4(100000), memory = Value::i4(100000), list = Value::text(u"none,dh_des_56");
    // An 8-byte real goes into a 4-byte parameter; 0.25 is exact in both. The byte 200 has its top
    // bit set: widened as a signed byte it would become 65480 in the 16-bit parameter.
    const Value cpu = Value::r8(0.25), agentPri = Value::i2(-1), indexRec = Value::ui1(200);
    const Call c = putContext(name_, 0,
                              contextOf({{u"max_connections", &connections}, {u"instance_memory", &memory},
                                         {u"dfencryptlist", &list}, {u"cpuspeed", &cpu}, {u"agentpri", &agentPri},
                                         {u"indexrec", &indexRec}})
                                  .get());
    ASSERT_EQ(c.status, S_OK) << narrow(statusOf(c, u"Description"));
    EXPECT_EQ(engineValue<int32_t>(ki::SQLF_KTN_MAX_CONNECTIONS), 100000);
    EXPECT_EQ(engineValue<int64_t>(ki::SQLF_KTN_INSTANCE_MEMORY), 100000);
    EXPECT_EQ(engineText(ki::SQLF_KTN_DFENCRYPTLIST), std::string("\x01\x02"));
    EXPECT_EQ(engineValue<float>(ki::SQLF_KTN_CPUSPEED), 0.25f);
    EXPECT_EQ(engineValue<int16_t>(ki::SQLF_KTN_AGENTPRI), -1);
    EXPECT_EQ(engineValue<uint16_t>(ki::SQLF_KTN_INDEXREC), 200);
}

TEST_F(DbmConfigClass, FlagsEmptyContextsAndTheInstanceTheUpdateNames) {
    const Value agents = Value::i4(321);
    // Flag 2 asks to create only, which this class cannot do for a configuration. 0x80 on the next
    // line is no choice between creating and updating and is refused as a bad argument.
    EXPECT_EQ(putContext(name_, 2, contextOf({{u"maxagents", &agents}}).get()).status, WBEM_E_PROVIDER_NOT_CAPABLE);
    EXPECT_EQ(putContext(name_, 0x80, contextOf({{u"maxagents", &agents}}).get()).status, WBEM_E_INVALID_PARAMETER);
    const int32_t before = engineValue<int32_t>(ki::SQLF_KTN_MAXAGENTS);
    // Makes sure that 321 is a real change. If the parameter already held it, the checks for an
    // untouched instance below would prove nothing.
    EXPECT_NE(before, 321);
    EXPECT_EQ(putContext(name_, 1, contextOf({}).get()).status, S_OK);
    EXPECT_EQ(putContext(name_, 1, nullptr).status, S_OK) << "no context: nothing to change";
    EXPECT_EQ(engineValue<int32_t>(ki::SQLF_KTN_MAXAGENTS), before);

    // A name that is the start of the current one's switches to it.
    const std::string shorter = name_.substr(0, name_.size() - 1);
    mgmtprovtest::addInstance(install_, shorter);
    const Call c = putContext(shorter, 1, contextOf({{u"maxagents", &agents}}).get());
    EXPECT_EQ(c.status, S_OK) << narrow(statusOf(c, u"Description"));
    EXPECT_EQ(currentInstance(), name_);
    EXPECT_EQ(engineValue<int32_t>(ki::SQLF_KTN_MAXAGENTS), before) << "the current instance is untouched";
    // engineValue reads the current instance, so the update can only be seen after switching to
    // the instance it was meant for.
    makeCurrent(shorter);
    EXPECT_EQ(engineValue<int32_t>(ki::SQLF_KTN_MAXAGENTS), 321);
    makeCurrent(name_);

    const Call noName = putContext("", 1, contextOf({{u"maxagents", &agents}}).get());
    EXPECT_EQ(noName.status, WBEM_E_FAILED);
    EXPECT_EQ(statusOf(noName, u"ParameterInfo"), u"Name");
    // Nine letters; cut to eight they would be NINECHAR, which could be an instance of its own.
    const Call longName = putContext("NINECHARS", 1, contextOf({{u"maxagents", &agents}}).get());
    EXPECT_EQ(longName.status, WBEM_E_FAILED) << "never cut to another instance's name";
    EXPECT_EQ(statusOf(longName, u"ParameterInfo"), u"Name");
    // This name is well formed, so it gets as far as the switch. The status therefore names the
    // engine call and the instance, where the two names above are reported as a bad Name property.
    const Call unknown = putContext("NOSUCH", 1, contextOf({{u"maxagents", &agents}}).get());
    EXPECT_EQ(statusOf(unknown, u"Operation"), u"sqlesins");
    EXPECT_EQ(statusOf(unknown, u"ParameterInfo"), u"NOSUCH");
    EXPECT_EQ(currentInstance(), name_);
}

}  // namespace

namespace {

using namespace mgmtprovtest;
namespace ki = kvt::inst;

// kvtwmic as its own process: each context value of the command line
// reaches the provider in the VARIANT type it names.
TEST_F(DbmConfigClass, ThroughKvtwmicContextValuesOfEachTypeAreSentOrRefused) {
    zqtest::ScratchFolder runs{"mgmtconfigwmic"};
    int run = 0;
    // Each run gets a number of its own in the shared scratch folder. The schema is passed in the
    // environment of the child process.
    auto kvtwmic = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv{KVTWMIC};
        argv.insert(argv.end(), args.begin(), args.end());
        zqtest::ProgramRun program(runs, "kvtwmic" + std::to_string(++run));
        return program.run(argv, {{"KVT_WBEM_SCHEMA", MGMTPROV_SCHEMA}}, "");
    };
    // The later commands reach the provider through this registration, so nothing after it is
    // worth running if it fails.
    ASSERT_EQ(kvtwmic({"register", MGMTPROV_LIBRARY}).status, 0);
    const std::string path = "JQZKVT_DatabaseServerConfig.Name=\"" + name_ + "\"";
    // A context value is written name=value or name:type=value. Without a type, 400 arrives as an
    // integer and kvtsvc as text: the cases below show that maxagents refuses 12 when it is sent
    // as str.
    const zqtest::ProgramEnd sent = kvtwmic({"put", "--flags", "1", "--ctx", "MAXAGENTS=400", "--ctx",
                                             "svcename=kvtsvc", "--ctx", "cpuspeed:r4=0.5", "--ctx",
                                             "indexrec:ui1=7", "--ctx", "agentpri:i2=-1", path});
    EXPECT_EQ(sent.status, 0) << sent.out << sent.err;
    EXPECT_EQ(engineValue<int32_t>(ki::SQLF_KTN_MAXAGENTS), 400);
    EXPECT_EQ(engineText(ki::SQLF_KTN_SVCENAME), "kvtsvc");
    EXPECT_EQ(engineValue<float>(ki::SQLF_KTN_CPUSPEED), 0.5f);
    EXPECT_EQ(engineValue<uint16_t>(ki::SQLF_KTN_INDEXREC), 7);
    EXPECT_EQ(engineValue<int16_t>(ki::SQLF_KTN_AGENTPRI), -1);
    const zqtest::ProgramEnd shown = kvtwmic({"get", path});
    EXPECT_NE(shown.out.find("maxagents = 400;"), std::string::npos) << shown.out;

    // One or more context arguments with the line of output that shows why they are refused. Where
    // the type is wrong the text alone would look acceptable, as in maxagents:str=12.
    struct Case {
        std::vector<std::string> ctx;
        std::string expected;
    } cases[] = {
        {{"maxagents:r8=5"}, "ExtendedStatus.ParameterInfo maxagents\n"},
        {{"maxagents:bool=TRUE"}, "ExtendedStatus.ParameterInfo maxagents\n"},
        {{"maxagents:null=x"}, "ExtendedStatus.ParameterInfo maxagents\n"},
        {{"maxagents:str=12"}, "ExtendedStatus.ParameterInfo maxagents\n"},
        {{"cpuspeed:i4=1"}, "ExtendedStatus.ParameterInfo cpuspeed\n"},
        {{"svcename=" + std::string(16, 's')}, "ExtendedStatus.ParameterInfo svcename\n"},
        {{"svcename:i4=5"}, "ExtendedStatus.ParameterInfo svcename\n"},
        {{"nodetype=1"}, "ExtendedStatus.StatusCode -5060\n"},
        {{"dfencryptlist=NONE,BOGUS"}, "ExtendedStatus.ParameterInfo dfencryptlist=NONE,BOGUS\n"},
    };
    for (const Case& c : cases) {
        // The valid maxagents=999 comes first, so a part of the context sent before the refusal
        // would replace the 400 set above.
        std::vector<std::string> args{"put", "--flags", "0", "--ctx", "maxagents=999"};
        for (const std::string& value : c.ctx) {
            args.push_back("--ctx");
            args.push_back(value);
        }
        args.push_back(path);
        const zqtest::ProgramEnd refused = kvtwmic(args);
        EXPECT_EQ(refused.status, 2) << c.ctx[0] << "\n" << refused.out << refused.err;
        EXPECT_NE(refused.out.find(c.expected), std::string::npos) << c.ctx[0] << "\n" << refused.out;
        EXPECT_EQ(engineValue<int32_t>(ki::SQLF_KTN_MAXAGENTS), 400) << c.ctx[0] << ": something was sent";
    }
    // 0x80041024 is WBEM_E_PROVIDER_NOT_CAPABLE, the same answer to create only as within the
    // process.
    const zqtest::ProgramEnd createOnly = kvtwmic({"put", "--flags", "2", "--ctx", "maxagents=5", path});
    EXPECT_NE(createOnly.out.find("status 0x80041024"), std::string::npos) << createOnly.out;
}

}  // namespace

namespace {

using namespace mgmtprovtest;
namespace ki = kvt::inst;

// Clients at once: the switch of one never shows in another's reading.
TEST_F(DbmConfigClass, ClientsAtOnceEachReadTheirOwnInstance) {
    mgmtprovtest::addInstance(install_, "KVTB");
    setEngine<int32_t>(ki::SQLF_KTN_MAXAGENTS, 111);
    makeCurrent("KVTB");
    setEngine<int32_t>(ki::SQLF_KTN_MAXAGENTS, 222);
    makeCurrent(name_);
    // The threads only count; the expectations are checked once, after all have ended. The
    // counters are atomic because the six threads share them.
    std::atomic<int> wrong{0}, read{0};
    std::vector<std::thread> clients;
    // Six clients of 25 calls make the 150 checked below. Odd ones read KVTB and even ones the
    // current instance, so calls that need a switch run against calls that need none.
    for (int t = 0; t < 6; ++t)
        clients.emplace_back([&, t] {
            // Each thread sets up its own client call for the account, and it lasts for all 25 of
            // the thread's requests.
            kvt::wbem::ClientCall call{selfAccount()};
            const bool other = t % 2 == 1;
            for (int i = 0; i < 25; ++i) {
                const Call c = get(provider_.get(), serverPath(other ? "KVTB" : name_));
                // The count is tested first, so a call without an object adds to wrong instead of
                // reading past the empty list.
                if (c.objects.size() != 1 || property(c.objects[0].get(), u"maxagents") != (other ? u"222" : u"111"))
                    ++wrong;
                ++read;
            }
        });
    // All threads must have ended before the counters are read and before the locals they hold by
    // reference go away.
    for (std::thread& client : clients) client.join();
    EXPECT_EQ(read.load(), 150);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(currentInstance(), name_);
}

}  // namespace
