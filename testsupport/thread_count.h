// How many threads this process runs now, for tests of code that starts and ends threads.
#pragma once

namespace testsupport {

// The entries of /proc/self/task, or -1 where it cannot be read.
int countThreads();

}  // namespace testsupport
