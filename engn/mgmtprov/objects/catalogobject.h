// The handler scheme that the index, trigger, package and schema classes
// share: the key of a path, the loader loop that turns catalog rows into
// instances, DROP of the key, and the method "ChangeComment".
#pragma once

#include <string>

#include "sqlca.h"
#include "wbemcli.h"
#include "wmiErrorRecord.h"

// Turns the reader's current row into an instance (one reference on S_OK).
using wmiObjectBuilder = HRESULT (*)(IWbemServices* ns, const void* row, IWbemClassObject** out,
                                     const OLECHAR* className, IWbemContext* context, struct sqlca& ca,
                                     wmiErrorRecord& err);

// One reader's request: its code, the record, the row inside it (cleared
// before each further fetch), the record's statement slot, and a buffer
// of the row's outside it (a long text; cleared with the row, kept bound).
struct wmiCatalogRead {
    int32_t request;
    void* record;
    void* row;
    size_t rowSize;
    void* const* statement;
    void* extra = nullptr;
    size_t extraSize = 0;
};

// The loader loop: the request, then one instance per row to the sink
// (a row that cannot be built is skipped, one built while the record holds
// an error is not handed on), request 8 until 100 or a failure, request 9
// for the statement. The builder's result for the last row.
HRESULT wmiLoadCatalogObjects(const wmiCatalogRead& read, wmiObjectBuilder build, const OLECHAR* className,
                              IWbemServices* ns, IWbemContext* context, IWbemObjectSink* sink, struct sqlca& ca,
                              wmiErrorRecord& err);

// An instance of the class, spawned from its class object.
HRESULT wmiSpawnInstance(IWbemServices* ns, const OLECHAR* className, IWbemContext* context,
                         IWbemClassObject** out);
// A 32-bit number, a byte flag and an object array as properties.
HRESULT wmiPutNumber(IWbemClassObject* o, const char16_t* name, LONG number);
HRESULT wmiPutFlag(IWbemClassObject* o, const char16_t* name, bool set);

// The key of a path, upper-cased; false (nothing written) when the path
// has none or it is empty.
bool wmiObjectKey(const OLECHAR* path, OLECHAR* className, std::string& key);
// The key split at its first full stop: schema (empty for none) and name.
void wmiSplitKey(const std::string& key, std::string& schema, std::string& name);

// GetObject and EnumInstances of a class: the loader with the filters
// (key null: every row), then the end of the call.
using wmiObjectLoader = HRESULT (*)(const char* name, const char* schema, const OLECHAR* className,
                                    IWbemServices* ns, IWbemContext* context, IWbemObjectSink* sink,
                                    struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiGetCatalogObject(IWbemServices* ns, const BSTR path, IWbemContext* context, IWbemObjectSink* sink,
                            wmiErrorRecord* err, wmiObjectLoader load, bool splitKey);
HRESULT wmiEnumCatalogObjects(IWbemServices* ns, const BSTR className, IWbemContext* context,
                              IWbemObjectSink* sink, wmiErrorRecord* err, wmiObjectLoader load);

// DeleteInstance: `verb` (as "DROP INDEX") and the key delimited (split at
// its first full stop when `splitKey`), `tail` after it.
HRESULT wmiDropCatalogObject(IWbemServices* ns, const BSTR path, IWbemContext* context, IWbemObjectSink* sink,
                             wmiErrorRecord* err, const char* verb, bool splitKey, const char* tail = "");

// COMMENT ON `kind` of the name (delimited; split when `splitName`) with
// the carrier's Comment as a literal; nothing without Comment, and a
// Comment past 255 bytes is refused by its name (it would read as empty
// and wipe the comment). Always 0.
HRESULT wmiChangeObjectComment(const char* kind, const std::string& name, bool splitName, IWbemClassObject* carrier,
                               const char16_t* operation, struct sqlca& ca, wmiErrorRecord& err);

// ExecMethod "ChangeComment" of the class: the key, the comment statement,
// ReturnValue the extended status of the record; any other method
// WBEM_E_NOT_SUPPORTED.
HRESULT wmiCommentMethod(IWbemServices* ns, const BSTR path, const BSTR method, IWbemContext* context,
                         IWbemClassObject* in, IWbemObjectSink* sink, wmiErrorRecord* err,
                         const char16_t* className, const char* kind, bool splitKey);
