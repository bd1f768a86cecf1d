/*
 * Turns the input bytes into a table-space descriptor object as a client could build it, and
 * follows it through three steps: reading it into a native structure, writing the clause of a
 * CREATE TABLESPACE statement, and making the engine's record. The object is first planned in
 * plain structures, so that the number of containers and whether each descriptor has one are known
 * apart from the code under test. A clause must then parse, a refusal must name its field, and the
 * record must hold the containers in the order read.
 */
#include "tablespacedescriptorcheck.h"

#include <cstring>
#include <vector>

#include "comref.h"
#include "descriptors.h"
#include "oleauto.h"
#include "sqlfront.h"
#include "wbemcli.h"
#include "wbempathinput.h"

namespace {

using kvt::wbem::ComRef;
using kvt::wbem::Variant;
using wbemfuzz::spawn;

// The input read byte by byte; zero bytes past its end.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    // Mostly small numbers, near the bounds; sometimes any 16 bits, doubled.
    int32_t number() {
        // The first byte chooses the range. Below 160 the result is 0 to 256, so 0, 255 and 256
        // are all reached; otherwise it is any signed 16-bit value, and an odd byte doubles it, up
        // to 65534, beyond what 16 bits hold.
        const uint8_t how = next();
        if (how < 160) return int32_t(next()) + (how & 1 ? 0 : 1);
        const int16_t n = int16_t(next() | (next() << 8));
        return (how & 1) ? int32_t(n) * 2 : int32_t(n);
    }

private:
    const uint8_t* data_;
    size_t size_, at_ = 0;
};

struct Container {
    char type;
    std::u16string name;
    int32_t size;
};
struct Descriptor {
    std::vector<Container> containers;
    std::vector<int16_t> nodes;
};

// Repeating a letter in `usual` makes it likelier: with "PPPPPF" five of six remainders give P.
// For "SDSX" a byte of 7 gives X, as 7 % 4 is 3. From 200 up the byte itself is the type, mostly
// an invalid one.
char typeOf(uint8_t b, const char* usual) { return b < 200 ? usual[b % std::strlen(usual)] : char(b); }

// Gives zero, a negative, a common value, or eighths: 8 leaves 3 and so becomes 1.0.
double realOf(uint8_t b) {
    switch (b % 5) {
        case 0: return 0.0;
        case 1: return -1.0;
        case 2: return 12.5;
        default: return b / 8.0;
    }
}

std::u16string nameOf(Bytes& in) {
    const uint8_t how = in.next();
    // Usually 0 to 23 characters; from 200 up as many as 255, or 355 with the extra hundred, to go
    // past the length limits.
    const size_t length = how < 200 ? in.next() % 24 : in.next() + ((how & 1) ? 100 : 0);
    std::u16string name;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = in.next();
        // Quotes often; control characters as letters; above 0x7F two bytes in UTF-8.
        name += b % 8 == 0 ? u'\'' : b < 0x20 ? char16_t(u'a' + b % 26) : char16_t(b);
    }
    return name;
}

HRESULT put(IWbemClassObject* o, const char16_t* name, VARIANT& v) { return o->Put(name, 0, &v, 0); }

HRESULT putText(IWbemClassObject* o, const char16_t* name, const std::u16string& text) {
    Variant v;
    V_VT(&v) = VT_BSTR;
    // The length is handed over, so the text does not depend on a terminator.
    V_BSTR(&v) = SysAllocStringLen(text.data(), UINT(text.size()));
    return put(o, name, v);
}

HRESULT putNumber(IWbemClassObject* o, const char16_t* name, LONG n) {
    Variant v;
    V_VT(&v) = VT_I4;
    V_I4(&v) = n;
    return put(o, name, v);
}

HRESULT putReal(IWbemClassObject* o, const char16_t* name, double r) {
    Variant v;
    V_VT(&v) = VT_R8;
    V_R8(&v) = r;
    return put(o, name, v);
}

