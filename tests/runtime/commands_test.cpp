// The command stack: add, look up ignoring case, iterate a group, remove by group and global name.
#include "cadhost/runtime/runtime.h"
#include "host/host.h"

#include <gtest/gtest.h>

namespace {

// Built on the static wrapper, so reference counts do not decide its life. The command stack
// refers to these very objects, as the address comparisons below show, so a test must remove them
// before they go out of scope.
class NamedCommand : public OdStaticRxObject<OdEdCommand> {
 public:
  // Keeps the pointers and not copies, so both strings must outlive the command; the tests pass
  // literals.
  NamedCommand(const char16_t* group, const char* name) : m_group(group), m_name(name) {}
  OdString groupName() const override { return OdString(m_group); }
  OdString globalName() const override { return OdString(m_name, 45); }
  void execute(OdEdCommandContext* context) override { lastContext = context, ++runs; }
  // To be compared with null only after a run: the context has been released by the time
  // executeCommand returns.
  OdEdCommandContext* lastContext = nullptr;
  int runs = 0;

 private:
  const char16_t* m_group;
  const char* m_name;
};

// Uses the iterator up from its current position. The conversion to OdEdCommandPtr is a checked
// cast, so an object that is no command would throw.
std::vector<std::u16string> namesOf(OdRxIteratorPtr it) {
  std::vector<std::u16string> names;
  for (; !it->done(); it->next()) names.push_back(OdEdCommandPtr(it->object())->globalName().str());
  return names;
}

TEST(Commands, AddLookUpIterateAndRemove) {
  NamedCommand a(u"Vantril Commands", "Vantril"), h(u"Vantril Commands", "VantrilHelp"),
      other(u"Other", "Line2");
  const long before = cadrt::liveObjectCount();
  {
    OdEdCommandStackPtr stack = odedRegCmds();
    stack->addCommand(&a);
    stack->addCommand(&h);
    stack->addCommand(&other);
    EXPECT_EQ(stack->lookupCmd(OdString(u"vantrilhelp")).get(), &h);
    EXPECT_EQ(stack->lookupCmd(OdString(u"VANTRIL")).get(), &a);
    // A lookup needs the whole name; a prefix finds nothing.
    EXPECT_TRUE(stack->lookupCmd(OdString(u"Vantri")).isNull());
    // The group's name is matched ignoring case, its commands come in the order they were added,
    // and Line2 of the other group is left out.
    EXPECT_EQ(namesOf(stack->newGroupIterator(OdString(u"vantril commands"))),
              (std::vector<std::u16string>{u"Vantril", u"VantrilHelp"}));
    EXPECT_EQ(a.localName(), a.globalName());
    EXPECT_EQ(a.flags(), OdEdCommand::kModal);
    EXPECT_EQ(a.module(), nullptr);
    try {
      stack->addCommand(&a);
      FAIL();
    } catch (const OdError& e) {
      EXPECT_EQ(e.code(), eDuplicateKey);
      EXPECT_EQ(e.description().toUtf8(),
                "command Vantril is already defined in group Vantril Commands");
    }
    stack->removeCmd(OdString(u"Vantril Commands"), OdString(u"Vantril"));
    stack->removeCmd(OdString(u"Vantril Commands"), OdString(u"Line2"));  // another group's: stays
    // Removing a name that is not there is no error.
    stack->removeCmd(OdString(u"Vantril Commands"), OdString(u"NoSuch"));
    EXPECT_TRUE(stack->lookupCmd(OdString(u"Vantril")).isNull());
    EXPECT_EQ(stack->lookupCmd(OdString(u"line2")).get(), &other);
    // Only VantrilHelp is left in this group, and it goes with it. Together with the next removal
    // this must empty the stack, which the iterator over all groups then confirms.
    stack->removeGroup(OdString(u"VANTRIL COMMANDS"));
    stack->removeGroup(OdString(u"Other"));
    EXPECT_TRUE(namesOf(stack->newIterator()).empty());
  }
  EXPECT_EQ(cadrt::liveObjectCount(), before);
}

TEST(Commands, ExecuteWithAndWithoutDrawing) {
  NamedCommand c(u"G", "Run");
  // Without a drawing the command still runs, but with a null context.
  cadrt::executeCommand(&c, nullptr);
  EXPECT_EQ(c.runs, 1);
  EXPECT_EQ(c.lastContext, nullptr);
  cadrt::Database db("d.dxf");
  const long before = cadrt::liveObjectCount();
  cadrt::executeCommand(&c, &db);
  EXPECT_EQ(c.runs, 2);
  EXPECT_NE(c.lastContext, nullptr);
  EXPECT_EQ(cadrt::liveObjectCount(), before);  // context and user IO released
  EXPECT_THROW(cadrt::executeCommand(nullptr, &db), OdError);
}

}  // namespace
