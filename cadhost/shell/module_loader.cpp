// Loading a module's shared object through its entry points, and letting it go again.
#include "cadhost/shell/module_loader.h"

#include "cadhost/shell/diagnostic.h"
#include "cadhost/shell/text.h"
#include "host/od_ed_command.h"
#include "host/od_error.h"
#include "host/od_rx_module.h"
#include "platform/text/quoted.h"
#include "platform/text/utf_convert.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>

namespace cadshell {
namespace {

#if defined(__x86_64__)
// Brings a module from a path to a running object and takes it down again. loadModule resolves the
// path, checks the ELF headers, opens the library, checks both entry points and the API version,
// then creates the module object and calls initApp; a step that fails puts its reason in `error`.
// unloadModule goes the other way: uninitApp, leftover commands, deleteModule, dlclose. The
// library's load address links the two, as commands are matched to their module by it and removed
// while their code is still mapped.
constexpr int kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kHostMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kHostMachine = EM_386;
#elif defined(__arm__)
constexpr int kHostMachine = EM_ARM;
#elif defined(__riscv)
constexpr int kHostMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr int kHostMachine = EM_PPC64;
#else
#error "the ELF machine of this host is not known here"
#endif

// dlsym gives object pointers for functions too; converting through the bytes is the portable way.
template <typename Function>
Function functionFrom(void* symbol) {
  // Where function pointers are wider than data pointers this stops the build instead of copying
  // only part of one.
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
  // dlerror hands out the pending text once and clears it, and a later call may overwrite the
  // buffer, so it is called once and copied.
  const char* raw = dlerror();
  std::string text = raw ? raw : "unknown error";
  if (text.rfind(path + ": ", 0) == 0) text.erase(0, path.size() + 2);
  return ConvertUtf8ToUtf16(text);
}

// What is wrong with the file as a shared object for this process, or nothing. dlopen's own text
// for a file that is no shared object ("file too short", "invalid ELF header") does not say so, and
// a file cut short after its headers is mapped as it is: the first touch of a missing page kills
// the process with SIGBUS. So the ELF headers are checked first, and every byte they place must be
// in the file.
std::optional<std::u16string> sharedObjectProblem(const std::string& path) {
  // A directory or a FIFO is no shared object; opening a FIFO would also wait for a writer.
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return u"it is a folder, not a module";
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return u"it is not a shared object";
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return u"it cannot be read";
  const auto fileSize = static_cast<uint64_t>(in.tellg());
  in.seekg(0);
  ElfW(Ehdr) header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return u"it is not a shared object";
  // e_ident and e_machine lie at the same offsets in 32-bit and 64-bit headers, so both can be
  // read before the class is known to match.
  if (header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
      header.e_ident[EI_DATA] !=
          (std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB) ||
      header.e_machine != kHostMachine)
    return u"it is built for another machine (ELF machine " +
           toU16(static_cast<long long>(header.e_machine)) + u", this host is " +
           toU16(static_cast<long long>(kHostMachine)) + u")";
  // This turns away object files and fixed-address executables; a position-independent executable
  // is ET_DYN as well and passes.
  if (header.e_type != ET_DYN) return u"it is not a shared object";

  // Tracks the furthest byte the headers refer to. Both factors are 16 bits wide and would
  // multiply as int, so one is widened first. A table at 64 with 9 entries of 56 bytes needs 568
  // bytes.
  uint64_t needed =
      static_cast<uint64_t>(header.e_phoff) + uint64_t{header.e_phnum} * header.e_phentsize;
  // An offset of 0 means the file has no section table.
  if (header.e_shoff != 0)
    needed =
        std::max<uint64_t>(needed, header.e_shoff + uint64_t{header.e_shnum} * header.e_shentsize);
  if (needed <= fileSize && header.e_phentsize == sizeof(ElfW(Phdr))) {
    in.seekg(static_cast<std::streamoff>(header.e_phoff));
    for (int i = 0; i < header.e_phnum; ++i) {
      ElfW(Phdr) segment{};
      if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) break;
      // p_filesz, not p_memsz: memory beyond the file part is zero-filled and takes no bytes from
      // it. Offset 8192 with 1280 bytes raises `needed` to 9472, so a 4096-byte file is reported
      // as truncated.
      if (segment.p_type == PT_LOAD)
        needed = std::max<uint64_t>(needed, segment.p_offset + segment.p_filesz);
    }
  }
  if (needed > fileSize)
    return u"the file is truncated (" + toU16(static_cast<long long>(fileSize)) +
           u" bytes, its ELF headers need " + toU16(static_cast<long long>(needed)) + u")";
  return std::nullopt;
}

// Commands whose code lies in the library at `base`: their vtable is part of its image.
bool commandBelongsTo(const OdEdCommand* command, const void* base) {
  // The object's own address may lie on the heap and would not tell the library. Its first word,
  // the vtable pointer, leads into the image that defines its class, and dladdr gives that image's
  // base.
  const void* vtable = nullptr;
  std::memcpy(&vtable, static_cast<const void*>(command), sizeof vtable);
  Dl_info info{};
  return dladdr(vtable, &info) != 0 && info.dli_fbase == base;
}

std::vector<Diagnostic> removeLeftoverCommands(const LoadedModule& loaded) {
  std::vector<Diagnostic> messages;
  OdEdCommandStackPtr stack = odedRegCmds();
  std::vector<std::pair<OdString, OdString>> leftovers;
  for (OdRxIteratorPtr it = stack->newIterator(); !it->done(); it->next()) {
    OdEdCommandPtr command = OdEdCommand::cast(it->object().get());
    if (command && commandBelongsTo(command.get(), loaded.base)) {
      leftovers.emplace_back(command->groupName(), command->globalName());
    }
  }
  for (const auto& [group, name] : leftovers) {
    messages.push_back({Severity::Warning, u"module " + QuotedAsUtf16(loaded.path) +
                                               u" left command '" + name.str() + u"' of group '" +
                                               group.str() +
                                               u"' registered after shut-down; removed"});
    stack->removeCmd(group, name);
  }
  return messages;
}

}  // namespace

