// The schema class over SAMPLE on the provider's connection: Put makes a
// schema with and without AUTHORIZATION and its comment, the list shows it
// with its owner, DROP ... RESTRICT is refused while the schema holds a
// table (the store's code in the status) and then accepted; the key is
// never split at a full stop.
#include "ObjectClassTesting.h"

namespace {

using namespace mgmtprovtest;

// The key goes between the quotes as it stands, so a key that itself holds a quote or a backslash
// has to come already escaped.
std::u16string schemaPath(const std::u16string& key) { return u"JQZKVT_Schema.Name=\"" + key + u"\""; }

class SchemaClass : public ObjectClassTest {};

// The steps build on one another: SALES and PLAIN, made first, are what the list, the lookups, the
// two drops and ChangeComment then work on.
TEST_F(SchemaClass, PutMakesTheSchemaWithItsOwnerAndDropRestrictWaitsForItsTables) {
    StatementRecorder recorder;
    const Call made = putObject(object(u"JQZKVT_Schema", {T(u"Name", u"sales"), T(u"AuthorizationName", u"bob"),
                                                          T(u"Comment", u"Bob's")}),
                                WBEM_FLAG_CREATE_ONLY);
    ASSERT_EQ(made.status, S_OK) << narrow(statusOf(made, u"Description"));
    // Both names reach the statement in upper case and delimited, and the comment's quote is
    // doubled: Bob's becomes 'Bob''s'. The comment is a statement of its own and can run only once
    // the schema exists.
    EXPECT_EQ(recorder.executed(), (std::vector<std::string>{"CREATE SCHEMA \"SALES\" AUTHORIZATION \"BOB\"",
                                                             "COMMENT ON SCHEMA \"SALES\" IS 'Bob''s'"}));
    // The recorder adds up everything since it started, so it is emptied before each comparison
    // with a whole list.
    recorder.clear();
    ASSERT_EQ(putObject(object(u"JQZKVT_Schema", {T(u"Name", u"PLAIN")}), 0).status, S_OK);
    // Without an owner and a comment neither the AUTHORIZATION clause nor the second statement
    // appears.
    EXPECT_EQ(recorder.executed(), (std::vector<std::string>{"CREATE SCHEMA \"PLAIN\""}));

    const Call all = enumerate(u"JQZKVT_Schema");
    ASSERT_EQ(all.status, S_OK) << narrow(statusOf(all, u"Description"));
    auto found = byName(all);
    // The count is asserted before the lookup, since property() calls through the pointer it is
    // given.
    ASSERT_EQ(found.count(u"SALES"), 1u);
    EXPECT_EQ(property(found[u"SALES"], u"AuthorizationName"), u"BOB");
    EXPECT_EQ(property(found[u"SALES"], u"Comment"), u"Bob's");
    ASSERT_EQ(found.count(u"PLAIN"), 1u);
    EXPECT_EQ(property(found[u"PLAIN"], u"Comment"), u"<null>");
    std::vector<std::u16string> order;
    for (const auto& o : all.objects) order.push_back(property(o.get(), u"Name"));
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "by SCHEMANAME";
    if (backend_ == zqtest::Backend::PostgreSQL) {
        // PostgreSQL holds the schema under its lower-case name, while the class shows SALES.
        EXPECT_EQ(psql("SELECT count(*) FROM pg_namespace WHERE nspname = 'sales'"), "1\n");
    }

    const Call one = getPath(schemaPath(u"sales"));
    ASSERT_EQ(one.objects.size(), 1u);
    EXPECT_EQ(property(one.objects[0].get(), u"AuthorizationName"), u"BOB");
    EXPECT_TRUE(getPath(schemaPath(u"SALES.T")).objects.empty()) << "the key is one name, '.' included";
    // A key that names no schema is no failure: the lookup still ends with S_OK.
    EXPECT_EQ(getPath(schemaPath(u"NOSUCH")).status, S_OK);

    // This table is what makes RESTRICT refuse the first drop; the same call succeeds once it is
    // gone.
    ASSERT_EQ(sql("CREATE TABLE SALES.T (C1 INTEGER)"), 0);
    recorder.clear();
    const Call refused = remove(schemaPath(u"sales"));
    EXPECT_EQ(recorder.executed(), (std::vector<std::string>{"DROP SCHEMA \"SALES\" RESTRICT"}));
    // The sink's status is a general WMI code; the store's own -478 is found in the status
    // object's StatusCode.
    EXPECT_EQ(refused.status, WBEM_E_INVALID_OPERATION);
    EXPECT_EQ(statusOf(refused, u"StatusCode"), u"-478") << narrow(statusOf(refused, u"Description"));
    ASSERT_EQ(sql("DROP TABLE SALES.T"), 0);
    const Call dropped = remove(schemaPath(u"sales"));
    EXPECT_EQ(dropped.status, S_OK) << narrow(statusOf(dropped, u"Description"));
    EXPECT_EQ(catalogRows("SCHEMANAME", "SCHEMATA", "SCHEMANAME = 'SALES'"), "");

    // SALES is gone by now, so the method works on PLAIN. Its outcome is read from ReturnValue,
    // and the quote in x'y comes back single from the catalog.
    const Call comment = method(schemaPath(u"plain"), u"ChangeComment", u"JQZKVT_Schema", {T(u"Comment", u"x'y")});
    EXPECT_EQ(comment.returned_(u"StatusCode"), u"0") << narrow(comment.returned_(u"Description"));
    EXPECT_EQ(catalogRows("REMARKS", "SCHEMATA", "SCHEMANAME = 'PLAIN'"), "x'y\n");
}

TEST_F(SchemaClass, FlagsAndMissingOrOverlongNamesRunNothing) {
    struct Case {
        const char* what;
        Props props;
        LONG flags;
        HRESULT status;
        // Empty when the case is refused for its flags; then the status code alone is compared.
        std::u16string parameter;
    };
    // Flags 1 is update only and 2 is create only. The comment case uses 2, so it also shows that
    // this flag passes the flag check and gets as far as the length check.
    const Case cases[] = {
        {"update only", {T(u"Name", u"S1")}, 1, WBEM_E_NOT_SUPPORTED, u""},
        {"flags 4", {T(u"Name", u"S1")}, 4, WBEM_E_INVALID_PARAMETER, u""},
        {"no name", {T(u"AuthorizationName", u"BOB")}, 0, WBEM_E_FAILED, u"Name=(null)"},
        {"a 129-byte name", {T(u"Name", std::u16string(129, u'S'))}, 0, WBEM_E_FAILED, u"Name"},
        {"a 129-byte owner", {T(u"Name", u"S1"), T(u"AuthorizationName", std::u16string(129, u'O'))}, 0,
         WBEM_E_FAILED, u"AuthorizationName"},
        {"a 256-byte comment", {T(u"Name", u"S1"), T(u"Comment", std::u16string(256, u'c'))}, 2, WBEM_E_FAILED,
         u"Comment"},
    };
    StatementRecorder recorder;
    for (const Case& c : cases) {
        const Call put = putObject(object(u"JQZKVT_Schema", c.props), c.flags);
        EXPECT_EQ(put.status, c.status) << c.what;
        if (!c.parameter.empty()) {
            EXPECT_EQ(statusOf(put, u"Operation"), u"CreateSchema") << c.what;
            EXPECT_EQ(statusOf(put, u"ParameterInfo"), c.parameter) << c.what;
        }
    }
    // One recorder runs across the whole loop, so a statement from any of the cases would show
    // here.
    EXPECT_TRUE(recorder.executed().empty());
    // A name with a quote is one delimited name: it adds nothing to the statement.
    const Call quoted = putObject(object(u"JQZKVT_Schema", {T(u"Name", u"X\" AUTHORIZATION \"Y")}), 0);
    // Each inner quote is doubled: X" AUTHORIZATION "Y becomes "X"" AUTHORIZATION ""Y". The word
    // AUTHORIZATION stays inside the name, so no schema with owner Y turns up in the catalog.
    EXPECT_EQ(recorder.executed(), (std::vector<std::string>{"CREATE SCHEMA \"X\"\" AUTHORIZATION \"\"Y\""}));
    EXPECT_EQ(catalogRows("count(*)", "SCHEMATA", "OWNER = 'Y'"), "0\n");
    (void)quoted;
}

}  // namespace
