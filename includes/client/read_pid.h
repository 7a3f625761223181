#ifndef READ_PID_H
#define READ_PID_H

// The process id that `arg` names, read as zal_atoi reads it (leading
// blanks, one sign, the digits up to the first other character), or 0 when
// it names none: no digits, a minus sign, zero, or digits too large for an
// int, which are refused rather than wrapped.
[[nodiscard]] int read_pid(const char *arg);

#endif
