// Support of the administration interface's tests: records filled as a
// caller fills them, and the sqlca of a call.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sqle.h"

namespace kvtapptest {

// Runs a call and answers its SQL code.
template <typename Call>
int32_t sqlcodeOf(Call call) {
    sqlca ca;
    std::memset(&ca, 0, sizeof ca);
    EXPECT_EQ(call(&ca), 0);
    return ca.sqlcode;
}

inline void copyText(char* field, size_t width, const std::string& text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

inline sqle_node_struct nodeRecord(const std::string& name, uint8_t protocol) {
    sqle_node_struct node;
    std::memset(&node, 0, sizeof node);
    node.struct_id = SQLE_NODE_STRUCT_ID;
    copyText(node.nodename, sizeof node.nodename, name);
    node.protocol = protocol;
    return node;
}

inline sqle_node_tcpip tcpipRecord(const std::string& host, const std::string& service) {
    sqle_node_tcpip tcpip;
    copyText(tcpip.hostname, sizeof tcpip.hostname, host);
    copyText(tcpip.service_name, sizeof tcpip.service_name, service);
    return tcpip;
}

inline sqle_node_local localRecord(const std::string& instance) {
    sqle_node_local local;
    copyText(local.instance_name, sizeof local.instance_name, instance);
    return local;
}

inline sql_dir_entry dcsRecord(const std::string& name) {
    sql_dir_entry dcs;
    std::memset(&dcs, 0, sizeof dcs);
    dcs.struct_id = SQLE_DCS_STRUCT_ID;
    copyText(dcs.ldb, sizeof dcs.ldb, name);
    return dcs;
}

// Catalogues a TCP/IP node in the instance's node directory.
inline int32_t catalogTcpip(const std::string& name, const std::string& host, const std::string& service) {
    sqle_node_struct node = nodeRecord(name, SQLE_PROTOCOL_TCPIP);
    sqle_node_tcpip tcpip = tcpipRecord(host, service);
    return sqlcodeOf([&](sqlca* ca) { return sqlectnd_api(&node, &tcpip, ca); });
}

inline int32_t catalogLocal(const std::string& name, const std::string& instance) {
    sqle_node_struct node = nodeRecord(name, SQLE_PROTOCOL_LOCAL);
    sqle_node_local local = localRecord(instance);
    return sqlcodeOf([&](sqlca* ca) { return sqlectnd_api(&node, &local, ca); });
}

// Closes every scan the process may hold open, so that a test that failed
// half-way leaves none to the next: the reset of the interface's scans.
inline void closeAllScans() {
    sqlca ca;
    for (uint16_t handle = 1; handle <= SQLE_MAX_SCANS; ++handle) {
        sqlencls_dx(handle, &ca);
        sqledcls(handle, &ca);
    }
    sqlegdcl_api(&ca);
}

// A blank-padded field's text without its blanks.
inline std::string paddedText(const char* field, size_t width) {
    std::string text(field, width);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// `width` bytes of `text` blank-padded.
inline std::string padded(const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); }

}  // namespace kvtapptest
