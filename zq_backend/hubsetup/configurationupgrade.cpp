// upgradeConfiguration (defaultconfiguration.h): its fourteen steps.
#include <initializer_list>
#include <string_view>

#include "ZQConfiguration.h"
#include "configurationrows.h"
#include "defaultconfiguration.h"
#include "enumTable.h"
#include "replicationparameters.h"
#include "sqlerrors.h"
#include "zqcodes.h"

namespace {

// Whether the configuration holds no row of the name (of either type).
bool missing(ComponentEnum component, const char* name) {
    ZQRC rc;
    (void)ZQConfiguration::getValueString(component, name, rc);
    return rc == zqcode::kConfigNoValue;
}

ZQSTRING valueOf(const char* name) {
    ZQRC rc;
    return ZQConfiguration::getValueString(COMP_QMD, name, rc);
}

// The row writes of one upgrade, each on its own; the run goes on after a
// failed one, and the first failure is kept.
class RowWrites {
public:
    RowWrites(const ConfigurationDefaults& defaults, RowWriteUnit unit) : defaults_(defaults), unit_(unit) {}

    // Adds the rows that the configuration lacks, with their defaults (a
    // number row with number instead, where given).
    void add(ComponentEnum component, std::initializer_list<const char*> names) {
        for (const char* name : names) add(*defaultConfigurationRow(component, name));
    }
    void add(const ConfigurationRow& row, const int* number = nullptr) {
        if (!missing(row.component, row.name)) return;
        ZQConfiguration* config = ZQConfiguration::getInstance();
        if (number)
            (void)config->setValueInt(row.component, row.name, *number, row.shortName);
        else
            (void)setDefaultRow(row, defaults_);
        keep(unit_ == RowWriteUnit::CallersUnit ? config->writeVariable(row.component, row.name)
                                                : config->storeNewVariable(row.component, row.name));
    }
    // Sets a text row of QMD to its default text, or to the message's text.
    void setDefault(std::initializer_list<const char*> names) {
        for (const char* name : names) set(name, defaultText(*defaultConfigurationRow(COMP_QMD, name), defaults_));
    }

    const ZQRC& result() const { return first_; }
    void keep(const ZQRC& rc) {
        if (rc != 0 && first_ == 0) first_ = rc;
    }

private:
    // The row's value updated; a row that the table lacks is inserted.
    void set(const char* name, const ZQSTRING& text) {
        ZQConfiguration* config = ZQConfiguration::getInstance();
        (void)config->setValueString(COMP_QMD, name, text, ZQSTRING());
        if (unit_ == RowWriteUnit::CallersUnit) return keep(config->writeVariable(COMP_QMD, name));
        ZQRC rc = config->storeVariable(COMP_QMD, name);
        if (rc.GetSecondaryCode() == kSqlNoData) rc = config->storeNewVariable(COMP_QMD, name);
        keep(rc);
    }

    const ConfigurationDefaults& defaults_;
    const RowWriteUnit unit_;
    ZQRC first_;
};

// Rows 34 to 111 of the vocabulary: from GENERIC_SQL to NOTIFY_EMAILSERVER.
void addFourthGroup(RowWrites& writes) {
    bool in = false;
    for (const ConfigurationRow& row : defaultConfigurationRows()) {
        in = in || std::string_view(row.name) == "GENERIC_SQL";
        if (in) writes.add(row);
        if (std::string_view(row.name) == "NOTIFY_EMAILSERVER") return;
    }
}

bool rewritesReplicationParameters(const ZQSTRING& level) {
    for (const char* at : {"MIGRATELEVEL72", "MIGRATELEVEL74", "MIGRATELEVEL75"})
        if (level == ZQSTRING(at)) return true;
    return false;
}

}  // namespace

