// The three constraint classes over SAMPLE on the provider's connection:
// unique and primary keys listed in name order with their key columns;
// checks of one name on two tables each with its own condition; Put makes
// a primary key, a check and a foreign key ON DELETE CASCADE that the
// store's own client shows; the refusals run nothing; the comment comes
// only after a successful ALTER; drop. And the two-key path parser.
#include "ObjectClassTesting.h"
#include "constraints.h"
#include "objectpath.h"

namespace {

using namespace mgmtprovtest;

std::u16string joined(const std::vector<std::u16string>& list) {
    std::u16string out;
    for (const auto& s : list) out += (out.empty() ? u"" : u",") + s;
    return out;
}

std::u16string constraintPath(const char16_t* className, const std::u16string& table, const std::u16string& name) {
    return std::u16string(className) + u".TableName=\"" + table + u"\",Name=\"" + name + u"\"";
}

class ConstraintClass : public ObjectClassTest {};

TEST_F(ConstraintClass, UniqueAndPrimaryKeysAreListedInNameOrderWithAllKeyColumns) {
    ASSERT_EQ(sql("CREATE TABLE ADM.T (A INTEGER NOT NULL, B INTEGER NOT NULL, C INTEGER NOT NULL, "
                  "CONSTRAINT ZPK PRIMARY KEY (B, A), CONSTRAINT AUQ UNIQUE (C))"),
              0);
    const Call all = enumerate(u"JQZKVT_UniqueConstraint");
    ASSERT_EQ(all.status, S_OK) << narrow(statusOf(all, u"Description"));
    std::vector<std::u16string> names;
    for (const auto& o : all.objects)
        if (property(o.get(), u"TableName") == u"T") names.push_back(property(o.get(), u"Name"));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"AUQ", u"ZPK"}));
    auto found = byName(all);
    ASSERT_EQ(found.count(u"ZPK"), 1u);
    EXPECT_EQ(property(found[u"ZPK"], u"Type"), u"P");
    EXPECT_EQ(property(found[u"ZPK"], u"TableSchema"), u"ADM");
    EXPECT_EQ(joined(texts(found[u"ZPK"], u"ColumnName")), u"B,A") << "key order";
    EXPECT_EQ(property(found[u"AUQ"], u"Type"), u"U");
    EXPECT_EQ(joined(texts(found[u"AUQ"], u"ColumnName")), u"C");
    // Neither is a check or a foreign key.
    for (const char16_t* other : {u"JQZKVT_CheckConstraint", u"JQZKVT_ReferentialConstraint"})
        EXPECT_EQ(byName(enumerate(other)).count(u"ZPK"), 0u) << narrow(other);
    // Found by a path in the client's letters, with and without the schema.
    for (const char16_t* table : {u"adm.t", u"t"}) {
        const Call one = getPath(constraintPath(u"JQZKVT_UniqueConstraint", table, u"zpk"));
        ASSERT_EQ(one.objects.size(), 1u) << narrow(table);
        EXPECT_EQ(property(one.objects[0].get(), u"Name"), u"ZPK");
    }
    EXPECT_TRUE(getPath(constraintPath(u"JQZKVT_UniqueConstraint", u"OTHER.T", u"ZPK")).objects.empty());
    const Call noName = getPath(u"JQZKVT_UniqueConstraint.TableName=\"ADM.T\"");
    EXPECT_EQ(statusOf(noName, u"Operation"), u"GetObjectAsync");
}

