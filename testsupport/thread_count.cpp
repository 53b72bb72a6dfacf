/*
 * Counts the entries of the kernel's per-thread folder, and polls that count about every
 * millisecond until it matches or a monotonic deadline passes.
 */
#include "testsupport/thread_count.h"

#include <chrono>
#include <thread>

#include <dirent.h>

namespace testsupport {

int countThreads() {
  int count = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  // Thread entries are named by numeric id, so the dot test drops just "." and "..".
  while (const dirent* entry = readdir(tasks))
    if (entry->d_name[0] != '.') ++count;
  closedir(tasks);
  return count;
}

int awaitThreadCount(int expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int count = countThreads();
  while (count != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    count = countThreads();
  }
  return count;
}

}  // namespace testsupport
