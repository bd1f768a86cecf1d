// Test support of the server classes: calls through the provider's
// IWbemServices with a recording sink, and what they delivered.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "MgmtprovTesting.h"
#include "wintoken.h"

namespace mgmtprovtest {

using kvt::wbem::Variant;

// A property as text: its text, its number, or "<null>".
inline std::u16string property(IWbemClassObject* object, const char16_t* name) {
    // Gives the tests one text form to compare. A property that cannot be read is "<missing>" and
    // one without a value "<null>"; a type that is neither text nor VT_I4, such as a boolean or an
    // array, reads "<other>".
    Variant v;
    if (object->Get(name, 0, &v, nullptr, nullptr) != S_OK) return u"<missing>";
    if (v.vt == VT_NULL || v.vt == VT_EMPTY) return u"<null>";
    if (v.vt == VT_I4) {
        const std::string n = std::to_string(v.lVal);
        return std::u16string(n.begin(), n.end());
    }
    return v.vt == VT_BSTR ? str(v.bstrVal) : u"<other>";
}

// What one call delivered.
struct Call {
    // What the call itself returned, as opposed to status, which came through the sink. A call can
    // return S_OK and still report a failure there. status starts as S_OK, so statusSet tells
    // whether one arrived at all.
    HRESULT returned = S_OK;
    HRESULT status = S_OK;
    bool statusSet = false;
    std::vector<ComRef<IWbemClassObject>> objects;
    ComRef<IWbemClassObject> statusObject;
    std::vector<std::string> violations;
    // The output parameters' ReturnValue (null when none came).
    ComRef<IWbemClassObject> returnValue() const {
        // Looks at the first object delivered, which for a method call is the output parameters.
        ComRef<IWbemClassObject> rv;
        if (objects.empty()) return rv;
        Variant v;
        if (objects[0]->Get(u"ReturnValue", 0, &v, nullptr, nullptr) != S_OK || v.vt != VT_UNKNOWN || !v.punkVal)
            return rv;
        // QueryInterface gives rv a reference of its own, so the object outlives the variant.
        v.punkVal->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(rv.out()));
        return rv;
    }
    std::u16string returned_(const char16_t* name) const {
        ComRef<IWbemClassObject> rv = returnValue();
        // The placeholder makes a comparison fail with a readable text when the method delivered
        // no ReturnValue.
        return rv ? property(rv.get(), name) : u"<no ReturnValue>";
    }
};

// Gives the call a fresh sink and copies what was recorded into a Call, which can then be read
// after the sink has gone.
template <class F>
Call callOn(F&& call) {
    ComRef<kvt::wbem::SinkRecorder> sink = recorder();
    Call c;
    c.returned = call(sink.get());
    const kvt::wbem::RecordedStatus s = sink->Status();
    c.statusSet = s.set;
    c.status = s.result;
    if (s.object) {
        // The recorder keeps its reference; this one belongs to the Call.
        s.object->AddRef();
        c.statusObject = ComRef<IWbemClassObject>(s.object);
    }
    for (IWbemClassObject* o : sink->Objects()) {
        o->AddRef();
        c.objects.emplace_back(o);
    }
    c.violations = sink->Violations();
    return c;
}

// The in-parameters of a method, spawned from its signature.
inline ComRef<IWbemClassObject> inParameters(IWbemServices* ns, const char16_t* className, const char16_t* method) {
    // The result is null when the class cannot be fetched or the method has no input signature,
    // and callers have to expect that.
    ComRef<IWbemClassObject> cls, in, out, object;
    EXPECT_EQ(ns->GetObject(Text(className), 0, nullptr, cls.out(), nullptr), S_OK);
    if (!cls) return object;
    EXPECT_EQ(cls->GetMethod(method, 0, in.out(), out.out()), S_OK);
    if (in) {
        EXPECT_EQ(in->SpawnInstance(0, object.out()), S_OK);
    }
    return object;
}

inline void putText(IWbemClassObject* object, const char16_t* name, const std::u16string& text) {
    Variant v;
    v.vt = VT_BSTR;
    // The length is passed along, so a text with a zero character inside is stored whole.
    v.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
    EXPECT_EQ(object->Put(name, 0, &v, 0), S_OK);
}

inline void putInt(IWbemClassObject* object, const char16_t* name, LONG number) {
    Variant v;
    v.vt = VT_I4;
    v.lVal = number;
    EXPECT_EQ(object->Put(name, 0, &v, 0), S_OK);
}

// Widens byte by byte, which is right for ASCII text and would not decode UTF-8.
inline std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The process's own account as a client identity.
inline win::LogonToken selfAccount() {
    win::LogonToken t;
    t.uid = geteuid();
    // The effective group is also the single entry in the group list; other groups of the process
    // are left out.
    t.gid = getegid();
    t.user = "self";
    t.groups = {getegid()};
    return t;
}

}  // namespace mgmtprovtest