TEST_F(ConstraintClass, ChecksOfOneNameOnTwoTablesEachKeepTheirCondition) {
    ASSERT_EQ(sql("CREATE TABLE ADM.T1 (A INTEGER, CONSTRAINT CK CHECK (A > 0))"), 0);
    ASSERT_EQ(sql("CREATE TABLE ADM.T2 (A INTEGER, CONSTRAINT CK CHECK (A < 10))"), 0);
    const Call all = enumerate(u"JQZKVT_CheckConstraint");
    ASSERT_EQ(all.status, S_OK) << narrow(statusOf(all, u"Description"));
    std::map<std::u16string, std::u16string> conditions;
    for (const auto& o : all.objects)
        if (property(o.get(), u"Name") == u"CK")
            conditions[property(o.get(), u"TableName")] += property(o.get(), u"CheckCondition") + u";";
    ASSERT_EQ(conditions.size(), 2u);
    EXPECT_NE(conditions[u"T1"].find(u">"), std::u16string::npos) << narrow(conditions[u"T1"]);
    EXPECT_EQ(conditions[u"T1"].find(u"<"), std::u16string::npos) << narrow(conditions[u"T1"]);
    EXPECT_EQ(std::count(conditions[u"T1"].begin(), conditions[u"T1"].end(), u';'), 1);
    EXPECT_NE(conditions[u"T2"].find(u"<"), std::u16string::npos) << narrow(conditions[u"T2"]);
    EXPECT_EQ(std::count(conditions[u"T2"].begin(), conditions[u"T2"].end(), u';'), 1);
    const Call one = getPath(constraintPath(u"JQZKVT_CheckConstraint", u"ADM.T2", u"CK"));
    ASSERT_EQ(one.objects.size(), 1u);
    EXPECT_EQ(property(one.objects[0].get(), u"Type"), u"K");
    EXPECT_NE(property(one.objects[0].get(), u"CheckCondition").find(u"<"), std::u16string::npos);
}

