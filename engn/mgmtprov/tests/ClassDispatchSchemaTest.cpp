// The provider's schema against the classes' tables: every class, property
// (with its CIM type) and method (with its parameters and ReturnValue) that
// the classes name. The class files extend the table as they land.
#include <string>
#include <vector>

#include "MgmtprovTesting.h"

using namespace mgmtprovtest;

namespace {

// Parameters use the form that typeOf reads. A leading "out " sends the check to the method's out
// signature; without it the in signature is searched.
struct Method {
    std::u16string name;
    std::vector<std::string> parameters;  // "type Name", "out type Name"
};
struct ClassTable {
    std::u16string name;
    std::vector<std::string> properties;  // "type Name"; "[]" after the type for an array
    std::vector<Method> methods;
};

const ClassTable kClasses[] = {
#include "schematable.inc"
};

// "string Name", "object:JQZKVT_X Items[]" as a CIM type and a name.
CIMTYPE typeOf(const std::string& declaration, std::u16string& name) {
    // The split is at the last blank, so an "out " prefix stays with the type: "out uint8 Data[]"
    // gives "out uint8" and "Data[]".
    const size_t blank = declaration.rfind(' ');
    std::string type = declaration.substr(0, blank), n = declaration.substr(blank + 1);
    if (type.rfind("out ", 0) == 0) type = type.substr(4);
    CIMTYPE array = 0;
    // The suffix moves from the name into the type: "Data[]" after uint8 becomes the name Data
    // with CIM_UINT8 | CIM_FLAG_ARRAY.
    if (n.size() > 2 && n.compare(n.size() - 2, 2, "[]") == 0) {
        array = CIM_FLAG_ARRAY;
        n.resize(n.size() - 2);
    }
    name.assign(n.begin(), n.end());
    static const std::pair<const char*, CIMTYPE> kTypes[] = {
        {"string", CIM_STRING}, {"sint32", CIM_SINT32}, {"sint16", CIM_SINT16}, {"uint8", CIM_UINT8},
        {"real32", CIM_REAL32}, {"real64", CIM_REAL64}, {"boolean", CIM_BOOLEAN}, {"object", CIM_OBJECT}};
    // "object:JQZKVT_X" equals no row's text and matches at the CIM_OBJECT row. The class after
    // the colon is not compared with the schema.
    for (const auto& [text, cim] : kTypes)
        if (type == text || (type.rfind("object:", 0) == 0 && cim == CIM_OBJECT)) return cim | array;
    ADD_FAILURE() << "no CIM type " << type;
    return CIM_ILLEGAL;
}

// A failed ASSERT_EQ leaves only this helper, so the calling test goes on to the next declaration
// and one run reports all missing properties of a class.
void expectProperty(IWbemClassObject* object, const std::string& declaration, const std::string& where) {
    std::u16string name;
    const CIMTYPE expected = typeOf(declaration, name);
    kvt::wbem::Variant value;
    CIMTYPE type = 0;
    ASSERT_EQ(object->Get(name.c_str(), 0, &value, &type, nullptr), S_OK) << where << " " << declaration;
    EXPECT_EQ(type, expected) << where << " " << declaration;
}

TEST(ClassDispatchSchema, EveryClassPropertyAndMethodOfTheClassesIsInTheSchema) {
    ComRef<kvt::wbem::Namespace> ns = providerNamespace();
    ASSERT_TRUE(ns);
    // A new entry in the table needs this count raised with it. A wrong count does not stop the
    // checks below.
    EXPECT_EQ(std::size(kClasses), 39u) << "22 served classes and 17 of embedded objects and results";
    for (const ClassTable& c : kClasses) {
        ComRef<IWbemClassObject> object;
        // Unlike a missing property, a missing class ends the whole test, since there is no object
        // left to ask.
        ASSERT_EQ(ns->GetObject(Text(c.name), 0, nullptr, object.out(), nullptr), S_OK) << narrow(c.name);
        for (const std::string& p : c.properties) expectProperty(object.get(), p, narrow(c.name));
        for (const Method& m : c.methods) {
            const std::string where = narrow(c.name) + "." + narrow(m.name);
            ComRef<IWbemClassObject> in, out;
            ASSERT_EQ(object->GetMethod(m.name.c_str(), 0, in.out(), out.out()), S_OK) << where;
            ASSERT_TRUE(out) << where;
            // The table does not list ReturnValue. It is looked for on every method, so even a
            // method without out parameters needs an out signature.
            expectProperty(out.get(), "object ReturnValue", where);
            for (const std::string& p : m.parameters) {
                // The in signature may be null for a method that takes nothing, so it is tested
                // only once a parameter needs it.
                IWbemClassObject* signature = p.rfind("out ", 0) == 0 ? out.get() : in.get();
                ASSERT_NE(signature, nullptr) << where << " " << p;
                expectProperty(signature, p, where);
            }
        }
    }
}

TEST(ClassDispatchSchema, TheSchemaRegistersTheProviderUnderItsClassIdentifier) {
    ComRef<kvt::wbem::Namespace> ns = providerNamespace();
    OLECHAR clsid[64];
    StringFromGUID2(&CLSID_KvtWmiProvider, clsid, 64);
    // Stays false if no __Win32Provider instance carries a CLSID, so a missing registration fails
    // the test as a wrong identifier does.
    bool found = false;
    for (const kvt::wbem::SchemaInstance& i : ns->SchemaInstances()) {
        if (i.className != u"__Win32Provider") continue;
        for (const auto& [name, value] : i.values) {
            if (name == u"Name") {
                EXPECT_EQ(value.text, u"KVT WMI");
            }
            if (name == u"CLSID") found = value.text == clsid;
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
