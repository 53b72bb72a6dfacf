// Work split into numbered items that are produced on several threads and consumed in order, one
// at a time: formatting a file's text in parallel and writing it in order, for example.
#pragma once

#include <cstddef>
#include <functional>

// Calls produce(item, slot) for every item 0..count-1 on up to `threads` threads (the calling
// thread is one of them; 1 runs everything on it, with no thread started), and consume(item, slot)
// in item order, each after its item's produce returned and the previous consume returned, never
// two at once. A consume runs on whichever of the threads finds its item ready first (a produce
// that made it ready, or the consume before it, goes on with it), so no thread waits idle for
// the consumer to wake up. `slot` is item % slots: the caller keeps `slots` places for results,
// and an item is produced into its slot only after the item that used the slot before was
// consumed, so at most `slots` results exist at once. `slots` must be at least 1; the thread count
// and two more keep every thread busy.
//
// consume returning false stops the work: produce calls that are running finish, no other item is
// produced or consumed, and ProduceInOrder returns false; otherwise it returns true after the last
// item. An exception from either function stops the work the same way and, once every started
// thread has ended, is thrown again on the calling thread (the first one, should several throw).
// Where a thread cannot be started, fewer threads do the work.
bool ProduceInOrder(std::size_t count, int threads, std::size_t slots,
                    const std::function<void(std::size_t item, std::size_t slot)>& produce,
                    const std::function<bool(std::size_t item, std::size_t slot)>& consume);