HRESULT putObjects(IWbemClassObject* o, const char16_t* name, const std::vector<ComRef<IWbemClassObject>>& items) {
    Variant v;
    V_VT(&v) = VT_ARRAY | VT_UNKNOWN;
    V_ARRAY(&v) = SafeArrayCreateVector(VT_UNKNOWN, 0, ULONG(items.size()));
    // For VT_UNKNOWN the interface pointer itself is passed, and the array takes a reference of
    // its own. An array of plain values, like the node list below, needs the address of the
    // element.
    for (LONG i = 0; i < LONG(items.size()); ++i) SafeArrayPutElement(V_ARRAY(&v), &i, items[size_t(i)].get());
    return put(o, name, v);
}

ComRef<IWbemClassObject> descriptorObject(IWbemServices* ns, const Descriptor& d) {
    ComRef<IWbemClassObject> o = spawn(ns, u"JQZKVT_TableSpaceContainerDescriptor");
    std::vector<ComRef<IWbemClassObject>> items;
    for (const Container& c : d.containers) {
        items.push_back(spawn(ns, u"JQZKVT_TableSpaceContainer"));
        // The cast through unsigned char keeps a byte above 0x7F from being sign-extended: 0xC8
        // becomes U+00C8, not U+FFC8.
        putText(items.back().get(), u"Type", std::u16string(1, char16_t(static_cast<unsigned char>(c.type))));
        putText(items.back().get(), u"Name", c.name);
        putNumber(items.back().get(), u"Size", c.size);
    }
    putObjects(o.get(), u"Containers", items);
    // With no nodes the property is left unset instead of being given an empty array.
    if (!d.nodes.empty()) {
        Variant v;
        V_VT(&v) = VT_ARRAY | VT_I2;
        V_ARRAY(&v) = SafeArrayCreateVector(VT_I2, 0, ULONG(d.nodes.size()));
        for (LONG i = 0; i < LONG(d.nodes.size()); ++i) {
            SHORT n = d.nodes[size_t(i)];
            SafeArrayPutElement(V_ARRAY(&v), &i, &n);
        }
        put(o.get(), u"NodeList", v);
    }
    return o;
}

// Accepts the five plain fields, or a member of one container such as containr[3].sqlclen. The
// index between the brackets is not looked at.
bool namedField(const std::string& field) {
    for (const char* f : {"sqltstyp", "sqlextnt", "sqlprftc", "sqlpovhd", "sqltrfrt"})
        if (field == f) return true;
    const size_t dot = field.find("].");
    return field.rfind("containr[", 0) == 0 && dot != std::string::npos &&
           (field.substr(dot + 2) == "sqlctype" || field.substr(dot + 2) == "sqlclen");
}

}  // namespace

