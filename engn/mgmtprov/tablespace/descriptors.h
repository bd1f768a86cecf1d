// Table-space descriptors: the embedded objects that describe a table
// space's storage (a descriptor holding container descriptors, each with
// its containers and database partitions) read into the provider's lists,
// written as the MANAGED BY clause of CREATE TABLESPACE, and made the
// engine's "SQLTS001" record that database creation takes. Stateless; the
// lists come from the task allocator and belong to whoever holds the
// descriptor (wmiFreeContainerDescriptors).
#pragma once

#include <cstdint>
#include <string>

#include "sqle.h"
#include "statementtext.h"
#include "wbemcli.h"
#include "wmiErrorRecord.h"

// One container descriptor object.
struct wmiContainerDescriptor {
    uint16_t containerCount;
    sqletscdesc* containers;  // the engine's container records
    uint16_t nodeCount;
    int16_t* nodes;  // database partition numbers
};

// One table-space descriptor object; -1 (and -1.0) for a value not given.
struct wmiTableSpaceDescriptor {
    int32_t extentSize;
    int32_t prefetchSize;
    double overhead;
    double transferRate;
    char type;  // 'S', 'D'; 0 when not given
    uint16_t descriptorCount;
    wmiContainerDescriptor* descriptors;
};

// Statements of the table-space class are at most this long (the
// terminator's byte left out); a longer one is refused, never cut.
inline constexpr size_t kStatementLimit = 66047;

// Reads a table-space descriptor object. A container descriptor that cannot
// be read is also recorded as a parameter error ("wmiProcessTSCDescriptorObject",
// kind 0, 87, SQLCODE -1042 in ca). On a failure nothing stays allocated.
HRESULT wmiProcessTableSpaceDescriptorObject(IWbemClassObject* object, wmiTableSpaceDescriptor* out,
                                             struct sqlca& ca, wmiErrorRecord& err);
// Reads a container descriptor object (Containers, NodeList).
HRESULT wmiProcessTSCDescriptorObject(IWbemClassObject* object, wmiContainerDescriptor* out);
// Reads a container object (Type, Name, Size); a name that does not fit
// its 256 bytes gives length 0 and an empty name.
HRESULT wmiReadContainer(IWbemClassObject* object, sqletscdesc* out);
// The storage clause of table space `name` into clause: 0, or -1241 with
// ca filled (tokens: the name and the invalid field; sqlerrp "PREP_TBS").
int32_t wmiPrepareTableSpaceClause(const wmiTableSpaceDescriptor& descriptor, const char* name, std::string& clause,
                                   struct sqlca& ca);
// The engine's record of the descriptor (CoTaskMemAlloc, the caller's):
// every container in order, no partition numbers.
HRESULT wmiMakeEngineTableSpaceDescriptor(const wmiTableSpaceDescriptor& descriptor, sqletsdesc** out);
// Reads the object and makes its engine record; the lists are freed.
HRESULT wmiProcessTableSpaceDescriptor(IWbemClassObject* object, sqletsdesc** out, struct sqlca& ca,
                                       wmiErrorRecord& err);
// Frees each container descriptor's lists and the descriptors' array.
void wmiFreeContainerDescriptors(wmiTableSpaceDescriptor& descriptor);
// A container descriptor's two lists.
void wmiFreeContainerDescriptor(wmiContainerDescriptor& descriptor);
