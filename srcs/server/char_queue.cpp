#include "char_queue.h"

static constexpr uint32_t kIndexMask = CHAR_QUEUE_SIZE - 1;

// The slot is filled before head is published, and head is read with
// acquire by the consumer, so a character is never seen half-stored.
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

// The slot is read before tail moves on, so the producer cannot reuse it
// while it is still being read.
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
