#include "agentsitecolumns.h"

#include "ZQConfiguration.h"

namespace agentsitecol {

namespace {

using rowcol::Form;

// Text widths in characters, those of the control table's columns. The
// binary password's buffer takes its column's 512 bytes and one more, so
// that a longer stored value shows as cut rather than passing unnoticed.
constexpr rowcol::Spec kSpecs[kCount] = {
    {.name = "siteOS", .form = Form::Integer},
    {.name = "siteHostName", .form = Form::Text, .width = 200},
    {.name = "siteUserId", .form = Form::Text, .width = 128},
    {.name = "sitePassword", .form = Form::OldSecret, .width = 14},
    {.name = "ZQdefault", .form = Form::Small},
    {.name = "BinarySitePassword", .form = Form::Secret, .width = 513},
    {.name = "encrypted", .form = Form::Small},
    {.name = "contact", .form = Form::Text, .width = 64},
    {.name = "moduleName", .form = Form::Text, .width = 254},
};

constexpr int kLoadOrder[kCount] = {siteOS, siteHostName, siteUserId, sitePassword, ZQdefault,
                                    BinarySitePassword, encrypted, contact, moduleName};
constexpr int kDefaultOrder[kCount] = {siteOS, siteHostName, siteUserId, sitePassword,
                                       BinarySitePassword, ZQdefault, encrypted, contact, moduleName};
constexpr int kListingOrder[kCount] = {siteOS, siteHostName, siteUserId, sitePassword, ZQdefault,
                                       encrypted, BinarySitePassword, contact, moduleName};

}  // namespace

std::span<const rowcol::Spec> specs() { return kSpecs; }
std::span<const int> loadOrder() { return kLoadOrder; }
std::span<const int> defaultOrder() { return kDefaultOrder; }
std::span<const int> listingOrder() { return kListingOrder; }

ZQSTRING table() { return ZQConfiguration::getPrefix() + ".AgentSite"; }

}  // namespace agentsitecol
