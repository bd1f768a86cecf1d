// The parameter records of the directory commands in cmd_parms, shared by
// their actions and their handlers: offsets from the start of cmd_parms and
// the widths of the text fields (with their terminators).
#pragma once

#include <cstdint>

#include "clpfront.h"

namespace clpdir {

// CATALOG ... NODE: the flag, the node entry from its structure id, the
// remote system, then the protocol's record.
inline constexpr uint32_t kAdminFlag = 0x0;
inline constexpr uint32_t kNodeStructId = 0x4;
inline constexpr uint32_t kNodeCodepage = 0x6;
inline constexpr uint32_t kNodeComment = 0x8, kNodeCommentWidth = 31;
inline constexpr uint32_t kNodeName = 0x27;
inline constexpr uint32_t kNodeProtocol = 0x30;
inline constexpr uint32_t kRemoteInstance = 0x32, kRemoteInstanceWidth = 9;
inline constexpr uint32_t kSystemName = 0x3b, kSystemNameWidth = 22;
inline constexpr uint32_t kOsType = 0x52;
inline constexpr uint32_t kProtocolRecord = 0x56;
inline constexpr uint32_t kTcpipSocks = 0x166;
inline constexpr const char* kDefaultService = "523";

// CATALOG [GLOBAL] DATABASE.
inline constexpr uint32_t kDbName = 0x0;
inline constexpr uint32_t kDbAlias = 0x13;
inline constexpr uint32_t kDbEntryType = 0x26;
inline constexpr uint32_t kDbNode = 0x27;
inline constexpr uint32_t kDbPath = 0x30;
inline constexpr uint32_t kGlobalAuthentication = 0x130;
inline constexpr uint32_t kGlobalComment = 0x131;
inline constexpr uint32_t kDbAuthentication = 0x135;
inline constexpr uint32_t kDbComment = 0x136;
inline constexpr uint32_t kDbPrincipal = 0x155;

// CATALOG and UNCATALOG DCS DATABASE.
inline constexpr uint32_t kDcsStructId = 0x0;
inline constexpr uint32_t kDcsComment = 0x6;
inline constexpr uint32_t kDcsLocal = 0x25;
inline constexpr uint32_t kDcsTarget = 0x2e;
inline constexpr uint32_t kDcsAr = 0x41;
inline constexpr uint32_t kDcsParms = 0x4a;

// CATALOG and UNCATALOG ODBC DATA SOURCE.
inline constexpr uint32_t kOdbcScope = 0x0;
inline constexpr uint32_t kOdbcDsn = 0x4;

// CHANGE DATABASE COMMENT: the alias at +0, then the path and the comment.
inline constexpr uint32_t kChangePath = 0x13;
inline constexpr uint32_t kChangeComment = 0x118;

}  // namespace clpdir

// One call of the administration interface with cmdcb_sqlca as its result
// area, while the request counts as active (an interrupt then reaches it).
template <class Call>
void clp_admin_call(Call call) {
    sqlca ca;
    clp_init_sqlca(&ca);
    clp_request_active = 1;
    call(&ca);
    clp_request_active = 0;
    clp_put_cmdcb_sqlca(ca);
}