TEST_F(ConstraintClass, PutMakesKeysChecksAndCascadingForeignKeysTheStoreShows) {
    ASSERT_EQ(sql("CREATE TABLE ADM.P (ID INTEGER NOT NULL)"), 0);
    ASSERT_EQ(sql("CREATE TABLE ADM.C (ID INTEGER NOT NULL, PID INTEGER)"), 0);
    StatementRecorder recorder;
    const Call pk = putObject(object(u"JQZKVT_UniqueConstraint", {T(u"Name", u"ppk"), T(u"TableName", u"p"),
                                                                   T(u"TableSchema", u"adm"), T(u"Type", u"P"),
                                                                   TA(u"ColumnName", {u"id"})}),
                              WBEM_FLAG_CREATE_ONLY);
    EXPECT_EQ(pk.status, S_OK) << narrow(statusOf(pk, u"Description"));
    const Call ck = putObject(object(u"JQZKVT_CheckConstraint", {T(u"Name", u"cpos"), T(u"TableName", u"adm.c"),
                                                                  T(u"CheckCondition", u"ID > 0 AND (PID <> 0)")}),
                              0);
    EXPECT_EQ(ck.status, S_OK) << narrow(statusOf(ck, u"Description"));
    const Call fk = putObject(
        object(u"JQZKVT_ReferentialConstraint",
               {T(u"Name", u"cfk"), T(u"TableName", u"c"), T(u"TableSchema", u"adm"), TA(u"ColumnName", {u"pid"}),
                T(u"RefTableName", u"p"), T(u"RefTableSchema", u"adm"), TA(u"RefColumnName", {u"id"}),
                T(u"OnDelete", u"C"), T(u"OnUpdate", u"A"), T(u"Comment", u"child's parent")}),
        0);
    EXPECT_EQ(fk.status, S_OK) << narrow(statusOf(fk, u"Description"));
    EXPECT_EQ(recorder.executed(),
              (std::vector<std::string>{
                  "ALTER TABLE \"ADM\".\"P\" ADD CONSTRAINT \"PPK\" PRIMARY KEY (\"ID\")",
                  "ALTER TABLE \"ADM\".\"C\" ADD CONSTRAINT \"CPOS\" CHECK (ID > 0 AND (PID <> 0))",
                  "ALTER TABLE \"ADM\".\"C\" ADD CONSTRAINT \"CFK\" FOREIGN KEY (\"PID\") REFERENCES \"ADM\".\"P\" "
                  "(\"ID\") ON DELETE CASCADE ON UPDATE NO ACTION",
                  "COMMENT ON CONSTRAINT \"ADM\".\"C\".\"CFK\" IS 'child''s parent'"}));

    EXPECT_EQ(byName(enumerate(u"JQZKVT_UniqueConstraint")).count(u"PPK"), 1u);
    EXPECT_EQ(byName(enumerate(u"JQZKVT_CheckConstraint")).count(u"CPOS"), 1u);
    const Call refs = enumerate(u"JQZKVT_ReferentialConstraint");
    auto found = byName(refs);
    ASSERT_EQ(found.count(u"CFK"), 1u);
    IWbemClassObject* cfk = found[u"CFK"];
    EXPECT_EQ(property(cfk, u"Type"), u"F");
    EXPECT_EQ(joined(texts(cfk, u"ColumnName")), u"PID");
    EXPECT_EQ(property(cfk, u"RefTableName"), u"P");
    EXPECT_EQ(property(cfk, u"RefTableSchema"), u"ADM");
    EXPECT_EQ(property(cfk, u"OnDelete"), u"C");
    EXPECT_EQ(property(cfk, u"Comment"), u"child's parent");

    // The store's own client shows the foreign key, and it cascades.
    if (backend_ == zqtest::Backend::SQLite)
        EXPECT_NE(sqlite("ADM.db", "SELECT \"table\", on_delete FROM pragma_foreign_key_list('C')").find("CASCADE"),
                  std::string::npos);
    else
        EXPECT_EQ(psql("SELECT string_agg(contype::text || CASE WHEN contype = 'f' THEN confdeltype::text ELSE '' END, "
                       "',' ORDER BY contype) FROM pg_constraint WHERE conrelid = 'adm.c'::regclass AND contype IN "
                       "('c','f')"),
                  "c,fc\n");
    ASSERT_EQ(sql("INSERT INTO ADM.P VALUES (1)"), 0);
    ASSERT_EQ(sql("INSERT INTO ADM.C VALUES (5, 1)"), 0);
    ASSERT_EQ(sql("DELETE FROM ADM.P"), 0);
    EXPECT_EQ(catalogRows("count(*)", "TABCONST", "CONSTNAME = 'CFK'"), "1\n");

    recorder.clear();
    const Call dropped = remove(constraintPath(u"JQZKVT_ReferentialConstraint", u"adm.c", u"cfk"));
    EXPECT_EQ(dropped.status, S_OK) << narrow(statusOf(dropped, u"Description"));
    EXPECT_EQ(recorder.executed(), (std::vector<std::string>{"ALTER TABLE \"ADM\".\"C\" DROP CONSTRAINT \"CFK\""}));
    EXPECT_EQ(catalogRows("count(*)", "TABCONST", "CONSTNAME = 'CFK'"), "0\n");
}

TEST_F(ConstraintClass, TheCascadeRemovesTheChildRows) {
    ASSERT_EQ(sql("CREATE TABLE ADM.P (ID INTEGER NOT NULL PRIMARY KEY)"), 0);
    ASSERT_EQ(sql("CREATE TABLE ADM.C (PID INTEGER)"), 0);
    const Call fk = putObject(object(u"JQZKVT_ReferentialConstraint",
                                     {T(u"Name", u"CFK"), T(u"TableName", u"ADM.C"), TA(u"ColumnName", {u"PID"}),
                                      T(u"RefTableName", u"ADM.P"), T(u"OnDelete", u"C")}),
                              0);
    ASSERT_EQ(fk.status, S_OK) << narrow(statusOf(fk, u"Description"));
    ASSERT_EQ(sql("INSERT INTO ADM.P VALUES (1)"), 0);
    ASSERT_EQ(sql("INSERT INTO ADM.C VALUES (1)"), 0);
    ASSERT_EQ(sql("DELETE FROM ADM.P WHERE ID = 1"), 0);
    EXPECT_EQ(backend_ == zqtest::Backend::SQLite ? sqlite("ADM.db", "SELECT count(*) FROM C")
                                                  : psql("SELECT count(*) FROM adm.c"),
              "0\n");
}

