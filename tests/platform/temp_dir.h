// A temporary directory for one test, removed afterwards.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Gives a test a uniquely named directory under the system's temporary path, with helpers to write
// and read files in it, and removes it together with the object. The destructor first gives the
// owner full permissions on the directory, since a test may have taken them away and removal would
// then fail. Filesystem errors there go into ec instead of being thrown.
struct TempDir {
  std::string path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tavo-platform-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
    char* p = mkdtemp(tmpl.data());
    path = p ? p : "";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(path + "/" + name, std::ios::binary) << content;
  }
  static void Touch(const std::string& full) { std::ofstream(full) << ""; }
  std::string Read(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};
