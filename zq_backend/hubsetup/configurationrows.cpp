/*
 * Keeps the default configuration rows as a compile-time table and turns them into entries of
 * ZQConfiguration. Lookups go by component and name together, and the permission check and the
 * insert of a missing row both start from such a lookup. What depends on the machine or on the
 * message catalogue is not in the table: it comes in through a ConfigurationDefaults, from which
 * defaultText makes the final text. A write goes through memory first: setDefaultRow sets the
 * value in the ZQConfiguration singleton, and storeMissingDefault then has that entry inserted by
 * its component and name.
 */
#include "configurationrows.h"

#include <iterator>

#include "ZQConfiguration.h"
#include "ZQSocket.h"
#include "failure.h"
#include "logdir.h"
#include "zqcodes.h"

namespace {

using Row = ConfigurationRow;

// The builders below name just the fields that their kind uses; the others keep the defaults of
// ConfigurationRow. Designated initializers must follow the order in which the struct declares its
// fields, so reordering the struct breaks them.
constexpr Row number(ComponentEnum c, const char* name, int value, const char* shortName = "") {
    return {.component = c, .name = name, .kind = Row::Number, .number = value, .shortName = shortName};
}
// Leaves plain false, so clientMayChange refuses the row: KERNELSERVICENAME, built here, is closed
// to clients.
constexpr Row text(ComponentEnum c, const char* name, const char* value) {
    return {.component = c, .name = name, .kind = Row::Text, .text = value};
}
// Differs from text() in the plain mark alone, which opens the row to clients: INITSCHEDULEMODE
// may be changed by them. Use it just for values that name nothing outside the configuration.
constexpr Row plainText(ComponentEnum c, const char* name, const char* value) {
    return {.component = c, .name = name, .kind = Row::Text, .text = value, .plain = true};
}
// The text field holds the suffix here, not the value. COPY_OF_NAME has 45490 and "%1", so its
// default is the text of message 45490 with "%1" directly behind it; no blank is put between them.
constexpr Row message(ComponentEnum c, const char* name, long id, const char* after = "") {
    return {.component = c, .name = name, .kind = Row::Message, .message = id, .text = after};
}
// Carries no value, since the name is known at run time only; defaultText takes it from the
// defaults. The same holds for logFolder below.
constexpr Row hostName(ComponentEnum c, const char* name) {
    return {.component = c, .name = name, .kind = Row::HostName};
}
constexpr Row logFolder(ComponentEnum c, const char* name) {
    return {.component = c, .name = name, .kind = Row::LogFolder};
}

// The log folder of a new control database is the runtime's: a folder of
// this machine that the programs can write.
constexpr Row kRows[] = {
    number(COMP_QMD, "TRACELVL", 0),  // 1
    number(COMP_ZQODBC, "TRACELVL", 0),
    number(COMP_RTK, "TRACELVL", 0),
    number(COMP_AGENT, "TRACELVL", 0, "D"),
    number(COMP_LOG, "TRACELVL", 0),
    number(COMP_QMD, "BVNAMEPREF", 0),
    number(COMP_QMD, "QUALIFIERPREF", 0),
    number(COMP_QMD, "DATANOTPRESPREF", 0),
    number(COMP_QMD, "SQLWARNINGPREF", 2),
    text(COMP_RTK, "KERNELSERVICENAME", "zqkernel"),  // 10
    text(COMP_RTK, "DAEMONSERVICENAME", "zqd"),
    text(COMP_RTK, "AGENTMODULE", "RZT2AGNT"),
    number(COMP_RTK, "AGENTSTARTSTOPTO", 30000),
    hostName(COMP_RTK, "KERNELHOSTNAME"),
    plainText(COMP_RTK, "INITSCHEDULEMODE", "MANUAL"),
    text(COMP_LOG, "LOGSERVICENAME", "zqlogger"),
    hostName(COMP_LOG, "LOGHOSTNAME"),
    number(COMP_LOG, "LOGPURGELIMIT", 1000),
    logFolder(COMP_LOG, "LOGDIRECTORY"),
    number(COMP_LOG, "ALERTONERROR", 0),  // 20
    text(COMP_LOG, "ALERTONERRORCL", " "),
    text(COMP_QMD, "FFLANDSN", "RZT_TEXT"),
    message(COMP_QMD, "NTFSSENDER", 45377),
    message(COMP_QMD, "NTFSSUBJECT", 45378),
    message(COMP_QMD, "NTFSMESSAGE", 45379),
    message(COMP_QMD, "NTFFSENDER", 45377),
    message(COMP_QMD, "NTFFSUBJECT", 45380),
    message(COMP_QMD, "NTFFMESSAGE", 45381),
    message(COMP_QMD, "NTFCSENDER", 45377),
    message(COMP_QMD, "NTFCSUBJECT", 45382),  // 30
    message(COMP_QMD, "NTFCMESSAGE", 45383),
    text(COMP_QMD, "EMAILSERVER", ""),
    plainText(COMP_QMD, "MIGRATELEVEL", ""),
    message(COMP_QMD, "GENERIC_SQL", 45371),
    message(COMP_QMD, "KVTJWV_UDPGROUP", 45327),
    message(COMP_QMD, "KVTKWB_UDPGROUP", 45328),
    message(COMP_QMD, "KVTXJW_UDPGROUP", 45329),
    message(COMP_QMD, "ZQP_STATS_GROUP", 45108),
    message(COMP_QMD, "KVT_OLD_KVTPROGRAMS", 45340),
    message(COMP_QMD, "ESS_BAS_GROUP", 45278),  // 40
    message(COMP_QMD, "FILE_GROUP", 45279),
    message(COMP_QMD, "UDPGROUP_SQL", 45323),
    message(COMP_QMD, "WARE_TRAMS", 45277),
    message(COMP_QMD, "REPLICATION_GROUP", 45372),
    message(COMP_QMD, "USERDEFINED_GROUP", 45373),
    message(COMP_QMD, "BV_Development", 45014),
    message(COMP_QMD, "BV_Test", 45015),
    message(COMP_QMD, "BV_Production", 45016),
    message(COMP_QMD, "DEFAULTNAME_FORKEY", 45478),
    message(COMP_QMD, "DEFAULTNAME_PRIMKEY", 45479),  // 50
    message(COMP_QMD, "NAME_STEP", 45480),
    message(COMP_QMD, "NAME_SOURCE", 45487),
    message(COMP_QMD, "NAME_TARGET", 45488),
    message(COMP_QMD, "NAME_GROUP", 45481),
    message(COMP_QMD, "NAME_USER", 45482),
    message(COMP_QMD, "NAME_AGENTSITE", 45483),
    message(COMP_QMD, "NAME_PROGFUNC", 45484),
    message(COMP_QMD, "NAME_UDPGROUP", 45489),
    message(COMP_QMD, "NAME_SUBJECT", 45485),
    message(COMP_QMD, "NAME_PROCESS", 45486),  // 60
    message(COMP_QMD, "NAME_STARSCHEMA", 45324),
    message(COMP_QMD, "NAME_OLAP_CUBE", 45434),
    message(COMP_QMD, "NAME_NEW", 45316),
    message(COMP_QMD, "NAME_COPY", 45317),
    message(COMP_QMD, "NAME_COPY1", 45319),
    message(COMP_QMD, "NAME_OF", 45320),
    message(COMP_QMD, "COPY_OF_NAME", 45490, "%1"),
    message(COMP_QMD, "COPY2_OF_NAME", 45491, "%1"),
    message(COMP_QMD, "IR_DBTYPE_KVT_FAMILY", 45442),
    message(COMP_QMD, "IR_SDBTYPE_KVTWKX", 45637),  // 70
    message(COMP_QMD, "IR_DBTYPE_ORACLE", 45443),
    message(COMP_QMD, "IR_DBTYPE_SYBASE", 45444),
    message(COMP_QMD, "IR_DBTYPE_MICROSOFT", 45445),
    message(COMP_QMD, "IR_DBTYPE_BELCREST", 45446),
    message(COMP_QMD, "IR_DBTYPE_GENERIC", 45447),
    message(COMP_QMD, "IR_DBTYPE_FLATFILE", 45448),
    message(COMP_QMD, "IR_DBTYPE_QORB", 45449),
    message(COMP_QMD, "IR_DBTYPE_YKW", 45450),
    message(COMP_QMD, "IR_SDBTYPE_NQW", 45464),
    message(COMP_QMD, "IR_SDBTYPE_KYLAR", 45451),  // 80
    message(COMP_QMD, "IR_SDBTYPE_HUVEKCISC", 45452),
    message(COMP_QMD, "IR_SDBTYPE_HUVEKRISC", 45453),
    message(COMP_QMD, "IR_SDBTYPE_UXJ", 45454),
    message(COMP_QMD, "IR_SDBTYPE_HPUX", 45455),
    message(COMP_QMD, "IR_SDBTYPE_SUN", 45456),
    message(COMP_QMD, "IR_SDBTYPE_NT", 45457),
    message(COMP_QMD, "IR_SDBTYPE_YJ", 45458),
    message(COMP_QMD, "IR_SDBTYPE_SCO", 45459),
    message(COMP_QMD, "IR_SDBTYPE_WXB", 45460),
    message(COMP_QMD, "IR_SDBTYPE_JXK", 45461),  // 90
    message(COMP_QMD, "IR_SDBTYPE_KVTFAMILY", 45462),
    message(COMP_QMD, "IR_SDBTYPE_VX", 45463),
    message(COMP_QMD, "IR_SDBTYPE_LINUX", 45465),
    message(COMP_QMD, "IR_SDBTYPE_VORKLIN", 45466),
    message(COMP_QMD, "IR_SDBTYPE_ORACLE", 45467),
    message(COMP_QMD, "IR_SDBTYPE_SYBASE", 45468),
    message(COMP_QMD, "IR_SDBTYPE_MICROSOFT", 45469),
    message(COMP_QMD, "IR_SDBTYPE_BELCREST", 45470),
    message(COMP_QMD, "IR_SDBTYPE_QORB", 45472),
    message(COMP_QMD, "IR_SDBTYPE_YKW", 45473),  // 100
    message(COMP_QMD, "IR_SDBTYPE_FFLOCAL", 45474),
    message(COMP_QMD, "IR_SDBTYPE_FFREMOTE", 45475),
    message(COMP_QMD, "DR_COMMA_SEPARATED", 45001),
    message(COMP_QMD, "DR_FIXED_FORMAT", 45002),
    message(COMP_QMD, "DR_TAB_DELIMITED", 45003),
    message(COMP_QMD, "DR_CHAR_DELIMITED", 45058),
    message(COMP_QMD, "DR_MANUAL", 45004),
    message(COMP_QMD, "DR_IMPORTDDL", 45005),
    message(COMP_QMD, "DR_IMPORTFENDLEROW", 45006),
    message(COMP_QMD, "DR_WAREHOUSE", 45019),  // 110
    message(COMP_QMD, "NOTIFY_EMAILSERVER", 45412),
    number(COMP_QMD, "ODBC_TARGETS", 0),
    number(COMP_QMD, "RETRY_COUNT", 3),
    number(COMP_QMD, "RETRY_INTERVAL", 30),
    message(COMP_QMD, "IR_DBTYPE_SAP", 45494),
    message(COMP_QMD, "IR_SDBTYPE_SAP", 45495),
    message(COMP_QMD, "SAP_GROUP", 45496),
    message(COMP_QMD, "IR_DBTYPE_WEB", 45509),
    message(COMP_QMD, "IR_SDBTYPE_WEB", 45510),
    message(COMP_QMD, "WEB_GROUP", 45511),  // 120
};
// Ties the table to the count that the header promises and to the position marks beside the rows.
// The order matters too: the upgrade adds everything from GENERIC_SQL to NOTIFY_EMAILSERVER as one
// group, so a row put between these two joins that group.
static_assert(std::size(kRows) == 120);

}  // namespace

