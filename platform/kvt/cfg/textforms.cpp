// The text forms of the classes and of the list tasks.
#include "textforms.h"

#include "cfgtext.h"
#include "kvtexport.h"
#include "sqle.h"

// Defines toString and toObject for the classes named below and gives whole lists the same text
// form. The three exported functions hand their task number to onListTask, which picks the element
// class and the place of the list pointer; writeList and readList then run TextWriter or
// TextReader over that class's Form. Writing appends to the caller's text and changes it only on
// success. Reading makes a new list, which the caller gives back under a task of the same element
// class.
CFG_DEFINE_TEXT_FORM(cfgINIparam)
CFG_DEFINE_TEXT_FORM(cfgODBC)
CFG_DEFINE_TEXT_FORM(cfgDsnName)
CFG_DEFINE_TEXT_FORM(cfgDsn)
CFG_DEFINE_TEXT_FORM(cfgCliDsn)
CFG_DEFINE_TEXT_FORM(cfgDB)
CFG_DEFINE_TEXT_FORM(cfgNode)
CFG_DEFINE_TEXT_FORM(cfgNodeName)
CFG_DEFINE_TEXT_FORM(cfgDCS)
CFG_DEFINE_TEXT_FORM(cfgDcsName)
CFG_DEFINE_TEXT_FORM(cfgReg)
CFG_DEFINE_TEXT_FORM(cfgDBMCFG)
CFG_DEFINE_TEXT_FORM(cfgDBCCFG)
CFG_DEFINE_TEXT_FORM(cfgDBMinfo)
CFG_DEFINE_TEXT_FORM(cfgDBCinfo)
CFG_DEFINE_TEXT_FORM(cfgSysInst)
CFG_DEFINE_TEXT_FORM(cfgInst)
CFG_DEFINE_TEXT_FORM(cfgbTCPIP)
CFG_DEFINE_TEXT_FORM(cfgbNETBIOS)
CFG_DEFINE_TEXT_FORM(cfgbIPXSPX)
CFG_DEFINE_TEXT_FORM(cfgbNPIPE)
CFG_DEFINE_TEXT_FORM(cfgbAPPC)
CFG_DEFINE_TEXT_FORM(cfgAPPCData)
CFG_DEFINE_TEXT_FORM(cfgNETBData)
CFG_DEFINE_TEXT_FORM(cfgProfiled)
CFG_DEFINE_TEXT_FORM(cfgProfile)
CFG_DEFINE_TEXT_FORM(cfgCLItest)
CFG_DEFINE_TEXT_FORM(cfgCLPtest)
CFG_DEFINE_TEXT_FORM(cfgbODBC)
CFG_DEFINE_TEXT_FORM(cfgbADO)
CFG_DEFINE_TEXT_FORM(cfgbOLEDB)
CFG_DEFINE_TEXT_FORM(cfgsSPMParms)
CFG_DEFINE_TEXT_FORM(cfgServerValues)
CFG_DEFINE_TEXT_FORM(cfgsUpdServerValues)

