// The names that the failures of processes and subjects carry: the source
// modules (executable-name member) and the classes (token 1).
#pragma once

inline constexpr const char* kProcessModule = "QMDPPROC";
inline constexpr const char* kProcessClass = "Process";
inline constexpr const char* kSubjectModule = "QMDPSUBJ";
inline constexpr const char* kSubjectClass = "Subject";
