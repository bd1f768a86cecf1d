// The NetBIOS workstation names of this machine's other instances, read by
// switching the session to each in turn (cfggNnam), and the two requests
// that check a name against them (213) or make one that none uses (165).
#include <string.h>

#include <cstring>
#include <string>
#include <vector>

#include "cfgacache.h"
#include "cfgaprotocols.h"
#include "cfgaslots.h"
#include "cfgatrace.h"
#include "kvtnumbers.h"
#include "sqlomem.h"

namespace cfga {

namespace {

constexpr const char* kTableTag = "cfggNnam";

// What an instance switch changes besides the instance: the system name
// and the remote credentials, kept while the walk goes from instance to
// instance and given back afterwards.
class SwitchedSession {
public:
    explicit SwitchedSession(cfgSession& session) : m_session(session) {
        std::memcpy(m_instance, session.instanceName, sizeof m_instance);
        std::memcpy(m_system, session.currentSystemName, sizeof m_system);
        std::memcpy(m_user, session.remoteUser, sizeof m_user);
        std::memcpy(m_password, session.remotePassword, sizeof m_password);
        std::memcpy(m_address, session.remoteAddress, sizeof m_address);
        // The walk reads the configuration into a cache of its own.
        m_dbmConfig = session.dbmConfigList;
        session.dbmConfigList = nullptr;
    }
    ~SwitchedSession() {
        replaceSlot(m_session.dbmConfigList, m_dbmConfig);
        std::memcpy(m_session.instanceName, m_instance, sizeof m_instance);
        std::memcpy(m_session.currentSystemName, m_system, sizeof m_system);
        std::memcpy(m_session.remoteUser, m_user, sizeof m_user);
        std::memcpy(m_session.remotePassword, m_password, sizeof m_password);
        std::memcpy(m_session.remoteAddress, m_address, sizeof m_address);
        explicit_bzero(m_password, sizeof m_password);
    }
    SwitchedSession(const SwitchedSession&) = delete;
    SwitchedSession& operator=(const SwitchedSession&) = delete;

    const char* instance() const { return m_instance; }

    // Switches the session to `instance` of this system, with the kept
    // credentials, so that in remote mode the walk's requests still reach
    // the server: the switch's result.
    int switchTo(const char* instance, sqlca& ca) {
        cfgSwitchRequest request{};
        std::memcpy(request.remoteUser, m_user, sizeof request.remoteUser);
        std::memcpy(request.remotePassword, m_password, sizeof request.remotePassword);
        std::memcpy(request.remoteAddress, m_address, sizeof request.remoteAddress);
        request.target.setSystemName(m_session.localSystemName);
        request.target.setInstanceName(instance);
        const int rc = switchInstance(m_session, &request, 0, ca);
        explicit_bzero(request.remotePassword, sizeof request.remotePassword);
        return rc;
    }

private:
    cfgSession& m_session;
    char m_instance[sizeof cfgSession::instanceName];
    char m_system[sizeof cfgSession::currentSystemName];
    char m_user[sizeof cfgSession::remoteUser];
    char m_password[sizeof cfgSession::remotePassword];
    char m_address[sizeof cfgSession::remoteAddress];
    cfgList<cfgDBMCFG>* m_dbmConfig;
};

// The names of the session's cached instances, in order.
std::vector<std::string> instanceNames(cfgList<cfgInst>& instances) {
    std::vector<std::string> names;
    for (cfgInst* instance = instances.first(); instance; instance = instances.next())
        names.emplace_back(nameText(instance->name, sizeof instance->name));
    return names;
}

// Fills the table from the other instances' configurations: 0, or the
// failed switch's result.
int fillTable(cfgSession& session, SwitchedSession& kept, const std::vector<std::string>& names,
              caProIf_dbm_cfg_t* table, bool& switched, sqlca& ca) {
    caProIf_dbm_cfg_t* last = nullptr;
    for (const std::string& name : names) {
        if (sameName(name.c_str(), kept.instance())) continue;
        if (const int rc = kept.switchTo(name.c_str(), ca)) return rc;
        switched = true;
        sqlca ignored{};
        (void)readDbmConfig(session, nullptr, 0, ignored);
        const char* nname = dbmValue(session, "NNAME");
        if (!nname || !*nname) continue;
        caProIf_dbm_cfg_t* record = last ? last + 1 : table;
        cfgSetText(record->nname, sizeof record->nname, nname);
        if (last) last->next = record;
        last = record;
    }
    return 0;
}

// Frees a name table, when there is one.
void freeTable(caProIf_dbm_cfg_t* table) {
    if (table) sqlofmblkEx(table);
}

}  // namespace

int netbiosNameTable(cfgSession& session, size_t* size, caProIf_dbm_cfg_t** table, sqlca& ca) {
    Trace trace(kTraceNetbiosNames);
    *table = nullptr;
    if (!session.instanceList || session.instanceList->count < 2) return trace.result(0);
    const std::vector<std::string> names = instanceNames(*session.instanceList);
    SwitchedSession kept(session);
    const size_t bytes = sizeof(caProIf_dbm_cfg_t) * names.size();
    *size = bytes;
    void* block = nullptr;
    if (const int32_t rc = sqlogmblk(nullptr, bytes, SQLO_MEM_CLEAR, &block)) {
        logFailure(kTraceNetbiosNames, 1, "sqlogmblk: rc = ", rc);
        logFailure(kTraceNetbiosNames, 2, "sqlogmblk: size = ", static_cast<int64_t>(bytes));
        return trace.result(report(ca, CFGICA_RC_NO_MEMORY, kTableTag));
    }
    auto* records = static_cast<caProIf_dbm_cfg_t*>(block);
    bool switched = false;
    int rc = fillTable(session, kept, names, records, switched, ca);
    if (switched) {
        // A failed switch back is the answer when nothing failed before it.
        sqlca scratch{};
        const int back = kept.switchTo(kept.instance(), rc == 0 ? ca : scratch);
        if (rc == 0) rc = back;
    }
    if (rc != 0) {
        freeTable(records);
        return trace.result(rc);
    }
    *table = records;
    return trace.result(0);
}

int verifyNetbiosName(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceNetbiosCheck);
    size_t size = 0;
    caProIf_dbm_cfg_t* table = nullptr;
    if (const int rc = netbiosNameTable(session, &size, &table, ca)) return trace.result(rc);
    const int rc = byMode(session, session.currentCode, data, ca, [&] {
        return static_cast<cfgbNETBIOS*>(data)->verifyNetbios(session.instanceName, session.binDirectory, table);
    });
    freeTable(table);
    return trace.result(rc);
}

int generateNetbiosName(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceNetbiosCheck);
    size_t size = 0;
    caProIf_dbm_cfg_t* table = nullptr;
    int rc = netbiosNameTable(session, &size, &table, ca);
    if (rc == 0) rc = static_cast<cfgbNETBIOS*>(data)->genNetbios(session.instanceName, session.binDirectory, table);
    freeTable(table);
    return trace.result(rc);
}

}  // namespace cfga
