#include "wmiClassTable.h"

#include <cwctype>

namespace {

// The stubs in the kinds of the first four slots: wmiNotSupported takes
// their argument lists, all of which pass the subject as one pointer.
HRESULT notSupportedPath(IWbemServices* ns, const BSTR path, LONG flags, IWbemContext* context, IWbemObjectSink* sink,
                         wmiErrorRecord* err) {
    return wmiNotSupported(ns, path, flags, context, sink, err);
}
HRESULT notSupportedPut(IWbemServices* ns, IWbemClassObject* instance, LONG flags, IWbemContext* context,
                        IWbemObjectSink* sink, wmiErrorRecord* err) {
    return wmiNotSupported(ns, instance, flags, context, sink, err);
}

constexpr wmiClassEntry row(const OLECHAR* name) {
    return {name, notSupportedPath, notSupportedPut, notSupportedPath, notSupportedPath, wmiNoMethods};
}

char16_t folded(char16_t c) {
    return c < 0x80 ? (c >= u'a' && c <= u'z' ? char16_t(c - 32) : c) : char16_t(std::towupper(wint_t(c)));
}

bool sameName(std::u16string_view a, const OLECHAR* b) {
    size_t i = 0;
    for (; i < a.size(); ++i)
        if (b[i] == 0 || folded(a[i]) != folded(b[i])) return false;
    return b[i] == 0;
}

}  // namespace

HRESULT wmiNotSupported(IWbemServices*, void*, LONG, IWbemContext*, IWbemObjectSink*, wmiErrorRecord*) {
    return WBEM_E_NOT_SUPPORTED;
}

HRESULT wmiNoMethods(IWbemServices*, const BSTR, const BSTR, LONG, IWbemContext*, IWbemClassObject*,
                     IWbemObjectSink*, wmiErrorRecord*) {
    return WBEM_E_NOT_SUPPORTED;
}

int wmiClassCount = kClassTableRows;

// Constant-initialised, so that a class file's registration, whenever the
// loader runs it, finds the rows in place.
constinit std::array<wmiClassEntry, kClassTableRows> wmiClassTable = {
    row(u"JQZKVT_TapeBackupDevice"),     row(u"JQZKVT_DatabaseServer"),      row(u"JQZKVT_DatabaseServerConfig"),
    row(u"JQZKVT_Database"),             row(u"JQZKVT_DatabaseConfig"),      row(u"JQZKVT_TableSpace"),
    row(u"JQZKVT_Table"),                row(u"JQZKVT_View"),                row(u"JQZKVT_UniqueConstraint"),
    row(u"JQZKVT_CheckConstraint"),      row(u"JQZKVT_ReferentialConstraint"), row(u"JQZKVT_BufferPool"),
    row(u"JQZKVT_Column"),               row(u"JQZKVT_DatabaseAuthority"),   row(u"JQZKVT_TableAuthority"),
    row(u"JQZKVT_TableSpaceAuthority"),  row(u"JQZKVT_Index"),               row(u"JQZKVT_Schema"),
    row(u"JQZKVT_Package"),              row(u"JQZKVT_IndexAuthority"),      row(u"JQZKVT_PackageAuthority"),
    row(u"JQZKVT_Trigger"),
};

const std::array<const OLECHAR*, kEmbeddedClassCount> wmiEmbeddedClassNames = {
    u"JQZKVT_BackupOutput",         u"JQZKVT_NewLogPath",          u"JQZKVT_RestoreOutput",
    u"JQZKVT_RollForwardNodeInfo",  u"JQZKVT_RollForwardOutput",   u"JQZKVT_TableSpaceStatistics",
    u"JQZKVT_TableSpaceContainer",  u"JQZKVT_TableSpaceContainerDescriptor", u"JQZKVT_ImportResult",
    u"JQZKVT_ExportResult",         u"JQZKVT_LoadResult",          u"JQZKVT_TableConstraint",
    u"JQZKVT_BufferPoolSettingForNode", u"JQZKVT_DataType",        u"JQZKVT_ColumnOptions",
    u"JQZKVT_ColumnAuthority",      u"JQZKVT_IndexColumn",
};

const wmiClassEntry* wmiFindClass(std::u16string_view className) {
    for (int i = 0; i < wmiClassCount; ++i)
        if (sameName(className, wmiClassTable[size_t(i)].className)) return &wmiClassTable[size_t(i)];
    return nullptr;
}

wmiClassRegistration::wmiClassRegistration(std::u16string_view className, const wmiClassHandlers& handlers) {
    for (wmiClassEntry& entry : wmiClassTable) {
        if (!sameName(className, entry.className)) continue;
        if (handlers.getObject) entry.getObject = handlers.getObject;
        if (handlers.putInstance) entry.putInstance = handlers.putInstance;
        if (handlers.deleteInstance) entry.deleteInstance = handlers.deleteInstance;
        if (handlers.enumInstances) entry.enumInstances = handlers.enumInstances;
        if (handlers.execMethod) entry.execMethod = handlers.execMethod;
    }
}
