// CWnd: window objects and the handles that name them.
#include "platform/mfc/wnd.h"

#include <cstdint>
#include <map>
#include <memory>

namespace {

// Handles name windows of the presenter; they start high so that no small integer is mistaken
// for one.
std::uintptr_t nextHandle = 0x10000;

// Kept for the life of the process: window objects of other static objects detach at exit.
std::map<HWND, CWnd*>& AttachedWindows() {
  static auto* windows = new std::map<HWND, CWnd*>;
  return *windows;
}

// Window objects made by FromHandle for handles nobody attached.
std::map<HWND, std::unique_ptr<CWnd>>& ForeignWindows() {
  static auto* windows = new std::map<HWND, std::unique_ptr<CWnd>>;
  return *windows;
}

class ForeignWindow : public CWnd {
 public:
  explicit ForeignWindow(HWND handle) { m_hWnd = handle; }
};

}  // namespace

CWnd::~CWnd() { DetachHandle(); }

CWnd* CWnd::FromHandle(HWND handle) {
  if (handle == nullptr) return nullptr;
  auto attached = AttachedWindows().find(handle);
  if (attached != AttachedWindows().end()) return attached->second;
  auto& foreign = ForeignWindows()[handle];
  if (!foreign) foreign = std::make_unique<ForeignWindow>(handle);
  return foreign.get();
}

void CWnd::AttachNewHandle() {
  DetachHandle();
  m_hWnd = reinterpret_cast<HWND>(nextHandle);
  nextHandle += 0x10;
  AttachedWindows()[m_hWnd] = this;
}

void CWnd::DetachHandle() {
  if (m_hWnd == nullptr) return;
  auto it = AttachedWindows().find(m_hWnd);
  if (it != AttachedWindows().end() && it->second == this) AttachedWindows().erase(it);
  m_hWnd = nullptr;
}
