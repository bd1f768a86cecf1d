// The database class's Backup, Restore and RollForward over SAMPLE of the
// SQL store that ZQ_TEST_DB chooses: the store keeps no image or log of
// ours, so each utility answers its refusal (-270) in ReturnValue with the
// output object put; the refusals of the media and setting objects (a
// type outside L, C and S, a location or path outside the file roots or
// too long for its field, a table-space name past its 20-byte field, an
// over-long password, named but never shown) reach no utility.
#include <dlfcn.h>

#include "ObjectClassTesting.h"
#include "RegistryKey.h"
#include "sqlu.h"

namespace {

// The roll-forward input block as the utility interface receives it from
// the provider; the call then goes on to the interface itself.
struct RollForwardSeen {
    int calls = 0;
    uint32_t version = 0;
    uint16_t callerAction = 0, allNodeFlag = 0, numNodes = 0, numNodeInfo = 0;
    std::string stopTime;
    std::vector<int16_t> nodes;
    std::vector<std::string> spaces;
    bool spacesNull = true;
};
RollForwardSeen g_rollSeen;

}  // namespace

extern "C" int sqluroll_api(struct sqlurf_input* in, struct sqlurf_output* out, struct sqlca* ca) {
    RollForwardSeen& s = g_rollSeen;
    ++s.calls;
    s.version = in->version;
    s.callerAction = in->callerAction;
    s.allNodeFlag = in->allNodeFlag;
    s.numNodes = in->numNodes;
    s.numNodeInfo = in->numNodeInfo;
    s.stopTime = in->stopTime ? in->stopTime : "<null>";
    s.nodes.assign(in->nodeList, in->nodeList + (in->nodeList ? in->numNodes : 0));
    s.spacesNull = !in->tablespaces;
    s.spaces.clear();
    for (uint32_t i = 0; in->tablespaces && i < in->tablespaces->num_entry; ++i)
        s.spaces.emplace_back(in->tablespaces->tablespace[i].tablespace_entry);
    using Call = int (*)(sqlurf_input*, sqlurf_output*, sqlca*);
    static const auto interface = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "sqluroll_api"));
    return interface(in, out, ca);
}

namespace {

using namespace mgmtprovtest;

class ProviderBackupRestore : public ObjectClassTest {
protected:
    void SetUp() override {
        ObjectClassTest::SetUp();
        root_ = scratch_.folder("images");
        zqwin::RegistryKey key;
        ASSERT_EQ(key.create(u"SOFTWARE\\JQZ\\KVT\\WMI"), 0);
        const std::u16string roots = wide(root_) + u'\0';
        ASSERT_EQ(key.setValue(u"FileRoots", zqwin::RegType::String, roots.data(), roots.size() * 2), 0);
    }
    void TearDown() override {
        zqwin::deleteKey(u"SOFTWARE\\JQZ\\KVT\\WMI");
        ObjectClassTest::TearDown();
    }
    Obj media(const Props& p) { return object(u"JQZKVT_Media", p); }
    Call database(const char16_t* name, const Props& in, const std::u16string& path = u"JQZKVT_Database.Name=\"SAMPLE\"") {
        return method(path, name, u"JQZKVT_Database", in);
    }
    // The output object's property, or "<none>" without the object.
    static std::u16string output(const Call& c, const char16_t* parameter, const char16_t* name) {
        if (c.objects.empty()) return u"<none>";
        Variant v;
        if (c.objects[0]->Get(parameter, 0, &v, nullptr, nullptr) != S_OK || v.vt != VT_UNKNOWN || !v.punkVal)
            return u"<none>";
        ComRef<IWbemClassObject> o;
        v.punkVal->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(o.out()));
        return property(o.get(), name);
    }
    std::string root_;
};

TEST_F(ProviderBackupRestore, AnSqlStoreDatabaseAnswersTheStoresRefusalWithTheOutputPut) {
    const Obj target = media({T(u"Type", u"L"), TA(u"Location", {wide(root_)})});
    const Call backup = database(u"Backup", {O(u"TargetMedia", target)});
    EXPECT_EQ(backup.status, S_OK);
    EXPECT_EQ(backup.returned_(u"StatusCode"), u"-270") << narrow(backup.returned_(u"Description"));
    EXPECT_EQ(backup.returned_(u"Operation"), u"sqlubkp");
    EXPECT_EQ(output(backup, u"BackupOutput", u"TimeStamp"), u"<null>");

    const Call restore = database(u"Restore", {O(u"SourceMedia", target)});
    EXPECT_EQ(restore.returned_(u"StatusCode"), u"-270") << narrow(restore.returned_(u"Description"));
    EXPECT_EQ(restore.returned_(u"Operation"), u"sqlurestore");
    EXPECT_EQ(output(restore, u"RestoreOutput", u"ApplicationId"), u"<null>");
    EXPECT_TRUE(fs::is_empty(root_)) << "nothing written";
}

