// The table class's statement builders: CREATE TABLE in its four forms,
// ALTER TABLE from a call's context, RENAME, COMMENT ON TABLE, ACTIVATE NOT
// LOGGED INITIALLY and SET SUMMARY AS. Each wmiBuild* routine makes the
// statement text or records a parameter error (operation the builder's
// name, kind 0, 87, SQLCODE -1042) and answers false; the method
// implementations build and run the statement as request 1. They answer 0
// when they reached their end (also after a refusal or an engine error,
// which stand in err), or the HRESULT of an array access or reading.
//
// Names are written as given when they are an ordinary or one delimited
// identifier (schema.name where a schema may stand); anything else is a
// parameter error naming the property and nothing runs. Texts that are SQL
// by nature (FullSelect, Expression, DefaultValue) pass unchanged; the
// comment is a literal with its quotes doubled. A statement longer than
// the 64 KB statement buffer is refused, never cut.
#pragma once

#include <string>

#include "sqlca.h"
#include "wbemcli.h"
#include "wmiErrorRecord.h"

// The longest statement text, the 64 KB buffer's room before its terminator.
inline constexpr size_t kTableStatementLimit = 65535;

// The builders of the in-parameters' texts (S_OK and false after a refusal).
bool wmiBuildCreateTable(IWbemClassObject* in, std::string& statement, HRESULT& hr, struct sqlca& ca,
                         wmiErrorRecord& err);
bool wmiBuildAlterTable(IWbemClassObject* instance, IWbemContext* context, std::string& statement, HRESULT& hr,
                        struct sqlca& ca, wmiErrorRecord& err);
bool wmiBuildTableRename(const char* key, IWbemClassObject* in, std::string& statement, struct sqlca& ca,
                         wmiErrorRecord& err);
bool wmiBuildTableComment(const char* key, IWbemClassObject* in, std::string& statement, struct sqlca& ca,
                          wmiErrorRecord& err);
bool wmiBuildActivateNotLogged(const char* key, IWbemClassObject* in, std::string& statement, struct sqlca& ca,
                               wmiErrorRecord& err);
bool wmiBuildSummaryDefinition(const char* key, IWbemClassObject* in, std::string& statement, struct sqlca& ca,
                               wmiErrorRecord& err);

// The clause builders; each empties its text first.
HRESULT ProcessTableOptions(IWbemClassObject* options, std::string& text, struct sqlca& ca, wmiErrorRecord& err);
HRESULT ProcessColumnDefinition(SAFEARRAY* columns, std::string& text, struct sqlca& ca, wmiErrorRecord& err);
HRESULT ProccessColumnWithOptions(IWbemClassObject* column, const std::string& typeName, std::string& text,
                                  struct sqlca& ca, wmiErrorRecord& err);
HRESULT ProcessTypedTableSetting(IWbemClassObject* setting, std::string& text, struct sqlca& ca, wmiErrorRecord& err);
HRESULT ProcessSummaryTableSetting(IWbemClassObject* setting, IWbemClassObject* copyOptions, std::string& text,
                                   struct sqlca& ca, wmiErrorRecord& err);
void wmiBuildCopyOptions(IWbemClassObject* copyOptions, std::string& text);
// The DATALINK specification of the load and import methods too. A prefix
// or suffix stands between double quotes: one holding a double quote is
// refused under `operation`.
HRESULT wmiBuildDatalinkSpecification(SAFEARRAY* elements, std::string& text, const char16_t* operation,
                                      struct sqlca& ca, wmiErrorRecord& err);

// The methods' implementations and the update of PutInstance.
HRESULT CreateTable(IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err);
HRESULT AlterTable(IWbemClassObject* instance, IWbemContext* context, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiTableRename(const char* key, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiTableChangeComment(const char* key, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiTableActivateNotLoggedInitially(const char* key, IWbemClassObject* in, struct sqlca& ca,
                                           wmiErrorRecord& err);
HRESULT SetSummaryTableDefinition(const char* key, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err);

// Runs a built statement as request 1; one longer than the limit is a
// parameter error naming `property` under `operation`.
void wmiRunTableStatement(const std::string& statement, const char16_t* operation, const char16_t* property,
                          struct sqlca& ca, wmiErrorRecord& err);
// A name property (128 bytes) as the statement writes it: false when it is
// absent (required: "%s=(null)" recorded), too long or no name (recorded
// by its name). `qualified` admits schema.name.
bool wmiNameProperty(IWbemClassObject* o, const char16_t* property, const char16_t* operation, bool required,
                     bool qualified, std::string& out, bool& present, struct sqlca& ca, wmiErrorRecord& err,
                     size_t bytes = 128);