// Gives an absolute path with links followed, or an empty text with the reason in `error`, which
// is left alone on success.
std::string resolvePath(const std::string& path, std::u16string& error) {
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) {
    error = ConvertUtf8ToUtf16(std::strerror(errno));
    return {};
  }
  return resolved;
}

ModuleLoadResult loadModule(const std::string& path) {
  ModuleLoadResult result;
  std::u16string why;
  const std::string absolute = resolvePath(path, why);
  if (absolute.empty()) {
    result.error = u"cannot load module " + QuotedAsUtf16(path) + u": " + why;
    return result;
  }
  if (const std::optional<std::u16string> problem = sharedObjectProblem(absolute)) {
    result.error = u"cannot load module " + QuotedAsUtf16(absolute) + u": " + *problem;
    return result;
  }
  auto loaded = std::make_unique<LoadedModule>();
  loaded->path = absolute;
  dlerror();
  loaded->library = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!loaded->library) {
    result.error = u"cannot load module " + QuotedAsUtf16(absolute) + u": " + dlErrorText(absolute);
    return result;
  }
  auto fail = [&](std::u16string message) {
    dlclose(loaded->library);
    result.error = std::move(message);
    return std::move(result);
  };

  auto getVersion =
      functionFrom<OdRxGetAPIVersionFunc>(dlsym(loaded->library, kOdRxGetAPIVersionName));
  auto create =
      functionFrom<OdRxCreateModuleObjectFunc>(dlsym(loaded->library, kOdRxCreateModuleObjectName));
  for (const auto& [found, name] : {std::pair{getVersion != nullptr, kOdRxGetAPIVersionName},
                                    std::pair{create != nullptr, kOdRxCreateModuleObjectName}}) {
    if (!found) {
      return fail(u"cannot load module " + QuotedAsUtf16(absolute) + u": it has no entry point " +
                  toU16(name) + u" (is it a module for this host?)");
    }
  }
  int version[4] = {-1, -1, -1, -1};
  try {
    getVersion(version[0], version[1], version[2], version[3]);
  } catch (...) {
    return fail(u"cannot load module " + QuotedAsUtf16(absolute) + u": " +
                toU16(kOdRxGetAPIVersionName) + u" failed: " + describeCurrentException());
  }
  if (version[0] != kOdHostApiMajor || version[1] != kOdHostApiMinor) {
    std::u16string reported;
    for (int i = 0; i < 4; ++i) appendAll(reported, i ? u"." : u"", toU16(version[i]));
    return fail(u"cannot load module " + QuotedAsUtf16(absolute) + u": it is built for host API " +
                reported + u", this host serves " + toU16(kOdHostApiMajor) + u"." +
                toU16(kOdHostApiMinor) + u".x");
  }

  Dl_info info{};
  if (dladdr(addressOf(create), &info) == 0 || info.dli_fbase == nullptr) {
    return fail(u"cannot load module " + QuotedAsUtf16(absolute) +
                u": cannot find its load address");
  }
  loaded->base = info.dli_fbase;
  HINSTANCE instance = static_cast<HINSTANCE>(loaded->base);
  try {
    loaded->module = create(instance);
  } catch (...) {
    return fail(u"cannot load module " + QuotedAsUtf16(absolute) + u": " +
                toU16(kOdRxCreateModuleObjectName) + u" failed: " + describeCurrentException());
  }
  if (!loaded->module) {
    return fail(u"cannot load module " + QuotedAsUtf16(absolute) + u": " +
                toU16(kOdRxCreateModuleObjectName) + u" gave no module object");
  }
  try {
    loaded->module->initApp();
  } catch (...) {
    result.error = u"cannot load module " + QuotedAsUtf16(absolute) + u": its start-up failed: " +
                   describeCurrentException();
    // Take back whatever the start-up got as far as registering.
    const std::u16string error = result.error;
    const std::vector<Diagnostic> undoMessages = unloadModule(std::move(loaded));
    result.error = error;
    for (const auto& message : undoMessages)
      appendAll(result.error, u"\n", formatDiagnostic(message));
    return result;
  }
  result.loaded = std::move(loaded);
  return result;
}

