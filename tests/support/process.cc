// What starting the executable needs on every platform: the files of a test's folder, and the
// folder itself. The processes are started by process_posix.cc or process_windows.cc.

#include "support/process.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace statics_clean {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
  std::ifstream in(fs::u8path(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    fs::path p = fs::temp_directory_path() / ("statics-clean-test-" + std::to_string(rd()));
    if (fs::create_directory(p)) {
      path_ = p.generic_u8string();
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(fs::u8path(path_), ec);
}

std::vector<std::string> TempDir::names() const {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(fs::u8path(path_))) {
    out.push_back(e.path().filename().u8string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace statics_clean
