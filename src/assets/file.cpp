#include "assets/file.h"

#include "base/exit.h"

#include <climits>
#include <cstdio>
#include <new>

// Every failure gives the same message: the caller's path is all the user
// needs to find the missing or unreadable asset.
static void fileFailed(std::FILE* f, char* path)
{
    if (f) std::fclose(f);
    FAIL("File loading failed: '%s'.\n", path);
}

unsigned char* loadFile(char* path, int& size)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f) fileFailed(nullptr, path);

    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    // The length must fit the int that callers receive; 0 is an empty file.
    if (length <= 0 || length > INT_MAX || std::fseek(f, 0, SEEK_SET) != 0) fileFailed(f, path);

    unsigned char* data = new (std::nothrow) unsigned char[length];
    if (!data) fileFailed(f, path);

    size = static_cast<int>(std::fread(data, 1, length, f));
    if (size != length) {
        delete[] data;
        fileFailed(f, path);
    }
    std::fclose(f);
    return data;
}
