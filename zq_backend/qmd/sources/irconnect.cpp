// The texts that an agent gets to connect to a source or target: the ODBC
// connect string, the flat-file connect string of one table, the SAP logon
// string and the web-traffic logon parameter. They hold passwords in clear,
// so nothing here traces them.
#include <algorithm>
#include <string>

#include "DataResource.h"
#include "InformationResource.h"
#include "ZQConfiguration.h"
#include "irmodule.h"
#include "qmdfailure.h"

namespace {

// The database family, Oracle, Sybase, Microsoft, the further database,
// generic ODBC, Linux and web sub-kinds: the DSN form with UID and PWD.
bool isDsnForm(sdbType t) {
    return (t >= 1 && t <= 9) || t == 11 || t == 12 || (t >= 14 && t <= 20) || t == 30 || t == 31 ||
           t == 40 || t == 50 || t == 60 || t == 100 || t == 101 || t == 120 || t == 130;
}

// Record files and the hierarchical database: LOGINID and LOGINPWD, a final ";".
bool isLoginForm(sdbType t) { return t == 80 || t == 90; }

// A value as an ODBC connect string takes it: one holding a character that
// would end or split it goes in braces with every "}" doubled.
ZQSTRING odbcValue(const ZQSTRING& value) {
    if (value.find_first_of(u";{}=") == ZQSTRING::npos) return value;
    ZQSTRING braced = u"{";
    for (char16_t c : value) {
        braced += c;
        if (c == u'}') braced += u'}';
    }
    return braced + u"}";
}

bool isPasswordKey(ZQSTRING key) {
    const std::size_t first = key.find_first_not_of(u' ');
    const std::size_t last = key.find_last_not_of(u' ');
    key = first == ZQSTRING::npos ? ZQSTRING() : ZQSTRING(key.substr(first, last - first + 1));
    key.toUpper();
    return key == ZQSTRING("PWD") || key == ZQSTRING("LOGINPWD");
}

// The connect string with the value of every PWD and LOGINPWD key replaced
// by the mask; a braced value counts whole, its doubled "}}" included.
ZQSTRING maskedPasswords(const ZQSTRING& text) {
    ZQSTRING out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t equals = text.find(u'=', i);
        const std::size_t semicolon = text.find(u';', i);
        if (equals == ZQSTRING::npos || (semicolon != ZQSTRING::npos && semicolon < equals)) {
            // No key here: up to and including the next ";" as it stands.
            const std::size_t end = semicolon == ZQSTRING::npos ? text.size() : semicolon + 1;
            out += text.substr(i, end - i);
            i = end;
            continue;
        }
        std::size_t end = equals + 1;  // the value's end
        if (end < text.size() && text[end] == u'{') {
            for (++end; end < text.size(); ++end) {
                if (text[end] != u'}') continue;
                if (end + 1 < text.size() && text[end + 1] == u'}') { ++end; continue; }
                ++end;
                break;
            }
        }
        end = std::min(text.find(u';', end), text.size());
        out += text.substr(i, equals + 1 - i);
        out += isPasswordKey(text.substr(i, equals - i)) ? ZQSTRING(InformationResource::kPasswordMask)
                                                         : ZQSTRING(text.substr(equals + 1, end - equals - 1));
        i = end;
    }
    return out;
}

// A value inside one double-quoted command-line argument.
ZQSTRING escapedArgument(const ZQSTRING& value) {
    ZQSTRING out;
    for (char16_t c : value) {
        if (c == u'\\' || c == u'"') out += u'\\';
        out += c;
    }
    return out;
}

}  // namespace

ZQSTRING InformationResource::getODBCConnectString(int hidePW) {
    const bool dsn = isDsnForm(subdbType);
    const bool login = isLoginForm(subdbType);
    if (!dsn && !login) return ZQSTRING();
    const ZQSTRING secret = hidePW ? ZQSTRING(kPasswordMask) : odbcValue(password);
    ZQSTRING text = "DSN=" + odbcValue(dbName);
    if (!userId.empty())
        text += (dsn ? ";UID=" : ";LOGINID=") + odbcValue(userId) + (dsn ? ";PWD=" : ";LOGINPWD=") + secret;
    if (login) text += u";";
    if (useODBCConnectString) text += hidePW ? maskedPasswords(ODBCConnectString) : ODBCConnectString;
    return text;
}

ZQSTRING InformationResource::getFFLANODBCConnectString(DataResource* dr, std::uint32_t bvedition,
                                                        ZQRC& rc) {
    constexpr const char* kMethod = "InformationResource::getFFLANODBCConnectString";
    if (!dr) {
        rc = qmd::failure(qmd::kNoFileDefinition, kIRModule, kMethod);
        return ZQSTRING();
    }
    if (useODBCConnectString) return ODBCConnectString;
    if (subdbType != IR_SDBTYPE_FFLOCAL && subdbType != IR_SDBTYPE_FFREMOTE && subdbType != 72) {
        rc = qmd::failure(qmd::kNoFlatFileForm, kIRModule, kMethod);
        return ZQSTRING();
    }
    ZQRC read;
    const ZQSTRING dataSource = ZQConfiguration::getValueString(COMP_QMD, "FFLANDSN", read);
    if (read != 0) {
        rc = read;
        return ZQSTRING();
    }
    // A file copied by FTP is read from its temporary copy.
    const ZQSTRING file = subdbType == IR_SDBTYPE_FFREMOTE
                              ? ZQSTRING(("ZQ" + std::to_string(bvedition) + ".TMP").c_str())
                              : dr->getName();
    const ZQSTRING decimal = dr->getDecimalSymbol().empty() ? ZQSTRING(".") : dr->getDecimalSymbol();
    const ZQSTRING fileType = enumTable::enumToString(zqenum::fType, dr->getFileType(), 0);
    ZQSTRING text = "DSN=" + dataSource + ";DB=" + file + ";TT=" + fileType;
    if (fileType == ZQSTRING("Character")) text += ";Delimiter=" + dr->getCharDelm();
    return text + ";FLN=" + (dr->getFirstLineNames() ? "1" : "0") + ";SR=0;ULQ=1" + ";DS=" + decimal + ";";
}

ZQSTRING InformationResource::getSAPLogonParam(ZQRC& rc) { return SAPLogonParm.getValue(rc); }

ZQSTRING InformationResource::getSAPConnectString() {
    ZQRC unreported;  // an unreadable logon parameter counts as empty
    ZQSTRING logon = getSAPLogonParam(unreported);
    if (unreported != 0) logon.clear();
    ZQSTRING text = "USER=" + userId + " PASSWD=" + password + " " + logon;
    if (!hostName.empty()) text += " ASHOST=" + hostName;
    return text;
}

ZQSTRING InformationResource::getYXNLogonParm() {
    const auto item = [](const char* key, const ZQSTRING& value) {
        return "\\\"" + ZQSTRING(key) + escapedArgument(value) + "\\\"";
    };
    return "\"" + item("SITE=", webURL) + item("HOST=", webHostName) + item("PORT=", webPort) +
           item("UID=", webUserid) + item("PWD=", webPassword) +
           item("AUTH=", isWebSecureFlag() ? "true" : "false") +
           item("SSL=", isWebSSLFlag() ? "true" : "false") + "\"";
}
