// Small game builds for the packing tool's tests: the installed layout with the seven critical
// files, the four digested DLLs and a few other files, written under a host folder.
#pragma once

#include <map>
#include <string>

// Relative path ("/" separators) -> content. Version v changes the game code and one plugin.
std::map<std::string, std::string> GameBuildFiles(int version);

// Writes the files under hostDir (vorbek.exe gets mode 0755). False on a write failure.
bool WriteGameBuild(const std::string& hostDir, const std::map<std::string, std::string>& files);

// Every regular file below hostDir, relative path -> content (for comparing installations).
std::map<std::string, std::string> ReadTree(const std::string& hostDir);
