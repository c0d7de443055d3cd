// Whole text files that tests write and read back.
#include "text_file.h"

#include <sys/stat.h>  // for mkdir

#include <algorithm>  // for std::min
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
    // The search starts at 1 to skip a leading slash: "/a/b" makes "/a", then "/a/b". The last
    // round has no slash left, so substr takes the whole path.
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
    // Closed before the check, so that an error while flushing also counts as a failure.
    file.close();
    return !file.fail();
}

int CountLinesStartingWith(const std::string& text, std::string_view start) {
    int count = 0;
    for (size_t at = 0; at < text.size();) {
        // A last line without a newline ends at the text's size. A final newline adds no empty
        // line.
        const size_t end = std::min(text.find('\n', at), text.size());
        if (std::string_view(text).substr(at, end - at).starts_with(start)) ++count;
        at = end + 1;
    }
    return count;
}
