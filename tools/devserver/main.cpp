// tomeloft-devserver: generated novel websites and the program's service
// scripts on loopback addresses, for tests, benchmarks and the demo.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <map>

#include "dev_server.h"

namespace {

// Reports a failure on stderr under the program's name and gives 1 for main to return as the exit
// status.
int fail(const std::string& message) {
  std::cerr << "tomeloft-devserver: " << message << "\n";
  return 1;
}

}  // namespace

// Parses options into DevServerOptions, checks the state folder and the users, starts the servers,
// prints their addresses, then waits for SIGINT or SIGTERM to stop them.
int main(int argc, char** argv) {
  CLI::App app{"墨舟阁测试服务器：生成的小说网站与服务脚本，只在本机回环地址上"};
  tml::devserver::DevServerOptions options;
  std::string root;
  app.add_option("--root", root, "state folder (rule packs, later account data)")->required();
  app.add_option("--port", options.port, "port on 127.0.0.1, .2 and .3; 0 picks a free one")
      ->check(CLI::Range(0, 65535));
  app.add_option("--books", options.books, "books per site")->check(CLI::Range(1, 1000));
  app.add_option("--chapters", options.chapters, "chapters per book")->check(CLI::Range(1, 100000));
  app.add_option("--pack-version", options.packVersion, "version of the rule pack tmlf_set.php offers")
      ->check(CLI::Range(0L, 2000000000L));
  app.add_flag("--proxy-only", options.proxyOnly,
               "site pages answer only requests that came through a proxy (with a Via header)");
  // The range starts at 1, so the off value 0 is only the default and cannot be passed.
  app.add_option("--hold-chapter", options.holdChapter,
                 "hold the first request for this chapter's page until GET /__release; prints \"held\"")
      ->check(CLI::Range(1, 100000));
  app.add_option("--updates", options.updates,
                 "folder of program updates to serve (list.txt, updater.txt, signed files)")
      ->check(CLI::ExistingDirectory);
  app.add_option("--updates-delay-ms", options.updatesDelayMs, "wait per 16 KiB of an update file")
      ->check(CLI::Range(0, 10000));
  app.add_option("--latency", options.latencyMs, "wait this many milliseconds before every response")
      ->check(CLI::Range(0, 60000));
  app.add_option("--throttle", options.throttleEvery,
                 "answer every N-th request of an address with 429 and Retry-After: 1")
      ->check(CLI::Range(0, 1000000));
  app.add_option(
         "--soft-block", options.softBlockAfter,
         "answer N chapter pages per address, then a throttle page with status 200 for every later one")
      ->check(CLI::Range(0, 1000000));
  // Maps the accepted names, in any letter case, to the enum; any other value is a parse error.
  std::map<std::string, tml::devserver::SoftBlockPage> blockPages{
      {"throttle", tml::devserver::SoftBlockPage::throttle},
      {"notice", tml::devserver::SoftBlockPage::notice}};
  app.add_option(
         "--soft-block-page", options.softBlockPage,
         "what --soft-block serves: throttle (a short \"please slow down\" text) or notice (a long notice, "
         "the same for every chapter)")
      ->transform(CLI::CheckedTransformer(blockPages, CLI::ignore_case));
  app.add_option("--request-log", options.requestLog,
                 "append the arrival of every request to this file: microseconds, address, path");
  std::vector<std::string> users;
  app.add_option("--user", users, "create the account NAME:PASSWORD at start (repeatable)");
  // --help exits through app.exit with its own status; a bad option ends with the message and
  // status 1.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return fail(e.what());
  }

  std::error_code ec;
  // The error_code form does not throw; is_directory also refuses a path that exists as a file.
  std::filesystem::create_directories(root, ec);
  if (ec || !std::filesystem::is_directory(root)) return fail("cannot use --root " + root);
  options.root = root;
  for (const auto& user : users) {
    // Splits at the first colon, so ann:pw:x gives name ann and password pw:x; an empty name or an
    // empty password is refused.
    const std::size_t colon = user.find(':');
    if (colon == 0 || colon == std::string::npos || colon + 1 == user.size())
      return fail("--user wants NAME:PASSWORD");
    options.users.emplace_back(user.substr(0, colon), user.substr(colon + 1));
  }

  // Stop signals are taken by sigwait below, never by the server threads.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // This must happen before server.start, because threads inherit the mask of the thread that
  // creates them.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  tml::devserver::DevServer server;
  std::string error;
  if (!server.start(options, &error)) return fail(error);

  // Flushed at once, so a process reading this output sees the service address and the book lines
  // before any request.
  std::cout << "service\t" << server.serviceUrl() << "\n";
  for (const auto& line : server.sites().bookLines()) std::cout << line << "\n";
  std::cout.flush();

  int sig = 0;
  // Returns once SIGINT or SIGTERM is pending; stop then releases any held request and joins every
  // server thread.
  sigwait(&stopSignals, &sig);
  server.stop();
  return 0;
}
