// The routines of the promotion around its generators: the parameter
// reader and writer, the script line writer, the set-up step and its
// lists, the statement outcome check and rebind, the connection step and
// the connection information. Each answers a result code of
// promotetypes.h and, on failure, leaves its step code in the caller's
// buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kvtsqlcli.h"
#include "promotetypes.h"
#include "sqlda.h"

namespace satpromote {

// --- Scripts -------------------------------------------------------------
// Appends `text` as one line, or, from 1024 characters on, as lines of at
// most 1024 characters cut after ";", ",", "(", ")" or a blank: 0 written,
// 500 it does not fit (nothing written), 100 the script's length and its
// data disagreed.
int writeScriptLine(const char* text, PromoteScript& script);

// --- Statement outcome, rebind, trimmed copy ------------------------------
// 0 when the statement in `ca` ended with `expected` (5 characters) or with
// sqlcode 0 (not "00000" with a negative sqlcode), else 200; a missing or
// stale package (-805, -818) is bound again and then decides. `ca` stays.
int checkSqlOutcome(const char* expected, const sqlca& ca);
// Binds the nine packages of the installed "@promote.lst": 0, 200 or 600.
int bindPromotePackages(sqlca& ca, CodeBuffer<16>& code);
// The source without its leading white space, and without its trailing
// white space unless keepTrailing; `destination` holds strlen(source) + 1.
void copyTrimmed(char* destination, const char* source, int16_t keepTrailing);

// --- Connections ----------------------------------------------------------
// Connects `dbc` to the server alias (empty: the local database), makes it
// current for static SQL and, with a buffer, reads the server's product
// identifier into its 9 bytes: 0 or 800.
int connectServer(SQLHENV env, SQLHDBC dbc, const char* alias, const char* user, const char* password, char* productId,
                  StepCode& code, sqlca& ca);
// The connection's last CLI outcome as an sqlca: the SQLCA call's return
// code (0 filled).
int fillSqlcaFromCli(SQLHENV env, SQLHDBC dbc, StepCode& code, sqlca& ca);

// --- Connection information -----------------------------------------------
// One triple of the connection information: views into the text.
struct Logon {
    std::string_view server, user, password;
};
// The triples of parameter 22 into the request's credential pairs and, with
// a member list, into its entries: 0, 100 or 400.
int readConnectionInfo(PromoteRequest& request, MemberList* members, StepCode& code);
// One triple of white-space separated words (request kinds 49, 50): 0 read
// and more text follows, 4 read and the text ends, 400 error.
int readBlankSeparatedLogon(std::string_view text, Logon& logon, uint16_t& consumed, StepCode& code);
// One triple of counted fields "<length>,<characters>" (request kind 51).
int readCountedLogon(std::string_view text, Logon& logon, uint16_t& consumed, StepCode& code);

// --- Set-up lists -----------------------------------------------------------
int growTableList(TableList* list, StepCode& code);
int growMemberList(MemberList* list, StepCode& code);
// Members that share a member alias follow each other; a set's "F" member
// stays just before its kind-2 "S" member.
int orderMemberList(MemberList* list, StepCode& code);

// --- Processed-object list --------------------------------------------------
inline constexpr int32_t kWrittenSameTableSpace = -1;
inline constexpr int32_t kTableSpaceKnown = -2;
inline constexpr int32_t kNotProcessed = 10000;
// A new, all-zero list; null when there is no memory.
ProcessedObjectList* newProcessedObjectList();
int addProcessedObject(const char* server, const char* schema, const char* name, const char* tableSpace, char type,
                       int16_t kind, ProcessedObjectList** list, StepCode& code);
int setProcessedTableSpace(const char* server, const char* schema, const char* name, const char* tableSpace, char type,
                           int16_t kind, ProcessedObjectList** list, StepCode& code);
// -1 written with this table space, the entry's index when written with
// another, -2 not written but the table space is, 10000 neither.
int32_t findProcessedObject(const char* server, const char* schema, const char* name, const char* tableSpace,
                            const ProcessedObjectList* list);
void freeProcessedObjectList(ProcessedObjectList* list);

// --- Parameters --------------------------------------------------------------
// The scripts of a call, 1 to 4 at indexes 0 to 3.
inline constexpr int kScriptCount = 4;
using PromoteScripts = PromoteScript[kScriptCount];
// Reads the 25 parameters of the request kind into the request and the list
// flags and sizes the scripts that the kind returns: 0, 400 or 600.
int readPromoteParameters(sqlda& da, PromoteRequest& request, TableList& tables, MemberList& members,
                          PromoteScripts& scripts, StepCode& code);
// The trimmed text of parameter `position` (from 0), folded to upper case
// except parameters 7, 17 and 22: 0, or 400 for a null or malformed value.
// A destination holding kOnlyCheckIndicator is left as it is (0).
inline constexpr const char* kOnlyCheckIndicator = "ONLY_CHECK_INDICATOR";
int readTextParameter(std::string& destination, int position, const sqlda& da);
// Writes the request kind's outputs: scripts, member index, step code, result.
void writePromoteResults(sqlda& da, int32_t kind, const PromoteScripts& scripts, const std::string& memberIndex,
                         const StepCode& code, int32_t result);

// --- Set-up step ---------------------------------------------------------------
// Connects `dbc` (connection B) to the control server alias and finds the
// objects of the request into the lists: 0, 100, 200, 400, 600 or 800.
int preparePromotion(SQLHENV env, SQLHDBC dbc, PromoteRequest& request, TableList& tables, MemberList& members,
                     sqlca& ca, StepCode& code);

}  // namespace satpromote