std::vector<Diagnostic> unloadModule(std::unique_ptr<LoadedModule> loaded) {
  std::vector<Diagnostic> messages;
  if (!loaded) return messages;
  try {
    loaded->module->uninitApp();
  } catch (...) {
    messages.push_back({Severity::Error, u"module " + QuotedAsUtf16(loaded->path) +
                                             u": its shut-down failed: " +
                                             describeCurrentException()});
  }
  for (auto& message : removeLeftoverCommands(*loaded)) messages.push_back(std::move(message));
  try {
    loaded->module->deleteModule();
  } catch (...) {
    messages.push_back({Severity::Error, u"module " + QuotedAsUtf16(loaded->path) +
                                             u": deleting the module failed: " +
                                             describeCurrentException()});
  }
  loaded->module = nullptr;
  if (dlclose(loaded->library) != 0) {
    messages.push_back({Severity::Warning, u"module " + QuotedAsUtf16(loaded->path) +
                                               u": closing the library failed: " +
                                               dlErrorText(loaded->path)});
  }
  return messages;
}

// Uses the same vtable test as the clean-up on unloading, so both agree on which commands are the
// module's. Names come in the stack iterator's order.
std::vector<std::u16string> commandsOfModule(const LoadedModule& loaded) {
  std::vector<std::u16string> names;
  OdEdCommandStackPtr stack = odedRegCmds();
  for (OdRxIteratorPtr it = stack->newIterator(); !it->done(); it->next()) {
    OdEdCommandPtr command = OdEdCommand::cast(it->object().get());
    if (command && commandBelongsTo(command.get(), loaded.base))
      names.push_back(command->globalName().str());
  }
  return names;
}

}  // namespace cadshell