TEST_F(ConstraintClass, RefusalsRunNothingAndTheCommentFollowsOnlyASuccessfulAlter) {
    ASSERT_EQ(sql("CREATE TABLE ADM.P (ID INTEGER NOT NULL PRIMARY KEY)"), 0);
    ASSERT_EQ(sql("CREATE TABLE ADM.C (PID INTEGER)"), 0);
    struct Case {
        const char* what;
        const char16_t* className;
        Props props;
        std::u16string parameter;
    };
    const Props fk = {T(u"Name", u"CFK"), T(u"TableName", u"ADM.C"), TA(u"ColumnName", {u"PID"}),
                      T(u"RefTableName", u"ADM.P")};
    auto with = [](Props p, Prop more) {
        p.push_back(std::move(more));
        return p;
    };
    const Case cases[] = {
        {"lower-case rule", u"JQZKVT_ReferentialConstraint", with(fk, T(u"OnDelete", u"c")), u"OnDelete=c"},
        {"update rule", u"JQZKVT_ReferentialConstraint", with(fk, T(u"OnUpdate", u"C")), u"OnUpdate=C"},
        {"no columns", u"JQZKVT_UniqueConstraint", {T(u"Name", u"U1"), T(u"TableName", u"ADM.C")},
         u"ColumnName=(null)"},
        {"no name", u"JQZKVT_CheckConstraint", {T(u"TableName", u"ADM.C"), T(u"CheckCondition", u"PID > 0")},
         u"Name=(null)"},
        {"condition closing the clause", u"JQZKVT_CheckConstraint",
         {T(u"Name", u"K1"), T(u"TableName", u"ADM.C"), T(u"CheckCondition", u"PID > 0) NOT ENFORCED --")},
         u"CheckCondition"},
        {"second statement", u"JQZKVT_CheckConstraint",
         {T(u"Name", u"K1"), T(u"TableName", u"ADM.C"), T(u"CheckCondition", u"PID > 0; DROP TABLE ADM.P")},
         u"CheckCondition"},
        {"long comment", u"JQZKVT_CheckConstraint",
         {T(u"Name", u"K1"), T(u"TableName", u"ADM.C"), T(u"CheckCondition", u"PID > 0"),
          T(u"Comment", std::u16string(256, u'x'))},
         u"Comment"},
    };
    for (const Case& c : cases) {
        StatementRecorder recorder;
        const Call put = putObject(object(c.className, c.props), 0);
        EXPECT_EQ(statusOf(put, u"ParameterInfo"), c.parameter) << c.what;
        EXPECT_EQ(statusOf(put, u"StatusCode"), u"87") << c.what;
        EXPECT_TRUE(recorder.executed().empty()) << c.what;
    }
    EXPECT_EQ(catalogRows("count(*)", "TABCONST", "TABNAME = 'C'"), "0\n");

    // A failed ALTER (no such table) runs no comment.
    StatementRecorder recorder;
    expectSql_ = false;
    const Call failed = putObject(object(u"JQZKVT_CheckConstraint", {T(u"Name", u"K1"), T(u"TableName", u"ADM.NONE"),
                                                                      T(u"CheckCondition", u"PID > 0"),
                                                                      T(u"Comment", u"never")}),
                                  0);
    EXPECT_NE(statusOf(failed, u"StatusCode"), u"0");
    EXPECT_EQ(recorder.executed().size(), 1u);
    // Only creation: an update in place is not offered.
    EXPECT_EQ(putObject(object(u"JQZKVT_CheckConstraint", {T(u"Name", u"K1")}), WBEM_FLAG_UPDATE_ONLY).status,
              WBEM_E_NOT_SUPPORTED);
}

