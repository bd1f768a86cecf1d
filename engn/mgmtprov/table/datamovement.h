// The table class's data movement: Import, Export and Load (the view
// class's Export too). Each routine reads its setting object, builds the
// request block of one utility and hands it to the connection thread
// (requests 25 to 27), which makes the one call on the provider's
// connection; the counts go into the method's result object. The blocks
// and everything they point to live in the routine's frame until the reply.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backuprestore.h"
#include "sqlca.h"
#include "sqlu.h"
#include "wbemcli.h"
#include "wmiErrorRecord.h"

inline constexpr int32_t kImportRequest = 25, kExportRequest = 26, kLoadRequest = 27;

// Request 25: the arguments of sqluimpr_api in order.
struct wmiImportRequest {
    const char* dataFile;
    sqlu_media_list* lobPaths;
    sqldcol* columns;
    sqlchar* action;
    const char* fileType;
    sqlchar* modifier;
    const char* messageFile;
    int32_t callerAction;  // 16 bits in a 32-bit slot
    sqluimpt_in* input;
    sqluimpt_out* output;
    int32_t* nullIndicators;
};

// Request 26: the arguments of sqluexpr_api in order.
struct wmiExportRequest {
    const char* dataFile;
    sqlu_media_list* lobPaths;
    sqlu_media_list* lobFiles;
    sqldcol* columns;
    sqlchar* action;
    const char* fileType;
    sqlchar* modifier;
    const char* messageFile;
    int32_t callerAction;
    sqluexpt_out* output;
};

// Request 27: the arguments of sqluload_api in order.
struct wmiLoadRequest {
    sqlu_media_list* source;
    sqlu_media_list* lobPaths;
    sqldcol* columns;
    sqlchar* action;
    const char* fileType;
    sqlchar* modifier;
    const char* localMessageFile;
    const char* remoteMessagePath;
    int32_t callerAction;
    sqluload_in* input;
    sqluload_out* output;
    sqlu_media_list* workDirectories;  // always none
    sqlu_media_list* copyTarget;
    int32_t* nullIndicators;
};

// A counted text (sqlchar) of its own storage.
class wmiCountedText {
public:
    void assign(const std::string& text);
    sqlchar* get() { return storage_.empty() ? nullptr : reinterpret_cast<sqlchar*>(storage_.data()); }

private:
    std::vector<uint16_t> storage_;  // the length word's alignment
};

// The column descriptor of import, export and load with its names: none
// (get() null) for the utility's default selection.
class wmiColumnDescriptor {
public:
    sqldcol* get() { return block_ ? reinterpret_cast<sqldcol*>(block_.get()) : nullptr; }
    void clear();
    // Makes a descriptor of `count` entries, zeroed.
    void make(char method, uint16_t count);
    sqldcoln& entry(uint16_t i) { return get()->dcolname[i]; }
    std::vector<std::unique_ptr<char[]>> names;
    std::vector<int16_t> pairs;  // method 'L': Begin, End of each entry

private:
    std::unique_ptr<unsigned char[]> block_;
};

// Builds the column descriptor: 'N' names, 'P' positions, 'L' locations
// from Begin and End, 'D' none. Parameter errors name the operation
// "Import" for all three methods. S_OK (with or without an error in err),
// or the failing array call's HRESULT; nothing is handed out then.
HRESULT wmiProcessDataDescriptor(IWbemClassObject* descriptor, wmiColumnDescriptor& out, struct sqlca& ca,
                                 wmiErrorRecord& err);

// The routines of the three methods: S_OK when they reached their end,
// whether or not the engine took the work (its outcome stands in err), or
// the first failing HRESULT of the management calls.
HRESULT wmiTableImport(const char* table, IWbemClassObject* in, IWbemClassObject* out, IWbemContext* context,
                       IWbemServices* ns, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiTableExport(const char* table, IWbemClassObject* in, IWbemClassObject* out, IWbemContext* context,
                       IWbemServices* ns, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiTableLoad(const char* table, IWbemClassObject* in, IWbemClassObject* out, IWbemContext* context,
                     IWbemServices* ns, struct sqlca& ca, wmiErrorRecord& err);
