#include "support/peak_memory.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace ruvi {

// A child's peak counts the memory of the process that started it, in whose copy it ran until it took up its program,
// and a test's process is large: a small one in between starts the program and reads its peak.
long peakKilobytes(const TempFolder& folder, std::vector<std::string> command, std::string& output) {
  const std::string outputPath = folder / "output.txt", peakPath = folder / "peak.txt";
  static const char kStarter[] =
      "import os, sys\n"
      "os.chdir(sys.argv[1])\n"
      "child = os.posix_spawn(sys.argv[3], sys.argv[3:], os.environ)\n"
      "_, status, usage = os.wait4(child, 0)\n"
      "open(sys.argv[2], 'w').write(str(usage.ru_maxrss))\n"
      "sys.exit(os.waitstatus_to_exitcode(status))\n";
  command.insert(command.begin(), {"python3", "-c", kStarter, folder.path(), peakPath});
  std::vector<char*> arguments;
  for (std::string& argument : command) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "python3", &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  output = folder.read("output.txt");
  long peak = -1;
  std::ifstream(peakPath) >> peak;
  return peak;
}

}  // namespace ruvi
