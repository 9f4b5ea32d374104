// tomeloft-cli: the headless companion of the main program.
#include <CLI/CLI.hpp>

#include "commands.h"

int main(int argc, char** argv) {
  CLI::App app{"墨舟阁命令行工具", "tomeloft-cli"};
  app.require_subcommand(1);
  tml::cli::registerBookCommands(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  return 0;
}