namespace kvt::cfg {

namespace {

// Where a task's list pointer lies in its argument.
template <class T>
cfgList<T>* const& listAt(const void* arg, size_t offset = 0) {
    // For most tasks the argument is the address of the list pointer, offset 0; for task 50 it is
    // a record with the pointer further in.
    return *reinterpret_cast<cfgList<T>* const*>(static_cast<const char*>(arg) + offset);
}

// A null argument is refused, but a null list behind it is written as the count 0. Though the
// argument is const, the writer purges the list before counting it.
template <class T>
int writeList(const void* arg, size_t offset, cfgString& text) {
    if (!arg) return SQLE_RC_PARAMETER_NOT_VALID;
    std::string out(text.text(), static_cast<size_t>(text.length()));
    TextWriter writer(out);
    writer.list<T>(listAt<T>(arg, offset));
    if (!writer.ok()) return CFG_RC_TEXT_NOT_CARRIED;
    return text.assign(out.c_str()) ? 0 : -1;
}

// Gives the whole list or null, and moves `rest` only on success. A count of 0 gives an empty
// list, not null.
template <class T>
cfgListHeader* readList(const char* text, const char* end, const char** rest) {
    if (!text) return nullptr;
    TextReader reader(text, end);
    cfgList<T>* list = nullptr;
    reader.list<T>(list);
    if (!reader.ok()) return nullptr;
    if (rest) *rest = reader.position();
    return list;
}

// Calls `work` with the element class of a list task (a null pointer of
// it) and the offset of the list pointer in the task's argument; false for
// a task without a list.
template <class Work>
bool onListTask(int task, Work work) {
    // The comma drops what `work` returns and answers true, so the result tells only whether the
    // task has a list.
    switch (task) {
    case 2: return work(static_cast<cfgDB*>(nullptr), 0), true;
    case 50: return work(static_cast<cfgDB*>(nullptr), offsetof(cfgLocalDbDirRecord, list)), true;
    case 3: return work(static_cast<cfgInst*>(nullptr), 0), true;
    case 14:
    case 152:
    case 153: return work(static_cast<cfgDBMCFG*>(nullptr), 0), true;
    case 25:
    case 62: return work(static_cast<cfgNode*>(nullptr), 0), true;
    case 41:
    case 46:
    case 111: return work(static_cast<cfgString*>(nullptr), 0), true;
    case 67:
    case 68: return work(static_cast<cfgReg*>(nullptr), 0), true;
    case 90: return work(static_cast<cfgDCS*>(nullptr), 0), true;
    case 55:
    case 94: return work(static_cast<cfgCLItest*>(nullptr), 0), true;
    case 115:
    case 116: return work(static_cast<cfgODBC*>(nullptr), 0), true;
    case 130: return work(static_cast<cfgCLPtest*>(nullptr), 0), true;
    case 131: return work(static_cast<cfgbODBC*>(nullptr), 0), true;
    case 132: return work(static_cast<cfgbADO*>(nullptr), 0), true;
    case 133: return work(static_cast<cfgbOLEDB*>(nullptr), 0), true;
    case 203:
    case 205:
    case 206:
    case 209: return work(static_cast<cfgDBCCFG*>(nullptr), 0), true;
    case 217:
    case 218: return work(static_cast<cfgCliDsn*>(nullptr), 0), true;
    default: return false;
    }
}

}  // namespace

}  // namespace kvt::cfg

using namespace kvt::cfg;

KVT_EXPORT int cfgToString(int task, const void* arg, cfgString& text) {
    // Stays the answer when the task has no list and the lambda is not called.
    int rc = SQLE_RC_PARAMETER_NOT_VALID;
    // The element pointer is null and never followed; only its type is used.
    onListTask(task, [&](auto* element, size_t offset) {
        rc = writeList<std::remove_pointer_t<decltype(element)>>(arg, offset, text);
    });
    return rc;
}

KVT_EXPORT cfgListHeader* cfgToObjectList(int task, const char* text, const char** rest, const char* end) {
    cfgListHeader* list = nullptr;
    // The offset is ignored: even for task 50 the bare list is returned, without its record.
    onListTask(task, [&](auto* element, size_t) {
        list = readList<std::remove_pointer_t<decltype(element)>>(text, end, rest);
    });
    return list;
}

KVT_EXPORT void cfgReleaseObjectList(int task, cfgListHeader* list) {
    // The release goes by the element class, so the task has to be one of the class the list was
    // made for; 67 and 68 are interchangeable, 67 and 90 are not. An unknown task releases
    // nothing.
    onListTask(task, [&](auto* element, size_t) {
        using T = std::remove_pointer_t<decltype(element)>;
        cfgList<T>::release(static_cast<cfgList<T>*>(list));
    });
}
