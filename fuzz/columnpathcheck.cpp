/*
 * Drives the column provider from one stream of input bytes: first a key path through the path
 * scan, then a column and its options through the two clause routines. The path is either built
 * from known values, which the scan must give back, or random text, for which only the terminators
 * are checked. The second half fills instances of the schema's classes with a random choice of
 * properties. It runs only when the path held, and goes on in the stream where the path stopped.
 */
#include "columnpathcheck.h"

#include <cstring>
#include <vector>

#include "columnclauses.h"
#include "columnpath.h"
#include "comref.h"
#include "oleauto.h"
#include "wbemcli.h"
#include "wbempathinput.h"
#include "wmiErrorRecord.h"

namespace {

using kvt::wbem::ComRef;
using kvt::wbem::Variant;
using namespace wbemfuzz;

std::string checkPath(Bytes& in) {
    std::u16string path;
    std::string column, table;
    // 160 of the 256 byte values lead to a well-formed path, the others to random text.
    const bool wellFormed = in.next() < 160;
    if (wellFormed) {
        // Class.Key="value",Key="value" with the keys in any letters and order.
        const std::u16string c = textOf(in, true), t = textOf(in, true);
        std::u16string cls = u"JQZKVT_Column";
        // With the values C1 and T1 this gives JQZKVT_Column.Name="C1",TableName="T1" or the keys
        // the other way round; order and letter case must make no difference to the result.
        const bool columnFirst = in.next() & 1;
        const std::u16string nameKey = in.next() & 1 ? u"NAME" : u"Name";
        const std::u16string tableKey = in.next() & 1 ? u"tablename" : u"TableName";
        const std::u16string a = nameKey + u"=\"" + c + u"\"", b = tableKey + u"=\"" + t + u"\"";
        path = cls + u"." + (columnFirst ? a + u"," + b : b + u"," + a);
        if (path.size() > kColumnPathUnits) return "";  // the scan reads a cut copy
        // The limit counts converted bytes, not UTF-16 units: a value of 128 bytes must come back
        // whole, one of 129 as an empty string.
        column = ansiBytes(c) <= 128 ? ansi(c) : "";
        table = ansiBytes(t) <= 128 ? ansi(t) : "";
    } else {
        while (in.more() && path.size() < 400) path += textOf(in, false);
    }
    OLECHAR className[kColumnPathUnits + 1];
    char gotColumn[kColumnKeyBytes], gotTable[kColumnKeyBytes];
    // Filled without a zero, so a terminator found afterwards was written by the scan.
    std::memset(gotColumn, 'X', sizeof gotColumn);
    std::memset(gotTable, 'X', sizeof gotTable);
    wmiScanColumnPath(path.c_str(), className, gotColumn, gotTable);
    // Must stay ahead of the comparisons below, which read both buffers as zero-terminated
    // strings.
    if (!std::memchr(gotColumn, 0, sizeof gotColumn) || !std::memchr(gotTable, 0, sizeof gotTable))
        return "a key value without its terminator";
    if (wellFormed) {
        if (std::u16string(className) != u"JQZKVT_Column") return "the class name of a well-formed path";
        if (gotColumn != column) return "the Name of a well-formed path: " + std::string(gotColumn);
        if (gotTable != table) return "the TableName of a well-formed path: " + std::string(gotTable);
    }
    return "";
}

// Only VT_UI1 goes into the byte member; other types go through lVal, which fits the VT_I4 used
// here. The result of Put is ignored.
void putNumber(IWbemClassObject* o, const char16_t* name, VARTYPE type, LONG n) {
    Variant v;
    v.vt = type;
    if (type == VT_UI1) v.bVal = BYTE(n);
    else v.lVal = n;
    (void)o->Put(name, 0, &v, 0);
}

std::u16string typeName(Bytes& in) {
    static const char16_t* const types[] = {u"VARCHAR", u"char varying", u"CHAR", u"CHARACTER VARYING", u"BLOB",
                                            u"clob", u"DBCLOB", u"DECIMAL", u"num", u"INTEGER", u"DATALINK",
                                            u"LONG VARCHAR", u"ADM.MONEY"};
    // Bytes below 200 pick one of the 13 names by remainder, so 17 gives BLOB; from 200 on the
    // name is random text.
    const uint8_t b = in.next();
    return b < 200 ? types[b % std::size(types)] : textOf(in, false);
}

// A one-character code: mostly a letter of the rules, any character now and then.
std::u16string letter(Bytes& in) {
    static const char16_t letters[] = u"ADYNUFBRIXadyn ";
    const uint8_t b = in.next();
    // The size less one leaves out the literal's closing zero, so 15 characters can be picked: 16
    // gives D. Bytes from 240 become U+00F0 to U+00FF.
    return std::u16string(1, b < 240 ? letters[b % (std::size(letters) - 1)] : char16_t(b));
}

// The texts that an error record may carry as its parameter. A clause routine that gains a new
// text needs it added here, or its error counts as a failure. An empty text is not allowed.
bool allowedText(const std::u16string& p) {
    static const char16_t* const whole[] = {u"TypeName=(null)", u"TypeName=VARCHAR, Length=0", u"TypeName=LOB, Length=0",
                                            u"TypeName=DECIMAL, Length=(null)", u"TypeName=DECIMAL, Scale=(null)",
                                            u"TypeName", u"Expression", u"DefaultValue", u"Identity=N, Expression=(null)"};
    for (const char16_t* w : whole)
        if (p == w) return true;
    static const char16_t* const prefixes[] = {u"Generated=", u"LinkType=", u"FileLinkControl=",
                                               u"FileLinkReadPermission=", u"FileLinkWritePermission=",
                                               u"FileLinkRecovery=", u"OnUnlink="};
    for (const char16_t* pre : prefixes) {
        const std::u16string s = pre;
        // After the prefix comes exactly one character or (null): Generated=X passes, Generated=
        // and Generated=XY do not.
        if (p.rfind(s, 0) == 0 && (p.size() == s.size() + 1 || p.substr(s.size()) == u"(null)")) return true;
    }
    return false;
}

std::string checkClauses(IWbemServices* ns, Bytes& in) {
    ComRef<IWbemClassObject> columnClass, optionsClass, column, options;
    if (ns->GetObject(const_cast<BSTR>(u"JQZKVT_Column"), 0, nullptr, columnClass.out(), nullptr) != S_OK ||
        ns->GetObject(const_cast<BSTR>(u"JQZKVT_ColumnOptions"), 0, nullptr, optionsClass.out(), nullptr) != S_OK ||
        columnClass->SpawnInstance(0, column.out()) != S_OK || optionsClass->SpawnInstance(0, options.out()) != S_OK)
        return "the schema's classes";
    // Each bit adds one property, and only a property that is present takes bytes, so a changed
    // bit shifts the meaning of everything after it.
    const uint8_t present = in.next();
    if (present & 1) putText(column.get(), u"TypeName", typeName(in));
    // Between -32768 and 32512, so zero and negative lengths occur too.
    if (present & 2) putNumber(column.get(), u"Length", VT_I4, LONG(int8_t(in.next())) * (in.next() + 1));
    if (present & 4) putText(column.get(), u"LOBUnit", letter(in));
    if (present & 8) putNumber(column.get(), u"Scale", VT_I4, in.next() % 40);
    if (present & 16) putNumber(column.get(), u"BitData", VT_UI1, in.next() & 1);
    const uint16_t options16 = uint16_t(in.next() | (in.next() << 8));
    static const char16_t* const codes[] = {u"Generated", u"Identity", u"Nullable", u"Logged", u"Compact",
                                            u"LinkType", u"FileLinkControl", u"FileLinkIntegrity",
                                            u"FileLinkReadPermission", u"FileLinkWritePermission",
                                            u"FileLinkRecovery", u"OnUnlink"};
    // The codes take bits 0 to 11 and the four properties below bits 12 to 15; a thirteenth code
    // would share its bit with Expression.
    for (size_t i = 0; i < std::size(codes); ++i)
        if (options16 & (1u << i)) putText(options.get(), codes[i], letter(in));
    if (options16 & 0x1000) putText(options.get(), u"Expression", textOf(in, false));
    if (options16 & 0x2000) putText(options.get(), u"DefaultValue", textOf(in, false));
    if (options16 & 0x4000) putNumber(options.get(), u"IdentitySeed", VT_I4, in.next());
    if (options16 & 0x8000) putNumber(options.get(), u"CacheValue", VT_I4, in.next());

    std::string type, clause;
    struct sqlca ca {};
    wmiErrorRecord err{};
    (void)ProcessDataType(column.get(), type, clause, ca, err);
    std::string failure;
    // A missing text is read as an empty one, so an error without a parameter text fails the check
    // below.
    const std::u16string parameter = err.parameterInfo ? std::u16string(err.parameterInfo) : u"";
    if (wmiHoldsError(err)) {
        if (!allowedText(parameter)) failure = "ProcessDataType's parameter text";
    } else if (clause.empty() || clause[0] != ' ' || clause.compare(1, type.size(), type) != 0) {
        failure = "a type clause that is not a blank and the type: " + clause;
    }
    // The options are processed only after a type clause without an error: both calls share the
    // record, and an error left by the first would be taken for one of the second.
    if (failure.empty() && !wmiHoldsError(err)) {
        (void)ProcessColumnOptions(options.get(), type, clause, ca, err);
        const std::u16string p = err.parameterInfo ? std::u16string(err.parameterInfo) : u"";
        // Without an error an empty options clause is right, unlike the type clause, which must at
        // least hold the blank and the type.
        if (wmiHoldsError(err) ? !allowedText(p) : (!clause.empty() && clause[0] != ' '))
            failure = "ProcessColumnOptions: " + clause;
    }
    // Both parameter texts have been copied by now; a return placed between the calls and this
    // line would skip the reset.
    wmiResetErrorRecord(err);
    return failure;
}

}  // namespace

ColumnPathCheck checkColumnPathInput(const char* schema, const std::uint8_t* data, std::size_t size) {
    // Opened once, with the schema of the first call; a later call's schema is ignored. A failed
    // open is kept as well, and each later call then reports it.
    static ComRef<kvt::wbem::Namespace> ns = [&] {
        ComRef<kvt::wbem::Namespace> opened;
        kvt::wbem::SchemaError error;
        (void)kvtWbemOpenNamespaceFile(schema, opened.out(), &error);
        return opened;
    }();
    ColumnPathCheck check;
    if (!ns) {
        check.failure = "the schema";
        return check;
    }
    Bytes in(data, size);
    check.failure = checkPath(in);
    if (check.failure.empty()) check.failure = checkClauses(ns.get(), in);
    return check;
}