ZQRC upgradeConfiguration(const ZQSTRING& database, const ZQSTRING& prefix,
                          const ZQSTRING& userId, const ZQSTRING& password, int noLogin, RowWriteUnit unit) {
    const int manualCommit = unit == RowWriteUnit::CallersUnit ? 1 : 0;
    if (ZQRC rc = ZQConfiguration::initRegi(database, prefix, userId, password, manualCommit, noLogin); rc != 0)
        return rc;
    const ConfigurationDefaults defaults = ConfigurationDefaults::local(enumTable::NLSLoadResString);
    RowWrites writes(defaults, unit);
    ZQRC rc;

    // 1. The preferences and the alert on error; the warning preference of
    // an older database is 1, where a new one gets 2.
    if (ZQConfiguration::getValueInt(COMP_LOG, "ALERTONERROR", rc) == -1) {
        const int olderWarnings = 1;
        writes.add(COMP_QMD, {"BVNAMEPREF", "QUALIFIERPREF", "DATANOTPRESPREF"});
        writes.add(*defaultConfigurationRow(COMP_QMD, "SQLWARNINGPREF"), &olderWarnings);
        writes.add(COMP_LOG, {"ALERTONERROR", "ALERTONERRORCL"});
    }
    // 2. The notifications.
    if (missing(COMP_QMD, "EMAILSERVER"))
        writes.add(COMP_QMD, {"NTFSSENDER", "NTFSSUBJECT", "NTFSMESSAGE", "NTFFSENDER", "NTFFSUBJECT",
                              "NTFFMESSAGE", "NTFCSENDER", "NTFCSUBJECT", "NTFCMESSAGE", "EMAILSERVER"});
    // 3. The migration level, empty.
    if (missing(COMP_QMD, "MIGRATELEVEL")) writes.add(COMP_QMD, {"MIGRATELEVEL"});
    // 4. The national-language names of groups, states, types and defaults.
    if (missing(COMP_QMD, "GENERIC_SQL")) addFourthGroup(writes);
    // 5. The flat-file subtypes of an older release's exact text.
    if (valueOf("IR_SDBTYPE_FFLOCAL") == ZQSTRING("Local"))
        writes.setDefault({"IR_SDBTYPE_FFLOCAL", "IR_SDBTYPE_FFREMOTE"});
    // 6. The names of copies, and the default names anew.
    if (missing(COMP_QMD, "COPY_OF_NAME")) {
        writes.add(COMP_QMD, {"COPY_OF_NAME", "COPY2_OF_NAME"});
        writes.setDefault({"DEFAULTNAME_FORKEY", "DEFAULTNAME_PRIMKEY", "NAME_STEP", "NAME_SOURCE",
                           "NAME_TARGET", "NAME_GROUP", "NAME_USER", "NAME_AGENTSITE", "NAME_PROGFUNC",
                           "NAME_UDPGROUP", "NAME_SUBJECT", "NAME_PROCESS"});
    }
    // 7. The star schema's and cube's default names, unless current.
    if (valueOf("NAME_STARSCHEMA") != defaults.messageText(45324))
        writes.setDefault({"NAME_STARSCHEMA", "NAME_OLAP_CUBE"});
    // 8. A subtype text of an older release.
    if (valueOf("IR_SDBTYPE_VORKLIN") == ZQSTRING("KVT XJW for YVU")) writes.setDefault({"IR_SDBTYPE_VORKLIN"});
    // 9. Targets and retries.
    if (ZQConfiguration::getValueInt(COMP_QMD, "ODBC_TARGETS", rc) == -1)
        writes.add(COMP_QMD, {"ODBC_TARGETS", "RETRY_COUNT", "RETRY_INTERVAL"});
    // 10 to 12. The later sources and their groups.
    if (missing(COMP_QMD, "IR_SDBTYPE_SAP")) writes.add(COMP_QMD, {"IR_SDBTYPE_SAP", "IR_DBTYPE_SAP", "SAP_GROUP"});
    if (missing(COMP_QMD, "IR_SDBTYPE_WEB")) writes.add(COMP_QMD, {"IR_SDBTYPE_WEB", "IR_DBTYPE_WEB", "WEB_GROUP"});
    if (missing(COMP_QMD, "IR_SDBTYPE_KVTWKX")) writes.add(COMP_QMD, {"IR_SDBTYPE_KVTWKX"});
    // 13. The replication programs' second parameter, at three levels.
    // Its own failure ends the run; a failed row write before it does not.
    if (rewritesReplicationParameters(valueOf("MIGRATELEVEL")))
        if (ZQRC rewritten = rewriteReplicationParameters(); rewritten != 0) {
            writes.keep(rewritten);
            return writes.result();
        }
    // 14. The texts that every upgrade refreshes.
    writes.setDefault({"IR_SDBTYPE_KYLAR", "IR_SDBTYPE_HUVEKCISC", "IR_SDBTYPE_HUVEKRISC", "IR_SDBTYPE_UXJ",
                       "IR_SDBTYPE_HPUX", "IR_SDBTYPE_SUN", "IR_SDBTYPE_NT", "IR_SDBTYPE_YJ", "IR_SDBTYPE_SCO",
                       "IR_SDBTYPE_WXB", "IR_SDBTYPE_JXK", "IR_SDBTYPE_NQW", "IR_SDBTYPE_LINUX",
                       "IR_SDBTYPE_VORKLIN", "KVTJWV_UDPGROUP", "KVTKWB_UDPGROUP", "DEFAULTNAME_PRIMKEY",
                       "IR_DBTYPE_KVT_FAMILY"});
    return writes.result();
}
