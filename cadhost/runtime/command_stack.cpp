// The command stack of odedRegCmds(): commands by group, case-insensitive lookup, add and remove,
// iteration in order of addition.
#include "cadhost/runtime/counted.h"
#include "host/od_ed_command.h"

#include <vector>

namespace cadrt {
namespace {

// Keeps the registered commands in one vector, in order of addition, and answers lookups and walks
// from it. Adding a command stores the names it reports at that moment, and the later matching for
// duplicates, lookup and removal compares these stored names rather than asking the command again.
// Iterators walk a list of their own, built by collect. odedRegCmds creates the stack on its first
// call and hands out the same one afterwards.
struct Entry {
  OdEdCommandPtr command;
  OdString group;
  OdString globalName;
  OdString localName;
};

// Stands on the first command from the start, so a walk checks done() before it first moves. With
// two commands, next() returns true once and then false.
class CommandIterator final : public Counted<OdRxIterator> {
 public:
  explicit CommandIterator(std::vector<OdEdCommandPtr> commands)
      : m_commands(std::move(commands)) {}
  bool done() const override { return m_pos >= m_commands.size(); }
  bool next() override {
    if (m_pos < m_commands.size()) ++m_pos;
    return !done();
  }
  OdRxObjectPtr object() const override {
    return done() ? OdRxObjectPtr() : OdRxObjectPtr(m_commands[m_pos].get());
  }

 private:
  std::vector<OdEdCommandPtr> m_commands;  // a snapshot: removing commands does not disturb a walk
  size_t m_pos = 0;
};

class CommandStack final : public Counted<OdEdCommandStack> {
 public:
  void addCommand(OdEdCommand* command) override {
    if (!command) throw OdError(eNullObjectPointer, OdString(u"cannot add a null command"));
    Entry entry{OdEdCommandPtr(command), command->groupName(), command->globalName(),
                command->localName()};
    // Only group and global name together must be unique: the same global name in another group,
    // or a shared local name, is accepted. Throwing here leaves the stack unchanged.
    for (const Entry& e : m_entries)
      if (e.group.iCompare(entry.group) == 0 && e.globalName.iCompare(entry.globalName) == 0)
        throw OdError(eDuplicateKey, OdString(u"command ") + entry.globalName +
                                         OdString(u" is already defined in group ") + entry.group);
    m_entries.push_back(std::move(entry));
  }

  OdEdCommandPtr lookupCmd(const OdString& name) override {
    // Goes backwards so that the latest addition wins: if groups A and B both define LINE, in that
    // order, B's is returned, and A's again once B's is removed.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
      if (it->globalName.iCompare(name) == 0 || it->localName.iCompare(name) == 0)
        return it->command;
    return OdEdCommandPtr();
  }

  void removeCmd(const OdString& groupName, const OdString& globalName) override {
    std::erase_if(m_entries, [&](const Entry& e) {
      return e.group.iCompare(groupName) == 0 && e.globalName.iCompare(globalName) == 0;
    });
  }

  void removeGroup(const OdString& groupName) override {
    std::erase_if(m_entries, [&](const Entry& e) { return e.group.iCompare(groupName) == 0; });
  }

  OdRxIteratorPtr newIterator() override { return collect(nullptr); }
  OdRxIteratorPtr newGroupIterator(const OdString& groupName) override {
    return collect(&groupName);
  }

 protected:
  void recycle() override {}  // the one stack lives as long as the process

 private:
  // A null group takes every command; a group without commands gives an iterator that is done at
  // once.
  OdRxIteratorPtr collect(const OdString* group) const {
    std::vector<OdEdCommandPtr> commands;
    for (const Entry& e : m_entries)
      if (!group || e.group.iCompare(*group) == 0) commands.push_back(e.command);
    return makeCounted<CommandIterator>(std::move(commands));
  }

  std::vector<Entry> m_entries;
};

}  // namespace
}  // namespace cadrt

OdEdCommandStackPtr odedRegCmds() {
  // Never destroyed: modules may already be unloaded when static destructors run, so the stack must
  // not release their commands then.
  static auto* stack = new cadrt::CommandStack;
  return OdEdCommandStackPtr(stack);
}

// Unless a command overrides this, lookupCmd finds it by its global name alone.
OdString OdEdCommand::localName() const { return globalName(); }
const OdRxModule* OdEdCommand::module() const { return nullptr; }
void OdEdCommand::undefine(bool) {}
OdInt32 OdEdCommand::flags() const { return kModal; }