TEST_F(ConstraintClass, ChangeCommentSetsTheRemarksAndWantsAComment) {
    ASSERT_EQ(sql("CREATE TABLE ADM.T (A INTEGER NOT NULL, CONSTRAINT TPK PRIMARY KEY (A))"), 0);
    const std::u16string path = constraintPath(u"JQZKVT_UniqueConstraint", u"adm.t", u"tpk");
    StatementRecorder recorder;
    const Call comment = method(path, u"ChangeComment", u"JQZKVT_UniqueConstraint", {T(u"Comment", u"the 'key'")});
    EXPECT_EQ(comment.returned_(u"StatusCode"), u"0") << narrow(comment.returned_(u"Description"));
    EXPECT_EQ(recorder.executed(),
              (std::vector<std::string>{"COMMENT ON CONSTRAINT \"ADM\".\"T\".\"TPK\" IS 'the ''key'''"}));
    EXPECT_EQ(catalogRows("REMARKS", "TABCONST", "CONSTNAME = 'TPK'"), "the 'key'\n");
    recorder.clear();
    const Call none = method(path, u"ChangeComment", u"JQZKVT_UniqueConstraint", {});
    EXPECT_EQ(none.returned_(u"ParameterInfo"), u"Comment=(null)");
    EXPECT_TRUE(recorder.executed().empty());
    EXPECT_EQ(method(path, u"Create", u"JQZKVT_UniqueConstraint", {}, false).status, WBEM_E_NOT_SUPPORTED);
}

// The two-key path: table and name in any order and letters, dots inside
// values kept, other keys ignored, values past their bytes refused (two
// bytes a character in the 8-bit form) and never cut.
TEST(ConstraintPath, TakesTheTwoKeysApart) {
    struct Case {
        std::u16string path;
        bool ok;
        std::u16string className;
        std::string schema, table, name;
    };
    const std::u16string wide = u"\u00e9";
    auto times = [](const std::u16string& s, int n) {
        std::u16string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    std::string upperWide;
    for (int i = 0; i < 64; ++i) upperWide += "\xc3\xa9";
    const Case cases[] = {
        {u"JQZKVT_CheckConstraint.TableName=\"adm.t\",Name=\"ck\"", true, u"JQZKVT_CheckConstraint", "ADM", "T", "CK"},
        {u"X.name=\"n.1\",TABLENAME=\"s.t.u\"", true, u"X", "S", "T.U", "N.1"},
        {u"X.Other=\"a,b=c\",Name=\"n\"", true, u"X", "", "", "N"},
        {u"X.TableName=\"t\"", true, u"X", "", "T", ""},
        {u"X.TableName=\"t\",Name=\"" + times(wide, 64) + u"\"", true, u"X", "", "T", upperWide},
        {u"X.TableName=\"t\",Name=\"" + times(wide, 65) + u"\"", false, u"", "", "", ""},
        {u"X.TableName=\"" + times(wide, 129) + u"\"", false, u"", "", "", ""},
        {u"X.Name=\"" + std::u16string(300, u'n') + u"\"", false, u"", "", "", ""},
    };
    for (const Case& c : cases) {
        OLECHAR className[kPathWorkUnits] = {};
        wmiConstraintKey key;
        ASSERT_EQ(wmiParseConstraintPath(c.path.c_str(), className, key), c.ok) << narrow(c.path);
        if (!c.ok) continue;
        EXPECT_EQ(std::u16string(className), c.className) << narrow(c.path);
        EXPECT_EQ(key.schema, c.schema) << narrow(c.path);
        EXPECT_EQ(key.table, c.table) << narrow(c.path);
        EXPECT_EQ(key.name, c.name) << narrow(c.path);
    }
    wmiConstraintKey key;
    EXPECT_FALSE(wmiParseConstraintPath(nullptr, nullptr, key));
}

}  // namespace
