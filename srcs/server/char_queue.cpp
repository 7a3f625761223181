#include "server/char_queue.h"

static constexpr uint32_t kIndexMask = CHAR_QUEUE_SIZE - 1;

// The memory orders are those a producer and a consumer on two processors
// need; the server's handlers interrupt its main loop on one thread, but
// nothing here counts on that, so a weakly ordered CPU is as safe.
// - Each side loads its own counter relaxed: no one else stores it.
// - The slots are stored and loaded relaxed: the counters order them.
// - head is stored with release after its slot is filled, and loaded by
//   the consumer with acquire: a character counted is a character stored.
// - tail is stored with release after its slot is read, and loaded by the
//   producer with acquire: a slot is never refilled while it is read.

bool queue_push(t_char_queue *queue, char c) noexcept
{
	uint32_t head = queue->head.load(std::memory_order_relaxed);
	uint32_t tail = queue->tail.load(std::memory_order_acquire);

	if (head - tail == CHAR_QUEUE_SIZE)
		return false;
	queue->slots[head & kIndexMask].store(c, std::memory_order_relaxed);
	queue->head.store(head + 1, std::memory_order_release);
	return true;
}

bool queue_pop(t_char_queue *queue, char *c) noexcept
{
	uint32_t tail = queue->tail.load(std::memory_order_relaxed);
	uint32_t head = queue->head.load(std::memory_order_acquire);

	if (head == tail)
		return false;
	*c = queue->slots[tail & kIndexMask].load(std::memory_order_relaxed);
	queue->tail.store(tail + 1, std::memory_order_release);
	return true;
}
