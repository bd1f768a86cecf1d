#include "ircolumns.h"

#include <sqlext.h>

#include <algorithm>

#include "ZQConfiguration.h"

namespace ircol {

namespace {

// Widths are those of the control table's columns, except webPassword: its
// buffer and column hold the enciphered form of the longest web password
// the setter takes (128 units and the zero unit, 258 bytes).
constexpr Spec kSpecs[kCount] = {
    {.name = "dbName", .form = Form::Text, .width = 40},
    {.name = "dbType", .form = Form::Kind, .width = 40},
    {.name = "subdbType", .form = Form::Kind, .width = 40},
    {.name = "userid", .form = Form::Text, .width = 128},
    {.name = "password", .form = Form::Text, .width = 14},
    {.name = "isWarehouse", .form = Form::Integer},
    {.name = "defaultRetryIntrv", .form = Form::Integer},
    {.name = "defaultRetryCount", .form = Form::Integer},
    {.name = "contact", .form = Form::Text, .width = 64},
    {.name = "location", .form = Form::Text, .width = 64},
    {.name = "useODBCConnectStr", .form = Form::Integer},
    {.name = "ODBCConnectString", .form = Form::Text, .width = 254},
    {.name = "LUName", .form = Form::Text, .width = 8},
    {.name = "PartnerName", .form = Form::Text, .width = 8},
    {.name = "codePage", .form = Form::Integer},
    {.name = "HighLevelQualifier", .form = Form::Text, .width = 64},
    {.name = "mountString", .form = Form::Text, .width = 254},
    {.name = "serverName", .form = Form::Text, .width = 64},
    {.name = "serverAttribute", .form = Form::Text, .width = 64},
    {.name = "hostName", .form = Form::Text, .width = 64},
    {.name = "preAccCmd", .form = Form::Text, .width = 64},
    {.name = "postAccCmd", .form = Form::Text, .width = 64},
    {.name = "localCommand", .form = Form::Text, .width = 64},
    {.name = "BinaryPassword", .form = Form::Secret, .width = 513},
    {.name = "encrypted", .form = Form::Small},
    {.name = "dbVersion", .form = Form::Text, .width = 128},
    {.name = "dbmsServerName", .form = Form::Text, .width = 128},
    {.name = "DELIMITER", .form = Form::Text, .width = 1},
    {.name = "transRegistered", .form = Form::Integer},
    {.name = "transFenced", .form = Form::Integer},
    {.name = "webURL", .form = Form::Text, .width = 128},
    {.name = "webHostName", .form = Form::Text, .width = 128},
    {.name = "webUserid", .form = Form::Text, .width = 128},
    {.name = "webPassword", .form = Form::Secret, .width = 258},
    {.name = "webPort", .form = Form::Text, .width = 5},
    {.name = "webSiteid", .form = Form::Text, .width = 128},
    {.name = "realDBType", .form = Form::Kind, .width = 40},
    {.name = "webFlag", .form = Form::Integer},
    {.name = "ODBCConnectStrBin", .form = Form::Secret, .width = 512},
};

// The size a secret is bound with: its column's, or its own when longer (a
// value is never cut; the database refuses what its column cannot take).
constexpr SQLULEN kSecretSize = 512;

bool isText(Form form) { return form == Form::Text || form == Form::Kind; }

}  // namespace

const Spec& spec(Id column) { return kSpecs[column]; }

ZQSTRING table() { return ZQConfiguration::getPrefix() + ".inforesource"; }

const std::array<Id, kCount> kSelectOrder = [] {
    std::array<Id, kCount> order{};
    for (int i = 0; i < kCount; ++i) order[i] = static_cast<Id>(i);
    std::swap(order[BinaryPassword], order[encrypted]);
    return order;
}();

}  // namespace ircol

using namespace ircol;

IRKVT2Cols_t::IRKVT2Cols_t() {
    for (int i = 0; i < kCount; ++i) {
        const Spec& s = spec(static_cast<Id>(i));
        texts.emplace_back(isText(s.form) ? s.width : 0);
        if (s.form == Form::Secret) bytes[i].assign(s.width, '\0');
    }
}

ZQRC IRKVT2Cols_t::addTo(DIRSelect& select) {
    // Recording a column cannot fail.
    for (Id i : kSelectOrder) {
        const Spec& s = spec(i);
        switch (s.form) {
            case Form::Text:
            case Form::Kind: (void)select.addCol(s.name, texts[i]); break;
            case Form::Integer:
                (void)select.addCol(s.name, SQL_C_SLONG, &numbers[i], 0, &lengths[i]);
                break;
            case Form::Small:
                (void)select.addCol(s.name, SQL_C_SSHORT, &smalls[i], 0, &lengths[i]);
                break;
            case Form::Secret:
                (void)select.addCol(s.name, SQL_C_BINARY, bytes[i].data(),
                                    static_cast<SQLLEN>(bytes[i].size()), &lengths[i]);
                break;
        }
    }
    return ZQRC();
}

Values IRKVT2Cols_t::capture() const {
    Values values;
    for (int i = 0; i < kCount; ++i) {
        const Form form = spec(static_cast<Id>(i)).form;
        if (isText(form)) {
            if (!texts[i].isNull()) values[i] = texts[i].value();
            continue;
        }
        if (lengths[i] == SQL_NULL_DATA) continue;
        switch (form) {
            case Form::Integer: values[i] = static_cast<long>(numbers[i]); break;
            case Form::Small: values[i] = static_cast<long>(smalls[i]); break;
            default: {
                // Never more than the buffer holds, whatever length was reported.
                const std::size_t held = lengths[i] == SQL_NO_TOTAL
                                             ? bytes[i].size()
                                             : std::min<std::size_t>(lengths[i], bytes[i].size());
                values[i] = bytes[i].substr(0, held);
            }
        }
    }
    return values;
}

IRWrittenRow::IRWrittenRow(const Values& values) {
    for (int i = 0; i < kCount; ++i) {
        const Value& v = values[i];
        texts_.emplace_back(std::holds_alternative<ZQSTRING>(v) ? std::get<ZQSTRING>(v) : ZQSTRING());
        if (const long* n = std::get_if<long>(&v)) {
            numbers_[i] = static_cast<SQLINTEGER>(*n);
            smalls_[i] = static_cast<SQLSMALLINT>(*n);
        }
        if (const std::string* b = std::get_if<std::string>(&v)) bytes_[i] = *b;
        lengths_[i] = static_cast<SQLLEN>(bytes_[i].size());
    }
}

ZQRC IRWrittenRow::addTo(DIRInsert& insert) {
    // Recording a column cannot fail.
    for (int i = 0; i < kCount; ++i) {
        const Spec& s = spec(static_cast<Id>(i));
        switch (s.form) {
            case Form::Text:
            case Form::Kind: {
                WideParameter& t = texts_[i];
                const auto units = static_cast<SQLULEN>(t.length() / sizeof(char16_t));
                (void)insert.add(s.name, t, SQL_VARCHAR, std::max<SQLULEN>(s.width, units));
                break;
            }
            case Form::Integer:
                (void)insert.add(s.name, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                 &numbers_[i], 0, nullptr);
                break;
            case Form::Small:
                (void)insert.add(s.name, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0,
                                 &smalls_[i], 0, nullptr);
                break;
            case Form::Secret:
                (void)insert.add(s.name, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY,
                                 std::max<SQLULEN>(kSecretSize, bytes_[i].size()), 0,
                                 bytes_[i].data(), lengths_[i], &lengths_[i]);
                break;
        }
    }
    return ZQRC();
}
