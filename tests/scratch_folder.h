#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

// An empty folder of its own for one test, under the temporary folder with a name no other test
// (nor a second run of the same test) can have, removed with everything in it when the test ends.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& label = "scratch") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("quenlo-" + label + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
        path_ = pattern;
    }
    ~ScratchFolder() {
        // A test may have taken away the rights to write into it; give them back so it can go.
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};
