// Loading a module's shared object through its entry points, and letting it go again.
#include "cadhost/shell/module_loader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>

#include <dlfcn.h>

#include "cadhost/shell/text.h"
#include "cadhost/shell/utf8.h"
#include "host/od_ed_command.h"
#include "host/od_error.h"
#include "host/od_rx_module.h"

namespace cadshell {
namespace {

std::u16string quoted(const std::string& path) { return u"'" + fromUtf8(path) + u"'"; }

// What an escaped host failure says, for messages.
std::u16string describeCurrentException() {
  try {
    throw;
  } catch (const OdError& e) {
    return e.description().str();
  } catch (const OdEdCancel&) {
    return u"*Cancel*";
  } catch (const std::exception& e) {
    return fromUtf8(e.what());
  } catch (...) {
    return u"unknown exception";
  }
}

// dlsym gives object pointers for functions too; converting through the bytes is the portable way.
template <typename Function>
Function functionFrom(void* symbol) {
  static_assert(sizeof(Function) == sizeof(void*));
  Function function;
  std::memcpy(&function, &symbol, sizeof function);
  return function;
}

template <typename Function>
void* addressOf(Function function) {
  static_assert(sizeof(Function) == sizeof(void*));
  void* address;
  std::memcpy(&address, &function, sizeof address);
  return address;
}

// dlerror() starts with the path, which the message already names.
std::u16string dlErrorText(const std::string& path) {
  const char* raw = dlerror();
  std::string text = raw ? raw : "unknown error";
  if (text.rfind(path + ": ", 0) == 0) text.erase(0, path.size() + 2);
  return fromUtf8(text);
}

// dlopen's own text for a file that is no shared object ("file too short", "invalid ELF header")
// does not say so; the ELF magic does.
bool hasElfHeader(const std::string& path) {
  char magic[4] = {};
  std::ifstream in(path, std::ios::binary);
  return in.read(magic, sizeof magic) && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// Commands whose code lies in the library at `base`: their vtable is part of its image.
bool commandBelongsTo(const OdEdCommand* command, const void* base) {
  const void* vtable = nullptr;
  std::memcpy(&vtable, static_cast<const void*>(command), sizeof vtable);
  Dl_info info{};
  return dladdr(vtable, &info) != 0 && info.dli_fbase == base;
}

std::vector<std::u16string> removeLeftoverCommands(const LoadedModule& loaded) {
  std::vector<std::u16string> messages;
  OdEdCommandStackPtr stack = odedRegCmds();
  std::vector<std::pair<OdString, OdString>> leftovers;
  for (OdRxIteratorPtr it = stack->newIterator(); !it->done(); it->next()) {
    OdEdCommandPtr command = OdEdCommand::cast(it->object().get());
    if (command && commandBelongsTo(command.get(), loaded.base)) {
      leftovers.emplace_back(command->groupName(), command->globalName());
    }
  }
  for (const auto& [group, name] : leftovers) {
    messages.push_back(u"warning: module " + quoted(loaded.path) + u" left command '" + name.str() +
                       u"' of group '" + group.str() + u"' registered after shut-down; removed");
    stack->removeCmd(group, name);
  }
  return messages;
}

}  // namespace

std::string resolvePath(const std::string& path, std::u16string& error) {
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) {
    error = fromUtf8(std::strerror(errno));
    return {};
  }
  return resolved;
}

ModuleLoadResult loadModule(const std::string& path) {
  ModuleLoadResult result;
  std::u16string why;
  const std::string absolute = resolvePath(path, why);
  if (absolute.empty()) {
    result.error = u"cannot load module " + quoted(path) + u": " + why;
    return result;
  }
  if (!hasElfHeader(absolute)) {
    result.error = u"cannot load module " + quoted(absolute) + u": it is not a shared object";
    return result;
  }
  auto loaded = std::make_unique<LoadedModule>();
  loaded->path = absolute;
  dlerror();
  loaded->library = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!loaded->library) {
    result.error = u"cannot load module " + quoted(absolute) + u": " + dlErrorText(absolute);
    return result;
  }
  auto fail = [&](std::u16string message) {
    dlclose(loaded->library);
    result.error = std::move(message);
    return std::move(result);
  };

