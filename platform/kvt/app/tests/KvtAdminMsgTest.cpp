// The codes of the administration interface, its level record and its LDAP
// refusal.
#include <set>
#include <string>
#include <vector>

#include "AdminTesting.h"
#include "catalogue.h"
#include "sqlf.h"
#include "sqlo.h"
#include "sqlomsg.h"
#include "sqloinst.h"
#include "sqlu.h"
#include "sqlz.h"

namespace {

using kvtapptest::sqlcodeOf;

// One row of the table: the code to raise and the tokens passed with it. Each token must turn up
// in the formatted text, so sample values are chosen to be findable there. A row with no tokens
// only has to have a message, a state row and a text that isn't empty.
struct Code {
    int32_t code;
    std::vector<std::string> tokens;
};

// Every code the interface raises, with the tokens it gives.
const Code kCodes[] = {
    {SQLE_RC_INVALID_NAME, {"1NODE"}},  {SQLE_RC_DUPLICATE_ALIAS, {"SALES"}}, {SQLE_RC_ALIAS_NOT_FOUND, {"SALES"}},
    {SQLE_RC_NO_MORE_ENTRIES, {}},      {SQLE_RC_DUPLICATE_NODE, {"NODE1"}},  {SQLE_RC_STOP_REFUSED, {}},
    {SQLE_RC_ALREADY_STARTED, {}},      {SQLE_RC_NODE_DIR_MISSING, {}},       {SQLE_RC_DB_DIR_MISSING, {"/data"}},
    {SQLE_RC_NOT_STARTED, {}},          {SQLE_RC_SERVICE_FAILED, {"1056"}},   {SQLE_RC_BAD_SCAN_HANDLE, {"7"}},
    {SQLE_RC_TOO_MANY_SCANS, {}},       {SQLE_RC_FORCED, {}},       {SQLE_RC_NODE_NOT_FOUND, {"NODE9"}},  {SQLE_RC_DCS_DIR_MISSING, {}},
    {SQLE_RC_DCS_NOT_FOUND, {"SALES"}}, {SQLE_RC_DUPLICATE_DCS, {"SALES"}},  {SQLE_RC_NO_INSTANCE, {}},
    {SQLE_RC_INSTANCE_NOT_VALID, {"NOPE"}}, {SQLE_RC_ATTACHED_ELSEWHERE, {"KVTT"}}, {SQLE_RC_NOT_ATTACHED, {}},
    {SQLE_RC_PARAMETER_NOT_VALID, {"comment"}}, {SQLE_RC_LDAP_NOT_ENABLED, {}}, {SQLE_RC_DROP_NODE_WARNING, {"1"}},
    {SQLE_RC_COMM_ERROR, {"TCPIP", "NODE1"}}, {SQLE_RC_LOGON_REFUSED, {}},
    // SQL-store databases, configuration by token, import and export.
    {SQLE_RC_BAD_DB_PATH, {"/data"}}, {SQLF_RC_INVALID_VALUE, {"51"}}, {SQLF_RC_READ_ONLY, {"100"}},
    {SQLU_RC_NO_CONNECTION, {}}, {SQLU_RC_FILE_TYPE, {"IXF"}}, {SQLU_RC_NOT_SUPPORTED, {"CREATE"}},
    {SQLU_RC_FILE_OPEN, {"in.del"}}, {SQLU_RC_MODIFIER, {"lobsinfile"}}, {SQLU_RC_ROWS_REJECTED, {}},
    // The storage clause of a table-space descriptor.
    {SQLE_RC_INVALID_TSDESC_FIELD, {"TS1", "sqlextnt"}},
};

// Tells whether sqlstates.def has a row for the code. The macro is defined just before the include
// so that each row shrinks to its first argument and a comma, which makes the file an initialiser
// list of codes. The set is static, so it is built on the first call only.
bool hasStateRow(int32_t code) {
    static const std::set<int32_t> codes = {
#define KVT_SQLSTATE(sqlcode, state, meaning) sqlcode,
#include "sqlstates.def"
#undef KVT_SQLSTATE
    };
    return codes.count(code) == 1;
}

TEST(KvtAdminMsg, EveryCodeFormatsWithItsTokens) {
    // Keeps a value inherited from the calling environment out of the run. It isn't put back, so
    // the variable stays unset for later tests in this process.
    unsetenv("ZQ_MSG_DIR");
    for (const Code& c : kCodes) {
        EXPECT_TRUE(kvt::hasMessage("kvtsql.mo", c.code)) << c.code;
        // The pointers borrow from the strings in kCodes, which outlive the calls below. For a row
        // without tokens the count is 0 and the array is not to be read.
        std::vector<const char*> tokens;
        for (const std::string& t : c.tokens) tokens.push_back(t.c_str());
        sqlca ca;
        sqloinca(&ca);
        sqlegsca(c.code, static_cast<int>(tokens.size()), nullptr, tokens.data(), &ca);
        sqlofica(&ca);
        EXPECT_TRUE(hasStateRow(c.code)) << c.code;
        char text[1025];
        // An assertion, unlike the checks around it, because the token search on the next line
        // needs a filled buffer. It ends the test at the first row that doesn't format, and later
        // rows aren't tried.
        ASSERT_GT(sqlaintp_api(text, sizeof text, 0, "kvtsql.mo", &ca), 0) << c.code;
        for (const std::string& t : c.tokens) EXPECT_NE(std::string(text).find(t), std::string::npos) << text;
    }
}

TEST(KvtAdminMsg, EveryLdapCallIsRefused) {
    // Seven calls take a version and a description, so a lambda wraps each. The three refresh
    // calls take only the sqlca and are passed directly. The description is null throughout, so
    // the refusal must not depend on reading it.
    const std::vector<int32_t> codes = {
        sqlcodeOf([](sqlca* ca) { return kvtLdapRegister(SQLE_LDAP_API_VERSION, nullptr, ca); }),
        sqlcodeOf([](sqlca* ca) { return kvtLdapDeregister(SQLE_LDAP_API_VERSION, nullptr, ca); }),
        sqlcodeOf([](sqlca* ca) { return kvtLdapUpdate(SQLE_LDAP_API_VERSION, nullptr, ca); }),
        sqlcodeOf([](sqlca* ca) { return kvtLdapCatalogDatabase(SQLE_LDAP_API_VERSION, nullptr, ca); }),
        sqlcodeOf([](sqlca* ca) { return kvtLdapCatalogNode(SQLE_LDAP_API_VERSION, nullptr, ca); }),
        sqlcodeOf([](sqlca* ca) { return kvtLdapUncatalogDatabase(SQLE_LDAP_API_VERSION, nullptr, ca); }),
        sqlcodeOf([](sqlca* ca) { return kvtLdapUncatalogNode(SQLE_LDAP_API_VERSION, nullptr, ca); }),
        sqlcodeOf(sqleLdapRefreshDatabase), sqlcodeOf(sqleLdapRefreshNode), sqlcodeOf(sqleLdapRefreshCLI)};
    // The index in the message follows the list order from 0, so "call 7" is
    // sqleLdapRefreshDatabase.
    for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], SQLE_RC_LDAP_NOT_ENABLED) << "call " << i;
    EXPECT_EQ(sqloIsLdapEnabled(), 0);
    // A scan asking for LDAP entries is refused the same way.
    uint16_t handle = 0, count = 0;
    // The LDAP value is added to an ordinary scan type, so the refusal has to recognise the sum
    // and not just a type of its own.
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlenops_dx(&handle, SQLE_SCAN_INSTANCE_NODES + SQLE_SCAN_LDAP, &count, ca); }),
              SQLE_RC_LDAP_NOT_ENABLED);
}

