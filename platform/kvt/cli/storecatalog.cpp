// kvtcliCreateStoreCatalog: the catalog of a new store database, made on a
// connection of its data source by the SQL store's executor.
#include <string>
#include <vector>

#include "clistoresession.h"
#include "handles.h"
#include "kvtcli.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlca.h"
#include "sqlo.h"
#include "sqlz.h"

using namespace kvt::cli;

extern "C" KVT_EXPORT int kvtcliCreateStoreCatalog(void* connection, const char* const* tableSpaces, int count,
                                                   struct sqlca* ca) {
    sqloinca(ca);
    ConnectionRecord* record = HandleTable::instance().connection(static_cast<SQLHDBC>(connection));
    std::optional<StoreConnection> store = record ? record->store() : std::nullopt;
    if (!store) {
        sqlegsca(KVT_STORE_NO_CONNECTION, 0, nullptr, nullptr, ca);
        sqlofica(ca);
        return ca->sqlcode;
    }
    std::vector<std::string> statements;
    for (int i = 0; i < count && i < 3; ++i) statements.emplace_back(tableSpaces && tableSpaces[i] ? tableSpaces[i] : "");
    CliStoreSession session(record->handle(), store->kind, record->dataSource());
    const kvt::sqlfront::StoreOutcome o =
        kvt::sqlfront::createStoreCatalog({session, session, store->authorizationId}, statements);
    if (o.failed()) {
        std::vector<const char*> tokens;
        for (const std::string& t : o.tokens) tokens.push_back(t.c_str());
        if (tokens.empty() && !o.message.empty()) tokens.push_back(o.message.c_str());
        sqlegsca(o.sqlCode, static_cast<int>(tokens.size()), nullptr, tokens.data(), ca);
        sqlofica(ca);
    }
    return ca->sqlcode;
}
