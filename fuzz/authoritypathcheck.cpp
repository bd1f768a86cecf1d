/*
 * Turns one fuzz input into two checks: a path is built and parsed, then a class instance and a
 * current row are built, read and planned, and the planned statements go through the store's
 * parser. Both checks draw from the same byte reader in turn, so a change in what the first one
 * takes shifts what the second one sees. An empty string means that a check passed, and the plan
 * is tried only after the path has passed. The schema's namespace is opened once and shared by all
 * later inputs.
 */
#include "authoritypathcheck.h"

#include <cstring>
#include <vector>

#include "authorities.h"
#include "authrequests.h"
#include "authscheme.h"
#include "comref.h"
#include "oleauto.h"
#include "sqlfront.h"
#include "wbemcli.h"
#include "wbempathinput.h"
#include "wmiErrorRecord.h"

namespace {

using kvt::wbem::ComRef;
using kvt::wbem::Variant;
using namespace wbemfuzz;

std::string checkPath(Bytes& in) {
    std::u16string path;
    std::string name, user;
    // 160 of the 256 byte values, about five in eight, lead to a well-formed path; the others give
    // free text that may run past the parser's limit.
    const bool wellFormed = in.next() < 160;
    if (wellFormed) {
        // The two texts are separate declarators, so their bytes are drawn in a fixed order and an
        // input always replays the same way.
        const std::u16string n = textOf(in, true), u = textOf(in, true);
        const bool nameFirst = in.next() & 1;
        // The key names come in two spellings, because the parser has to match them without regard
        // to case.
        const std::u16string nameKey = in.next() & 1 ? u"NAME" : u"Name";
        const std::u16string userKey = in.next() & 1 ? u"username" : u"UserName";
        const std::u16string a = nameKey + u"=\"" + n + u"\"", b = userKey + u"=\"" + u + u"\"";
        path = u"JQZKVT_TableAuthority." + (nameFirst ? a + u"," + b : b + u"," + a);
        if (path.size() > 261) return "";  // refused whole
        // The limit counts bytes, and a longer value is expected empty, not cut. The fixed parts
        // of the path take 41 units, which leaves 220 for both values, so a name passes 257 bytes
        // only with characters of more than one byte.
        name = ansi(n).size() <= 257 ? ansi(n) : "";
        user = ansi(u).size() <= 129 ? ansi(u) : "";
    } else {
        while (in.more() && path.size() < 400) path += textOf(in, false);
    }
    // 261 units, the longest path accepted, plus the terminator.
    OLECHAR className[262];
    char gotName[kAuthNameBytes], gotUser[kAuthUserBytes];
    // The filler holds no zero byte, so a terminator found later was written by the parser.
    std::memset(gotName, 'X', sizeof gotName);
    std::memset(gotUser, 'X', sizeof gotUser);
    const bool read = wmiParseAuthorityPath(path.c_str(), className, gotName, gotUser);
    // This has to come before the comparisons below, which read each buffer up to its terminator.
    if (!std::memchr(gotName, 0, sizeof gotName) || !std::memchr(gotUser, 0, sizeof gotUser))
        return "a key value without its terminator";
    // Acceptance depends on the length alone: 261 units are taken and 262 refused, however
    // malformed the text is.
    if (read != (path.size() <= 261)) return "a path of " + std::to_string(path.size()) + " units";
    if (wellFormed) {
        if (std::u16string(className) != u"JQZKVT_TableAuthority") return "the class name of a well-formed path";
        if (gotName != name) return "the Name of a well-formed path: " + std::string(gotName);
        if (gotUser != user) return "the UserName of a well-formed path: " + std::string(gotUser);
    }
    return "";
}

// A privilege value: mostly one of the rules' letters, any character now and then.
std::u16string letter(Bytes& in) {
    static const char16_t letters[] = u"YGNUXyn ";
    const uint8_t b = in.next();
    // The array's size includes its terminator, so one is taken off and 8 letters remain. A byte
    // of 10 gives letters[2], an N, and a byte from 240 up stands for itself.
    return std::u16string(1, b < 240 ? letters[b % (std::size(letters) - 1)] : char16_t(b));
}

// A random current row of the class: names, a type and privilege letters.
void randomRow(Bytes& in, const wmiAuthClass& c, char* row, size_t size) {
    std::memset(row, 0, size);
    // In 60 of 256 cases the row stays all zero, which stands for no current row.
    if (in.next() < 60) return;  // no row
    for (const wmiAuthField& f : c.fields) {
        if (f.width > 2) {
            // The catalog holds whole names: ASCII here, so that a cut stays one.
            std::string text = ansi(textOf(in, false)).substr(0, f.width - 1);
            for (char& ch : text)
                if (static_cast<unsigned char>(ch) >= 0x80) ch = 'E';
            std::memcpy(row + f.offset, text.data(), text.size());
        } else {
            row[f.offset] = "YGNU"[in.next() % 4];
        }
    }
}

std::string checkPlan(IWbemServices* ns, Bytes& in) {
    static const int32_t requests[] = {kTableAuthRequest, kTableSpaceAuthRequest, kIndexAuthRequest,
                                       kPackageAuthRequest};
    const wmiAuthClass* c = wmiAuthorityClassOf(requests[in.next() % 4]);
    if (!c) return "no class";
    ComRef<IWbemClassObject> o = spawn(ns, c->className);
    if (!o) return "the class object";
    // Each bit decides whether one property is set, so instances with missing properties are tried
    // too; bit 16 adds the column array, for the table class only.
    const uint8_t present = in.next();
    if (present & 1) putText(o.get(), u"UserName", textOf(in, false));
    if (present & 2) putText(o.get(), u"Name", textOf(in, false));
    if ((present & 4) && c->schemaFrom != wmiSchemaFrom::None) putText(o.get(), u"Schema", textOf(in, false));
    if (present & 8) putText(o.get(), u"UserType", letter(in));
    for (const wmiAuthField& p : c->privileges)
        if (in.next() & 1) putText(o.get(), p.property, letter(in));
    if (c->request == kTableAuthRequest && (present & 16)) {
        ComRef<IWbemClassObject> proto = spawn(ns, u"JQZKVT_ColumnAuthority");
        Variant v;
        v.vt = VT_ARRAY | VT_UNKNOWN;
        // 0 to 4 elements, so an empty array is also tried.
        const ULONG n = in.next() % 5;
        v.parray = SafeArrayCreateVector(VT_UNKNOWN, 0, n);
        for (LONG i = 0; i < LONG(n); ++i) {
            // The array takes its own reference when the element is put in, so this one may end
            // with each round.
            ComRef<IWbemClassObject> e = spawn(ns, u"JQZKVT_ColumnAuthority");
            const uint8_t has = in.next();
            if (has & 1) putText(e.get(), u"ColumnName", textOf(in, false));
            if (has & 2) putText(e.get(), u"PrivilegeType", std::u16string(1, u"RUX"[in.next() % 3]));
            if (has & 4) putText(e.get(), u"Grantable", letter(in));
            (void)SafeArrayPutElement(v.parray, &i, e.get());
        }
        (void)o->Put(u"ColumnAuthority", 0, &v, 0);
    }
    // The sum of the two row sizes is larger than either, and the alignment lets the planner read
    // the bytes as a row structure.
    alignas(8) char row[sizeof(wmiTableAuthRow) + sizeof(wmiPackageAuthRow)];
    randomRow(in, *c, row, sizeof row);

    struct sqlca ca {};
    wmiErrorRecord err{};
    wmiAuthInput input;
    std::vector<std::string> statements;
    std::string failure;
    const auto refused = [&] {
        return err.kind == wmiSystemError && wmiSystemCode(err) == kInvalidParameterCode;
    };
    if (!wmiReadAuthorityInput(o.get(), *c, input, ca, err)) {
        if (!refused()) failure = "an input refused without its parameter error";
    } else if (wmiPlanAuthorityUpdate(o.get(), *c, input, row, statements, ca, err) != S_OK) {
        failure = "an array call failed on a well-formed array";
    } else if (wmiHoldsError(err)) {
        // The planner reports a refused instance through the error record while it still returns
        // S_OK, so the record has to be looked at separately. A refusal must leave no statement
        // behind.
        if (!refused() || !statements.empty()) failure = "a refusal with statements or without its parameter error";
    } else if (statements.size() > 3) {
        failure = "more than three statements";
    } else {
        // The parser bounds a delimited name with its doubled quotes: a name
        // that only passes 128 bytes so is refused, never misread.
        constexpr int32_t kNameTooLong = -107;
        for (const std::string& s : statements) {
            const kvt::sqlfront::ParseResult parsed = kvt::sqlfront::parseStatement(s);
            if (!parsed.statement && parsed.error.sqlCode != kNameTooLong)
                failure = "the store's parser refuses: " + s + " (" + std::to_string(parsed.error.sqlCode) + ")";
        }
    }
    // Every outcome passes through here, so what the record holds is released once, after the last
    // look at it.
    wmiResetErrorRecord(err);
    return failure;
}

}  // namespace

AuthorityPathCheck checkAuthorityPathInput(const char* schema, const std::uint8_t* data, std::size_t size) {
    // Opened on the first call and kept for the life of the process, so the schema argument of
    // later calls has no effect. A failed opening is kept as well, and each later input then
    // reports the schema.
    static ComRef<kvt::wbem::Namespace> ns = [&] {
        ComRef<kvt::wbem::Namespace> opened;
        kvt::wbem::SchemaError error;
        (void)kvtWbemOpenNamespaceFile(schema, opened.out(), &error);
        return opened;
    }();
    AuthorityPathCheck check;
    if (!ns) {
        check.failure = "the schema";
        return check;
    }
    Bytes in(data, size);
    check.failure = checkPath(in);
    if (check.failure.empty()) check.failure = checkPlan(ns.get(), in);
    return check;
}
