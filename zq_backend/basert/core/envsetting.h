// Settings read from the environment: a positive whole number, or the
// default when the variable is unset or holds anything else.
#pragma once

// The value of the variable name, at most limit; fallback when it is unset,
// not a whole number, or not above 0.
long long positiveSetting(const char* name, long long fallback, long long limit);
