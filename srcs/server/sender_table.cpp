#include "sender_table.h"

// The handlers never interrupt each other, and the main loop changes the
// table only with both signals blocked, so these accesses never interleave;
// the atomics make them well defined across the handler boundary.

// The sender's own slot, or else the first free one, claimed for it; none
// when every slot is held by another sender.
static t_sender *slot_of(t_sender_table *table, pid_t pid) noexcept
{
	t_sender *free_slot = nullptr;

	for (t_sender &slot : table->slots) {
		if (slot.count_bits.load() != 0) {
			if (slot.pid.load() == pid)
				return &slot;
		} else if (free_slot == nullptr) {
			free_slot = &slot;
		}
	}
	if (free_slot != nullptr)
		free_slot->pid.store(pid);
	return free_slot;
}

t_bit_result sender_add_bit(t_sender_table *table, pid_t pid, int bit,
                            char *completed) noexcept
{
	t_sender *slot = slot_of(table, pid);

	if (slot == nullptr)
		return BIT_DROPPED;
	uint32_t count = slot->count_bits.load();
	if (bit)
		slot->character.fetch_or(static_cast<char>(1 << (6 - count)));
	if (count + 1 < 7) {
		slot->count_bits.store(count + 1);
		return BIT_STORED;
	}
	*completed = slot->character.exchange(0);
	slot->count_bits.store(0);
	return BIT_COMPLETED;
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
