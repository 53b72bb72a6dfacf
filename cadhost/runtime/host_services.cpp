// The runtime's link to the shell: installed services, host variables, the current drawing, the
// live-object count, and running a command with a drawing command context and its user IO.
#include "cadhost/runtime/counted.h"
#include "cadhost/runtime/runtime.h"
#include "host/host.h"
#include "platform/text/ascii_text.h"
#include "platform/text/utf_convert.h"

#include <atomic>
#include <cstdio>
#include <map>

namespace cadrt {
namespace {

// Connects commands to whatever shell is installed. executeCommand wraps a drawing in a
// CommandContext, whose UserIO forwards prints and selections to hostServices(): the installed
// object, or a built-in fallback when none is set. A selection comes back as a counted set that
// the command walks with an iterator. The installed pointer and the variable map are process-wide
// and have no lock; only the live-object counter is atomic.
std::atomic<long> g_liveObjects{0};

class DefaultServices final : public HostServices {
 public:
  void print(std::u16string_view text) override {
    const std::string utf8 = ConvertUtf16ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    // Flushed on every print, so text without a line end shows at once even when stdout is
    // buffered.
    std::fflush(stdout);
  }
  std::optional<std::vector<OdDbObjectId>> select(Database&, std::u16string_view) override {
    return std::nullopt;
  }
  void runCommand(std::u16string_view, std::span<const std::u16string>) override {}
  void runMenuCommand(std::u16string_view) override {}
};

HostServices* g_services = nullptr;

// Folds ASCII letters only, so names that differ in the case of other letters stay separate
// variables.
std::u16string foldName(std::u16string_view name) { return ToUpperAscii(name); }

std::map<std::u16string, std::u16string>& variables() {
  // Allocated once and never freed, so the map stays usable while other statics are destroyed at
  // exit.
  static auto* vars =
      new std::map<std::u16string, std::u16string>{{u"_VERNUM", u"10.0"}, {u"EXPERT", u"0"}};
  return *vars;
}

class SelectionSetIterator final : public Counted<OdSelectionSetIterator> {
 public:
  explicit SelectionSetIterator(OdSelectionSetPtr set, const std::vector<OdDbObjectId>* ids)
      : m_set(std::move(set)), m_ids(ids) {}
  OdDbObjectId objectId() const override { return done() ? OdDbObjectId() : (*m_ids)[m_pos]; }
  bool done() const override { return m_pos >= m_ids->size(); }
  // Moves on and tells whether an element is there: with two ids the first call gives true, the
  // second false, and later calls stay at the end.
  bool next() override {
    if (m_pos < m_ids->size()) ++m_pos;
    return !done();
  }

 private:
  OdSelectionSetPtr m_set;  // keeps the ids alive
  const std::vector<OdDbObjectId>* m_ids;
  size_t m_pos = 0;
};

class SelectionSet final : public Counted<OdSelectionSet> {
 public:
  explicit SelectionSet(std::vector<OdDbObjectId> ids) : m_ids(std::move(ids)) {}
  OdUInt32 numEntities() const override { return static_cast<OdUInt32>(m_ids.size()); }
  OdSelectionSetIteratorPtr newIterator() const override {
    // The iterator gets a counted reference to this set along with the pointer into its ids, so it
    // may outlive the caller's own reference.
    return makeCounted<SelectionSetIterator>(OdSelectionSetPtr(this), &m_ids);
  }

 private:
  std::vector<OdDbObjectId> m_ids;
};

class UserIO final : public Counted<OdDbUserIO> {
 public:
  explicit UserIO(Database* db) : m_db(db) {}
  void putString(const OdString& text) override { hostServices().print(text.view()); }
  OdSelectionSetPtr select(const OdString& prompt, int, const OdSelectionSet*, const OdString&,
                           void*) override {
    std::optional<std::vector<OdDbObjectId>> ids = hostServices().select(*m_db, prompt.view());
    // No value means the user cancelled, which ends the command by exception; an empty list is a
    // valid answer and gives a set of 0 entities.
    if (!ids) throw OdEdCancel();
    return makeCounted<SelectionSet>(std::move(*ids));
  }

 private:
  Database* m_db;
};

class CommandContext final : public Counted<OdDbCommandContext> {
 public:
  explicit CommandContext(Database* db) : m_db(db), m_io(makeCounted<UserIO>(db)) {}
  OdEdUserIO* userIO() override { return m_io.get(); }
  OdRxObject* baseDatabase() override { return m_db; }
  OdDbDatabase* database() override { return m_db; }
  OdDbUserIO* dbUserIO() override { return m_io.get(); }

 private:
  Database* m_db;
  OdSmartPtr<UserIO> m_io;
};

}  // namespace

void noteObjectAlive() { g_liveObjects.fetch_add(1, std::memory_order_relaxed); }
void noteObjectDead() { g_liveObjects.fetch_sub(1, std::memory_order_relaxed); }
long liveObjectCount() {
  // Opened views and their iterators are counted apart in g_liveOpenedObjects, so both counters
  // are needed for the total.
  return g_liveObjects.load(std::memory_order_relaxed) + g_liveOpenedObjects;
}

void setHostServices(HostServices* services) { g_services = services; }

HostServices& hostServices() {
  static DefaultServices* fallback = new DefaultServices;
  return g_services ? *g_services : *fallback;
}

void setVariable(std::u16string_view name, std::u16string_view value) {
  // Creates the variable or overwrites it; setting "expert" replaces the initial "0" of "EXPERT".
  variables()[foldName(name)] = std::u16string(value);
}

std::optional<std::u16string> getVariable(std::u16string_view name) {
  auto& vars = variables();
  auto it = vars.find(foldName(name));
  if (it == vars.end()) return std::nullopt;
  return it->second;
}

void executeCommand(OdEdCommand* command, Database* dbOrNull) {
  if (!command) throw OdError(eNullObjectPointer, OdString(u"no command to run"));
  OdEdCommandPtr keep(command);  // the command stays alive while it runs, even if it removes itself
  if (!dbOrNull) {
    command->execute(nullptr);
    return;
  }
  // Declared after keep, so the context is released before the command, also when execute throws.
  OdSmartPtr<CommandContext> context = makeCounted<CommandContext>(dbOrNull);
  command->execute(context.get());
}

}  // namespace cadrt
