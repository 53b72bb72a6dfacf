// How many threads this process runs now, for tests of code that starts and ends threads.
#pragma once

namespace testsupport {

// The entries of /proc/self/task, or -1 where it cannot be read.
int countThreads();

// countThreads once it gives `expected`, or what it gives after ten seconds. A thread that has just
// been joined can still be listed for a moment (the kernel wakes the joiner before it removes the
// thread), so a count that should have fallen is read this way.
int awaitThreadCount(int expected);

}  // namespace testsupport
