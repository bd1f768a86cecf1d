// The trigger class over SAMPLE on the provider's connection: a trigger
// the store made is listed and found (by name alone in every schema),
// commented and dropped; PutInstance and "Create" answer
// WBEM_E_NOT_SUPPORTED.
#include "ObjectClassTesting.h"

namespace {

using namespace mgmtprovtest;

class TriggerClass : public ObjectClassTest {
protected:
    void SetUp() override {
        ObjectClassTest::SetUp();
        ASSERT_EQ(sql("CREATE TABLE ADM.T (C1 INTEGER)"), 0);
        ASSERT_EQ(sql("CREATE TABLE ADM.LOG (C1 INTEGER)"), 0);
        ASSERT_EQ(sql("CREATE TRIGGER ADM.TR1 AFTER INSERT ON ADM.T REFERENCING NEW AS N FOR EACH ROW MODE KVTSQL "
                      "INSERT INTO ADM.LOG VALUES (N.C1)"),
                  0);
    }
};

TEST_F(TriggerClass, TheTriggerIsListedFoundCommentedAndDropped) {
    const Call all = enumerate(u"JQZKVT_Trigger");
    ASSERT_EQ(all.status, S_OK) << narrow(statusOf(all, u"Description"));
    auto found = byName(all);
    ASSERT_EQ(found.count(u"TR1"), 1u);
    IWbemClassObject* tr1 = found[u"TR1"];
    EXPECT_EQ(property(tr1, u"Schema"), u"ADM");
    EXPECT_EQ(property(tr1, u"TableSchema"), u"ADM");
    EXPECT_EQ(property(tr1, u"TableName"), u"T");
    EXPECT_EQ(property(tr1, u"TriggerTime"), u"A");
    EXPECT_EQ(property(tr1, u"TriggerEvent"), u"I");
    EXPECT_EQ(property(tr1, u"Granularity"), u"R");
    EXPECT_EQ(property(tr1, u"Valid"), u"Y");
    EXPECT_EQ(property(tr1, u"Comment"), u"<null>");
    for (const char16_t* key : {u"adm.tr1", u"tr1"})
        EXPECT_EQ(getPath(u"JQZKVT_Trigger.Name=\"" + std::u16string(key) + u"\"").objects.size(), 1u) << narrow(key);
    EXPECT_TRUE(getPath(u"JQZKVT_Trigger.Name=\"OTHER.TR1\"").objects.empty());

    StatementRecorder recorder;
    const Call comment =
        method(u"JQZKVT_Trigger.Name=\"adm.tr1\"", u"ChangeComment", u"JQZKVT_Trigger", {T(u"Comment", u"on 'insert'")});
    EXPECT_EQ(comment.returned_(u"StatusCode"), u"0") << narrow(comment.returned_(u"Description"));
    EXPECT_EQ(recorder.executed(),
              (std::vector<std::string>{"COMMENT ON TRIGGER \"ADM\".\"TR1\" IS 'on ''insert'''"}));
    EXPECT_EQ(catalogRows("REMARKS", "TRIGGERS", "TRIGNAME = 'TR1'"), "on 'insert'\n");

    EXPECT_EQ(method(u"JQZKVT_Trigger.Name=\"ADM.TR1\"", u"Create", u"JQZKVT_Trigger", {}, false).status,
              WBEM_E_NOT_SUPPORTED);
    const Call put = putObject(object(u"JQZKVT_Trigger", {T(u"Name", u"TR2")}), 0);
    EXPECT_EQ(put.returned, WBEM_E_NOT_SUPPORTED);
    EXPECT_FALSE(put.statusSet);

    recorder.clear();
    const Call dropped = remove(u"JQZKVT_Trigger.Name=\"adm.tr1\"");
    EXPECT_EQ(dropped.status, S_OK) << narrow(statusOf(dropped, u"Description"));
    EXPECT_EQ(recorder.executed(), (std::vector<std::string>{"DROP TRIGGER \"ADM\".\"TR1\""}));
    EXPECT_EQ(catalogRows("count(*)", "TRIGGERS", "TRIGNAME = 'TR1'"), "0\n");
    ASSERT_EQ(sql("INSERT INTO ADM.T VALUES (7)"), 0);
    EXPECT_EQ(catalogRows("count(*)", "TRIGGERS"), "0\n");
}

}  // namespace
