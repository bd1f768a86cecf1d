// The messages of the text catalogue that name and describe the default
// objects of a control database; the migrations' refresh of those objects
// reads the same ones.
#pragma once

#include <cstdint>

namespace qmd {

inline constexpr std::int32_t kAdministrationDescription = 45020;
inline constexpr std::int32_t kOperationsDescription = 45021;
inline constexpr std::int32_t kDefaultSiteName = 45051;
inline constexpr std::int32_t kDefaultSiteDescription = 45052;
inline constexpr std::int32_t kDefaultUserName = 45053;
inline constexpr std::int32_t kDefaultUserDescription = 45054;
inline constexpr std::int32_t kDefaultGroupName = 45055;
inline constexpr std::int32_t kDefaultGroupDescription = 45056;
inline constexpr std::int32_t kAdministrationText = 45302;
inline constexpr std::int32_t kOperationsText = 45303;
// The processes of the third release.
inline constexpr std::int32_t kFirstProcessName = 45424;
inline constexpr std::int32_t kSecondProcessName = 45346;

}  // namespace qmd
