#include "capture/soundtrack.h"

#include <fstream>

bool renderSoundtrack(const std::string& path, long first, long count, std::vector<float>& out,
                      std::string& error)
{
    if (SND_Render(path.c_str(), first, count, out)) return true;
    bool readable = static_cast<bool>(std::ifstream(path, std::ios::binary));
    error = (readable ? "cannot decode the music '" : "cannot read the music '") + path + "'";
    return false;
}
