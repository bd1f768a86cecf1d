/*
 * Turns one run of input bytes into a constraint path, a media object, a column descriptor and a
 * table-space list, and holds what the provider code builds from each against what was put in. The
 * four checks draw from one shared byte reader, so each starts where the one before stopped, and
 * the first failure ends the run. Each answers with an empty text for success or for a refusal it
 * accepts. During the checks an environment variable points the registry at a scratch folder,
 * whose file root the media locations are compared with. The schema's namespace is opened once and
 * kept for later inputs.
 */
#include "constraintpathcheck.h"

#include <stdlib.h>

#include <cstring>
#include <vector>

#include "ScratchFolder.h"
#include "RegistryKey.h"
#include "backuprestore.h"
#include "comref.h"
#include "constraints.h"
#include "datamovement.h"
#include "objectpath.h"
#include "oleauto.h"
#include "wbemcli.h"
#include "wbempathinput.h"
#include "wmiErrorRecord.h"

namespace {

using kvt::wbem::ComRef;
using kvt::wbem::Variant;

// The folder the media locations are confined to (it need not exist).
constexpr char kRoot[] = "/fuzzroot";

using wbemfuzz::ansi;
using wbemfuzz::ansiBytes;
using wbemfuzz::Bytes;
using wbemfuzz::putText;
using wbemfuzz::spawn;

// A text of the paths' alphabet; valueSafe keeps quotes and commas out
// (a comma starts the next key), so that it stays one quoted value.
std::u16string pathText(Bytes& in, bool valueSafe) {
    std::u16string text = wbemfuzz::textOf(in, valueSafe);
    if (valueSafe)
        for (char16_t& c : text)
            if (c == u',') c = u'Q';
    return text;
}

// Folds only the ASCII letters, a to z, by subtracting 32: 'a' (97) becomes 'A' (65). Other bytes
// stay as they are.
std::string upperAnsi(const std::u16string& text) {
    std::string out = wbemfuzz::ansi(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return out;
}

std::string checkPath(Bytes& in) {
    std::u16string path;
    // 160 of the 256 byte values lead to a path with both keys properly quoted; the rest lead to
    // free text, where a refusal is always accepted.
    const bool wellFormed = in.next() < 160;
    std::u16string table, name;
    if (wellFormed) {
        table = pathText(in, true);
        name = pathText(in, true);
        const std::u16string a = u"TableName=\"" + table + u"\"", b = u"Name=\"" + name + u"\"";
        // The keys come in either order, since the parser must find them by name and not by
        // position.
        path = u"JQZKVT_CheckConstraint." + (in.next() & 1 ? a + u"," + b : b + u"," + a);
    } else {
        while (in.more() && path.size() < 400) path += pathText(in, false);
    }
    OLECHAR className[kPathWorkUnits];
    wmiConstraintKey key;
    const bool parsed = wmiParseConstraintPath(path.c_str(), className, key);
    if (!parsed) {
        // A refusal counts as a failure only when the path was built well formed and keeps every
        // bound: the path's length, 257 bytes for the table, 129 for the name, and no dot in the
        // table. The sizes are those of the ANSI form, which can differ from the number of UTF-16
        // units.
        if (wellFormed && path.size() <= kMaxPathUnits && ansiBytes(table) <= 257 && ansiBytes(name) <= 129 &&
            table.find(u'.') == std::u16string::npos)
            return "a well-formed path refused";
        return "";
    }
    // These bounds hold for any accepted path, also one made of free text. Schema and table share
    // the 257 bytes: 128 and 129 pass, 129 and 129 do not.
    if (key.schema.size() + key.table.size() > 257 || key.name.size() > 129) return "a key value past its bound";
    if (std::char_traits<char16_t>::length(className) >= kPathWorkUnits) return "a class name past its buffer";
    // The exact comparison leaves out table values with a dot. The parser must give both keys in
    // upper case, so the expected values are folded first.
    if (wellFormed && table.find(u'.') == std::u16string::npos) {
        if (key.table != upperAnsi(table) || key.name != upperAnsi(name)) return "the keys of a well-formed path";
    }
    return "";
}

// Puts the texts as an array of strings with lower bound 0; no texts give an empty array, not a
// missing property. SafeArrayPutElement stores a copy of the string, which is why each one is
// freed right after it.
void putTexts(IWbemClassObject* o, const char16_t* name, const std::vector<std::u16string>& texts) {
    Variant v;
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = SafeArrayCreateVector(VT_BSTR, 0, ULONG(texts.size()));
    for (LONG i = 0; i < LONG(texts.size()); ++i) {
        BSTR s = SysAllocStringLen(texts[size_t(i)].data(), UINT(texts[size_t(i)].size()));
        (void)SafeArrayPutElement(v.parray, &i, s);
        SysFreeString(s);
    }
    (void)o->Put(name, 0, &v, 0);
}

// A location: mostly inside the root, now and then outside or odd.
std::u16string locationOf(Bytes& in) {
    const uint8_t how = in.next();
    const std::u16string tail = pathText(in, false);
    // Of the 256 values, 180 give a location inside the root, 40 one that climbs out through "..",
    // and 36 the bare text.
    if (how < 180) return u"/fuzzroot/" + tail;
    if (how < 220) return u"/fuzzroot/../" + tail;
    return tail;
}

std::string checkMedia(IWbemServices* ns, Bytes& in) {
    ComRef<IWbemClassObject> media = spawn(ns, u"JQZKVT_Media");
    if (!media) return "the media class";
    // Each bit decides whether one property is put at all, so that objects with properties left
    // unset are tried too.
    const uint8_t present = in.next();
    // Only the first three letters may be accepted; the others, a lower-case one among them, must
    // be refused.
    static const char16_t types[] = u"LCSTlx";
    if (present & 1) putText(media.get(), u"Type", std::u16string(1, types[in.next() % 6]));
    if (present & 2) {
        Variant v;
        // The byte is taken as signed, so that negative session counts occur: 0xFF gives -1.
        v.vt = VT_I4;
        v.lVal = int8_t(in.next());
        (void)media->Put(u"Sessions", 0, &v, 0);
    }
    std::vector<std::u16string> locations;
    if (present & 4)
        for (uint8_t n = in.next() % 6; n > 0; --n) locations.push_back(locationOf(in));
    if (present & 4) putTexts(media.get(), u"Location", locations);
    wmiMediaList list;
    struct sqlca ca {};
    wmiErrorRecord err{};
    const HRESULT hr = wmiProcessMediaObject(media.get(), list, ca, err);
    std::string failure;
    // A refusal is reported through the error record and not through the HRESULT, which must be
    // S_OK in both cases.
    if (hr != S_OK) failure = "an HRESULT for a media object";
    else if (wmiHoldsError(err)) {
        if (list.list.target.other || !list.media.empty() || !list.locations.empty())
            failure = "entries left after a refusal";
    } else {
        const char type = list.list.media_type;
        if (type != 'L' && type != 'C' && type != 'S') failure = "an accepted type outside L, C, S";
        if (present & 4) {
            // Type L keeps its entries in one array and types C and S keep theirs in the other, so
            // the count is taken from the array that belongs to the type.
            const size_t count = type == 'L' ? list.media.size() : list.locations.size();
            if (size_t(list.list.sessions) != count || count != locations.size()) failure = "a count not the locations'";
            // The terminator is looked for within the field's room first, because the string
            // comparison after it relies on one. The root is compared without its own terminator,
            // 9 characters.
            for (uint16_t i = 0; failure.empty() && i < count; ++i)
                if (!std::memchr(list.field(i), 0, list.room())) failure = "a location without its terminator";
                else if (std::strncmp(list.field(i), kRoot, sizeof kRoot - 1) != 0) failure = "a location outside the root";
        }
    }
    // Reached after success and refusal alike, so whatever the record holds is released before it
    // goes out of scope.
    wmiResetErrorRecord(err);
    return failure;
}

std::string checkDescriptor(IWbemServices* ns, Bytes& in) {
    ComRef<IWbemClassObject> d = spawn(ns, u"JQZKVT_DataDescriptor");
    if (!d) return "the descriptor class";
    static const char16_t methods[] = u"NPLDXn";
    const uint8_t present = in.next();
    if (present & 1) putText(d.get(), u"ColumnMethod", std::u16string(1, methods[in.next() % 6]));
    // One count, 0 to 7, serves all three arrays below, so that the descriptor's number of columns
    // can be checked against it whichever array was used.
    const uint8_t count = in.next() % 8;
    if (present & 2) {
        std::vector<std::u16string> names;
        for (uint8_t i = 0; i < count; ++i) names.push_back(pathText(in, false));
        putTexts(d.get(), u"ColumnName", names);
    }
    if (present & 4) {
        Variant v;
        v.vt = VT_ARRAY | VT_I4;
        v.parray = SafeArrayCreateVector(VT_I4, 0, count);
        for (LONG i = 0; i < count; ++i) {
            // Positions are signed bytes, so zero and negative column numbers reach the provider
            // as well.
            LONG n = int8_t(in.next());
            (void)SafeArrayPutElement(v.parray, &i, &n);
        }
        (void)d->Put(u"ColummPosition", 0, &v, 0);
    }
    if (present & 8) {
        Variant v;
        v.vt = VT_ARRAY | VT_UNKNOWN;
        v.parray = SafeArrayCreateVector(VT_UNKNOWN, 0, count);
        for (LONG i = 0; i < count; ++i) {
            ComRef<IWbemClassObject> pair = spawn(ns, u"JQZKVT_ColumnLocation");
            Variant n;
            n.vt = VT_I2;
            n.iVal = int8_t(in.next());
            // Begin is left out for about half of the pairs while End is put on all that were
            // made, which gives pairs with only one bound.
            if (pair && (in.next() & 1)) (void)pair->Put(u"Begin", 0, &n, 0);
            if (pair) (void)pair->Put(u"End", 0, &n, 0);
            (void)SafeArrayPutElement(v.parray, &i, pair.get());
        }
        (void)d->Put(u"ColummLocation", 0, &v, 0);
    }
    wmiColumnDescriptor out;
    struct sqlca ca {};
    wmiErrorRecord err{};
    const HRESULT hr = wmiProcessDataDescriptor(d.get(), out, ca, err);
    std::string failure;
    // Either sign of failure, the HRESULT or the error record, requires that no descriptor is
    // handed out.
    if (FAILED(hr) || wmiHoldsError(err)) {
        if (out.get()) failure = "a descriptor handed out after a failure";
    } else if (sqldcol* c = out.get()) {
        if (c->dcolnum < 0 || c->dcolnum > count) failure = "a descriptor count not the array's";
        for (int16_t i = 0; failure.empty() && c->dcolmeth == 'N' && i < c->dcolnum; ++i) {
            const sqldcoln& e = c->dcolname[i];
            // The length counts the terminator: "ABC" has length 4 and its zero at index 3.
            // Comparing with strlen also finds a zero that stands earlier in the text. The last
            // byte is tested first, so that strlen is sure to stop inside the entry.
            if (!e.dcolnptr || e.dcolnlen < 1 || e.dcolnlen > 129 || e.dcolnptr[e.dcolnlen - 1] != 0 ||
                std::strlen(e.dcolnptr) + 1 != size_t(e.dcolnlen))
                failure = "a name entry whose length is not its text's with the terminator";
        }
        // Method L stores a begin and an end for each column, so 3 columns need 6 numbers.
        if (failure.empty() && c->dcolmeth == 'L' && c->dcolnum && out.pairs.size() != size_t(c->dcolnum) * 2)
            failure = "location pairs not two per entry";
    }
    wmiResetErrorRecord(err);
    return failure;
}

// A table-space list: a string array (now and then one of numbers, or with
// another lower bound) built into the utility's list. Accepted: one entry
// per element, each the element's ANSI form terminated within its field;
// refused: nothing left.
std::string checkTableSpaces(Bytes& in) {
    const uint8_t how = in.next();
    const uint8_t count = in.next() % 6;
    // The lower bound runs from -128 to 127, so a builder that counts from 0 instead of asking the
    // array for its bounds is found out.
    const LONG lower = how & 1 ? LONG(int8_t(in.next())) : 0;
    const bool numbers = how >= 240;
    SAFEARRAYBOUND bound{count, lower};
    SAFEARRAY* array = SafeArrayCreate(numbers ? VT_I4 : VT_BSTR, 1, &bound);
    if (!array) return "the array";
    std::vector<std::u16string> names;
    for (LONG i = 0; i < LONG(count); ++i) {
        LONG index = lower + i;
        if (numbers) {
            LONG n = in.next();
            (void)SafeArrayPutElement(array, &index, &n);
            continue;
        }
        names.push_back(pathText(in, false));
        // In 8 of 256 cases a zero is put into the middle: "ABCD" becomes "AB", zero, "CD".
        // SysAllocStringLen takes the length and keeps what follows the zero.
        if (in.next() < 8) names.back().insert(names.back().size() / 2, 1, u'\0');
        BSTR s = SysAllocStringLen(names.back().data(), UINT(names.back().size()));
        (void)SafeArrayPutElement(array, &index, s);
        SysFreeString(s);
    }
    wmiTableSpaceList list;
    const HRESULT hr = wmiBuildTableSpaceList(array, list);
    // The array goes before the list is looked at, so entries that still pointed into it would be
    // read after their release.
    SafeArrayDestroy(array);
    if (hr != S_OK) {
        // A refused array must leave the list as empty as it was before the call.
        if (list.list.num_entry || list.list.tablespace || !list.entries.empty()) return "entries left after a refusal";
        if (numbers || hr != S_FALSE) return numbers && hr == WBEM_E_TYPE_MISMATCH ? "" : "an HRESULT for a string array";
        // S_FALSE is right only if some name fills its field without room for the terminator or
        // holds a zero. If no name does, the refusal itself is the failure.
        for (const std::u16string& name : names)
            if (ansiBytes(name) >= sizeof(sqlu_tablespace_entry::tablespace_entry) ||
                name.find(u'\0') != std::u16string::npos)
                return "";
        return "a name that fits refused";
    }
    if (numbers && count) return "an array of numbers accepted";
    // With entries present, the utility's pointer must lead to the list's own storage; for a count
    // of 0 it is not compared.
    if (list.list.num_entry != count || list.entries.size() != count ||
        (count && list.list.tablespace != list.entries.data()))
        return "a count not the array's";
    for (size_t i = 0; i < names.size(); ++i) {
        const char* field = list.entries[i].tablespace_entry;
        if (!std::memchr(field, 0, sizeof list.entries[i].tablespace_entry)) return "a name without its terminator";
        if (std::string(field) != ansi(names[i])) return "a name not the element's (cut or stopped early)";
    }
    return "";
}

// The file roots come from a registry of the check's own for the call.
class PrivateRegistry {
public:
    PrivateRegistry() {
        // The old value is copied before folder() runs, because that call may set the variable
        // itself, and the text getenv returns need not survive a setenv.
        const char* old = getenv("ZQ_REGISTRY_ROOT");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("ZQ_REGISTRY_ROOT", folder().path().c_str(), 1);
    }
    ~PrivateRegistry() {
        // An unset variable is unset again and not left as an empty text, which getenv would
        // report differently.
        if (had_) setenv("ZQ_REGISTRY_ROOT", old_.c_str(), 1);
        else unsetenv("ZQ_REGISTRY_ROOT");
    }

private:
    // The folder and its key are made on the first call and serve the whole process. The variable
    // must be set before the key is created, so that the key lands in the scratch folder. The
    // value's size is in bytes with the terminator: (9 + 1) * 2 = 20.
    static const zqtest::ScratchFolder& folder() {
        static const zqtest::ScratchFolder scratch("constraintfuzz");
        static const bool written = [] {
            setenv("ZQ_REGISTRY_ROOT", scratch.path().c_str(), 1);
            zqwin::RegistryKey key;
            const std::u16string roots = u"/fuzzroot";
            return key.create(u"SOFTWARE\\JQZ\\KVT\\WMI") == 0 &&
                   key.setValue(u"FileRoots", zqwin::RegType::String, roots.c_str(), (roots.size() + 1) * 2) == 0;
        }();
        (void)written;
        return scratch;
    }
    bool had_ = false;
    std::string old_;
};

}  // namespace

ConstraintPathCheck checkConstraintPathInput(const char* schema, const std::uint8_t* data, std::size_t size) {
    // Opened on the first call only; a different schema given later has no effect. A failed open
    // is kept as well, and each later call then reports it.
    static ComRef<kvt::wbem::Namespace> ns = [&] {
        ComRef<kvt::wbem::Namespace> opened;
        kvt::wbem::SchemaError error;
        (void)kvtWbemOpenNamespaceFile(schema, opened.out(), &error);
        return opened;
    }();
    ConstraintPathCheck check;
    if (!ns) {
        check.failure = "the schema";
        return check;
    }
    // Must live until the checks are done, since its destructor puts the old registry root back.
    PrivateRegistry registry;
    Bytes in(data, size);
    check.failure = checkPath(in);
    if (check.failure.empty()) check.failure = checkMedia(ns.get(), in);
    if (check.failure.empty()) check.failure = checkDescriptor(ns.get(), in);
    if (check.failure.empty()) check.failure = checkTableSpaces(in);
    return check;
}