// The table has static storage, so the span, and the row pointers that the lookup returns, stay
// valid for the whole run.
std::span<const ConfigurationRow> defaultConfigurationRows() { return kRows; }

// Both parts of the key are needed: TRACELVL stands in the table once for each of five components.
// The name is compared by its characters and with its case, so "tracelvl" finds nothing.
const ConfigurationRow* defaultConfigurationRow(ComponentEnum component, std::string_view name) {
    for (const Row& row : kRows)
        if (row.component == component && name == row.name) return &row;
    return nullptr;
}

// For a row of the table heldAsText plays no part. RETRY_COUNT is a number and gives true,
// EMAILSERVER is a text without the plain mark and gives false; a name outside the table gives
// true when held as a number and false when held as text.
bool clientMayChange(ComponentEnum component, std::string_view name, bool heldAsText) {
    const ConfigurationRow* row = defaultConfigurationRow(component, name);
    return row ? row->clientMayChange() : !heldAsText;
}

// Keeps the function pointer without calling it; messages are looked up later, one at a time, in
// defaultText.
ConfigurationDefaults ConfigurationDefaults::local(ZQSTRING (*messageText)(long)) {
    ConfigurationDefaults d;
    d.messageText = messageText;
    ZQSocket socket;
    // A failed call and an empty answer are treated alike, so the host name rows do not end up
    // with an empty text.
    if (socket.GetHostName(d.hostName) != 0 || d.hostName.empty()) d.hostName = "Unknown";
    d.logFolder = setupLogDir();
    return d;
}

