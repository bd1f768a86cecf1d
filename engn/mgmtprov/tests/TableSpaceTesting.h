// Test support of the table-space descriptors: embedded objects of the
// provider's schema built from plain values (containers, container
// descriptors with partition lists, table-space descriptors, database
// descriptors), as a client hands them to the methods.
#pragma once

#include <string>
#include <vector>

#include "ServerTesting.h"

namespace mgmtprovtest {

struct TestContainer {
    char type;
    std::u16string name;
    LONG size = 0;
};

inline void putReal(IWbemClassObject* object, const char16_t* name, double value) {
    Variant v;
    v.vt = VT_R8;
    v.dblVal = value;
    EXPECT_EQ(object->Put(name, 0, &v, 0), S_OK);
}

inline void putObject(IWbemClassObject* object, const char16_t* name, IWbemClassObject* value) {
    Variant v;
    v.vt = VT_UNKNOWN;
    v.punkVal = value;
    value->AddRef();
    EXPECT_EQ(object->Put(name, 0, &v, 0), S_OK) << narrow(name);
}

inline void putObjects(IWbemClassObject* object, const char16_t* name, const std::vector<ComRef<IWbemClassObject>>& items) {
    Variant v;
    v.vt = VT_ARRAY | VT_UNKNOWN;
    v.parray = SafeArrayCreateVector(VT_UNKNOWN, 0, ULONG(items.size()));
    for (LONG i = 0; i < LONG(items.size()); ++i) EXPECT_EQ(SafeArrayPutElement(v.parray, &i, items[size_t(i)].get()), S_OK);
    EXPECT_EQ(object->Put(name, 0, &v, 0), S_OK) << narrow(name);
}

inline ComRef<IWbemClassObject> containerObject(IWbemServices* ns, const TestContainer& c) {
    ComRef<IWbemClassObject> o = instanceOf(ns, u"JQZKVT_TableSpaceContainer");
    putText(o.get(), u"Type", std::u16string(1, char16_t(c.type)));
    putText(o.get(), u"Name", c.name);
    putInt(o.get(), u"Size", c.size);
    return o;
}

inline ComRef<IWbemClassObject> tscObject(IWbemServices* ns, const std::vector<TestContainer>& containers,
                                          const std::vector<SHORT>& nodes = {}) {
    ComRef<IWbemClassObject> o = instanceOf(ns, u"JQZKVT_TableSpaceContainerDescriptor");
    std::vector<ComRef<IWbemClassObject>> items;
    for (const TestContainer& c : containers) items.push_back(containerObject(ns, c));
    putObjects(o.get(), u"Containers", items);
    if (!nodes.empty()) {
        Variant v;
        v.vt = VT_ARRAY | VT_I2;
        v.parray = SafeArrayCreateVector(VT_I2, 0, ULONG(nodes.size()));
        for (LONG i = 0; i < LONG(nodes.size()); ++i) {
            SHORT n = nodes[size_t(i)];
            EXPECT_EQ(SafeArrayPutElement(v.parray, &i, &n), S_OK);
        }
        EXPECT_EQ(o->Put(u"NodeList", 0, &v, 0), S_OK);
    }
    return o;
}

// A table-space descriptor; a type of 0 leaves Type unset.
struct TestTableSpace {
    char type = 'S';
    std::vector<std::vector<TestContainer>> descriptors = {};
    std::vector<std::vector<SHORT>> nodes = {};  // per descriptor, may be shorter
    LONG extent = -1, prefetch = -1;
    double overhead = -1.0, transfer = -1.0;
};

inline ComRef<IWbemClassObject> tableSpaceObject(IWbemServices* ns, const TestTableSpace& t) {
    ComRef<IWbemClassObject> o = instanceOf(ns, u"JQZKVT_TableSpaceDescriptor");
    if (t.type) putText(o.get(), u"Type", std::u16string(1, char16_t(t.type)));
    if (t.extent != -1) putInt(o.get(), u"ExtentSize", t.extent);
    if (t.prefetch != -1) putInt(o.get(), u"PrefetchSize", t.prefetch);
    if (t.overhead != -1.0) putReal(o.get(), u"Overhead", t.overhead);
    if (t.transfer != -1.0) putReal(o.get(), u"Transfer", t.transfer);
    std::vector<ComRef<IWbemClassObject>> items;
    for (size_t i = 0; i < t.descriptors.size(); ++i)
        items.push_back(tscObject(ns, t.descriptors[i], i < t.nodes.size() ? t.nodes[i] : std::vector<SHORT>{}));
    if (!items.empty()) putObjects(o.get(), u"TSCDescriptors", items);
    return o;
}

}  // namespace mgmtprovtest
