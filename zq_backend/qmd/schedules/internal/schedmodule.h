// The names that the failures of schedules and calendars carry: the source
// modules (executable-name member) and the classes (token 1).
#pragma once

inline constexpr const char* kScheduleModule = "QMDPBVSH";
// The not-found failures of the schedule's reads carry this spelling.
inline constexpr const char* kScheduleReadModule = "QMDBVSH";
inline constexpr const char* kCalendarModule = "QMDPUSCH";
inline constexpr const char* kDateModule = "QMDPCDAT";
inline constexpr const char* kScheduleClass = "BVSchedule";
inline constexpr const char* kCalendarClass = "CustomCalender";
inline constexpr const char* kDateClass = "CalenderDate";
