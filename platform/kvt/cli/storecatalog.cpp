// kvtcliCreateStoreCatalog: the catalog of a new store database, made on a
// connection of its data source by the SQL store's executor; and
// kvtcliBindStorePackage, the bind's rows of a package, made by it too.
#include <string>
#include <vector>

#include "clistoresession.h"
#include "handles.h"
#include "keptconnections.h"
#include "kvtcli.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlca.h"
#include "sqlo.h"
#include "sqlz.h"

using namespace kvt::cli;

namespace {

// The executor's outcome into the sqlca: a failure's or a warning's code
// with its tokens (or its message when it has none).
void putOutcome(const kvt::sqlfront::StoreOutcome& o, struct sqlca* ca) {
    // On a zero code the sqlca keeps what sqloinca put there at the entry, and that is the code
    // the caller gets back.
    if (o.sqlCode == 0) return;
    // The vector holds pointers into the outcome's own strings, so the outcome must outlive the
    // sqlegsca call.
    std::vector<const char*> tokens;
    for (const std::string& t : o.tokens) tokens.push_back(t.c_str());
    // The message stands in only when there are no tokens; an outcome with both shows its tokens
    // and drops the message.
    if (tokens.empty() && !o.message.empty()) tokens.push_back(o.message.c_str());
    sqlegsca(o.sqlCode, static_cast<int>(tokens.size()), nullptr, tokens.data(), ca);
    sqlofica(ca);
}

}  // namespace

extern "C" KVT_EXPORT int kvtcliCreateStoreCatalog(void* connection, const char* const* tableSpaces, int count,
                                                   struct sqlca* ca) {
    sqloinca(ca);
    ConnectionRecord* record = HandleTable::instance().connection(static_cast<SQLHDBC>(connection));
    // From here on the record that reached returns is used, for the store, the work note and the
    // handle alike.
    if (record) record = &reached(*record);
    std::optional<StoreConnection> store = record ? record->store() : std::nullopt;
    if (!store) {
        sqlegsca(KVT_STORE_NO_CONNECTION, 0, nullptr, nullptr, ca);
        sqlofica(ca);
        return ca->sqlcode;
    }
    std::vector<std::string> statements;
    // Position matters, so a null entry becomes an empty string instead of being skipped: {null,
    // "X"} with count 2 gives {"", "X"}. Entries after the third are ignored, and a count of zero
    // or less gives an empty list.
    for (int i = 0; i < count && i < 3; ++i) statements.emplace_back(tableSpaces && tableSpaces[i] ? tableSpaces[i] : "");
    record->noteWork();
    CliStoreSession session(record->handle(), store->kind, record->dataSource());
    putOutcome(kvt::sqlfront::createStoreCatalog({session, session, store->authorizationId}, statements), ca);
    return ca->sqlcode;
}

extern "C" KVT_EXPORT int kvtcliBindStorePackage(void* connection, const struct kvtcli_package* package,
                                                 struct sqlca* ca) {
    sqloinca(ca);
    ConnectionRecord* record = HandleTable::instance().connection(static_cast<SQLHDBC>(connection));
    if (record) record = &reached(*record);
    std::optional<StoreConnection> store = record ? record->store() : std::nullopt;
    // A null package is refused with the same code as a connection that has no store.
    if (!store || !package) {
        putOutcome(kvt::sqlfront::StoreOutcome::failure(KVT_STORE_NO_CONNECTION), ca);
        return ca->sqlcode;
    }
    // A std::string cannot be built from a null pointer, so a null field is bound as an empty
    // text.
    auto text = [](const char* t) { return std::string(t ? t : ""); };
    kvt::sqlfront::PackageBinding binding{text(package->collection), text(package->name), text(package->token),
                                          text(package->isolation), text(package->blocking), {}};
    // A null section array binds a package without sections, whatever count says.
    for (unsigned i = 0; i < package->count && package->sections; ++i) {
        const kvtcli_package_section& s = package->sections[i];
        // A section without text stays distinct from one with an empty text: number 7 with null
        // gives {7, nullopt}, with "" it gives {7, ""}.
        binding.sections.push_back({s.number, s.text ? std::optional<std::string>(s.text) : std::nullopt});
    }
    record->noteWork();
    CliStoreSession session(record->handle(), store->kind, record->dataSource());
    putOutcome(kvt::sqlfront::bindStorePackage({session, session, store->authorizationId}, binding), ca);
    return ca->sqlcode;
}
