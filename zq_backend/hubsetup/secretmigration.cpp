#include "secretmigration.h"

#include <algorithm>
#include <string>
#include <vector>

#include "InformationResource.h"
#include "ZQConfiguration.h"
#include "ZQOdbc.h"
#include "ZQUser.h"
#include "migrationsteps.h"
#include "passwordmigration.h"

namespace {

constexpr char16_t kPlaceholder[] = u"********";

// One item of a connect string: where it starts, where it ends (after its
// semicolon, when it has one), its key with "=" and its value as ODBC reads
// it (a braced value without its braces, "}}" as one brace).
struct Item {
    std::size_t begin;
    std::size_t end;
    std::u16string key;
    std::u16string value;
};

// The braced value that starts at text[at] == '{': its text, and the index
// after the closing brace (the text's end when there is none).
std::size_t bracedValue(const std::u16string& text, std::size_t at, std::u16string& value) {
    std::size_t i = at + 1;
    while (i < text.size()) {
        if (text[i] == u'}') {
            if (i + 1 < text.size() && text[i + 1] == u'}') {
                value += u'}';
                i += 2;
                continue;
            }
            return i + 1;
        }
        value += text[i++];
    }
    return i;
}

std::vector<Item> itemsOf(const std::u16string& text) {
    std::vector<Item> items;
    std::size_t at = 0;
    while (at < text.size()) {
        Item item{.begin = at, .end = at, .key = {}, .value = {}};
        const std::size_t equals = text.find(u'=', at);
        const std::size_t semicolon = text.find(u';', at);
        if (equals == std::u16string::npos || (semicolon != std::u16string::npos && semicolon < equals)) {
            // No key: text up to the next semicolon, kept as it is.
            item.end = semicolon == std::u16string::npos ? text.size() : semicolon + 1;
        } else {
            item.key = text.substr(at, equals + 1 - at);
            std::size_t i = equals + 1;
            if (i < text.size() && text[i] == u'{') {
                i = bracedValue(text, i, item.value);
                // Whatever follows the closing brace up to the semicolon is the item's too.
                const std::size_t next = text.find(u';', i);
                item.end = next == std::u16string::npos ? text.size() : next + 1;
            } else {
                const std::size_t next = text.find(u';', i);
                item.value = text.substr(i, next == std::u16string::npos ? std::u16string::npos : next - i);
                item.end = next == std::u16string::npos ? text.size() : next + 1;
            }
        }
        items.push_back(std::move(item));
        at = items.back().end;
    }
    return items;
}

// The users of one listing stored again with their passwords in clear.
template <class First, class Next>
ZQRC restoreUsers(First first, Next next) {
    ZQUser user;
    ZQRC listed = (user.*first)();
    return qmd::eachListed(user, std::move(listed), next, [](ZQUser& row) {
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
    if (source.getUserId().empty()) rc = source.setUserId(items.uid);
    if (rc == 0 && source.getDbName().empty()) rc = source.setDbName(items.dsn);
    if (rc == 0 && source.getPassword().empty() && items.pwd != ZQSTRING(kPlaceholder))
        rc = source.setPassword(items.pwd);
    if (rc == 0) rc = source.setODBCConnectString(items.rest);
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
    const Key keys[] = {{u"DSN=", &ConnectStringItems::dsn},
                        {u"UID=", &ConnectStringItems::uid},
                        {u"PWD=", &ConnectStringItems::pwd}};
    const std::vector<Item> items = itemsOf(connectString);
    std::vector<bool> cut(items.size(), false);
    for (const Key& key : keys) {
        const auto found = std::find_if(items.begin(), items.end(), [&key](const Item& i) { return i.key == key.text; });
        if (found == items.end()) continue;
        out.*key.value = ZQSTRING(found->value);
        cut[static_cast<std::size_t>(found - items.begin())] = true;
    }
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
    if (rc == 0) rc = restoreUsers(&ZQUser::listFirstEncryptedNonBinary, &ZQUser::listNext);
    if (rc == 0) rc = moveUserPasswordsToOneWay(ZQOdbc::getEnv()->connections[0], ZQConfiguration::getPrefix());
    return rc;
}

ZQRC migrateSourceConnectStrings() {
    InformationResource source;
    ZQRC listed = source.listFirst();
    return qmd::eachListed(source, std::move(listed), moveConnectItems);
}
