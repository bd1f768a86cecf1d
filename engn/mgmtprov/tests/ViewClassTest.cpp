// The view class over SAMPLE on the provider's connection: "Create" makes
// the view (its column list, full select and check option; the SQLite
// store refuses a check option), the list in name order, the lookup by a
// key in the client's letters with or without its schema, drop (pg_views
// shows the views on PostgreSQL); the refusals run nothing.
#include "ObjectClassTesting.h"

namespace {

using namespace mgmtprovtest;

class ViewClass : public ObjectClassTest {
protected:
    void SetUp() override {
        ObjectClassTest::SetUp();
        ASSERT_EQ(sql("CREATE TABLE ADM.SALES_T (REGION INTEGER, AMOUNT INTEGER)"), 0);
    }
    Call create(const Props& in) { return method(u"JQZKVT_View", u"Create", u"JQZKVT_View", in); }
};

TEST_F(ViewClass, CreateMakesTheViewWhichTheListAndTheLookupShow) {
    StatementRecorder recorder;
    const Call made = create({T(u"Name", u"sales"), T(u"Schema", u"adm"), TA(u"ColumnName", {u"r", u"a"}),
                              T(u"FullSelect", u"SELECT REGION, AMOUNT FROM ADM.SALES_T WHERE AMOUNT > 0"),
                              T(u"CheckOption", u"N")});
    EXPECT_EQ(made.returned_(u"StatusCode"), u"0") << narrow(made.returned_(u"Description"));
    const Call bare = create({T(u"Name", u"adm.big"), T(u"FullSelect", u"SELECT * FROM ADM.SALES_T")});
    EXPECT_EQ(bare.returned_(u"StatusCode"), u"0") << narrow(bare.returned_(u"Description"));
    EXPECT_EQ(recorder.executed(),
              (std::vector<std::string>{"CREATE VIEW \"ADM\".\"SALES\" (\"R\",\"A\") AS SELECT REGION, AMOUNT FROM "
                                        "ADM.SALES_T WHERE AMOUNT > 0",
                                        "CREATE VIEW \"ADM\".\"BIG\" AS SELECT * FROM ADM.SALES_T"}));

    const Call all = enumerate(u"JQZKVT_View");
    ASSERT_EQ(all.status, S_OK) << narrow(statusOf(all, u"Description"));
    std::vector<std::u16string> names;
    for (const auto& o : all.objects)
        if (property(o.get(), u"Schema") == u"ADM") names.push_back(property(o.get(), u"Name"));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"BIG", u"SALES"}));
    auto found = byName(all);
    EXPECT_NE(property(found[u"SALES"], u"Statement").find(u"AMOUNT > 0"), std::u16string::npos)
        << narrow(property(found[u"SALES"], u"Statement"));

    // adm.sales: schema ADM, view SALES; a bare name in every schema.
    for (const char16_t* key : {u"adm.sales", u"sales"}) {
        const Call one = getPath(u"JQZKVT_View.Name=\"" + std::u16string(key) + u"\"");
        ASSERT_EQ(one.objects.size(), 1u) << narrow(key);
        EXPECT_EQ(property(one.objects[0].get(), u"Name"), u"SALES");
        EXPECT_EQ(property(one.objects[0].get(), u"Schema"), u"ADM");
    }
    EXPECT_TRUE(getPath(u"JQZKVT_View.Name=\"OTHER.SALES\"").objects.empty());
    EXPECT_EQ(catalogRows("count(*)", "VIEWS", "VIEWSCHEMA = 'ADM'"), "2\n");
    if (backend_ == zqtest::Backend::PostgreSQL) {
        EXPECT_EQ(psql("SELECT count(*) FROM pg_views WHERE schemaname = 'adm'"), "2\n");
    }

    recorder.clear();
    const Call dropped = remove(u"JQZKVT_View.Name=\"adm.sales\"");
    EXPECT_EQ(dropped.status, S_OK) << narrow(statusOf(dropped, u"Description"));
    EXPECT_EQ(recorder.executed(), (std::vector<std::string>{"DROP VIEW \"ADM\".\"SALES\""}));
    EXPECT_EQ(catalogRows("count(*)", "VIEWS", "VIEWNAME = 'SALES'"), "0\n");
}

