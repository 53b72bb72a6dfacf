// A stand-in for cadbatch-worker that speaks its protocol and behaves as the drawing's name says,
// so that the batch's handling of hosts that crash or hang can be shown without a module that
// does: "crash" aborts (SIGABRT), "hang" waits until it is stopped (a SIGINT cancels it, as the
// real host's user break does), "stubborn" waits and takes no notice of SIGINT (a command that
// does not stop), "nomesh" has no meshes, anything else is exported with one mesh
// of two faces. Each writes its OBJ as the real writer does: a hidden temporary file beside it,
// renamed when whole; "crash" and "hang" leave theirs half-written. With CADBATCH_DOUBLE_CALM set,
// nothing crashes or hangs. Waiting, they write the file "hanging" in the OBJ's folder. As the
// real host does, it says which drawing it read and which OBJ it wrote ("read", "wrote"), except
// for a "saved" drawing, which it saves over (writes beside it and renames) as it exports it: the
// real host then says nothing of what it read, since that is no longer the drawing.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int) { g_interrupted = 1; }

void say(const std::string& line) { std::cout << line << "\n" << std::flush; }

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string temporaryFor(const std::string& obj) {
  const size_t slash = obj.rfind('/');
  std::string name = folderOf(obj) + "/." + obj.substr(slash + 1) + ".XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t n = write(fd, "# Wavefront OBJ file, half\n", 27);
    close(fd);
  }
  return name;
}

// "<device> <inode> <size> <mtime ns>" of the file, as the real host says it.
std::string identityOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return std::to_string(info.st_dev) + " " + std::to_string(info.st_ino) + " " +
         std::to_string(info.st_size) + " " +
         std::to_string(info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec);
}

void saveOver(const std::string& drawing) {
  const std::string saved = drawing + ".saving";
  std::ofstream(saved) << "stand-in, saved again";
  std::rename(saved.c_str(), drawing.c_str());
}

}  // namespace

int main() {
  std::signal(SIGINT, onInterrupt);
  const bool calm = std::getenv("CADBATCH_DOUBLE_CALM") != nullptr;
  say("ready");
  std::string drawing, obj;
  for (std::string line; std::getline(std::cin, line);) {
    if (line.starts_with("drawing\t")) drawing = line.substr(8);
    if (line.starts_with("obj\t")) obj = line.substr(4);
    if (line != "run") continue;
    const std::string name = drawing.substr(drawing.rfind('/') + 1);
    if (!calm && name.find("crash") != std::string::npos) {
      temporaryFor(obj);
      std::abort();  // SIGABRT, which sanitizers leave as it is
    }
    if (!calm && name.find("stubborn") != std::string::npos) {
      temporaryFor(obj);
      std::signal(SIGINT, SIG_IGN);
      std::ofstream(folderOf(obj) + "/hanging") << "waiting\n";
      while (true) pause();
    }
    if (!calm && name.find("hang") != std::string::npos) {
      const std::string temporary = temporaryFor(obj);
      std::ofstream(folderOf(obj) + "/hanging") << "waiting\n";
      while (!g_interrupted) pause();
      unlink(temporary.c_str());
      say("done\tcancelled\t0\t0\t0\tcancelled by Ctrl-C");
      return 0;
    }
    const bool saved = name.find("saved") != std::string::npos;
    const std::string read = identityOf(drawing);
    if (saved) saveOver(drawing);
    if (name.find("nomesh") != std::string::npos) {
      if (!saved) say("read\t" + read);
      say("done\tno-meshes\t0\t0\t0\t");
      continue;
    }
    const std::string temporary = temporaryFor(obj);
    std::ofstream(temporary) << "# meshes: 1\n# faces: 2\no mesh1\nv 0 0 0\nv 1 0 0\nv 1 1 0\n"
                                "v 0 1 0\nf 1 2 3\nf 1 3 4\n";
    std::rename(temporary.c_str(), obj.c_str());
    if (!saved) {
      say("read\t" + read);
      say("wrote\t" + identityOf(obj));
    }
    say("done\texported\t1\t2\t0\t");
  }
  return 0;
}
