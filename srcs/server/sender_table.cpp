#include "sender_table.h"

// The handlers never interrupt each other, and the main loop changes the
// table only with both signals blocked, so these accesses never interleave;
// the atomics make them well defined across the handler boundary.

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
	taken->count_bits.store(0);
	taken->character.store(0);
	taken->pid.store(pid);
	return taken;
}

bool sender_add_bit(t_sender_table *table, pid_t pid, int bit,
                    char *completed) noexcept
{
	uint32_t now = table->clock.load() + 1;

	table->clock.store(now);
	t_sender *slot = slot_of(table, pid);
	uint32_t count = slot->count_bits.load();

	slot->last_bit.store(now);
	if (bit)
		slot->character.fetch_or(static_cast<char>(1 << (6 - count)));
	if (count + 1 < 7) {
		slot->count_bits.store(count + 1);
		return false;
	}
	*completed = slot->character.exchange(0);
	slot->count_bits.store(0);
	return true;
}

bool sender_any_partial(const t_sender_table *table) noexcept
{
	for (const t_sender &slot : table->slots)
		if (slot.count_bits.load() != 0)
			return true;
	return false;
}

void sender_drop_gone(t_sender_table *table, bool (*gone)(pid_t pid))
{
	for (t_sender &slot : table->slots) {
		if (slot.count_bits.load() == 0 || !gone(slot.pid.load()))
			continue;
		slot.character.store(0);
		slot.count_bits.store(0);
	}
}
