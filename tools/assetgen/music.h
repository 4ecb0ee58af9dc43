// The show's music: an original XM module, composed and synthesised here.
#pragma once
#include <string>

// Writes the module to `path`. Returns false (after printing why) if the
// file cannot be written.
bool writeMusic(const std::string& path);
