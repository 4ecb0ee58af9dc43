// Whole-file reading.
#pragma once

// Reads the whole file at `path` into a new array (freed with delete[]) and
// stores its length in `size`. An unreadable or empty file ends the program
// with "File loading failed: '<path>'.".
unsigned char* loadFile(char* path, int& size);
