// A folder of its own for a test, removed with everything in it afterwards.
#pragma once

#include <string>
#include <string_view>

namespace ruvi {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Answers the file's full path.
  std::string write(std::string_view name, std::string_view contents) const;
  std::string read(std::string_view name) const;
  // Runs a shell command in the folder, and answers whether it succeeded.
  bool run(const std::string& command) const;

 private:
  std::string path_;
};

}  // namespace ruvi
