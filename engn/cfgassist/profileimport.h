// What the client import (code 48) and the server import (code 143) of a
// profile share: the record-and-clear rule of their steps, the report
// records of the diagnostic log, the settings sections applied entry by
// entry, and the replacement of a catalogued node that keeps the old one
// when its replacement cannot be added.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "cfgatrace.h"
#include "cfgsession.h"
#include "sqlca.h"

namespace cfga {

// The names of a cached directory as the import sees them, compared
// without regard to ASCII case: a cheap first answer to "is this name
// cached?" so that entries new to the directory cost no walk of its list.
// The import keeps it in step with the adds and deletes it makes.
class NameIndex {
public:
    template <class T>
    explicit NameIndex(cfgList<T>* list) {
        for (const T* e = list ? list->first() : nullptr; e; e = list->next()) add(e->name);
    }
    bool mayHold(const char* name) const { return m_names.count(folded(name)) != 0; }
    void add(const char* name) { m_names.insert(folded(name)); }
    void remove(const char* name) {
        if (auto at = m_names.find(folded(name)); at != m_names.end()) m_names.erase(at);
    }

private:
    static std::string folded(const char* name);
    std::unordered_multiset<std::string> m_names;
};

// The steps of one import. A step that fails is traced (its result and
// the sqlcode), written to the diagnostic log with the entry it was for,
// counted, and cleared from the caller's sqlca; the import goes on. The
// import's answer is 0 when every step held, else the warning
// CFGICA_RC_IMPORT_INCOMPLETE with the count of failed steps as its token.
class ImportSteps {
public:
    ImportSteps(cfgSession& session, TraceFunction function, const char* tag, sqlca& ca);
    ImportSteps(const ImportSteps&) = delete;
    ImportSteps& operator=(const ImportSteps&) = delete;

    // True when `rc` is 0; else records and clears the failure of the
    // operation `what` for `entry` (its kind and name: "node NODE1").
    bool held(int rc, uint32_t probe, const char* what, const std::string& entry);
    // A profile entry left unapplied on purpose (`entry` as for held),
    // written to the log with the reason.
    void skipped(uint32_t probe, const std::string& entry, const std::string& reason) const;
    // The end record and the import's answer.
    int finish();

    cfgSession& session;
    sqlca& ca;
    int failed = 0;
    NameIndex nodes, adminNodes, databases;

private:
    TraceFunction m_function;
    const char* m_tag;
};

// Why a profile may not set the registry variable `name` here, or empty:
// it names a program or folder (the export's list and every variable the
// layer's table types as a path), or it is this machine's identity.
std::string refusedVariable(const char* name);
// Why a profile may not set the database-manager parameter `name` to
// `value` here, or empty: it names a folder, or it is an address whose
// value is not of its form (a port or service name, a NetBIOS name, ...).
std::string refusedParameter(const char* name, const char* value);

// The entries of a "REGISTRY_GLOBAL" (scope 8) or "REGISTRY_LOCAL" (scope
// 7) section, in order, through code 69's operation; refused variables are
// skipped.
void importRegistry(ImportSteps& steps, const cfgGroup& section, int32_t scope, uint32_t probe);
// The entries of a "DBM_CONFIG" section through code 93's operation, the
// switch of token 804 mapped; refused parameters are skipped.
void importDbmConfig(ImportSteps& steps, const cfgGroup& section, uint32_t probe);
// The "Nname" entry of a "LOCAL_NETBIOS" section, under its key as
// written, through code 93's operation, unless it is no NetBIOS name.
void importNetbiosName(ImportSteps& steps, const cfgGroup& section, uint32_t probe);
// The value set for the parameter of token 804: "ON" and "OFF" as written
// (without regard to case), "1" "ON", "0" "OFF", anything else empty.
const char* switchValue(const char* value);

// "COMMON", kind 2, with every entry of the section in order; a null
// section or one without entries leaves the record. 0.
int cfgReadCommonOdbc(const cfgGroup* section, cfgCliDsn& record);

// "node <name>": a node entry as the import's records name it.
std::string nodeEntry(const cfgNode& node);
// "<what> <part>": the entry a section describes, by part 2 (or 3) of its
// name ("alias SALES" for "DB>NODE1:SALES").
std::string sectionEntry(const cfgGroup& section, const char* what, int part = 2);

// Catalogues `node` in the node (kind 0) or administration node (kind 1)
// directory in place of a cached node of the same name: the old one is
// deleted first and catalogued again when the new one cannot be added.
// `deleteProbe` and `addProbe` are the steps' probes.
void replaceNode(ImportSteps& steps, cfgNode& node, int kind, uint32_t deleteProbe, uint32_t addProbe);

}  // namespace cfga
