// The LDAP calls: no directory server is configured (sqloIsLdapEnabled), so
// each refuses without reading its request.
#include "kvtexport.h"
#include "outcome.h"
#include "sqle.h"

namespace {

// The sqlca goes to report as the caller gave it, and report's result is returned unchanged, so
// the exports that share this helper cannot drift apart in what they answer.
int refuse(struct sqlca* ca) {
    return kvt::app::report(ca, [] { return kvt::app::Outcome(SQLE_RC_LDAP_NOT_ENABLED); });
}

}  // namespace

// Version and request have no names because nothing reads them: a null request or an unknown
// version gets the same refusal as a well-formed call.
extern "C" KVT_EXPORT int kvtLdapRegister(int32_t, struct kvtLdapRegisterData*, struct sqlca* ca) { return refuse(ca); }
extern "C" KVT_EXPORT int kvtLdapDeregister(int32_t, struct kvtLdapDeregisterData*, struct sqlca* ca) { return refuse(ca); }
extern "C" KVT_EXPORT int kvtLdapUpdate(int32_t, struct kvtLdapUpdateData*, struct sqlca* ca) { return refuse(ca); }
extern "C" KVT_EXPORT int kvtLdapCatalogDatabase(int32_t, struct kvtLdapCatalogDatabaseData*, struct sqlca* ca) {
    return refuse(ca);
}
extern "C" KVT_EXPORT int kvtLdapCatalogNode(int32_t, struct kvtLdapCatalogNodeData*, struct sqlca* ca) {
    return refuse(ca);
}
extern "C" KVT_EXPORT int kvtLdapUncatalogDatabase(int32_t, struct kvtLdapUncatalogDatabaseData*, struct sqlca* ca) {
    return refuse(ca);
}
extern "C" KVT_EXPORT int kvtLdapUncatalogNode(int32_t, struct kvtLdapUncatalogNodeData*, struct sqlca* ca) {
    return refuse(ca);
}
extern "C" KVT_EXPORT int sqleLdapRefreshDatabase(struct sqlca* ca) { return refuse(ca); }
extern "C" KVT_EXPORT int sqleLdapRefreshNode(struct sqlca* ca) { return refuse(ca); }
extern "C" KVT_EXPORT int sqleLdapRefreshCLI(struct sqlca* ca) { return refuse(ca); }

// The first argument goes unread too, so 0 and -1 alike leave through the same refusal, with no
// mapping looked up.
extern "C" KVT_EXPORT int sqleLdapMapErrorToSqlcode(int32_t, struct sqlca* ca) { return refuse(ca); }
