// The names that the failures of the security classes carry: the source
// module (executable-name member) and the class (token 1).
#pragma once

inline constexpr const char* kSGModule = "QMDPSECU";
inline constexpr const char* kSGClass = "SecurityGroup";
inline constexpr const char* kBVSModule = "QMDPVSEC";
inline constexpr const char* kBVSClass = "BVSecurity";
inline constexpr const char* kUFModule = "QMDPUFUN";
inline constexpr const char* kUFClass = "UserFunction";
inline constexpr const char* kUserModule = "QMDPUSER";
inline constexpr const char* kUserClass = "ZQUser";

// The user function that the administration rule protects (names compare
// exactly, case counts).
inline constexpr const char* kAdministration = "UFAdministration";
