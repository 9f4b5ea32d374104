// tomeloft-cli: the headless companion of the main program.
#include <CLI/CLI.hpp>
#include <iostream>

#include "cli_common.h"
#include "commands.h"
#include "fs/process_tuning.h"

int main(int argc, char** argv) {
  tml::fs::tuneAllocatorForPages();
  CLI::App app{"墨舟阁命令行工具", "tomeloft-cli"};
  app.require_subcommand(1);
  tml::cli::GlobalOptions globals;
  tml::cli::addGlobalOptions(app, globals);
  const tml::cli::CommandBase base(globals);
  tml::cli::registerBookCommands(app, base);
  tml::cli::registerExportCommands(app, base);
  tml::cli::registerCategoryCommands(app, base);
  tml::cli::registerRuleCommands(app, base);
  tml::cli::registerPackCommands(app, base);
  tml::cli::registerSpeakCommands(app, base);
  tml::cli::registerUpdateCommands(app, base);
  tml::cli::registerSearchCommands(app, base);
  tml::cli::registerAccountCommands(app, base);
  tml::cli::acceptGlobalOptionsEverywhere(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::RuntimeError& e) {
    return e.get_exit_code();  // the command has printed its one line
  } catch (const CLI::ParseError& e) {
    tml::cli::warn(e.what());
    return e.get_exit_code();
  }
  return 0;
}
