// The names that the failures of the column links and correlations carry:
// the source modules (executable-name member) and the classes (token 1).
#pragma once

inline constexpr const char* kLinkModule = "QMDPATTL";
inline constexpr const char* kLinkClass = "AttributeLink";
inline constexpr const char* kCorrelationModule = "QMDPCORL";
inline constexpr const char* kCorrelationClass = "DRCorrelation";
