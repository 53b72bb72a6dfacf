// The user break: the user's request to stop the running command (Ctrl-C on the host's terminal).
// The host raises it, typically from its SIGINT handler; long work polls it and stops, cleaning up
// as it would after a failure. One flag per process, shared by the host and every library.
#pragma once

// Marks the break. Async-signal-safe.
void RaiseUserBreak() noexcept;
// Whether a break is pending: one relaxed atomic load, cheap enough for a loop over entities.
bool UserBreakRaised() noexcept;
// The host clears the break once the command that it was meant for has ended (and its cause).
void ClearUserBreak() noexcept;
// Marks the break for another cause than Ctrl-C, which the host says when a script is cut short
// by it ("the window was closed"); `cause` is a string of static storage.
void RaiseUserBreakFor(const char* cause) noexcept;
// The cause of the pending break; null for Ctrl-C (RaiseUserBreak) or when none is pending.
const char* UserBreakCause() noexcept;

// A file that a writer is filling and would remove on failure (its temporary file). Should the host
// end the process at once (a second Ctrl-C while the command still runs), RemovePartialFile removes
// it, so that no half-written file is left behind. One file at a time: registering while another
// is registered returns false and the new one is not covered. The path is copied; at most
// kMaxPartialPathBytes bytes (a longer path is not covered either).
inline constexpr unsigned kMaxPartialPathBytes = 4096;
bool RegisterPartialFile(const char* path) noexcept;
// The writer renamed or removed the file: nothing to clean up any more.
void ForgetPartialFile() noexcept;
// Removes the registered file, if any. Async-signal-safe (unlink only).
void RemovePartialFile() noexcept;
