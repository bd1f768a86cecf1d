// The database class's Backup, Restore and RollForward, and the media and
// table-space lists they and the table's Load build from setting objects.
#pragma once

#include <vector>

#include "sqlca.h"
#include "sqlu.h"
#include "wbemcli.h"
#include "wmiErrorRecord.h"

// A media list of its own storage: type 'L' with 220-byte path entries,
// 'C' or 'S' with 260-byte location entries. Empty: type 'L', count 0, no
// entries.
struct wmiMediaList {
    sqlu_media_list list{'L', 0, {nullptr}};
    std::vector<sqlu_media_entry> media;
    std::vector<sqlu_location_entry> locations;
    // Makes `count` zeroed entries of the list's type and points the list at them.
    void make(char type, uint16_t count);
    // Entry i's text field and its room (216 or 256 bytes).
    char* field(uint16_t i);
    size_t room() const { return list.media_type == 'L' ? sizeof(sqlu_media_entry::media_entry)
                                                        : sizeof(sqlu_location_entry::location_entry); }
};

// The media object (Type 'L' by default, 'C' or 'S'; Sessions, replaced by
// the number of Location elements) as a media list. Locations are paths
// inside the file roots, each within its field, else a parameter error
// naming "Location"; another type gives "Type=%c"; both under the
// operation "wmiProcessMediaObject" (kind 0, 87). S_OK (an error may
// stand in err: the caller then stops) or the failing array call's
// HRESULT, the list then empty.
HRESULT wmiProcessMediaObject(IWbemClassObject* media, wmiMediaList& out, struct sqlca& ca, wmiErrorRecord& err);

// A table-space list of its own storage (24-byte entries).
struct wmiTableSpaceList {
    sqlu_tablespace_bkrst_list list{0, nullptr};
    std::vector<sqlu_tablespace_entry> entries;
};
// The names of a string array, each within its 20-byte field: S_OK;
// S_FALSE for a name that does not fit (never cut into another table
// space's name); or the failing array call's HRESULT. The list is empty
// unless S_OK.
HRESULT wmiBuildTableSpaceList(SAFEARRAY* names, wmiTableSpaceList& out);

// The methods (alias: the path's key; Restore accepts an empty one): S_OK
// once the output object was put (the engine's outcome stands in err), or
// the failing HRESULT of the management calls.
HRESULT wmiBackupDatabase(IWbemServices* ns, IWbemClassObject* in, IWbemClassObject* out, IWbemContext* context,
                          const char* alias, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiRestoreDatabase(IWbemServices* ns, IWbemClassObject* in, IWbemClassObject* out, IWbemContext* context,
                           const char* alias, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiRollForwardDatabase(IWbemServices* ns, IWbemClassObject* in, IWbemClassObject* out, IWbemContext* context,
                               const char* alias, struct sqlca& ca, wmiErrorRecord& err);
