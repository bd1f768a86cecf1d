/*
 * Moves stored secrets to their current places in two independent passes, one over the users and
 * one over the sources. Both load a row, set its fields through the class's setters and let update
 * write the new form, with qmd::eachListed driving the rows and ending at the first failure. The
 * last form of user password is left to moveUserPasswordsToOneWay, which works on the connection
 * directly.
 */
#include "secretmigration.h"

#include <algorithm>
#include <string>
#include <vector>

#include "InformationResource.h"
#include "ZQConfiguration.h"
#include "ZQOdbc.h"
#include "ZQUser.h"
#include "connectitems.h"
#include "migrationsteps.h"
#include "passwordmigration.h"

namespace {

// Stands in a connect string where a password was masked; storing it would make the asterisks the
// source's password.
constexpr char16_t kPlaceholder[] = u"********";

// The users of one listing stored again with their passwords in clear.
template <class First, class Next>
ZQRC restoreUsers(First first, Next next) {
    ZQUser user;
    ZQRC listed = (user.*first)();
    return qmd::eachListed(user, std::move(listed), next, [](ZQUser& row) {
        // Setting the password that the row already has looks idle, but it makes update store it
        // in the current form.
        const ZQSTRING password = row.getOldPassword();
        if (password.empty()) return ZQRC();
        ZQRC rc = row.setPassword(password);
        if (rc == 0) rc = row.update();
        return rc;
    });
}

// The connect-string items of the current source moved to its fields.
ZQRC moveConnectItems(InformationResource& source) {
    const ZQSTRING connect = source.getODBCConnectStringOld();
    if (connect.empty()) return ZQRC();
    const ConnectStringItems items = splitConnectString(connect);
    ZQRC rc;
    // A field that already has a value wins over the item: with user id "ann" stored and "UID=bob"
    // in the string, "ann" stays and the item is dropped all the same.
    if (source.getUserId().empty()) rc = source.setUserId(items.uid);
    if (rc == 0 && source.getDbName().empty()) rc = source.setDbName(items.dsn);
    if (rc == 0 && source.getPassword().empty() && items.pwd != ZQSTRING(kPlaceholder))
        rc = source.setPassword(items.pwd);
    if (rc == 0) rc = source.setODBCConnectString(items.rest);
    // The flag is cleared only when no item is left; a string that still holds other items stays
    // in use.
    if (rc == 0 && items.rest.empty()) rc = source.setUseODBCConnectString(0);
    if (rc == 0) rc = source.update();
    return rc;
}

}  // namespace

ConnectStringItems splitConnectString(const ZQSTRING& connectString) {
    ConnectStringItems out;
    struct Key {
        const char16_t* text;
        ZQSTRING ConnectStringItems::*value;
    };
    const Key keys[] = {{u"DSN", &ConnectStringItems::dsn},
                        {u"UID", &ConnectStringItems::uid},
                        {u"PWD", &ConnectStringItems::pwd}};
    const std::vector<ConnectItem> items = connectItems(connectString);
    // One mark for each item, set when its value has been taken. Marking instead of erasing keeps
    // the indexes valid while the three keys are searched.
    std::vector<bool> cut(items.size(), false);
    for (const Key& key : keys) {
        const auto found = std::find_if(items.begin(), items.end(),
                                        [&key](const ConnectItem& i) { return i.hasKey && i.key == key.text; });
        if (found == items.end()) continue;
        out.*key.value = ZQSTRING(found->value);
        cut[static_cast<std::size_t>(found - items.begin())] = true;
    }
    // The rest is copied from the original text by position, not put together from keys and
    // values, so braces and the order of items survive. "DSN=SALES;UID=ann;Trace=1" gives dsn
    // "SALES", uid "ann", an empty pwd and a rest with the Trace item alone.
    std::u16string rest;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!cut[i]) rest += connectString.substr(items[i].begin, items[i].end - items[i].begin);
    out.rest = ZQSTRING(rest);
    return out;
}

ZQRC migrateUserPasswords() {
    // The clear older column (form 0), the older character cipher (form 1),
    // then the reversible binary form (2): each load holds the password in
    // clear, and the update writes the verifier.
    ZQRC rc = restoreUsers(&ZQUser::listFirstUnEncrypted, &ZQUser::listNextUnEncrypted);
    // Each form is handled only after the one before it has succeeded; a failure leaves the later
    // forms untouched.
    if (rc == 0) rc = restoreUsers(&ZQUser::listFirstEncryptedNonBinary, &ZQUser::listNext);
    if (rc == 0) rc = moveUserPasswordsToOneWay(ZQOdbc::getEnv()->connections[0], ZQConfiguration::getPrefix());
    return rc;
}

ZQRC migrateSourceConnectStrings() {
    InformationResource source;
    ZQRC listed = source.listFirst();
    return qmd::eachListed(source, std::move(listed), moveConnectItems);
}
