#ifndef WAKE_LEAD_H
#define WAKE_LEAD_H

#include <stdint.h>

// How long before a deadline the client wakes, learnt from how long each
// wake took to be ready (the kernel wakes it late, and then it may look at
// the server's record). The lead follows a high percentile of those times: a
// wake that was not ready in time raises it by four steps, one that was
// lowers it by one, so it settles where one wake in five is late, and a
// rare slow wake moves it little. A step is a share of the lead itself, so
// that it falls back from any height in a few hundred prompt wakes. Its
// cap keeps the client asleep through most of every pause, whatever a
// burst of very late wakes taught it: it keeps learning, and never spins
// for good.

inline constexpr int64_t LEAD_FIRST_NS = 50'000;
inline constexpr int64_t LEAD_LEAST_NS = 2'000;
inline constexpr int64_t LEAD_MOST_NS = 100'000;

typedef struct s_wake_lead {
	int64_t ns; // from LEAD_LEAST_NS to LEAD_MOST_NS
} t_wake_lead;

// The lead before any wake was seen: LEAD_FIRST_NS.
[[nodiscard]] t_wake_lead lead_start(void) noexcept;

// Learns from one wake that `took_ns` from the moment it was meant for to
// being ready to send.
void lead_learn(t_wake_lead *lead, int64_t took_ns) noexcept;

// How long before the deadline the next wake is meant for.
[[nodiscard]] int64_t lead_ns(const t_wake_lead *lead) noexcept;

// The moment to wake for `deadline_ns`: the lead before it.
[[nodiscard]] int64_t lead_wake_ns(const t_wake_lead *lead, int64_t deadline_ns) noexcept;

// Learns from the wake planned for `deadline_ns` by lead_wake_ns() that was
// ready to send at `ready_ns`: from how long it took past the planned
// wake, not past the deadline, which a wake that is on time always beats.
void lead_learn_wake(t_wake_lead *lead, int64_t deadline_ns, int64_t ready_ns) noexcept;

#endif
