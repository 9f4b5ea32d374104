#include "update/update_checker.h"

#include <QAction>
#include <QScopeGuard>
#include <QWidget>

#include "app/feature_shell.h"
#include "app/off_ui_thread.h"
#include "app/startup_sequence.h"
#include "rules/rule_pack_update.h"
#include "rules/site_rule.h"
#include "settings/settings_table.h"
#include "update/update_check.h"
#include "update/update_route.h"

namespace tml::gui {

namespace {

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

UpdateChecker::UpdateChecker(FeatureShell& shell, std::filesystem::path exeDir)
    : QObject(shell.window()),
      m_shell(shell),
      m_installed(tml::update::updateRoute(exeDir) == tml::update::UpdateRoute::packageManager) {}

void UpdateChecker::upset() {
  const fs::AppPaths paths = m_shell.paths();
  settings::SettingsTable& table = m_shell.settings();
  const std::string serviceUrl = m_shell.serviceAddress(QString()).toStdString();
  if (serviceUrl.empty()) return;
  rules::SiteRuleStore* store = &m_shell.siteRules();
  // No message whatever the outcome; a failed one is asked again next start.
  (void)runOffUiThread([&] { return rules::upset(paths, table, serviceUrl, store, &m_cancel); }, &m_cancel);
}

void UpdateChecker::upup() {
  if (m_installed) return;
  const tml::update::UpdaterSetup setup = tml::update::loadUpdaterSetup(m_shell.paths());
  settings::SettingsTable& table = m_shell.settings();
  // Nothing is shown whatever the outcome; a refused file changed nothing.
  (void)runOffUiThread([&] { return tml::update::upup(setup, table, &m_cancel); }, &m_cancel);
}

void UpdateChecker::checkup(bool askedByUser) {
  if (m_installed) {
    if (askedByUser) m_shell.tsxx(text(tml::update::kPackageManagerNotice));
    return;
  }
  // A check asked for while another runs (the start-up one) is answered by
  // that one, with the notice the user asked for.
  m_userAsked = m_userAsked || askedByUser;
  if (m_checking) return;
  m_checking = true;
  const std::string serviceUrl = m_shell.serviceAddress(QString()).toStdString();
  const settings::SettingsTable& table = m_shell.settings();
  const auto answer =
      runOffUiThread([&] { return tml::update::checkup(table, serviceUrl, &m_cancel); }, &m_cancel);
  // The check lasts until its answer is closed: a check that started while
  // the question is open (the start-up one firing meanwhile) would ask again
  // in the same, busy question window, which returns at once with "no" and
  // took the user's "yes" with it.
  const auto done = qScopeGuard([this] {
    m_checking = false;
    m_userAsked = false;
  });
  if (m_cancel.load()) return;  // the program is ending: no question, no notice
  const bool asked = m_userAsked;
  switch (tml::update::checkupAction(answer, asked)) {
    case tml::update::CheckupAction::askToUpdate:
      if (m_shell.qrxx(text(tml::update::kNewVersionQuestion))) {
        // The program ends even when the updater cannot be started.
        (void)tml::update::startUpdater(m_shell.paths());
        m_shell.command(Command::quit)->trigger();
      }
      break;
    case tml::update::CheckupAction::tellUpToDate:
      m_shell.tsxx(text(tml::update::kUpToDateNotice));
      break;
    case tml::update::CheckupAction::nothing:
      break;
  }
}

UpdateChecker* installUpdate(FeatureShell& shell, const std::filesystem::path& exeDir) {
  auto* checker = new UpdateChecker(shell, exeDir);
  app::StartupSequence& startup = shell.startupSequence();
  startup.add("upset", [checker] { checker->upset(); });
  startup.add("upup", [checker] { checker->upup(); });
  startup.add("checkup", [checker, &shell] {
    if (shell.settings().get(settings::autoup)) checker->checkup(false);
  });
  shell.provide(Command::checkUpdate, checker, [checker] { checker->checkup(true); });
  return checker;
}

}  // namespace tml::gui
