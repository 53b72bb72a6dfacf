// Loading a module's shared object through its entry points, and letting it go again.
#pragma once

#include "cadhost/shell/diagnostic.h"

#include <memory>
#include <string>
#include <vector>

class OdRxModule;

namespace cadshell {

// A module that is loaded and started. Owned by the shell; unloadModule ends it.
struct LoadedModule {
  std::string path;         // absolute, symbolic links resolved
  void* library = nullptr;  // dlopen handle
  void* base = nullptr;     // load address: the instance handle the module was given
  OdRxModule* module = nullptr;
};

struct ModuleLoadResult {
  std::unique_ptr<LoadedModule> loaded;  // null on failure
  std::u16string error;                  // "cannot load module 'x.drx': ..." when loaded is null
};

// Opens the file by its absolute path, checks the host API version the module reports (2.5.x),
// creates the module object with the library's instance handle and runs its start-up. Whatever
// fails is undone (shut-down, delete module, close) and described. A host error or cancel that
// escapes start-up is reported as a failure.
ModuleLoadResult loadModule(const std::string& path);

// Runs shut-down, deletes the module and closes the library. Commands the module left registered
// are removed first, so that the command stack never points into an unloaded library. Returns what
// went wrong along the way, each with its severity (a failed shut-down or delete is an error, a
// leftover command or a library that would not close a warning); the module is gone in every case.
std::vector<Diagnostic> unloadModule(std::unique_ptr<LoadedModule> loaded);

// The global names of the registered commands whose code lies in the module's library.
std::vector<std::u16string> commandsOfModule(const LoadedModule& loaded);

// The absolute path of a file, symbolic links resolved; empty with `error` set when it does not
// exist.
std::string resolvePath(const std::string& path, std::u16string& error);

}  // namespace cadshell
