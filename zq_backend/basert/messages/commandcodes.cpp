#include "commandcodes.h"

#include <iterator>

namespace {

struct AgentCommandName {
    AgentCommand code;
    std::string_view name;
};

// The codes that have a name; the daemon requests and 49 have none.
constexpr AgentCommandName kAgentCommandNames[] = {
    {.code = AGENT_NONE, .name = "none"},
    {.code = AGENT_CANCEL, .name = "cancel"},
    {.code = AGENT_COMMIT_WORK, .name = "commitWork"},
    {.code = AGENT_CONNECT_TO_SOURCE, .name = "connectToSource"},
    {.code = AGENT_CONNECT_TO_TARGET, .name = "connectToTarget"},
    {.code = AGENT_COPY_FILE, .name = "copyFile"},
    {.code = AGENT_CREATE_ALIAS, .name = "createAlias"},
    {.code = AGENT_CREATE_BUSINESS_VIEW, .name = "createBusinessView"},
    {.code = AGENT_DELETE_ALIAS, .name = "deleteAlias"},
    {.code = AGENT_DELETE_EDITION, .name = "deleteEdition"},
    {.code = AGENT_DELETE_FILE, .name = "deleteFile"},
    {.code = AGENT_DELETE_BUSINESS_VIEW, .name = "deleteBusinessView"},
    {.code = AGENT_DESCRIBE_COLUMNS, .name = "describeColumns"},
    {.code = AGENT_DISCONNECT_FROM_SOURCE, .name = "disconnectFromSource"},
    {.code = AGENT_DISCONNECT_FROM_TARGET, .name = "disconnectFromTarget"},
    {.code = AGENT_FETCH_AND_INSERT, .name = "fetchAndInsertX"},
    {.code = AGENT_GRANT_BV_PRIVILEGE, .name = "grantBVPrivilege"},
    {.code = AGENT_IMPORT_COLUMNS, .name = "importColumns"},
    {.code = AGENT_IMPORT_TABLE_NAMES, .name = "importTableNames"},
    {.code = AGENT_MOUNT_DRIVE, .name = "mountDrive"},
    {.code = AGENT_PREPARE_INSERT_STATEMENT, .name = "prepareInsertStatement"},
    {.code = AGENT_PREPARE_SELECT_STATEMENT, .name = "prepareSelectStatement"},
    {.code = AGENT_QUERY_STATUS, .name = "queryStatus"},
    {.code = AGENT_ROLLBACK_WORK, .name = "rollbackWork"},
    {.code = AGENT_RUN_SYSTEM_COMMAND, .name = "runSystemCommand"},
    {.code = AGENT_RUN_UDP, .name = "runUDP"},
    {.code = AGENT_SELECT_AND_INSERT_EDITION, .name = "selectAndInsertEdition"},
    {.code = AGENT_SELECT_EDITION, .name = "selectEdition"},
    {.code = AGENT_UNMOUNT_DRIVE, .name = "unmountDrive"},
    {.code = AGENT_ALTER_TABLE, .name = "alterTable"},
    {.code = AGENT_IMPORT_PRIMARY_KEY, .name = "importPrimaryKey"},
    {.code = AGENT_IMPORT_FOREIGN_KEYS, .name = "importForeignKeys"},
    {.code = AGENT_PREPARE_PROCEDURE, .name = "prepareProcedure"},
    {.code = AGENT_SAMPLE_CONTENT, .name = "sampleContent"},
    {.code = AGENT_EXEC_DDL, .name = "execDDL"},
    {.code = AGENT_VIEW_FILE_CONTENT, .name = "viewFileContent"},
    {.code = AGENT_IMPORT_JR_TABLE_NAMES, .name = "importJRTableNames"},
    {.code = AGENT_CREATE_JR_SUBSCRIPTION, .name = "createJRSubscription"},
    {.code = AGENT_DELETE_JR_SUBSCRIPTION, .name = "deleteJRSubscription"},
    {.code = AGENT_ACTIVATE_JR_SUBSCRIPTION, .name = "activateJRSubscription"},
    {.code = AGENT_RUN_JR_SUBSCRIPTION, .name = "runJRSubscription"},
    {.code = AGENT_INSTALL_TRANSFORMER, .name = "installTransformer"},
    {.code = AGENT_IMPORT_SAP_BO_NAMES, .name = "importSAPBONames"},
    {.code = AGENT_IMPORT_SAP_BO_DETAILS, .name = "importSAPBODetails"},
    {.code = AGENT_IMPORT_YXN_DATA, .name = "importYXNData"},
    {.code = AGENT_IMPORT_COLUMNS_INFORMATION, .name = "importColumnsInformation"},
};

// The kernel command names, indexed by code.
constexpr std::string_view kKernelCommandNames[] = {
    "COMMAND_NONE", "POPULATE_BV", "POPULATE_BE", "CANCEL_BE", "REPLACE_BV", "REPLACE_BE", "PURGE_BE",
    "CREATE_BV_TABLE", "DROP_BV_TABLE", "ACTIVATE_BV_SCHEDULES", "SUSPEND_BV_SCHEDULES", "CREATE_BV_ALIAS",
    "DROP_BV_ALIAS", "REISSUE_BV_GRANTS", "QUERY_ROW_COUNT", "IMPORT_TABLE_NAMES", "IMPORT_COLUMNS",
    "TEST_CONNECT", "REGISTER_CLIENT", "DEREGISTER_CLIENT", "WIP_UPDATE", "SHUTDOWN_KERNEL", "SHUTDOWN_AGENT",
    "STARTUP_AGENT", "TERMINATE_KERNEL_JOB", "TOGGLE_SCHEDULE_MODE", "AUTHENTICATE_USER", "ALTER_BV_TABLE",
    "IMPORT_PRIMARY_KEY", "IMPORT_FOREIGN_KEYS", "SQL_PIPE", "FETCH_CONFIG", "UPDATE_CONFIG", "GET_DB_INFO",
    "VIEW_FILE", "IMPORT_JRTABLE_NAMES", "ALTER_TABLE", "INSTALL_TRANSFORMER", "IMPORT_SAP_BONAMES",
    "IMPORT_SAP_BODETAILS", "IMPORT_YXN_DATA", "IMPORT_COLUMN_INFO", "IMPORT_CAPTURE_SCHEMAS",
    "ACTIVATE_PROCESS_SCHEDULES", "DEACTIVATE_PROCESS_SCHEDULES", "POPULATE_PROCESS",
    "DELETE_JR_SUBSCRIPTION",
};

}  // namespace

std::string_view agentCommandName(int code) {
    for (const AgentCommandName& entry : kAgentCommandNames)
        if (entry.code == code) return entry.name;
    return "Invalid";
}

std::string_view kernelCommandName(int code) {
    if (code < 0 || code >= static_cast<int>(std::size(kKernelCommandNames))) return "UNKNOWN_COMMAND";
    return kKernelCommandNames[code];
}