TEST(KvtAdminMsg, LevelRecordReadsBackAtItsOffsets) {
    // The record ends with a four-byte number at offset 120, hence 124 bytes. They are read by
    // offset, not by member name, so that moving a field in the struct fails the test.
    unsigned char bytes[124];
    std::memset(bytes, 0xAB, sizeof bytes);
    auto* level = reinterpret_cast<sqle_level_info*>(bytes);
    EXPECT_EQ(sqleGetLevelInfo(0x8010001, level), -1);
    EXPECT_EQ(bytes[0], 0xAB);  // another version writes nothing
    ASSERT_EQ(sqleGetLevelInfo(SQLE_LEVEL_VERSION, level), 0);
    // Copies the bytes out instead of casting the pointer, so the read doesn't depend on alignment
    // or on the type stored there.
    auto i32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, bytes + at, sizeof v);
        return v;
    };
    // Takes a fixed width, so zero bytes inside it are kept and compared. The expected strings
    // therefore give their length too.
    auto text = [&](size_t at, size_t width) { return std::string(reinterpret_cast<char*>(bytes + at), width); };
    EXPECT_EQ(i32(0), 64);
    EXPECT_EQ(text(4, 9), std::string("08010500\0", 9));
    // The text before this ends at 4 + 9 = 13 and the next begins at 16. The three bytes between
    // must be zero, and would still hold 0xAB if the call left them alone.
    EXPECT_EQ(text(13, 3), std::string(3, '\0'));
    EXPECT_EQ(text(16, 11), std::string("KVT v8.1.5\0", 11));
    EXPECT_EQ(text(48, 8), std::string("s260101\0", 8));
    EXPECT_EQ(text(80, 4), std::string("FP5\0", 4));
    EXPECT_EQ(i32(112), 5);
    EXPECT_EQ(text(116, 4), std::string("5\0\0\0", 4));
    EXPECT_EQ(i32(120), 20260101);
}

}  // namespace
