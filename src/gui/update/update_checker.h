#pragma once

#include <QObject>
#include <atomic>
#include <filesystem>

namespace tml::gui {

class FeatureShell;

// The main program's side of updates: the start-up steps upset (a newer
// rule pack), upup (a newer updater) and checkup (a newer program), and the
// menu command "检测更新".
// Requests run beside the window; questions and notices come on the window's
// thread. A yes to a new version starts the updater and ends the program.
//
// An installed copy is updated by the system's package manager: it runs no
// program update steps and "检测更新" says so. The rule pack lives in the
// user's program folder and is fetched either way.
class UpdateChecker : public QObject {
  Q_OBJECT
 public:
  // exeDir: the folder of the running program, which tells a portable copy
  // from an installed one.
  UpdateChecker(FeatureShell& shell, std::filesystem::path exeDir);

  bool installedCopy() const { return m_installed; }
  void upset();
  void upup();
  void checkup(bool askedByUser);

 private:
  FeatureShell& m_shell;
  bool m_installed;
  bool m_checking = false;
  bool m_userAsked = false;
  // Set when the program ends while a request runs, which then ends at once.
  std::atomic<bool> m_cancel{false};
};

// Adds the start-up steps (upset, upup; checkup when autoup is "1") and the menu
// command "检测更新".
UpdateChecker* installUpdate(FeatureShell& shell, const std::filesystem::path& exeDir);

}  // namespace tml::gui