TEST_F(ViewClass, ALocalCheckOptionIsMadeWhereTheStoreHasOne) {
    StatementRecorder recorder;
    expectSql_ = false;
    const Call made = create({T(u"Name", u"POS"), T(u"Schema", u"ADM"),
                              T(u"FullSelect", u"SELECT * FROM ADM.SALES_T WHERE AMOUNT > 0"), T(u"CheckOption", u"L")});
    EXPECT_EQ(recorder.executed(), (std::vector<std::string>{"CREATE VIEW \"ADM\".\"POS\" AS SELECT * FROM ADM.SALES_T "
                                                             "WHERE AMOUNT > 0 WITH LOCAL CHECK OPTION"}));
    if (backend_ == zqtest::Backend::PostgreSQL) {
        EXPECT_EQ(made.returned_(u"StatusCode"), u"0") << narrow(made.returned_(u"Description"));
        EXPECT_EQ(psql("SELECT check_option FROM information_schema.views WHERE table_schema = 'adm' AND "
                       "table_name = 'pos'"),
                  "LOCAL\n");
        EXPECT_EQ(catalogRows("VIEWCHECK", "VIEWS", "VIEWNAME = 'POS'"), "L\n");
    } else {
        EXPECT_EQ(made.returned_(u"StatusCode"), u"-270") << narrow(made.returned_(u"Description"));
        EXPECT_EQ(catalogRows("count(*)", "VIEWS", "VIEWNAME = 'POS'"), "0\n");
    }
}

TEST_F(ViewClass, RefusalsRunNothing) {
    const Props good = {T(u"Name", u"V1"), T(u"Schema", u"ADM"), T(u"FullSelect", u"SELECT * FROM ADM.SALES_T")};
    auto with = [](Props p, Prop more) {
        p.push_back(std::move(more));
        return p;
    };
    struct Case {
        const char* what;
        Props in;
        std::u16string parameter;
    };
    const Case cases[] = {
        {"lower-case option", with(good, T(u"CheckOption", u"c")), u"CheckOption=c"},
        {"other option", with(good, T(u"CheckOption", u"X")), u"CheckOption=X"},
        {"no name", {T(u"FullSelect", u"SELECT 1 FROM ADM.SALES_T")}, u"Name=(null)"},
        {"no select", {T(u"Name", u"V1")}, u"FullSelect=(null)"},
        {"second statement", {T(u"Name", u"V1"), T(u"FullSelect", u"SELECT * FROM ADM.SALES_T; DROP TABLE ADM.SALES_T")},
         u"FullSelect"},
        {"empty column", with(good, TA(u"ColumnName", {u""})), u"ColumnName"},
    };
    for (const Case& c : cases) {
        StatementRecorder recorder;
        const Call made = create(c.in);
        EXPECT_EQ(made.returned_(u"ParameterInfo"), c.parameter) << c.what;
        EXPECT_EQ(made.returned_(u"StatusCode"), u"87") << c.what;
        EXPECT_TRUE(recorder.executed().empty()) << c.what;
    }
    EXPECT_EQ(catalogRows("count(*)", "VIEWS", "VIEWSCHEMA = 'ADM'"), "0\n");
    // Put is not offered; "Export" without its setting is a parameter error.
    EXPECT_EQ(putObject(object(u"JQZKVT_View", {T(u"Name", u"V2")}), 0).returned, WBEM_E_NOT_SUPPORTED);
    const Call exported = method(u"JQZKVT_View.Name=\"ADM.V1\"", u"Export", u"JQZKVT_View", {}, false);
    EXPECT_EQ(exported.status, S_OK);
    EXPECT_EQ(exported.returned_(u"ParameterInfo"), u"ExportSetting=(null)");
}

}  // namespace
