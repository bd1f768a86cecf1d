// The command codes of the warehouse messages, each number named once, so
// that the server, its clients and the agents (and their test peers) put
// the same numbers into their messages.
//
//   KernelCommand  the Command of a kernel request (ZQKernelMessage): what a
//                  client, or the server itself, asks of the server's kernel
//   AgentCommand   the SubCommand of an agent message (ZQAgentMessage): what
//                  the server asks of an agent or of an agent daemon; the
//                  Command of an agent request is COMMAND_NONE
#pragma once

#include <cstdint>
#include <string_view>

enum KernelCommand : std::int32_t {
    COMMAND_NONE = 0,
    POPULATE_BV = 1,
    POPULATE_BE = 2,
    CANCEL_BE = 3,
    REPLACE_BV = 4,
    REPLACE_BE = 5,
    PURGE_BE = 6,
    CREATE_BV_TABLE = 7,
    DROP_BV_TABLE = 8,
    ACTIVATE_BV_SCHEDULES = 9,
    SUSPEND_BV_SCHEDULES = 10,
    CREATE_BV_ALIAS = 11,
    DROP_BV_ALIAS = 12,
    REISSUE_BV_GRANTS = 13,
    QUERY_ROW_COUNT = 14,
    IMPORT_TABLE_NAMES = 15,
    IMPORT_COLUMNS = 16,
    TEST_CONNECT = 17,
    REGISTER_CLIENT = 18,
    DEREGISTER_CLIENT = 19,
    WIP_UPDATE = 20,
    SHUTDOWN_KERNEL = 21,
    SHUTDOWN_AGENT = 22,
    STARTUP_AGENT = 23,
    TERMINATE_KERNEL_JOB = 24,
    TOGGLE_SCHEDULE_MODE = 25,
    AUTHENTICATE_USER = 26,
    ALTER_BV_TABLE = 27,
    IMPORT_PRIMARY_KEY = 28,
    IMPORT_FOREIGN_KEYS = 29,
    SQL_PIPE = 30,
    FETCH_CONFIG = 31,
    UPDATE_CONFIG = 32,
    GET_DB_INFO = 33,
    VIEW_FILE = 34,
    IMPORT_JRTABLE_NAMES = 35,
    ALTER_TABLE = 36,
    INSTALL_TRANSFORMER = 37,
    IMPORT_SAP_BONAMES = 38,
    IMPORT_SAP_BODETAILS = 39,
    IMPORT_YXN_DATA = 40,
    IMPORT_COLUMN_INFO = 41,
    IMPORT_CAPTURE_SCHEMAS = 42,
    ACTIVATE_PROCESS_SCHEDULES = 43,
    DEACTIVATE_PROCESS_SCHEDULES = 44,
    POPULATE_PROCESS = 45,
    DELETE_JR_SUBSCRIPTION = 46,
};

// The name of a kernel command code as the enumeration spells it
// ("POPULATE_BV" for 1), for traces; "UNKNOWN_COMMAND" outside 0 to 46.
std::string_view kernelCommandName(int code);

// An agent command's code; agentCommandName gives the name its log records carry.
enum AgentCommand : std::int32_t {
    AGENT_NONE = 0,
    AGENT_CANCEL = 1,  // the cancel of the command the agent is running
    AGENT_COMMIT_WORK = 2,
    AGENT_CONNECT_TO_SOURCE = 3,
    AGENT_CONNECT_TO_TARGET = 4,
    AGENT_COPY_FILE = 5,
    AGENT_CREATE_ALIAS = 6,
    AGENT_CREATE_BUSINESS_VIEW = 7,
    AGENT_DELETE_ALIAS = 8,
    AGENT_DELETE_EDITION = 9,
    AGENT_DELETE_FILE = 10,
    AGENT_DELETE_BUSINESS_VIEW = 11,
    AGENT_DESCRIBE_COLUMNS = 12,
    AGENT_DISCONNECT_FROM_SOURCE = 13,
    AGENT_DISCONNECT_FROM_TARGET = 14,
    AGENT_FETCH_AND_INSERT = 15,
    AGENT_GRANT_BV_PRIVILEGE = 16,
    AGENT_IMPORT_COLUMNS = 17,
    AGENT_IMPORT_TABLE_NAMES = 18,
    AGENT_DAEMON_TERMINATE = 19,  // to an agent daemon: end an agent it started
    AGENT_MOUNT_DRIVE = 20,
    AGENT_PREPARE_INSERT_STATEMENT = 21,
    AGENT_PREPARE_SELECT_STATEMENT = 22,
    AGENT_QUERY_STATUS = 23,
    AGENT_ROLLBACK_WORK = 24,
    AGENT_RUN_SYSTEM_COMMAND = 25,
    AGENT_RUN_UDP = 26,
    AGENT_SELECT_AND_INSERT_EDITION = 27,
    AGENT_SELECT_EDITION = 28,
    AGENT_DAEMON_SHUTDOWN = 29,  // to an agent daemon: end the daemon
    AGENT_DAEMON_SPAWN = 30,     // to an agent daemon: start an agent
    AGENT_UNMOUNT_DRIVE = 31,
    AGENT_ALTER_TABLE = 32,
    AGENT_IMPORT_PRIMARY_KEY = 33,
    AGENT_IMPORT_FOREIGN_KEYS = 34,
    AGENT_PREPARE_PROCEDURE = 35,
    AGENT_SAMPLE_CONTENT = 36,
    AGENT_EXEC_DDL = 37,
    AGENT_VIEW_FILE_CONTENT = 38,
    AGENT_IMPORT_JR_TABLE_NAMES = 39,
    AGENT_CREATE_JR_SUBSCRIPTION = 40,
    AGENT_DELETE_JR_SUBSCRIPTION = 41,
    AGENT_ACTIVATE_JR_SUBSCRIPTION = 42,
    AGENT_RUN_JR_SUBSCRIPTION = 43,
    AGENT_INSTALL_TRANSFORMER = 44,
    AGENT_IMPORT_SAP_BO_NAMES = 45,
    AGENT_IMPORT_SAP_BO_DETAILS = 46,
    AGENT_IMPORT_YXN_DATA = 47,
    AGENT_IMPORT_COLUMNS_INFORMATION = 48,
    AGENT_IMPORT_CAPTURE_SCHEMAS = 49,  // named "Invalid" in the log records
};

// The name of an agent command code ("commitWork" for 2); "Invalid" for the
// daemon requests 19, 29 and 30, for 49 and for any code outside 0 to 48.
std::string_view agentCommandName(int code);