  auto getVersion = functionFrom<OdRxGetAPIVersionFunc>(dlsym(loaded->library, kOdRxGetAPIVersionName));
  auto create = functionFrom<OdRxCreateModuleObjectFunc>(dlsym(loaded->library, kOdRxCreateModuleObjectName));
  for (const auto& [found, name] : {std::pair{getVersion != nullptr, kOdRxGetAPIVersionName},
                                    std::pair{create != nullptr, kOdRxCreateModuleObjectName}}) {
    if (!found) {
      return fail(u"cannot load module " + quoted(absolute) + u": it has no entry point " + toU16(name) +
                  u" (is it a module for this host?)");
    }
  }
  int version[4] = {-1, -1, -1, -1};
  try {
    getVersion(version[0], version[1], version[2], version[3]);
  } catch (...) {
    return fail(u"cannot load module " + quoted(absolute) + u": " + toU16(kOdRxGetAPIVersionName) +
                u" failed: " + describeCurrentException());
  }
  if (version[0] != kOdHostApiMajor || version[1] != kOdHostApiMinor) {
    std::u16string reported;
    for (int i = 0; i < 4; ++i) appendAll(reported, i ? u"." : u"", toU16(version[i]));
    return fail(u"cannot load module " + quoted(absolute) + u": it is built for host API " + reported +
                u", this host serves " + toU16(kOdHostApiMajor) + u"." + toU16(kOdHostApiMinor) + u".x");
  }

  Dl_info info{};
  if (dladdr(addressOf(create), &info) == 0 || info.dli_fbase == nullptr) {
    return fail(u"cannot load module " + quoted(absolute) + u": cannot find its load address");
  }
  loaded->base = info.dli_fbase;
  HINSTANCE instance = static_cast<HINSTANCE>(loaded->base);
  try {
    loaded->module = create(instance);
  } catch (...) {
    return fail(u"cannot load module " + quoted(absolute) + u": " + toU16(kOdRxCreateModuleObjectName) +
                u" failed: " + describeCurrentException());
  }
  if (!loaded->module) {
    return fail(u"cannot load module " + quoted(absolute) + u": " + toU16(kOdRxCreateModuleObjectName) +
                u" gave no module object");
  }
  try {
    loaded->module->initApp();
  } catch (...) {
    result.error = u"cannot load module " + quoted(absolute) + u": its start-up failed: " +
                   describeCurrentException();
    // Take back whatever the start-up got as far as registering.
    const std::u16string error = result.error;
    const std::vector<std::u16string> undoMessages = unloadModule(std::move(loaded));
    result.error = error;
    for (const auto& message : undoMessages) appendAll(result.error, u"\n", message);
    return result;
  }
  result.loaded = std::move(loaded);
  return result;
}

std::vector<std::u16string> unloadModule(std::unique_ptr<LoadedModule> loaded) {
  std::vector<std::u16string> messages;
  if (!loaded) return messages;
  try {
    loaded->module->uninitApp();
  } catch (...) {
    messages.push_back(u"error: module " + quoted(loaded->path) + u": its shut-down failed: " +
                       describeCurrentException());
  }
  for (auto& message : removeLeftoverCommands(*loaded)) messages.push_back(std::move(message));
  try {
    loaded->module->deleteModule();
  } catch (...) {
    messages.push_back(u"error: module " + quoted(loaded->path) + u": deleting the module failed: " +
                       describeCurrentException());
  }
  loaded->module = nullptr;
  if (dlclose(loaded->library) != 0) {
    messages.push_back(u"warning: module " + quoted(loaded->path) + u": closing the library failed: " +
                       dlErrorText(loaded->path));
  }
  return messages;
}

}  // namespace cadshell
