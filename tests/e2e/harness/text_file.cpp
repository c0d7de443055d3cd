// Whole text files that tests write and read back.
#include "text_file.h"

#include <sys/stat.h>  // for mkdir

#include <cerrno>
#include <fstream>
#include <sstream>

std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool MakeDirectories(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

bool WriteFile(const std::string& path, const std::string& text) {
    const size_t slash = path.rfind('/');
    if (!MakeDirectories(path.substr(0, slash))) return false;
    std::ofstream file(path);
    file << text;
    file.close();
    return !file.fail();
}
