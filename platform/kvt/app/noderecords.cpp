/*
 * Translates between the fixed-layout C records of the node calls and directory entries, which map
 * field names to text. Tables of name, offset, width and kind drive both directions: cataloguing
 * picks the table of the protocol code and copies the record into an entry, and a scan walks one
 * common table to fill its info record. The two sides meet in the directory field names alone. A
 * name spelled differently in a protocol table and in the scan table would compile, yet the value
 * would be missing from scans.
 */
#include "noderecords.h"

#include <cstddef>
#include <cstring>
#include <span>
#include <string>

#include "recordtext.h"

namespace kvt::app {

namespace {

// A field of a record: its directory field, where it lies, and whether
// it is a 16-bit number or a text that must not be empty.
struct RecordField {
    // The key in the directory entry, also the name that a bad-parameter outcome reports.
    const char* field;
    size_t offset;
    size_t width;
    // Text is the default, so a table row without a kind is an optional text.
    enum Kind { Text, Required, Number } kind = Text;
};

// Offset and width come from the record itself, so a table follows a changed member size by
// itself. With no kind given, the initializer ends in a comma and the default applies.
#define KVT_FIELD(record, member, name, ...) \
    RecordField { name, offsetof(record, member), sizeof(record::member), __VA_ARGS__ }

const RecordField kAppc[] = {KVT_FIELD(sqle_node_appc, local_lu, "localLu"),
                             KVT_FIELD(sqle_node_appc, partner_lu, "partnerLu", RecordField::Required),
                             KVT_FIELD(sqle_node_appc, mode, "mode")};
// The adapter is a number and cannot be reported as missing; 0 is stored as "0".
const RecordField kNetbios[] = {KVT_FIELD(sqle_node_netb, adapter, "adapter", RecordField::Number),
                                KVT_FIELD(sqle_node_netb, remote_nname, "netbiosName", RecordField::Required)};
const RecordField kAppn[] = {
    KVT_FIELD(sqle_node_appn, network_id, "networkId"),
    KVT_FIELD(sqle_node_appn, remote_lu, "partnerLu", RecordField::Required),
    KVT_FIELD(sqle_node_appn, local_lu, "localLu"),
    KVT_FIELD(sqle_node_appn, mode, "mode"),
    KVT_FIELD(sqle_node_appn, chgpwd_lu, "changePasswordLu"),
    KVT_FIELD(sqle_node_appn, tp_name, "tpName"),
    KVT_FIELD(sqle_node_appn, lan_address, "lanAddress"),
    KVT_FIELD(sqle_node_appn, security, "security", RecordField::Number)};
const RecordField kTcpip[] = {KVT_FIELD(sqle_node_tcpip, hostname, "host", RecordField::Required),
                              KVT_FIELD(sqle_node_tcpip, service_name, "service", RecordField::Required)};
const RecordField kCpic[] = {KVT_FIELD(sqle_node_cpic, sym_dest_name, "symbolicDestination", RecordField::Required),
                             KVT_FIELD(sqle_node_cpic, security, "security", RecordField::Number)};
const RecordField kIpxspx[] = {KVT_FIELD(sqle_node_ipxspx, fileserver, "fileServer", RecordField::Required),
                               KVT_FIELD(sqle_node_ipxspx, objectname, "objectName", RecordField::Required)};
// The same "instance" key as in the named-pipe table below, so one row of the scan table serves
// both protocols.
const RecordField kLocal[] = {KVT_FIELD(sqle_node_local, instance_name, "instance", RecordField::Required)};
const RecordField kNpipe[] = {KVT_FIELD(sqle_node_npipe, computer_name, "computer", RecordField::Required),
                              KVT_FIELD(sqle_node_npipe, instance_name, "instance", RecordField::Required)};

// The protocol record of each code (TCP/IP and SOCKS share one); any other
// code is refused.
std::span<const RecordField> protocolFields(uint8_t protocol) {
    switch (protocol) {
    case SQLE_PROTOCOL_APPC: return kAppc;
    case SQLE_PROTOCOL_NETBIOS: return kNetbios;
    case SQLE_PROTOCOL_APPN: return kAppn;
    case SQLE_PROTOCOL_TCPIP:
    case SQLE_PROTOCOL_SOCKS: return kTcpip;
    case SQLE_PROTOCOL_CPIC: return kCpic;
    case SQLE_PROTOCOL_IPXSPX: return kIpxspx;
    case SQLE_PROTOCOL_LOCAL: return kLocal;
    case SQLE_PROTOCOL_NPIPE: return kNpipe;
    // The empty span is how nodeEntryOf() recognises an unknown code, so a protocol's table must
    // have at least one row.
    default: return {};
    }
}

// No text is required here: an extension with blank names is accepted and stores them as empty.
const RecordField kExtension[] = {KVT_FIELD(sqle_node_ext, remote_instance, "remoteInstance"),
                                  KVT_FIELD(sqle_node_ext, system_name, "system"),
                                  KVT_FIELD(sqle_node_ext, os_type, "osType", RecordField::Number)};

// The fields of a scan entry, by directory field.
const RecordField kInfo[] = {
    KVT_FIELD(sqleninfo_dx, comment, "comment"),
    KVT_FIELD(sqleninfo_dx, security_type, "security", RecordField::Number),
    KVT_FIELD(sqleninfo_dx, local_lu, "localLu"),
    KVT_FIELD(sqleninfo_dx, partner_lu, "partnerLu"),
    KVT_FIELD(sqleninfo_dx, partner_lu, "netbiosName"),
    KVT_FIELD(sqleninfo_dx, mode, "mode"),
    KVT_FIELD(sqleninfo_dx, transaction_tp, "tpName"),
    KVT_FIELD(sqleninfo_dx, chgpwd_lu, "changePasswordLu"),
    KVT_FIELD(sqleninfo_dx, adapter_address, "lanAddress"),
    KVT_FIELD(sqleninfo_dx, adapter_number, "adapter", RecordField::Number),
    KVT_FIELD(sqleninfo_dx, network_id, "networkId"),
    KVT_FIELD(sqleninfo_dx, sym_dest_name, "symbolicDestination"),
    KVT_FIELD(sqleninfo_dx, hostname, "host"),
    KVT_FIELD(sqleninfo_dx, service_name, "service"),
    KVT_FIELD(sqleninfo_dx, fileserver, "fileServer"),
    KVT_FIELD(sqleninfo_dx, objectname, "objectName"),
    KVT_FIELD(sqleninfo_dx, instance_name, "instance"),
    KVT_FIELD(sqleninfo_dx, computer_name, "computer"),
    KVT_FIELD(sqleninfo_dx, system_name, "system"),
    KVT_FIELD(sqleninfo_dx, remote_instname, "remoteInstance"),
    KVT_FIELD(sqleninfo_dx, os_type, "osType", RecordField::Number),
};

#undef KVT_FIELD

// Puts the number together from single bytes, low byte first, so the field's alignment does not
// matter: bytes 0x02 0x01 give 0x0102, or 258.
uint16_t readU16(const unsigned char* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
void writeU16(unsigned char* at, uint16_t value) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>(value >> 8);
}

// Copies the record's fields into the entry: 0, or the outcome naming the
// first field that is not valid.
Outcome readFields(std::span<const RecordField> fields, const void* record, inst::DirEntry& entry) {
    // The record arrives untyped; its real type must be the one the table was written for, because
    // the offsets are applied without a further check.
    const auto* bytes = static_cast<const unsigned char*>(record);
    for (const RecordField& field : fields) {
        if (field.kind == RecordField::Number) {
            // Numbers are kept as decimal text, the form that fillNodeInfo() parses back.
            entry.set(field.field, std::to_string(readU16(bytes + field.offset)));
            continue;
        }
        std::optional<std::string> text = fieldText(reinterpret_cast<const char*>(bytes + field.offset), field.width);
        // Stops at the first bad field with the earlier ones already in the entry, so the caller
        // must drop the entry on failure, as catalogNode() does.
        if (!text || (field.kind == RecordField::Required && text->empty())) return badParameter(field.field);
        entry.set(field.field, *text);
    }
    return Outcome();
}

}  // namespace

Outcome nodeEntryOf(const sqle_node_struct* node, const void* protocol, const sqle_node_ext* ext,
                    inst::DirEntry& entry) {
    // The structure's mark is tested before its other fields are used, which catches a caller that
    // passes another kind of record.
    if (!node || node->struct_id != SQLE_NODE_STRUCT_ID) return badParameter("struct_id");
    std::optional<std::string> name = fieldText(node->nodename, sizeof node->nodename);
    // The name passes two tests: its text must be readable from the fixed-width field, and
    // directoryName() must accept it and give the form that is stored.
    std::optional<std::string> upper = name ? directoryName(name->c_str()) : std::nullopt;
    // If the text could not be read at all, the message carries the field's raw bytes at full
    // width, with no need for a terminator.
    if (!upper) return Outcome(SQLE_RC_INVALID_NAME, {name.value_or(std::string(node->nodename, sizeof node->nodename))});
    std::optional<std::string> comment = fieldText(node->comment, sizeof node->comment);
    if (!comment) return badParameter("comment");
    entry = inst::DirEntry{{"name", *upper}, {"comment", *comment}, {"protocol", std::to_string(node->protocol)}};
    const std::span<const RecordField> fields = protocolFields(node->protocol);
    // Comes before the null test, so an unknown code is reported as such even when no protocol
    // record was passed.
    if (fields.empty()) return badParameter("protocol");
    if (!protocol) return badParameter("protocol record");
    Outcome outcome = readFields(fields, protocol, entry);
    // The extension is read after the protocol record proved good; without one its three fields
    // are not set in the entry, and a scan shows them blank or 0.
    if (outcome.failed() || !ext) return outcome;
    return readFields(kExtension, ext, entry);
}

void fillNodeInfo(const inst::DirEntry& entry, sqleninfo_dx& info) {
    // Gives number fields without a directory value their 0, since the loop below skips those.
    std::memset(&info, 0, sizeof info);
    auto* bytes = reinterpret_cast<unsigned char*>(&info);
    putPadded(info.nodename, sizeof info.nodename, entry.get("name"));
    // The leading "0" keeps stoi from throwing on an unset protocol: "" becomes "0" and gives 0,
    // while "3" becomes "03" and still gives 3.
    info.protocol = static_cast<uint8_t>(std::stoi("0" + entry.get("protocol")));
    info.flags = entry.get("ldap") == "1" ? 4 : 0;
    // Table order matters for partner_lu, which two rows write. For a NetBIOS entry the partnerLu
    // row pads the field with an empty value, then the netbiosName row puts the server's name over
    // it; in the reverse order the name would be wiped out.
    for (const RecordField& field : kInfo) {
        const std::string value = entry.get(field.field);
        if (field.kind == RecordField::Number) {
            // An empty value has to be skipped, as stol throws when it finds no digits.
            if (!value.empty()) writeU16(bytes + field.offset, static_cast<uint16_t>(std::stol(value)));
        } else if (!value.empty() || std::strcmp(field.field, "netbiosName") != 0) {
            // The NetBIOS server shares the partner LU's field: an unset
            // one leaves that field as the partner LU wrote it.
            putPadded(reinterpret_cast<char*>(bytes + field.offset), field.width, value);
        }
    }
}

}  // namespace kvt::app