ZQSTRING defaultText(const ConfigurationRow& row, const ConfigurationDefaults& defaults) {
    switch (row.kind) {
        case Row::Text: return row.text;
        case Row::Message:
            // Without a message function just the suffix remains: COPY_OF_NAME becomes "%1", and a
            // row without a suffix becomes empty.
            return (defaults.messageText ? defaults.messageText(row.message) : ZQSTRING()) + row.text;
        case Row::HostName: return defaults.hostName;
        case Row::LogFolder: return defaults.logFolder;
        // A number row has no text and leaves by the empty return below. The switch lists each
        // kind and has no default branch, so a compiler can warn when a kind is added and not
        // handled here.
        case Row::Number: break;
    }
    return ZQSTRING();
}

ZQRC setDefaultRow(const ConfigurationRow& row, const ConfigurationDefaults& defaults,
                   const ZQSTRING* instead) {
    ZQConfiguration* config = ZQConfiguration::getInstance();
    // A number row takes its value from the table even when instead is given; a caller that wants
    // another number has to call setValueInt itself.
    if (!row.holdsText()) return config->setValueInt(row.component, row.name, row.number, row.shortName);
    // The pointer decides, not the content: an empty text passed as instead still replaces the
    // default.
    return config->setValueString(row.component, row.name, instead ? *instead : defaultText(row, defaults),
                                  row.shortName);
}

ZQRC storeMissingDefault(ComponentEnum component, const char* name, const ConfigurationDefaults& defaults,
                         const ZQSTRING* instead) {
    const ConfigurationRow* row = defaultConfigurationRow(component, name);
    // A name outside the table fails here, before the configuration is asked or changed; the name
    // goes into the failure as its token.
    if (!row)
        return makeFailure({.code = zqcode::kConfigNoValue,
                            .domain = ZQRC::WhsQMD,
                            .method = "storeMissingDefault",
                            .tokens = {ZQSTRING(name)}});
    // The read serves only for its return code, and the value is dropped.
    ZQRC held;
    (void)ZQConfiguration::getValueString(component, name, held);
    // Just kConfigNoValue leads to a write. With any other code the function returns success and
    // leaves the entry as it is.
    if (held != zqcode::kConfigNoValue) return ZQRC();
    // Must come before the insert: storeNewVariable gets no value, only the component and name of
    // the entry set here. If setting fails, nothing is inserted and that failure is returned.
    ZQRC rc = setDefaultRow(*row, defaults, instead);
    if (rc == 0) rc = ZQConfiguration::getInstance()->storeNewVariable(component, name);
    return rc;
}
