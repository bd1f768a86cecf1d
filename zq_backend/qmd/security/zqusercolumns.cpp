#include "zqusercolumns.h"

#include "ZQConfiguration.h"

namespace zqusercol {

namespace {

using rowcol::Form;

// Text widths in characters, those of the control table's columns. The
// binary password's buffer takes its column's 512 bytes and one more, so
// that a longer stored value shows as cut rather than passing unnoticed.
constexpr rowcol::Spec kSpecs[kCount] = {
    {.name = "userid", .form = Form::Text, .width = 128},
    {.name = "password", .form = Form::OldSecret, .width = 20},
    {.name = "lockOutInd", .form = Form::Integer},
    {.name = "ZQdefault", .form = Form::Small},
    {.name = "BinaryPassword", .form = Form::Secret, .width = 513},
    {.name = "encrypted", .form = Form::Small},
    {.name = "EmailAddress", .form = Form::Text, .width = 512},
    {.name = "MailServer", .form = Form::Text, .width = 255},
    {.name = "contact", .form = Form::Text, .width = 64},
};

constexpr int kReadOrder[kCount] = {userid,    password,       lockOutInd,   ZQdefault, encrypted,
                                    BinaryPassword, EmailAddress, MailServer, contact};

}  // namespace

std::span<const rowcol::Spec> specs() { return kSpecs; }
std::span<const int> readOrder() { return kReadOrder; }

ZQSTRING table() { return ZQConfiguration::getPrefix() + ".ZQUser"; }

}  // namespace zqusercol
