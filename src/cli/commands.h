#pragma once

namespace CLI {
class App;
}

namespace tml::cli {

// Each command group adds its subcommands to the program. A command that
// fails throws CLI::RuntimeError with a one-line message and an exit code.
void registerBookCommands(CLI::App& app);
void registerRuleCommands(CLI::App& app);
void registerPackCommands(CLI::App& app);
void registerCategoryCommands(CLI::App& app);
void registerSpeakCommands(CLI::App& app);
void registerUpdateCommands(CLI::App& app);
void registerSearchCommands(CLI::App& app);
// Adds "book export"; runs after registerBookCommands.
void registerExportCommands(CLI::App& app);
void registerAccountCommands(CLI::App& app);

}  // namespace tml::cli
