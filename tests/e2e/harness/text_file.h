// Whole text files that tests write (a program's configuration) and read back (its log).
#pragma once

#include <string>
#include <string_view>

// The file's text; empty when it cannot be read.
std::string ReadText(const std::string& path);

// Makes the directory and those above it, mode 0700, where missing.
bool MakeDirectories(const std::string& path);

// Writes the text as the file, making the directories above it where missing.
bool WriteFile(const std::string& path, const std::string& text);

// How many lines of the text begin with `start`.
int CountLinesStartingWith(const std::string& text, std::string_view start);
