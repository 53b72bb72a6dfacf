// Ctrl-C for the whole session. At a prompt readline takes Ctrl-C as a key; while a command runs
// the terminal is in its ordinary mode and Ctrl-C arrives as SIGINT, which must stop the command,
// not the program.
#pragma once

namespace cadshell {

// Installs the SIGINT handler for the rest of the process (again: nothing more happens). Each
// SIGINT raises the user break (platform/userbreak), which the runtime's object access and the
// OBJ writer honour. A second SIGINT within a second of the previous one ends the process at once:
// the writer's partial file is removed, the terminal gets back the settings it had when the handler
// was installed, and the process ends by SIGINT. SIGTERM and SIGHUP end the process so at once
// too, by their own signal (status 143 and 129); one ignored at the start (nohup) stays ignored.
void installInterruptHandler();

// Ends the process by SIGINT, as a program that does not catch it ends, so that a calling shell
// sees the interrupt (and a loop over several runs stops). Async-signal-safe.
[[noreturn]] void endByInterrupt();

}  // namespace cadshell