TableSpaceDescriptorCheck checkTableSpaceDescriptorInput(const char* schema, const std::uint8_t* data,
                                                         std::size_t size) {
    TableSpaceDescriptorCheck result;
    // The schema is opened on the first call and kept for the process, so the schema argument of
    // later calls has no effect.
    static kvt::wbem::Namespace* ns = [&] {
        kvt::wbem::Namespace* opened = nullptr;
        kvt::wbem::SchemaError error;
        kvtWbemOpenNamespaceFile(schema, &opened, &error);
        return opened;
    }();
    if (!ns) return {"the schema did not load"};
    Bytes in(data, size);
    ComRef<IWbemClassObject> object = spawn(ns, u"JQZKVT_TableSpaceDescriptor");
    const uint8_t type = in.next(), present = in.next();
    // A type byte that leaves 4 when divided by 5 omits the property, so the reader also meets an
    // object without a Type.
    if (type % 5 != 4) putText(object.get(), u"Type", std::u16string(1, char16_t(typeOf(type, "SDSX"))));
    if (present & 1) putNumber(object.get(), u"ExtentSize", in.number());
    if (present & 2) putNumber(object.get(), u"PrefetchSize", in.number());
    if (present & 4) putReal(object.get(), u"Overhead", realOf(in.next()));
    if (present & 8) putReal(object.get(), u"Transfer", realOf(in.next()));
    std::vector<Descriptor> descriptors(in.next() % 5);
    size_t total = 0;
    bool everyOneHolds = true;
    for (Descriptor& d : descriptors) {
        d.containers.resize(in.next() % 7);
        // Mostly the kinds the table space's type allows.
        const char* kinds = typeOf(type, "SDSX") == 'S' ? "PPPPPF" : "FFDFDP";
        // A braced list is evaluated from left to right, so type, name and size always take their
        // bytes in this order and an input replays alike. Sizes are multiples of 97, up to 24735.
        for (Container& c : d.containers) c = {typeOf(in.next(), kinds), nameOf(in), int32_t(in.next() * 97)};
        d.nodes.resize(in.next() % 4);
        for (int16_t& n : d.nodes) n = int16_t(in.next());
        total += d.containers.size();
        everyOneHolds = everyOneHolds && !d.containers.empty();
    }
    std::vector<ComRef<IWbemClassObject>> items;
    for (const Descriptor& d : descriptors) items.push_back(descriptorObject(ns, d));
    // This bit works the other way round from the lower four: set, it leaves the property out. The
    // planned containers then never reach the object, so the expected total drops to 0.
    if (!(present & 16)) putObjects(object.get(), u"TSCDescriptors", items);
    if (present & 16) total = 0;
    // Without a container the statement is the store's to refuse.
    if (descriptors.empty() || (present & 16)) everyOneHolds = false;

    wmiTableSpaceDescriptor read;
    struct sqlca ca {};
    wmiErrorRecord err{};
    if (wmiProcessTableSpaceDescriptorObject(object.get(), &read, ca, err) != S_OK)
        return {"a descriptor the client could build did not read"};
    std::string clause;
    const int32_t rc = wmiPrepareTableSpaceClause(read, "TS1", clause, ca);
    if (rc == 0) {
        const std::string statement = "CREATE TABLESPACE TS1" + clause;
        // Acceptance by the parser is demanded only when there is at least one descriptor and none
        // is empty.
        if (everyOneHolds && !kvt::sqlfront::parseStatement(statement))
            result.failure = "the store's parser refuses: " + statement;
    } else {
        const std::string tokens(ca.sqlerrmc, size_t(ca.sqlerrml));
        // The message tokens are parted by 0xFF, so a refusal reads as TS1, the mark, then the
        // field. Both strings are built with explicit lengths because these fields need not end in
        // a zero.
        const size_t mark = tokens.find('\xFF');
        if (rc != -1241 || ca.sqlcode != -1241 || std::string(ca.sqlerrp, 8) != "PREP_TBS" ||
            mark == std::string::npos || tokens.substr(0, mark) != "TS1" || !namedField(tokens.substr(mark + 1)))
            result.failure = "a refusal without its field: " + std::to_string(rc) + " " + tokens;
    }
    sqletsdesc* record = nullptr;
    if (wmiMakeEngineTableSpaceDescriptor(read, &record) != S_OK || !record) {
        result.failure = "no engine record";
    } else {
        // k counts on across the descriptors: after a first one with 2 containers, the second
        // one's first is compared with entry 2. The count is compared beforehand, so a wrong one
        // skips the loop and no entry past the record is read.
        size_t k = 0;
        bool inOrder = size_t(record->sqltsccnt) == total;
        for (uint16_t i = 0; inOrder && i < read.descriptorCount; ++i)
            for (uint16_t j = 0; inOrder && j < read.descriptors[i].containerCount; ++j, ++k)
                inOrder = std::memcmp(&record->containr[k], &read.descriptors[i].containers[j], sizeof(sqletscdesc)) == 0;
        if (!inOrder) result.failure = "the engine record is not the containers in order";
        // The record belongs to the caller once it has been made.
        CoTaskMemFree(record);
    }
    // What the reading allocated is given back whether the clause was built or refused.
    wmiFreeContainerDescriptors(read);
    wmiResetErrorRecord(err);
    return result;
}