TEST_F(ProviderBackupRestore, MediaAndSettingRefusalsReachNoUtility) {
    const std::string secret(300, 's');
    struct Case {
        const char* what;
        const char16_t* method;
        Props in;
        std::u16string operation, parameter;
    } const cases[] = {
        {"tape type", u"Backup", {O(u"TargetMedia", media({T(u"Type", u"T")}))}, u"wmiProcessMediaObject", u"Type=T"},
        {"location outside", u"Backup", {O(u"TargetMedia", media({TA(u"Location", {u"/var/tmp"})}))},
         u"wmiProcessMediaObject", u"Location"},
        {"location up and out", u"Restore",
         {O(u"SourceMedia", media({TA(u"Location", {wide(root_ + "/../x")})}))}, u"wmiProcessMediaObject", u"Location"},
        {"location too long", u"Backup",
         {O(u"TargetMedia", media({TA(u"Location", {wide(root_ + "/" + std::string(230, 'l'))})}))},
         u"wmiProcessMediaObject", u"Location"},
        {"table space past its field", u"Backup",
         {O(u"BackupSetting", object(u"JQZKVT_BackupSetting", {TA(u"TableSpaceList", {u"USERSPACE1", u"T123456789012345678901"})}))},
         u"BackupDatabase", u"TableSpaceList"},
        {"table space name holding a NUL (it would end the name early)", u"Backup",
         {O(u"BackupSetting", object(u"JQZKVT_BackupSetting", {TA(u"TableSpaceList", {std::u16string(u"USER\0X", 6)})}))},
         u"BackupDatabase", u"TableSpaceList"},
        {"location holding a NUL", u"Backup",
         {O(u"TargetMedia", media({TA(u"Location", {wide(root_) + std::u16string(u"/a\0/../../etc", 13)})}))},
         u"wmiProcessMediaObject", u"Location"},
        {"password too long", u"Backup",
         {O(u"BackupSetting", object(u"JQZKVT_BackupSetting", {T(u"UserName", u"me"), T(u"Password", wide(secret))}))},
         u"BackupDatabase", u"Password"},
        {"target path outside", u"Restore",
         {O(u"RestoreSetting", object(u"JQZKVT_RestoreSetting", {T(u"TargetPath", u"/etc")}))}, u"RestoreDatabase",
         u"TargetPath"},
        {"report file outside", u"Restore",
         {O(u"RestoreSetting", object(u"JQZKVT_RestoreSetting", {T(u"ReportFile", u"/tmp/report.txt")}))},
         u"RestoreDatabase", u"ReportFile"},
        {"time stamp too long", u"Restore",
         {O(u"RestoreSetting", object(u"JQZKVT_RestoreSetting", {T(u"TimeStamp", u"202612312359590")}))},
         u"RestoreDatabase", u"TimeStamp"},
    };
    for (const Case& c : cases) {
        const Call refused = database(c.method, c.in);
        EXPECT_EQ(refused.status, S_OK) << c.what;
        EXPECT_EQ(refused.returned_(u"StatusCode"), u"87") << c.what << ": " << narrow(refused.returned_(u"Description"));
        EXPECT_EQ(refused.returned_(u"Operation"), c.operation) << c.what;
        EXPECT_EQ(refused.returned_(u"ParameterInfo"), c.parameter) << c.what;
        EXPECT_EQ(narrow(refused.returned_(u"Description")).find("sss"), std::string::npos) << c.what;
    }
    // An empty table-space list and a media object of 'L' with Sessions and
    // no Location pass the conversions: the utility answers.
    const Call fine = database(u"Backup", {O(u"TargetMedia", media({T(u"Type", u"L"), N(u"Sessions", 2)})),
                                           O(u"BackupSetting", object(u"JQZKVT_BackupSetting",
                                                                      {TA(u"TableSpaceList", {})}))});
    EXPECT_NE(fine.returned_(u"StatusCode"), u"87") << narrow(fine.returned_(u"Description"));
    EXPECT_EQ(fine.returned_(u"Operation"), u"sqlubkp");
}

class ProviderRollForward : public ProviderBackupRestore {};

