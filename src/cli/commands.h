#pragma once

namespace CLI {
class App;
}

namespace tml::cli {

class CommandBase;

// Each command group adds its subcommands to the program. A command that
// fails throws CLI::RuntimeError with a one-line message and an exit code.
void registerBookCommands(CLI::App& app, const CommandBase& base);
void registerRuleCommands(CLI::App& app, const CommandBase& base);
void registerPackCommands(CLI::App& app, const CommandBase& base);
void registerCategoryCommands(CLI::App& app, const CommandBase& base);
void registerSpeakCommands(CLI::App& app, const CommandBase& base);
void registerUpdateCommands(CLI::App& app, const CommandBase& base);
void registerSearchCommands(CLI::App& app, const CommandBase& base);
// Adds "book export"; runs after registerBookCommands.
void registerExportCommands(CLI::App& app, const CommandBase& base);
void registerAccountCommands(CLI::App& app, const CommandBase& base);

}  // namespace tml::cli
