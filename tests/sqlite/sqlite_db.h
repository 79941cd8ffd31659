// Test databases made by the sqlite3 shell, as a user would make them.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>

namespace gm::test {

inline std::string TestPath(const std::string& name) {
  std::filesystem::create_directories(GM_TEST_OUTPUT_DIR "/sqlite");
  return std::string(GM_TEST_OUTPUT_DIR) + "/sqlite/" + name;
}

// A fresh database file `name` made by running `sql` in the sqlite3 shell;
// its path, or empty when the shell failed.
inline std::string MakeDb(const std::string& name, const std::string& sql) {
  const std::string path = TestPath(name);
  std::filesystem::remove(path);
  std::FILE* shell = popen(("sqlite3 -bail '" + path + "'").c_str(), "w");
  if (!shell) return {};
  std::fputs(sql.c_str(), shell);
  return pclose(shell) == 0 ? path : std::string();
}

}  // namespace gm::test
