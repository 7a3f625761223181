#include "client/wake_lead.h"

#include <algorithm>

// A step is 1/128 of the lead: a late wake raises it by 3 %, a prompt one
// lowers it by 0.8 %, so that from the cap it is back at a tenth of it
// within 300 prompt wakes. Between the two the lead wavers little, and
// each microsecond it stands above the wakes is spun away at every signal.
// A late wake costs the pace what it is late by, an early one costs the
// processor its spin: letting one wake in five be late by the few
// microseconds of the wakes' tail costs the pace a fraction of the spin
// it spares.
static constexpr int64_t kStepShare = 128;
static constexpr int64_t kLateSteps = 4;

t_wake_lead lead_start(void) noexcept
{
	return {LEAD_FIRST_NS};
}

void lead_learn(t_wake_lead *lead, int64_t took_ns) noexcept
{
	int64_t step = lead->ns / kStepShare;
	int64_t moved = took_ns > lead->ns ? lead->ns + kLateSteps * step
	                                   : lead->ns - step;

	lead->ns = std::clamp(moved, LEAD_LEAST_NS, LEAD_MOST_NS);
}

int64_t lead_ns(const t_wake_lead *lead) noexcept
{
	return lead->ns;
}

int64_t lead_wake_ns(const t_wake_lead *lead, int64_t deadline_ns) noexcept
{
	return deadline_ns - lead->ns;
}

void lead_learn_wake(t_wake_lead *lead, int64_t deadline_ns, int64_t ready_ns) noexcept
{
	lead_learn(lead, ready_ns - lead_wake_ns(lead, deadline_ns));
}
