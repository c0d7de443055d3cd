// The usage text, for a rejected command line.
#pragma once

// Sounds the three tones and writes the usage text to standard output.
void PrintUsage();
