// The scripted presenter for tests: answers from queues and records everything shown.
#pragma once

#include "platform/mfc/presenter.h"

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ScriptedPresenter : public Presenter {
 public:
  // One answer to a dialog: check states to set, then the push button to choose; nullopt button:
  // the person gave no answer (the dialog cancels).
  struct DialogAnswer {
    std::vector<std::pair<int, UINT>> checks;
    std::optional<int> button;
  };
  // A control as it was shown: its template and its check state at that moment.
  struct ShownControl {
    int id;
    std::u16string className;
    std::u16string text;
    UINT checkState;
  };
  struct ShownDialog {
    UINT templateId;
    std::u16string caption;
    std::vector<ShownControl> controls;
    HWND owner;
  };

  // Queue answers. With a queue empty: a dialog, file dialog or replace question cancels; a
  // message box gives IDOK for MB_OK, otherwise its cancel answer.
  void answerDialog(int button, std::vector<std::pair<int, UINT>> checks = {});
  void answerDialogWithNothing();
  void answerFileName(std::u16string name);  // empty: the initial name
  void answerFileNameWithNothing();
  void answerReplace(bool replace);
  void answerMessageBox(int result);
  // Open-document requests return `result` instead of running the opener (nullopt: run it).
  void setOpenDocumentResult(std::optional<int> result) { m_openResult = result; }

  std::optional<int> runDialog(DialogSession& dialog) override;
  std::optional<std::u16string> askFileName(const FileDialogRequest& request) override;
  std::optional<bool> confirmReplace(const std::u16string& path, HWND owner) override;
  int showMessageBox(const MessageBoxRequest& request) override;
  void showAbout(const AboutBoxRequest& request) override;
  int openDocument(const std::u16string& path, HWND owner) override;

  // What was shown, in order of each kind.
  std::vector<ShownDialog> dialogs;
  std::vector<FileDialogRequest> fileDialogs;
  std::vector<std::u16string> replaceQuestions;  // the existing paths asked about
  std::vector<MessageBoxRequest> messageBoxes;
  std::vector<AboutBoxRequest> aboutBoxes;
  std::vector<std::pair<std::u16string, HWND>> openedDocuments;

 private:
  std::deque<DialogAnswer> m_dialogAnswers;
  std::deque<std::optional<std::u16string>> m_fileAnswers;
  std::deque<bool> m_replaceAnswers;
  std::deque<int> m_messageBoxAnswers;
  std::optional<int> m_openResult;
};
