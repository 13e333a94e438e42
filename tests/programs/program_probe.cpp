// Writes how it was started into probe.out in its current folder — its folder, user id,
// process id, arguments and environment, one "key=value" line each — then ends as its
// arguments say: "sleep:<ms>" waits first, "exit:<code>" is its exit code (0 otherwise).
// The file appears whole (written aside, then renamed), so a test sees all of it or nothing.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

int main(int argc, char** argv) {
  int exit_code = 0;
  long sleep_ms = 0;
  char folder[4096] = "";
  if (!getcwd(folder, sizeof folder)) return 100;
  {
    std::ofstream out("probe.out.part", std::ios::binary);
    out << "cwd=" << folder << "\n" << "uid=" << geteuid() << "\n" << "pid=" << getpid() << "\n";
    for (int i = 1; i < argc; ++i) {
      std::string argument = argv[i];
      if (argument.rfind("exit:", 0) == 0) exit_code = std::atoi(argument.c_str() + 5);
      if (argument.rfind("sleep:", 0) == 0) sleep_ms = std::atol(argument.c_str() + 6);
      out << "arg=" << argument << "\n";
    }
    for (char** entry = environ; *entry; ++entry) out << "env=" << *entry << "\n";
    if (!out) return 101;
  }
  if (std::rename("probe.out.part", "probe.out") != 0) return 102;
  std::this_thread::sleep_for(std::chrono::milliseconds(sleep_ms));
  return exit_code;
}
