// The LDAP directory commands' handlers, which run in the front end: each
// builds its administration call's request from the record that the parse
// left in cmd_parms (the builders below, one per call), makes the call and
// reports its SQL code. The requests point into cmd_parms: they live as
// long as the command's record.
#pragma once

#include "sqle.h"

void clp_ldap_register_request(kvtLdapRegisterData* request);
void clp_ldap_deregister_request(kvtLdapDeregisterData* request);
void clp_ldap_catalog_database_request(kvtLdapCatalogDatabaseData* request);
void clp_ldap_catalog_node_request(kvtLdapCatalogNodeData* request);
void clp_ldap_uncatalog_database_request(kvtLdapUncatalogDatabaseData* request);
void clp_ldap_uncatalog_node_request(kvtLdapUncatalogNodeData* request);
void clp_ldap_update_request(kvtLdapUpdateData* request);
