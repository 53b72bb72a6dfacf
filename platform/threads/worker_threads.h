// How many worker threads parallel work (reading a drawing, formatting OBJ text) may use: one
// setting for the whole process.
#pragma once

#include <string_view>

// The environment variable that chooses the count when nothing set it, e.g. VANTRIL_JOBS=4.
inline constexpr char kJobsVariable[] = "VANTRIL_JOBS";
// The largest count accepted; more threads than this only add start-up cost.
inline constexpr int kMaxWorkerThreads = 256;

// Reads a thread count: decimal digits only, 1 to kMaxWorkerThreads. False on anything else
// (empty, signs, spaces, 0, too large), with `count` unchanged.
bool ParseWorkerThreadCount(std::string_view text, int& count);

// The processors this process may run on (its CPU affinity, so `taskset -c 0,1` gives 2); at
// least 1.
int CountAvailableProcessors();

// The thread count in force: the last SetWorkerThreadCount; before any, VANTRIL_JOBS when it holds
// a valid count; otherwise CountAvailableProcessors(). 1 means: do everything on the calling
// thread, as sequential code does. Safe to call from any thread.
int GetWorkerThreadCount();

// Sets the count (1 to kMaxWorkerThreads); 0 goes back to the default above. The shell calls it
// once at start-up from --jobs or VANTRIL_JOBS; tests call it to run one input at several counts.
void SetWorkerThreadCount(int count);
