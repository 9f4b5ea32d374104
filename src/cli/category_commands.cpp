// tomeloft-cli category ...: the bookshelf's categories without a window.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <string>

#include "cli_common.h"
#include "commands.h"
#include "library/library_db.h"

namespace tml::cli {

namespace {

// Adds a category unless one of that name is there; prints its id either way,
// so scripts can run it on every start.
void addCategory(const std::string& home, const std::string& name) {
  if (name.empty()) failWith("分类名称不能为空", 2);
  auto db = openLibrary(programFolder(home));
  auto existing = db->categoryIdByName(name);
  if (!existing) failReading(*db);
  if (*existing) {
    std::cout << **existing << "\n";
    return;
  }
  auto created = db->insertCategory(name);
  if (!created) failWith("添加分类失败: " + db->lastError());
  std::cout << *created << "\n";
}

void listCategories(const std::string& home) {
  auto db = openLibrary(programFolder(home), library::LibraryDb::Access::ReadOnly);
  auto categories = db->categories();
  if (!categories) failReading(*db);
  for (const auto& c : *categories) std::cout << c.typeId << "\t" << field(c.typeName) << "\n";
}

}  // namespace

void registerCategoryCommands(CLI::App& app, const CommandBase& base) {
  auto* category = app.add_subcommand("category", "书架分类：添加、列出");
  category->require_subcommand(1);

  auto* add = category->add_subcommand("add", "添加分类（已有同名分类时不变），输出分类编号");
  auto name = std::make_shared<std::string>();
  add->add_option("NAME", *name, "分类名称")->required();
  add->callback([=] { addCategory(base.home(), *name); });

  auto* list = category->add_subcommand("list", "列出分类：编号、名称");
  list->callback([=] { listCategories(base.home()); });
}

}  // namespace tml::cli
