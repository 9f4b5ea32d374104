#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/temp_dir.h"

namespace tml::e2e {

// A program folder laid out by tomeloft-layout with the dev server's rule pack,
// and the dev server with one book per site of `chapters` chapters (more
// server options in serverOptions); m_toc is the GBK site's book.
class DemoLibraryTest : public ::testing::Test {
 protected:
  void startDemo(int chapters, const std::vector<std::string>& serverOptions) {
    m_server = std::make_unique<DevServerProcess>(m_state.path(), 1, chapters, serverOptions);
    ASSERT_FALSE(m_server->serviceUrl().empty());
    m_toc = rows(m_server->readLine())[0][2];
    ASSERT_EQ(std::system((std::string(TML_LAYOUT) + " " + TML_SKELETON + " " + home()).c_str()), 0);
    std::filesystem::copy_file(m_state / "service/bookset.dat", m_home / "db/bookset.dat",
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::string home() const { return m_home.path().string(); }
  CliRun cli(std::vector<std::string> args) { return runCli(std::move(args), m_state / "cli.err"); }

  test::TempDir m_state;
  test::TempDir m_home;
  std::unique_ptr<DevServerProcess> m_server;
  std::string m_toc;
};

}  // namespace tml::e2e
