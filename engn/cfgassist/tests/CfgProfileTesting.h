// Support of the profile tests: the session's caches filled with a known
// configuration (nodes of several protocols, local, remote and DCS
// databases, registry variables, parameters, CLI settings and data
// sources), files read whole, and profiles written from text.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "CfgaTesting.h"
#include "cfgaslots.h"

namespace cfgatest {

// Binary mode keeps each CR LF pair as it stands in the file. A file that cannot be opened gives
// the same empty string as an empty one, so a test that must tell them apart asks fileExists.
inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True for whatever stat can reach, a folder included. Every failure of stat reads as false, not
// just an absent path.
inline bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Writes `lines` joined by CR LF, each line ended.
inline void writeProfile(const std::string& path, const std::vector<std::string>& lines) {
    // Binary mode writes the two end-of-line bytes unchanged, and trunc drops the earlier content.
    // The lines "a" and "b" give the six bytes a CR LF b CR LF; an empty vector leaves an empty
    // file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\r\n";
}

// The new list is not freed here: the caller passes it on, as fillCaches does with replaceSlot. T
// cannot be deduced from a braced list, so calls name it, as in listOf<cfgReg>({...}).
template <class T>
cfgList<T>* listOf(const std::vector<T>& elements) {
    cfgList<T>* list = cfgList<T>::create();
    for (const T& element : elements) list->append(element);
    return list;
}

inline cfgReg variable(const char* name, const char* value) {
    cfgReg v;
    v.setName(name);
    v.setValue(value);
    return v;
}

inline cfgDBMCFG parameter(const char* name, const char* value) {
    cfgDBMCFG p;
    p.setName(name);
    p.setValue(value);
    return p;
}

// The type is a character such as '0' or '1', not a number. A database without a node passes an
// empty node name.
inline cfgDB database(const char* alias, char type, const char* node, const char* dbname) {
    cfgDB db;
    db.setName(alias);
    db.setType(type);
    db.setNodename(node);
    db.setDbname(dbname);
    return db;
}

inline cfgCliDsn cliSource(const char* name, int32_t kind, std::vector<std::pair<const char*, const char*>> params) {
    cfgCliDsn source;
    source.setName(name);
    source.kind = kind;
    for (auto& [key, value] : params) source.addParm(key, value);
    return source;
}

inline cfgODBC odbcSource(const char* name) {
    cfgODBC source;
    source.setName(name);
    return source;
}

// The known configuration in the session's caches (each replacing what
// the slot held).
inline void fillCaches(cfgSession& s) {
    using cfga::replaceSlot;
    // KVTPATH stands in this list and in the instance's with the same value, so a test meets one
    // name in two scopes.
    replaceSlot<cfgReg>(s.globalRegList, listOf<cfgReg>({variable("KVTSYSTEM", "HOST1"), variable("KVTPATH", "/opt/kvt"),
                                                         variable("KVT_TEST_GLOBAL", "on")}));
    replaceSlot<cfgReg>(s.instanceRegList,
                        listOf<cfgReg>({variable("KVTCOMM", "TCPIP"), variable("KVTPATH", "/opt/kvt"),
                                        variable("KVT_TEST_LOCAL", "1")}));
    // Parameter values are texts, also where they look like numbers, such as "512".
    replaceSlot<cfgDBMCFG>(s.dbmConfigList,
                           listOf<cfgDBMCFG>({parameter("NODETYPE", "1"), parameter("AUTHENTICATION", "0"),
                                              parameter("DFTDBPATH", "/data"), parameter("FCM_NUM_RQB", "512"),
                                              parameter("NNAME", "ZQNET"), parameter("MAXAGENTS", "200")}));
    cfgNode das = tcpipNode("DASNODE", "das.example");
    das.tcpip->setServiceName("523");
    das.setNodeType('7');
    replaceSlot<cfgNode>(s.adminNodeDirList, listOf<cfgNode>({das}));

    // NODE1 carries the optional fields, while NODE2 and NODE3 have little more than a name and
    // their protocol's values. SALES and HOSTDB below refer to NODE1 and LDAPDB to NODE2, so these
    // names must change together.
    cfgNode node1 = tcpipNode("NODE1", "db1.example");
    node1.setComment("main server");
    node1.setWkstnName("SYS1");
    node1.setRemInstName("KVTT");
    node1.setPlatform(18);
    node1.setNodeType('N');
    cfgNode node2;
    node2.setName("NODE2");
    node2.setNETBIOSInfo(0xFFFF, "NB2");
    cfgNode node3;
    node3.setName("NODE3");
    node3.setNPIPEInfo("INST3", "PIPEHOST");
    cfgNode ldap = tcpipNode("LDAPNODE", "ldap.example");
    ldap.ldap = 1;
    replaceSlot<cfgNode>(s.nodeDirList, listOf<cfgNode>({node1, node2, node3, ldap}));

    // Of the four databases this one alone has a path and no node. Authentication is set to 0 for
    // SALES and 2 for HOSTDB and is not set here for the other two, which gives three cases.
    cfgDB local = database("LOCALDB", '0', "", "LOCALDB");
    local.setPath("/data");
    local.setComment("on this machine");
    cfgDB sales = database("SALES", '1', "NODE1", "SALESDB");
    sales.setAuthentication(uint16_t{0});
    sales.setPrincipalname("kvt/db1");
    cfgDB host = database("HOSTDB", '1', "NODE1", "HOSTDB");
    host.setAuthentication(uint16_t{2});
    cfgDB viaLdap = database("LDAPDB", '4', "NODE2", "LDAPDB");
    replaceSlot<cfgDB>(s.dbDirList, listOf<cfgDB>({local, sales, host, viaLdap}));
    cfgDCS dcs;
    // The same name as the HOSTDB database above, so the two entries can be matched by name.
    dcs.setName("HOSTDB");
    dcs.setTdb("MVS.TARGET");
    dcs.setAr("AR1");
    replaceSlot<cfgDCS>(s.dcsList, listOf<cfgDCS>({dcs}));

    // SALESDSN here and LOCALDSN in the user list have an ODBC source of the same name in the
    // matching scope below. COMMON and UNREG have none. The kind is 2 throughout the system list
    // and 1 in the user list.
    replaceSlot<cfgCliDsn>(
        s.systemCliList,
        listOf<cfgCliDsn>({cliSource("COMMON", 2, {{"TRACE", "0"}}),
                           cliSource("SALESDSN", 2, {{"DBALIAS", "SALES"}, {"CURRENTSCHEMA", "APP"}}),
                           cliSource("UNREG", 2, {{"DBALIAS", "SALES"}})}));
    replaceSlot<cfgCliDsn>(s.userCliList, listOf<cfgCliDsn>({cliSource("LOCALDSN", 1, {{"DBALIAS", "LOCALDB"}})}));
    replaceSlot<cfgODBC>(s.systemOdbcList, listOf<cfgODBC>({odbcSource("SALESDSN")}));
    replaceSlot<cfgODBC>(s.userOdbcList, listOf<cfgODBC>({odbcSource("LOCALDSN")}));
}

}  // namespace cfgatest