// The input block's defaults without a setting (version 5, stop and end of
// the logs on all nodes, 1000 reply slots, no table spaces), and a
// setting's node list and table spaces as the utility interface gets them.
TEST_F(ProviderRollForward, TheInputBlockReachesTheUtilityWithItsDefaultsAndItsLists) {
    g_rollSeen = RollForwardSeen{};
    (void)database(u"RollForward", {});
    ASSERT_EQ(g_rollSeen.calls, 1);
    EXPECT_EQ(g_rollSeen.version, uint32_t(SQLU_RFWD_VERSION));
    EXPECT_EQ(g_rollSeen.callerAction, SQLUM_ROLLFWD_STOP);
    EXPECT_EQ(g_rollSeen.allNodeFlag, 1);
    EXPECT_EQ(g_rollSeen.numNodeInfo, SQLU_MAX_NODE_INFO);
    EXPECT_EQ(g_rollSeen.stopTime, SQLU_RFWD_END_OF_LOGS);
    EXPECT_TRUE(g_rollSeen.spacesNull);

    const Obj setting = object(u"JQZKVT_RollForwardSetting", {TA(u"TableSpaceList", {u"USERSPACE1", u"TS2"}),
                                                               S16(u"CallerAction", SQLUM_ROLLFWD)});
    Variant nodes;
    nodes.vt = VT_ARRAY | VT_I2;
    nodes.parray = SafeArrayCreateVector(VT_I2, 0, 2);
    for (LONG i = 0; i < 2; ++i) {
        SHORT node = SHORT(2 * i);
        ASSERT_EQ(SafeArrayPutElement(nodes.parray, &i, &node), S_OK);
    }
    ASSERT_EQ(setting->Put(u"NodeList", 0, &nodes, 0), S_OK);
    (void)database(u"RollForward", {O(u"RollForwardSetting", setting)});
    ASSERT_EQ(g_rollSeen.calls, 2);
    EXPECT_EQ(g_rollSeen.callerAction, SQLUM_ROLLFWD);
    EXPECT_EQ(g_rollSeen.allNodeFlag, 0);
    EXPECT_EQ(g_rollSeen.nodes, (std::vector<int16_t>{0, 2}));
    EXPECT_FALSE(g_rollSeen.spacesNull);
    EXPECT_EQ(g_rollSeen.spaces, (std::vector<std::string>{"USERSPACE1", "TS2"}));
}

// Without a setting, and with node list, new log paths and table spaces:
// the store's refusal comes back with the output object and no node
// information; a path outside the roots or a text past its field is
// refused by its name and reaches no utility.
TEST_F(ProviderRollForward, TheStoresRefusalWithTheOutputAndTheRefusalsOfTheSetting) {
    const Call plain = database(u"RollForward", {});
    EXPECT_EQ(plain.status, S_OK);
    EXPECT_EQ(plain.returned_(u"StatusCode"), u"-270") << narrow(plain.returned_(u"Description"));
    EXPECT_EQ(plain.returned_(u"Operation"), u"sqluroll_api");
    EXPECT_EQ(output(plain, u"RollForwardOutput", u"NodeInfo"), u"<null>");
    const Call full = database(
        u"RollForward",
        {O(u"RollForwardSetting",
           object(u"JQZKVT_RollForwardSetting",
                  {T(u"StopTime", u"2026-12-31-00.00.00.000000"), S16(u"CallerAction", 1),
                   OA(u"ChngLogOvrflw", {object(u"JQZKVT_NewLogPath", {S16(u"NodeNum", 0)})}),
                   TA(u"TableSpaceList", {u"USERSPACE1"}), T(u"ExportDir", wide(root_))}))});
    EXPECT_EQ(full.returned_(u"StatusCode"), u"-270") << narrow(full.returned_(u"Description"));
    EXPECT_EQ(full.returned_(u"Operation"), u"sqluroll_api");

    struct Case {
        const char* what;
        Props setting;
        std::u16string parameter;
    } const cases[] = {
        {"overflow log path outside", {T(u"OverflowLogPath", u"/var/log")}, u"OverflowLogPath"},
        {"new log path outside",
         {OA(u"ChngLogOvrflw", {object(u"JQZKVT_NewLogPath", {S16(u"NodeNum", 0), T(u"LogPath", u"/var")})})},
         u"LogPath"},
        {"export folder outside", {T(u"ExportDir", u"/tmp")}, u"ExportDir"},
        {"stop time too long", {T(u"StopTime", u"2026-12-31-00.00.00.0000000")}, u"StopTime"},
        {"table space past its field", {TA(u"TableSpaceList", {std::u16string(20, u'T')})}, u"TableSpaceList"},
        {"password too long", {T(u"Password", std::u16string(256, u's'))}, u"Password"},
    };
    for (const Case& c : cases) {
        const Call refused =
            database(u"RollForward", {O(u"RollForwardSetting", object(u"JQZKVT_RollForwardSetting", c.setting))});
        EXPECT_EQ(refused.returned_(u"StatusCode"), u"87") << c.what;
        EXPECT_EQ(refused.returned_(u"Operation"), u"RollForwardDatabase") << c.what;
        EXPECT_EQ(refused.returned_(u"ParameterInfo"), c.parameter) << c.what;
    }
}

}  // namespace
