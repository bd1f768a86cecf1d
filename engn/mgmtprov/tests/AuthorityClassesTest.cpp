// The authority classes over SAMPLE on the provider's connection, on the
// back end that ZQ_TEST_DB chooses: PutInstance compares the wanted
// privileges with the catalog and runs exactly the REVOKE and GRANT
// statements the change needs (column privileges included), GetObject and
// EnumInstances show the rows, DeleteInstance revokes them; bad values and
// missing keys run nothing. On PostgreSQL a table grant to a role of the
// server shows natively as well.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "ObjectClassTesting.h"
#include "PackageBind.h"
#include "cliwork.h"

namespace {

using namespace mgmtprovtest;

using Ran = std::vector<std::string>;  // the statements a call ran

// Folds only ASCII a to z and leaves other code units alone, so "mgauth12u" becomes "MGAUTH12U".
// The role test uses it to turn its lower-case role names into the upper-case names it expects in
// statements and catalog rows.
std::u16string upperOf(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return text;
}

// Builds a key path such as JQZKVT_TableAuthority.Name="adm.t",UserName="bob". There is no
// separate schema key, so a caller who wants one writes it into the name before a dot. The values
// go in as they are, without escaping, so a quote inside one would end it early.
std::u16string authPath(const char16_t* className, const std::u16string& name, const std::u16string& user) {
    return std::u16string(className) + u".Name=\"" + name + u"\",UserName=\"" + user + u"\"";
}

// Fixture in which every test starts with a fresh grant target, ADM.T. put and del each wrap one
// provider call and answer the statements it ran, so a test can compare the exact SQL first and
// then ask the catalog for its effect. Within a test the steps build on each other: a put is
// compared with the row that the steps before it left, so reordering them changes the expected
// statements.
class AuthorityClasses : public ObjectClassTest {
protected:
    void SetUp() override {
        ObjectClassTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing runs without
        // the table. The three columns are there for the column privileges, which name C1, C2 and
        // C3.
        ASSERT_EQ(sql("CREATE TABLE ADM.T (C1 INTEGER, C2 INTEGER, C3 INTEGER)"), 0);
    }
    // For tests that need the whole Call, its status texts included, or that keep a recorder of
    // their own; put answers only the statements.
    Obj tableAuthority(const Props& props) { return object(u"JQZKVT_TableAuthority", props); }
    // Puts the instance and answers the statements it ran.
    Ran put(const char16_t* className, const Props& props, HRESULT expected = S_OK, LONG flags = 0) {
        // A new recorder for each call keeps the statements of earlier steps out of the answer, so
        // an empty list means that this one call ran nothing.
        StatementRecorder recorder;
        const Call c = putObject(object(className, props), flags);
        // Not a fatal check: after an unexpected status the statements are still returned, so the
        // caller's comparison fails too and the log shows both the provider's error texts and the
        // SQL that led to them.
        EXPECT_EQ(c.status, expected) << narrow(statusOf(c, u"Description")) << narrow(statusOf(c, u"ParameterInfo"));
        return recorder.executed();
    }
    // The counterpart of put for a key path. The path is printed with a failure because one test
    // deletes by several spellings of the same name.
    Ran del(const std::u16string& path, HRESULT expected = S_OK) {
        StatementRecorder recorder;
        const Call c = remove(path);
        EXPECT_EQ(c.status, expected) << narrow(path) << " " << narrow(statusOf(c, u"Description"));
        return recorder.executed();
    }
};

TEST_F(AuthorityClasses, TablePutRunsOnlyTheChangesAndTheListShowsTheRows) {
    // Gives BOB a row with SELECT at Y, so the first put below is an upgrade of a held privilege
    // and not a first grant.
    ASSERT_EQ(sql("GRANT SELECT ON ADM.T TO USER BOB"), 0);
    const Props bob{T(u"Name", u"t"), T(u"Schema", u"adm"), T(u"UserName", u"bob")};
    // Copies the three keys and appends the values under test, leaving the shared list as it was.
    // The keys are in lower case on purpose: the expected statements show them folded to ADM, T
    // and BOB.
    const auto with = [&](Props more) {
        Props p = bob;
        p.insert(p.end(), more.begin(), more.end());
        return p;
    };
    // Going up from Y to G needs no REVOKE; the same GRANT is repeated with the grant option.
    EXPECT_EQ(put(u"JQZKVT_TableAuthority", with({T(u"SELECT", u"G")})),
              Ran{"GRANT SELECT ON TABLE \"ADM\".\"T\" TO USER \"BOB\" WITH GRANT OPTION"}) << "Y to G";
    EXPECT_EQ(catalogRows("SELECTAUTH", "TABAUTH", "GRANTEE = 'BOB'"), "G\n");
    EXPECT_EQ(put(u"JQZKVT_TableAuthority", with({T(u"SELECT", u"Y")})),
              Ran{"GRANT SELECT ON TABLE \"ADM\".\"T\" TO USER \"BOB\""}) << "G to Y";
    // The plain GRANT above may leave the row at G or bring it to Y. The test doesn't assume
    // either: it reads the letter now held and puts that one back, so the next put surely asks for
    // no change.
    const std::string held = catalogRows("SELECTAUTH", "TABAUTH", "GRANTEE = 'BOB'");
    // held is the letter and a newline, hence the cut to one character. INSERT and CONTROL are
    // given as N and held as N, so they add no REVOKE: a given value counts only when it differs
    // from the row.
    EXPECT_EQ(put(u"JQZKVT_TableAuthority", with({T(u"SELECT", held.substr(0, 1).c_str() == std::string("G") ? u"G" : u"Y"),
                                                  T(u"INSERT", u"N"), T(u"CONTROL", u"N")})),
              Ran{}) << "all values as held";
    // Three changes give two statements, the REVOKE first. The two new privileges share one GRANT,
    // listed as DELETE,INSERT although the test sets INSERT first, so the list doesn't follow the
    // order of the Put calls.
    EXPECT_EQ(put(u"JQZKVT_TableAuthority", with({T(u"INSERT", u"Y"), T(u"DELETE", u"Y"), T(u"SELECT", u"N")})),
              (Ran{"REVOKE SELECT ON TABLE \"ADM\".\"T\" FROM USER \"BOB\"",
                     "GRANT DELETE,INSERT ON TABLE \"ADM\".\"T\" TO USER \"BOB\""}));
    // Without Schema the name stands alone (the grantee has no row here, and
    // the table is not in the default schema: the store refuses it).
    EXPECT_EQ(put(u"JQZKVT_TableAuthority", {T(u"Name", u"T"), T(u"UserName", u"public"), T(u"SELECT", u"Y")},
                  WBEM_E_INVALID_OPERATION),
              Ran{"GRANT SELECT ON TABLE \"T\" TO PUBLIC"});
    // Without a Schema property the name is split at its dot, and both parts are quoted
    // separately. The grantee "public" becomes the bare keyword PUBLIC, with neither USER nor
    // quotes.
    EXPECT_EQ(put(u"JQZKVT_TableAuthority", {T(u"Name", u"ADM.T"), T(u"UserName", u"public"), T(u"SELECT", u"Y")}),
              Ran{"GRANT SELECT ON TABLE \"ADM\".\"T\" TO PUBLIC"});
    // BOB's row survives the loss of SELECT because DELETE and INSERT are still held. PUBLIC is
    // stored with grantee type G.
    EXPECT_EQ(catalogRows("GRANTEE, GRANTEETYPE, DELETEAUTH, INSERTAUTH, SELECTAUTH", "TABAUTH",
                          "TABNAME = 'T' AND GRANTEE IN ('BOB', 'PUBLIC')"),
              "BOB|U|Y|Y|N\nPUBLIC|G|N|N|Y\n");

    // The read accepts the lower-case, dotted name and the lower-case user, and the instance comes
    // back with the catalog's spelling and with name and schema in separate properties.
    const Call one = getPath(authPath(u"JQZKVT_TableAuthority", u"adm.t", u"bob"));
    ASSERT_EQ(one.status, S_OK);
    ASSERT_EQ(one.objects.size(), 1u);
    IWbemClassObject* row = one.objects[0].get();
    EXPECT_EQ(property(row, u"UserName"), u"BOB");
    EXPECT_EQ(property(row, u"UserType"), u"U");
    EXPECT_EQ(property(row, u"Name"), u"T");
    EXPECT_EQ(property(row, u"Schema"), u"ADM");
    EXPECT_EQ(property(row, u"INSERT"), u"Y");
    EXPECT_EQ(property(row, u"SELECT"), u"N");
    EXPECT_EQ(elements(row, u"ColumnAuthority", {u"ColumnName"}), u"") << "an empty array";
    const Call all = enumerate(u"JQZKVT_TableAuthority");
    ASSERT_EQ(all.status, S_OK);
    std::vector<std::u16string> grantees;
    // The enumeration isn't limited to this test's table, so only the rows of T are kept. The
    // order and the counts are then checked on those, with one row expected for each grantee.
    for (const auto& o : all.objects)
        if (property(o.get(), u"Name") == u"T") grantees.push_back(property(o.get(), u"UserName"));
    EXPECT_TRUE(std::is_sorted(grantees.begin(), grantees.end())) << "by grantee";
    EXPECT_EQ(std::count(grantees.begin(), grantees.end(), u"BOB"), 1);
    EXPECT_EQ(std::count(grantees.begin(), grantees.end(), u"PUBLIC"), 1);
    EXPECT_EQ(getPath(authPath(u"JQZKVT_TableAuthority", u"ADM.T", u"NOBODY")).status, WBEM_E_NOT_FOUND);
    EXPECT_EQ(getPath(u"JQZKVT_TableAuthority").status, WBEM_E_NOT_FOUND) << "no keys";

    // Deleting the instance takes everything from one grantee with ALL PRIVILEGES and doesn't list
    // what the row holds. The catalog check after it shows that BOB's row on the same table is
    // untouched.
    EXPECT_EQ(del(authPath(u"JQZKVT_TableAuthority", u"adm.t", u"public")),
              Ran{"REVOKE ALL PRIVILEGES ON TABLE \"ADM\".\"T\" FROM PUBLIC"});
    EXPECT_EQ(catalogRows("GRANTEE", "TABAUTH", "TABNAME = 'T' AND GRANTEE IN ('BOB', 'PUBLIC')"), "BOB\n");
}

// Follows the embedded column elements through four puts on one row. The table-wide REFERENCES or
// UPDATE value decides whether the elements count: with N, or with no value and N in the row, they
// become column lists; with Y they are passed over.
TEST_F(AuthorityClasses, ColumnElementsBecomeReferencesAndUpdateColumnLists) {
    ASSERT_EQ(sql("GRANT INSERT ON ADM.T TO USER BOB"), 0);  // a row to compare with
    const Props bob{T(u"Name", u"T"), T(u"Schema", u"ADM"), T(u"UserName", u"BOB")};
    // Type R ends up in a REFERENCES list and U in an UPDATE list. Grantable G asks for the grant
    // option and N for a plain grant.
    const auto element = [&](const char16_t* column, const char16_t* type, const char16_t* grantable) {
        return object(u"JQZKVT_ColumnAuthority",
                      {T(u"ColumnName", column), T(u"PrivilegeType", type), T(u"Grantable", grantable)});
    };
    const auto with = [&](Props more) {
        Props p = bob;
        p.insert(p.end(), more.begin(), more.end());
        return p;
    };
    // REFERENCES is already N in the row, so nothing is revoked and the element alone supplies the
    // column list. It joins SELECT in one GRANT since neither wants the grant option, and c1 is
    // folded to C1.
    EXPECT_EQ(put(u"JQZKVT_TableAuthority",
                  with({T(u"REFERENCES", u"N"), T(u"SELECT", u"Y"), OA(u"ColumnAuthority", {element(u"c1", u"R", u"N")})})),
              Ran{"GRANT SELECT,REFERENCES(\"C1\") ON TABLE \"ADM\".\"T\" TO USER \"BOB\""});
    // Two elements of the same type and the same grantable value are merged into one list, C1 and
    // C2 in one statement.
    EXPECT_EQ(put(u"JQZKVT_TableAuthority",
                  with({OA(u"ColumnAuthority", {element(u"C1", u"U", u"G"), element(u"C2", u"U", u"G")})})),
              Ran{"GRANT UPDATE(\"C1\",\"C2\") ON TABLE \"ADM\".\"T\" TO USER \"BOB\" WITH GRANT OPTION"})
        << "UPDATE absent: the row's N";
    EXPECT_EQ(put(u"JQZKVT_TableAuthority",
                  with({T(u"REFERENCES", u"Y"), T(u"UPDATE", u"Y"), OA(u"ColumnAuthority", {element(u"C3", u"R", u"N")})})),
              Ran{"GRANT REFERENCES,UPDATE ON TABLE \"ADM\".\"T\" TO USER \"BOB\""})
        << "the elements are ignored for a wanted Y";
    // The put before left REFERENCES at Y for the whole table. Narrowing it to C3 therefore takes
    // two steps: the table-wide privilege is revoked, then the column is granted.
    EXPECT_EQ(put(u"JQZKVT_TableAuthority",
                  with({T(u"REFERENCES", u"N"), OA(u"ColumnAuthority", {element(u"C3", u"R", u"N")})})),
              (Ran{"REVOKE REFERENCES ON TABLE \"ADM\".\"T\" FROM USER \"BOB\"",
                     "GRANT REFERENCES(\"C3\") ON TABLE \"ADM\".\"T\" TO USER \"BOB\""}));
    // C1's R row comes from the first put, the two U rows from the second and C3's from the last.
    // The table-wide REVOKE of REFERENCES between them didn't remove C1's row, and the table-wide
    // UPDATE left the column rows as they were.
    EXPECT_EQ(catalogRows("COLNAME, PRIVTYPE, GRANTABLE", "COLAUTH", "GRANTEE = 'BOB'"),
              "C1|R|N\nC1|U|G\nC2|U|G\nC3|R|N\n");
    const Call one = getPath(authPath(u"JQZKVT_TableAuthority", u"ADM.T", u"BOB"));
    ASSERT_EQ(one.objects.size(), 1u);
    std::u16string columns = elements(one.objects[0].get(), u"ColumnAuthority", {u"ColumnName", u"PrivilegeType", u"Grantable"});
    // The order of the elements isn't fixed, so the text isn't compared as a whole. Four entries
    // of 6 characters and three separators make 27; with that length and each entry found below,
    // there is no room for a fifth.
    EXPECT_EQ(columns.size(), std::u16string(u"C1 R N;C1 U G;C2 U G;C3 R N").size()) << narrow(columns);
    for (const char16_t* e : {u"C1 R N", u"C1 U G", u"C2 U G", u"C3 R N"})
        EXPECT_NE(columns.find(e), std::u16string::npos) << narrow(e);
    // For a user the REVOKE ALL form has no USER before the name, unlike the single REVOKE
    // statements above. A group needs its keyword, as the role test shows.
    EXPECT_EQ(del(authPath(u"JQZKVT_TableAuthority", u"ADM.T", u"BOB")),
              Ran{"REVOKE ALL PRIVILEGES ON TABLE \"ADM\".\"T\" FROM \"BOB\""});
    EXPECT_EQ(catalogRows("count(*)", "TABAUTH", "GRANTEE = 'BOB'"), "0\n");
}

// Refusals have to come before the first statement. Several cases pair a good value with a bad
// one, such as CONNECT=Y with DBADM=G or INSERT=Y with SELECT=Q, so a put that granted while it
// was still checking would leave a statement in the recorder.
TEST_F(AuthorityClasses, BadValuesMissingKeysAndFlagsRunNothing) {
    // With the index in place, a refusal of the index cases can't come from a missing object.
    ASSERT_EQ(sql("CREATE INDEX ADM.I1 ON ADM.T (C1)"), 0);
    // parameter is the text expected in ParameterInfo: name and value for a bad letter, "(null)"
    // for a missing key, the name alone for a text that is too long. When it is empty, only the
    // call's status is compared.
    struct Case {
        const char* what;
        const char16_t* className;
        Props props;
        LONG flags;
        HRESULT status;
        std::u16string parameter;
    };
    const Case cases[] = {
        {"index X", u"JQZKVT_IndexAuthority", {T(u"Name", u"I1"), T(u"Schema", u"ADM"), T(u"UserName", u"BOB"),
                                                T(u"CONTROL", u"X")}, 0, WBEM_E_FAILED, u"CONTROL=X"},
        {"index G", u"JQZKVT_IndexAuthority", {T(u"Name", u"I1"), T(u"UserName", u"BOB"), T(u"CONTROL", u"G")}, 0,
         WBEM_E_FAILED, u"CONTROL=G"},
        {"database G", u"JQZKVT_DatabaseAuthority", {T(u"UserName", u"BOB"), T(u"CONNECT", u"Y"), T(u"DBADM", u"G")},
         1, WBEM_E_FAILED, u"DBADM=G"},
        {"table Q", u"JQZKVT_TableAuthority", {T(u"Name", u"T"), T(u"UserName", u"BOB"), T(u"INSERT", u"Y"),
                                                T(u"SELECT", u"Q")}, 2, WBEM_E_FAILED, u"SELECT=Q"},
        {"no grantee", u"JQZKVT_TableAuthority", {T(u"Name", u"T"), T(u"SELECT", u"Y")}, 0, WBEM_E_FAILED,
         u"UserName=(null)"},
        {"no name", u"JQZKVT_PackageAuthority", {T(u"UserName", u"BOB"), T(u"BIND", u"Y")}, 0, WBEM_E_FAILED,
         u"Name=(null)"},
        {"no database grantee", u"JQZKVT_DatabaseAuthority", {T(u"CONNECT", u"Y")}, 0, WBEM_E_FAILED,
         u"UserName=(null)"},
        {"a 128-byte grantee", u"JQZKVT_TableAuthority", {T(u"Name", u"T"), T(u"UserName", std::u16string(128, u'B')),
                                                           T(u"SELECT", u"Y")}, 0, WBEM_E_FAILED, u"UserName"},
        {"a 129-byte column", u"JQZKVT_TableAuthority",
         {T(u"Name", u"T"), T(u"UserName", u"BOB"),
          T(u"REFERENCES", u"N"),
          OA(u"ColumnAuthority", {object(u"JQZKVT_ColumnAuthority", {T(u"ColumnName", std::u16string(129, u'C')),
                                                                     T(u"PrivilegeType", u"R")})})},
         0, WBEM_E_FAILED, u"JQZKVT_ColumnAuthority.ColumnName"},
        {"flags 3", u"JQZKVT_TableSpaceAuthority", {T(u"Name", u"USERSPACE1"), T(u"UserName", u"BOB"),
                                                     T(u"USE", u"Y")}, 3, WBEM_E_INVALID_PARAMETER, u""},
    };
    // One recorder spans all the puts and deletes below, so a single check for an empty list
    // covers every case.
    StatementRecorder recorder;
    for (const Case& c : cases) {
        const Call put = putObject(object(c.className, c.props), c.flags);
        EXPECT_EQ(put.status, c.status) << c.what;
        if (!c.parameter.empty()) {
            EXPECT_EQ(statusOf(put, u"Operation"), u"UpdateAuthority") << c.what;
            EXPECT_EQ(statusOf(put, u"ParameterInfo"), c.parameter) << c.what;
            EXPECT_EQ(statusOf(put, u"StatusCode"), u"87") << c.what;
        }
    }
    // The first path lacks the grantee, the second the index name and the third has no key at all.
    // A refused delete reports the whole path in ParameterInfo, where a refused put names the
    // property.
    for (const char16_t* path : {u"JQZKVT_TableAuthority.Name=\"T\"", u"JQZKVT_IndexAuthority.UserName=\"BOB\"",
                                 u"JQZKVT_DatabaseAuthority"}) {
        const Call c = remove(path);
        EXPECT_EQ(c.status, WBEM_E_FAILED) << narrow(path);
        EXPECT_EQ(statusOf(c, u"Operation"), u"DeleteInstanceAsync");
        EXPECT_EQ(statusOf(c, u"ParameterInfo"), path);
    }
    // A grantee with quotes is one delimited name: it adds nothing to the statement.
    const std::vector<std::string> before = recorder.executed();
    // Checked before the next put, which goes to the same recorder and does run a statement.
    EXPECT_TRUE(before.empty());
    const Call hostile = putObject(tableAuthority({T(u"Name", u"T"), T(u"Schema", u"ADM"),
                                                   T(u"UserName", u"X\" , USER \"EVE"), T(u"SELECT", u"Y")}),
                                   0);
    // Each quote inside the grantee is doubled, so X" , USER "EVE is written as "X"" , USER ""EVE"
    // and stays one name. Since the recorder was empty until here, this is also the only statement
    // of the whole test.
    EXPECT_EQ(recorder.executed(), Ran{"GRANT SELECT ON TABLE \"ADM\".\"T\" TO USER \"X\"\" , USER \"\"EVE\""});
    // EVE has no row of her own, so the store read the text as one grantee too. The status of the
    // put isn't compared.
    EXPECT_EQ(catalogRows("count(*)", "TABAUTH", "GRANTEE = 'EVE'"), "0\n");
    (void)hostile;
}

// Takes the four classes beside the table one through put, read and delete. They differ in the
// words of the statement, in whether there is a schema, and in how a delete names what it revokes.
TEST_F(AuthorityClasses, IndexTableSpacePackageAndDatabaseAuthoritiesGrantListAndRevoke) {
    ASSERT_EQ(sql("CREATE INDEX ADM.I1 ON ADM.T (C1)"), 0);
    EXPECT_EQ(put(u"JQZKVT_IndexAuthority", {T(u"Name", u"i1"), T(u"Schema", u"adm"), T(u"UserName", u"bob"),
                                             T(u"CONTROL", u"Y")}),
              Ran{"GRANT CONTROL ON INDEX \"ADM\".\"I1\" TO USER \"BOB\""});
    const Call index = getPath(authPath(u"JQZKVT_IndexAuthority", u"adm.i1", u"bob"));
    ASSERT_EQ(index.objects.size(), 1u);
    EXPECT_EQ(property(index.objects[0].get(), u"CONTROL"), u"Y");
    EXPECT_EQ(property(index.objects[0].get(), u"Schema"), u"ADM");
    EXPECT_EQ(del(authPath(u"JQZKVT_IndexAuthority", u"adm.i1", u"bob")),
              Ran{"REVOKE CONTROL ON INDEX \"ADM\".\"I1\" FROM USER \"BOB\""});
    // CONTROL was the row's only privilege, so revoking it removes the row itself and doesn't
    // leave one full of N.
    EXPECT_EQ(catalogRows("count(*)", "INDEXAUTH", "GRANTEE = 'BOB'"), "0\n");

    // A table space has no schema, and the put folds its name to upper case.
    EXPECT_EQ(put(u"JQZKVT_TableSpaceAuthority", {T(u"Name", u"userspace1"), T(u"UserName", u"bob"), T(u"USE", u"G")}),
              Ran{"GRANT USE OF TABLESPACE \"USERSPACE1\" TO USER \"BOB\" WITH GRANT OPTION"});
    EXPECT_EQ(catalogRows("USEAUTH", "TBSPACEAUTH", "GRANTEE = 'BOB'"), "G\n");
    // The read finds the row by the lower-case name, while the delete below does not; only
    // USERSPACE1 in capitals gets a REVOKE. The user name bob is folded in both.
    EXPECT_EQ(getPath(authPath(u"JQZKVT_TableSpaceAuthority", u"userspace1", u"bob")).objects.size(), 1u);
    EXPECT_EQ(del(authPath(u"JQZKVT_TableSpaceAuthority", u"userspace1", u"bob"), WBEM_E_NOT_FOUND), Ran{})
        << "the table space's name is looked up as given";
    EXPECT_EQ(del(authPath(u"JQZKVT_TableSpaceAuthority", u"USERSPACE1", u"bob")),
              Ran{"REVOKE USE OF TABLESPACE \"USERSPACE1\" FROM USER \"BOB\""});

    EXPECT_EQ(put(u"JQZKVT_DatabaseAuthority", {T(u"UserName", u"BOB"), T(u"LOAD", u"Y"), T(u"CONNECT", u"Y")}),
              Ran{"GRANT CONNECT,LOAD ON DATABASE TO USER \"BOB\""}) << "in the instance's order";
    // LOAD is held already and stays out of both statements. CONNECT goes from Y to N and
    // CREATETAB from N to Y, so one REVOKE and one GRANT remain.
    EXPECT_EQ(put(u"JQZKVT_DatabaseAuthority", {T(u"UserName", u"BOB"), T(u"CONNECT", u"N"), T(u"CREATETAB", u"Y"),
                                                T(u"LOAD", u"Y")}),
              (Ran{"REVOKE CONNECT ON DATABASE FROM USER \"BOB\"", "GRANT CREATETAB ON DATABASE TO USER \"BOB\""}));
    const Call database = getPath(u"JQZKVT_DatabaseAuthority.Grantee=\"bob\"");
    ASSERT_EQ(database.objects.size(), 1u) << "the first quoted value, whatever its key";
    EXPECT_EQ(property(database.objects[0].get(), u"CREATETAB"), u"Y");
    EXPECT_EQ(property(database.objects[0].get(), u"CONNECT"), u"N");
    // The list is taken from the row: CONNECT was revoked two steps earlier, so only CREATETAB and
    // LOAD are named. With them gone the row is gone too, and the next read finds nothing.
    EXPECT_EQ(del(u"JQZKVT_DatabaseAuthority.UserName=\"bob\""),
              Ran{"REVOKE CREATETAB,LOAD ON DATABASE FROM USER \"BOB\""});
    EXPECT_EQ(getPath(u"JQZKVT_DatabaseAuthority.UserName=\"BOB\"").status, WBEM_E_NOT_FOUND);
    const Call all = enumerate(u"JQZKVT_DatabaseAuthority");
    EXPECT_EQ(all.status, S_OK);
    EXPECT_FALSE(all.objects.empty()) << "the creator's row";
}

TEST_F(AuthorityClasses, PackageAuthoritiesOfABoundPackage) {
    constexpr int32_t kBindRequest = 28;  // a code whose worker this process does not use
    // The bind file goes into the installation's bnd directory, and the request below passes its
    // file name alone.
    const std::string bnd = install_.install() + "/bnd";
    fs::create_directories(bnd);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the bind request reads it.
    std::ofstream(bnd + "/mgauth.bnd") << "KVTBND 1\nPACKAGE NULLID MGAUTH\nTOKEN TOKEN001\nSECTION 1 DYNAMIC\nEND\n";
    // The worker of this request code is replaced only for the bind. The one before it is kept and
    // put back, so later requests in this process meet the table as it was.
    const wmiRequestWorker previous = wmiSetRequestWorker(kBindRequest, bindOnConnection);
    {
        struct sqlca ca {};
        wmiErrorRecord err{};
        // The inner block limits this object to the bind request; it is destroyed before the
        // worker is restored and before the class calls that follow.
        wmiImpersonation impersonation;
        EXPECT_EQ(DB_SendRequest(kBindRequest, const_cast<char*>("mgauth.bnd"), &ca, &err), 0);
        wmiResetErrorRecord(err);
    }
    wmiSetRequestWorker(kBindRequest, previous);
    // No row for the grantee: every given value is a change, so "N" gives a
    // REVOKE that the store refuses, and the call stops there.
    EXPECT_EQ(put(u"JQZKVT_PackageAuthority",
                  {T(u"Name", u"mgauth"), T(u"Schema", u"nullid"), T(u"UserName", u"bob"), T(u"EXECUTE", u"Y"),
                   T(u"BIND", u"G"), T(u"CONTROL", u"N")},
                  WBEM_E_INVALID_OPERATION),
              Ran{"REVOKE CONTROL ON PACKAGE \"NULLID\".\"MGAUTH\" FROM USER \"BOB\""});
    // The refused REVOKE came first and ended the call, so the wanted GRANTs never ran and BOB
    // still has no row.
    EXPECT_EQ(getPath(authPath(u"JQZKVT_PackageAuthority", u"mgauth", u"BOB")).status, WBEM_E_NOT_FOUND);
    // WITH GRANT OPTION applies to a whole statement, so EXECUTE at Y and BIND at G can't share
    // one GRANT. The plain one runs first.
    EXPECT_EQ(put(u"JQZKVT_PackageAuthority", {T(u"Name", u"MGAUTH"), T(u"Schema", u"NULLID"), T(u"UserName", u"bob"),
                                               T(u"EXECUTE", u"Y"), T(u"BIND", u"G")}),
              (Ran{"GRANT EXECUTE ON PACKAGE \"NULLID\".\"MGAUTH\" TO USER \"BOB\"",
                   "GRANT BIND ON PACKAGE \"NULLID\".\"MGAUTH\" TO USER \"BOB\" WITH GRANT OPTION"}));
    // Without Schema the statements take the row's.
    EXPECT_EQ(put(u"JQZKVT_PackageAuthority", {T(u"Name", u"MGAUTH"), T(u"UserName", u"bob"), T(u"EXECUTE", u"N"),
                                               T(u"BIND", u"G")}),
              Ran{"REVOKE EXECUTE ON PACKAGE \"NULLID\".\"MGAUTH\" FROM USER \"BOB\""});
    // Grants EXECUTE again for the reads below. BIND isn't given here, and its G is still there
    // afterwards: a property left out is no change.
    ASSERT_EQ(put(u"JQZKVT_PackageAuthority", {T(u"Name", u"MGAUTH"), T(u"UserName", u"bob"), T(u"EXECUTE", u"Y")}).size(),
              1u);
    // The read names the schema in the path and the delete below does not. Both reach the same
    // row, and the REVOKE still has NULLID in it.
    const Call found = getPath(authPath(u"JQZKVT_PackageAuthority", u"nullid.mgauth", u"bob"));
    ASSERT_EQ(found.objects.size(), 1u);
    EXPECT_EQ(property(found.objects[0].get(), u"BIND"), u"G");
    EXPECT_EQ(property(found.objects[0].get(), u"EXECUTE"), u"Y");
    EXPECT_EQ(del(authPath(u"JQZKVT_PackageAuthority", u"mgauth", u"bob")),
              Ran{"REVOKE BIND,EXECUTE ON PACKAGE \"NULLID\".\"MGAUTH\" FROM USER \"BOB\""});
}

// A table grant to a role of the PostgreSQL server (a user and a group the
// test makes) is granted natively as well, and its revoke removes both; on
// SQLite the rows alone are the truth.
TEST_F(AuthorityClasses, ATableGrantToARoleOfTheServerShowsNativelyAndItsRevokeRemovesBoth) {
    // Roles belong to the whole PostgreSQL server and not to one database, so the process id in
    // the names keeps two runs at the same time from using each other's roles.
    const std::string user = "mgauth" + std::to_string(getpid()) + "u", group = "mgauth" + std::to_string(getpid()) + "g";
    const bool postgres = backend_ == zqtest::Backend::PostgreSQL;
    // Asks the server through psql, past the provider and the store, so the answer is the server's
    // own view. The -At switches leave bare rows without header or padding, which lets the checks
    // compare plain lines. The password travels in the environment and not on the command line,
    // and the counter gives each run its own name.
    const auto server = [&](const std::string& statement) {
        zqtest::ProgramRun program(scratch_, "role" + std::to_string(++runs_));
        const zqtest::PostgresServer pg = zqtest::postgresServer();
        return program
            .run({"/usr/bin/psql", "-h", pg.host, "-p", pg.port, "-U", pg.user, "-d", storeDatabase(), "-At", "-c",
                  statement},
                 {{"PGPASSWORD", pg.password}}, "")
            .out;
    };
    // The native schema and table names are in lower case, unlike the ADM and T of the catalog
    // rows. ORDER BY 1 makes the lines comparable as text: INSERT comes before SELECT.
    const auto native = [&](const std::string& role) {
        return server("SELECT privilege_type FROM information_schema.table_privileges WHERE grantee = '" + role +
                      "' AND table_schema = 'adm' AND table_name = 't' ORDER BY 1");
    };
    // Removes roles that an earlier run with the same process id may have left, since CREATE ROLE
    // fails for a name that exists.
    if (postgres) {
        server("DROP ROLE IF EXISTS " + user);
        server("DROP ROLE IF EXISTS " + group);
        server("CREATE ROLE " + user);
        server("CREATE ROLE " + group);
    }
    const std::u16string wideUser = wide(user), wideGroup = wide(group);
    // The role is lower case on the server, but the statement carries the name in capitals. The
    // native check further down shows that the grant still reaches the lower-case role.
    EXPECT_EQ(put(u"JQZKVT_TableAuthority", {T(u"Name", u"ADM.T"), T(u"UserName", wideUser), T(u"SELECT", u"Y"),
                                             T(u"INSERT", u"Y")}),
              Ran{"GRANT INSERT,SELECT ON TABLE \"ADM\".\"T\" TO USER \"" + narrow(upperOf(wideUser)) + "\""});
    // UserType G is what turns the grantee into a GROUP; the put before gives no type and gets
    // USER.
    EXPECT_EQ(put(u"JQZKVT_TableAuthority", {T(u"Name", u"T"), T(u"Schema", u"ADM"), T(u"UserName", wideGroup),
                                             T(u"UserType", u"G"), T(u"DELETE", u"Y")}),
              Ran{"GRANT DELETE ON TABLE \"ADM\".\"T\" TO GROUP \"" + narrow(upperOf(wideGroup)) + "\""});
    EXPECT_EQ(catalogRows("GRANTEETYPE, DELETEAUTH, INSERTAUTH, SELECTAUTH", "TABAUTH",
                          "TABNAME = 'T' AND GRANTEE IN ('" + narrow(upperOf(wideUser)) + "', '" +
                              narrow(upperOf(wideGroup)) + "')"),
              "G|Y|N|N\nU|N|Y|Y\n");
    if (postgres) {
        EXPECT_EQ(native(user), "INSERT\nSELECT\n");
        EXPECT_EQ(native(group), "DELETE\n");
    }
    // Takes away one of two privileges, so the native list must shrink to INSERT and not become
    // empty.
    EXPECT_EQ(put(u"JQZKVT_TableAuthority", {T(u"Name", u"ADM.T"), T(u"UserName", wideUser), T(u"SELECT", u"N")}),
              Ran{"REVOKE SELECT ON TABLE \"ADM\".\"T\" FROM USER \"" + narrow(upperOf(wideUser)) + "\""});
    if (postgres) {
        EXPECT_EQ(native(user), "INSERT\n");
    }
    EXPECT_EQ(del(authPath(u"JQZKVT_TableAuthority", u"adm.t", wideUser)).size(), 1u);
    // A group's revoke names GROUP: without it the store would read a user and revoke nothing.
    EXPECT_EQ(del(authPath(u"JQZKVT_TableAuthority", u"adm.t", wideGroup)),
              Ran{"REVOKE ALL PRIVILEGES ON TABLE \"ADM\".\"T\" FROM GROUP \"" + narrow(upperOf(wideGroup)) + "\""});
    EXPECT_EQ(catalogRows("count(*)", "TABAUTH", "GRANTEE LIKE 'MGAUTH%'"), "0\n");
    if (postgres) {
        EXPECT_EQ(native(user), "");
        EXPECT_EQ(native(group), "");
        // PostgreSQL refuses to drop a role that still holds privileges, so the roles go last,
        // after both deletes have removed their grants.
        server("DROP ROLE IF EXISTS " + user);
        server("DROP ROLE IF EXISTS " + group);
    }
}

// Two identities at once: the connected client enumerates indexes and puts
// authorities on two threads while another identity does the same on two
// more; the client's calls all succeed and see every index, the other's are
// refused by the connection (-1024) and change nothing.
TEST_F(AuthorityClasses, TwoClientIdentitiesEnumeratingIndexesAndPuttingAuthoritiesAtOnce) {
    // The round count is odd on purpose of the last check: rounds run from 0 to 14, and round 14
    // is even, so the final put asks for SELECT at Y. With an even count the expected row would
    // end in N.
    constexpr int kIndexes = 12, kRounds = 15;
    for (int i = 0; i < kIndexes; ++i) ASSERT_EQ(sql("CREATE INDEX ADM.X" + std::to_string(i) + " ON ADM.T (C1)"), 0);
    // Starts as a copy of the connected account and changes the user id and the name, so the two
    // tokens differ in identity.
    win::LogonToken other = selfAccount();
    other.uid = 52003;
    other.user = "otherclient";
    // Atomic because all four threads add to it. They only count mismatches, and the main thread
    // makes the one assertion after the join.
    std::atomic<int> wrong{0};
    // A served caller must get exactly the 12 indexes in each round, so a list cut short or mixed
    // up by the other threads counts as wrong. A refused caller must get the connection's status
    // and no object at all.
    const auto enumerating = [&](const win::LogonToken& who, bool served) {
        // Made inside the thread that uses it, so the calls of this loop are made as the given
        // account while the other threads have their own.
        kvt::wbem::ClientCall call(who);
        for (int r = 0; r < kRounds; ++r) {
            const Call c = enumerate(u"JQZKVT_Index");
            const bool ok = served ? c.status == S_OK && c.objects.size() == size_t(kIndexes)
                                   : c.status == WBEM_E_INVALID_OPERATION && c.objects.empty() &&
                                         statusOf(c, u"StatusCode") == u"-1024";
            if (!ok || !c.violations.empty()) ++wrong;
        }
    };
    // SELECT alternates, Y in even rounds and N in odd ones, so the served client has a real
    // change to make each time. INSERT stays at Y, which keeps BOB's row in place when SELECT is
    // revoked.
    const auto putting = [&](const win::LogonToken& who, bool served, const char16_t* grantee) {
        kvt::wbem::ClientCall call(who);
        for (int r = 0; r < kRounds; ++r) {
            const Call c = putObject(tableAuthority({T(u"Name", u"T"), T(u"Schema", u"ADM"), T(u"UserName", grantee),
                                                     T(u"SELECT", r % 2 ? u"N" : u"Y"), T(u"INSERT", u"Y")}),
                                     0);
            const bool ok = served ? c.status == S_OK
                                   : c.status == WBEM_E_INVALID_OPERATION && statusOf(c, u"Operation") == u"DB_SendRequest";
            if (!ok) ++wrong;
        }
    };
    std::vector<std::thread> threads;
    // The threads get copies of the lambdas and tokens, but the lambdas refer to this test's
    // locals, so the join below has to finish before those go out of scope.
    threads.emplace_back(enumerating, selfAccount(), true);
    threads.emplace_back(putting, selfAccount(), true, u"BOB");
    threads.emplace_back(enumerating, other, false);
    threads.emplace_back(putting, other, false, u"EVE");
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(catalogRows("GRANTEE, INSERTAUTH, SELECTAUTH", "TABAUTH", "GRANTEE IN ('BOB', 'EVE')"), "BOB|Y|Y\n") << "the last round asks Y";
}

}  // namespace
