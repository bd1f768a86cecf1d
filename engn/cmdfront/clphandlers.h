// The handlers of the command handler table, by the files that hold them:
// each file gives a list of {command id, handler}, from which clphandlers.cpp
// builds the table. Also the small record helpers the handlers share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clpcommands.h"
#include "clprecords.h"

struct ClpHandlerEntry {
    int32_t id;
    ClpHandler handler;
};

// Forwarded commands that are only reported, with their small extra steps.
extern const ClpHandlerEntry clp_forward_handlers[];
extern const size_t clp_forward_handler_count;
// Forwarded commands with output, and HELP, INSPECT, MIGRATE DATABASE and
// the generic SQL statement.
extern const ClpHandlerEntry clp_output_handlers[];
extern const size_t clp_output_handler_count;
// The instance start and stop commands, through the administration interface.
extern const ClpHandlerEntry clp_instance_handlers[];
extern const size_t clp_instance_handler_count;
// The interface's start and stop calls that those handlers make; tests put
// stand-ins in their place (null restores the interface's own).
struct kvtStartRequest;
struct kvtStopRequest;
struct sqlca;
using ClpInstanceStartCall = int (*)(int32_t version, kvtStartRequest* request, sqlca* ca);
using ClpInstanceStopCall = int (*)(int32_t version, kvtStopRequest* request, sqlca* ca);
void clpSetInstanceCallsForTests(ClpInstanceStartCall start, ClpInstanceStopCall stop);
// The directory commands: catalog, uncatalog and comment changes, and the
// directory listings.
extern const ClpHandlerEntry clp_catalog_handlers[];
extern const size_t clp_catalog_handler_count;
extern const ClpHandlerEntry clp_listing_handlers[];
extern const size_t clp_listing_handler_count;
// The local commands: the system escape, ECHO, the SQLSTATE help, QUIT,
// RUNCMD, EDIT; the command options, GET AUTHORIZATIONS, GET ROUTINE and
// HISTORY.
extern const ClpHandlerEntry clp_local_handlers[];
extern const size_t clp_local_handler_count;
extern const ClpHandlerEntry clp_option_handlers[];
extern const size_t clp_option_handler_count;
extern const ClpHandlerEntry clp_get_handlers[];
extern const size_t clp_get_handler_count;
extern const ClpHandlerEntry clp_history_handlers[];
extern const size_t clp_history_handler_count;
// The CLI configuration's and the ODBC data sources' handlers.
extern const ClpHandlerEntry clp_cli_config_handlers[];
extern const size_t clp_cli_config_handler_count;
extern const ClpHandlerEntry clp_odbc_handlers[];
extern const size_t clp_odbc_handler_count;
// The LDAP directory commands' handlers.
extern const ClpHandlerEntry clp_ldap_handlers[];
extern const size_t clp_ldap_handler_count;

// CONNECT, SET CONNECTION, GET CONNECTION STATE and CHANGE ISOLATION.
extern const ClpHandlerEntry clp_connection_handlers[];
extern const size_t clp_connection_handler_count;
// DECLARE CURSOR, OPEN, FETCH, CLOSE and the positioned DELETE and UPDATE.
extern const ClpHandlerEntry clp_cursor_handlers[];
extern const size_t clp_cursor_handler_count;

// Forwards a cursor statement and checks the answer: a check code other
// than 0 becomes its front-end message and SQL error (1028 to 1032, bit 4);
// an SQL error of an accepted cursor is reported with 1031 and the back
// end's cursor name. SQL codes 0 and 100 are left to the caller to report.
// Answers 0 or the link's failure code.
int clp_cursor_statement();

// The tape commands, and the utilities' handlers with the front end's
// current folder and their questions.
extern const ClpHandlerEntry clp_tape_handlers[];
extern const size_t clp_tape_handler_count;
extern const ClpHandlerEntry clp_utility_handlers[];
extern const size_t clp_utility_handler_count;
// The message (0 for success) that a tape call's result reports under a
// tape command.
int32_t clp_tape_message(int32_t command_id, int code);

// A reversed partition range that the parse recorded (a 16-bit flag at
// `flag_offset`, the two numbers after it): SQL error -263 with both numbers
// printed and folded into the exit status (bit 4), nothing sent; false when
// the range is in order.
bool clp_report_reversed_range(uint32_t flag_offset);

// The start of cmd_parms, and a field at an offset from it.
uint8_t* clp_parms();
kvtRecordField clp_parm_field(uint32_t offset, uint32_t width);
// Overwrites the password text at `offset` of cmd_parms (a field of
// `width` bytes) with blanks over its length; its zero stays.
void clp_blank_password(uint32_t offset, uint32_t width);
// Blanks every password field of the current command (clprecords.def's
// password table) in cmd_parms; clp_bp_execute does so after each exchange.
void clp_blank_command_passwords();
// Whether message lines follow an answer of the health commands: an SQL
// code of 0 or more, neither 22003 nor 22009.
bool clp_lines_follow_health(int32_t sqlcode);
