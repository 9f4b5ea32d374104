#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tml::test {

// The full path of an installed program, or empty.
std::string findProgram(const std::string& name);

// A proxy program run in the foreground on a loopback port for one test;
// ready once the port accepts connections; killed and reaped when the object
// goes away.
class ProxyProcess {
 public:
  ProxyProcess(const std::string& program, std::vector<std::string> args, int port);
  ~ProxyProcess() { stop(); }
  ProxyProcess(const ProxyProcess&) = delete;
  ProxyProcess& operator=(const ProxyProcess&) = delete;

  bool ready() const { return m_ready; }
  void stop();

 private:
  pid_t m_pid = -1;
  bool m_ready = false;
};

}  // namespace tml::test
