#include "server/sender_table.h"

// The bit handlers and the sweep's never interrupt each other, so these
// accesses never interleave; the atomics make them well defined across the
// handler boundary.

// Where sender 0 is shown: the server's turn file, or, while none is set,
// a record that no one reads.
static t_turn_file unshown;

static t_turn_file *shown(t_sender_table *table) noexcept
{
	return table->shown != nullptr ? table->shown : &unshown;
}

// The age, in bits taken since, of a slot's last bit. The clock wraps
// after 2^32 bits, days of signals, and the difference with it.
static uint32_t age(const t_sender_table *table, const t_sender *slot) noexcept
{
	return table->clock.load() - slot->last_bit.load();
}

// The sender's own slot, else the first free one, else the one whose
// partial character has waited longest, which gives way: no set of stalled
// senders can hold every slot.
static t_sender *slot_of(t_sender_table *table, pid_t pid) noexcept
{
	t_sender *free_slot = nullptr;
	t_sender *oldest = nullptr;

	for (t_sender &slot : table->slots) {
		if (slot.count_bits.load() == 0) {
			if (free_slot == nullptr)
				free_slot = &slot;
		} else if (slot.pid.load() == pid) {
			return &slot;
		} else if (oldest == nullptr || age(table, &slot) > age(table, oldest)) {
			oldest = &slot;
		}
	}
	t_sender *taken = free_slot != nullptr ? free_slot : oldest;
	if (taken == oldest && taken->pid.load() == 0)
		shown(table)->held_bits.store(0);
	taken->count_bits.store(0);
	taken->character.store(0);
	taken->pid.store(pid);
	return taken;
}

bool sender_add_bit(t_sender_table *table, pid_t pid, int bit, char *completed) noexcept
{
	uint32_t now = table->clock.load() + 1;

	table->clock.store(now);
	t_sender *slot = slot_of(table, pid);
	uint32_t count = slot->count_bits.load();

	slot->last_bit.store(now);
	if (bit)
		slot->character.fetch_or(
			static_cast<char>(1 << (CHARACTER_BITS - 1 - count)));
	bool last = count + 1 == CHARACTER_BITS;
	if (pid == 0)
		shown(table)->held_bits.store(last ? 0 : count + 1);
	if (!last) {
		slot->count_bits.store(count + 1);
		return false;
	}
	*completed = slot->character.exchange(0);
	slot->count_bits.store(0);
	if (pid == 0)
		shown(table)->completed.fetch_add(1);
	return true;
}

// The clock of the newest sweep that came at least a second before
// `now_ns`; false when there was none.
static bool quiet_mark(const t_sender_table *table, int64_t now_ns, uint32_t *clock)
{
	unsigned kept = table->sweeps < SWEEP_MARKS ? table->sweeps : SWEEP_MARKS;

	for (unsigned back = 1; back <= kept; back++) {
		unsigned at = (table->sweeps - back) % SWEEP_MARKS;
		const t_sweep_mark &mark = table->marks[at];
		if (now_ns - mark.at_ns >= SENDER_QUIET_NS) {
			*clock = mark.clock;
			return true;
		}
	}
	return false;
}

// Sender 0's last bit came no later than the clock read `mark`: the
// difference with the clock now is the larger one, across a wrap too.
static bool quiet_since(const t_sender_table *table, const t_sender *slot, uint32_t mark)
{
	return age(table, slot) >= table->clock.load() - mark;
}

void sender_sweep(t_sender_table *table, int64_t now_ns, bool (*gone)(pid_t pid))
{
	uint32_t mark;
	bool quiet = quiet_mark(table, now_ns, &mark);

	for (t_sender &slot : table->slots) {
		if (slot.count_bits.load() == 0)
			continue;
		pid_t pid = slot.pid.load();
		if (pid == 0 ? !quiet || !quiet_since(table, &slot, mark) : !gone(pid))
			continue;
		slot.character.store(0);
		slot.count_bits.store(0);
		if (pid == 0)
			shown(table)->held_bits.store(0);
	}
	table->marks[table->sweeps % SWEEP_MARKS] = {now_ns, table->clock.load()};
	table->sweeps++;
	shown(table)->last_sweep_ns.store(now_ns);
}
