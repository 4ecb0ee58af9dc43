#include "capture/part_record.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

// Words "key=value", in order.
std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// The whole of `text` as a count of 0 or more; false if it is not one.
bool count(const std::string& text, long& value)
{
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stol(text);
    return true;
}

}  // namespace

std::string partRecordText(const Options& options, long first, long frames)
{
    return "first=" + std::to_string(first) + " frames=" + std::to_string(frames) +
           " size=" + std::to_string(options.width) + "x" + std::to_string(options.height) +
           " fps=" + std::to_string(options.fps) + " x264-preset=" + options.x264Preset +
           " crf=" + std::to_string(options.crf) + " exact-blur=" + (options.exactBlur ? "yes" : "no") +
           " supersample=" + std::to_string(options.supersample) + " calm=" + (options.calm ? "yes" : "no");
}

bool readPartRecord(const std::string& text, PartRecord& record)
{
    const std::vector<std::string> all = words(text);
    if (all.size() < 2 || all[0].rfind("first=", 0) != 0 || all[1].rfind("frames=", 0) != 0) return false;
    if (!count(all[0].substr(6), record.first) || !count(all[1].substr(7), record.frames) || record.frames < 1)
        return false;
    record.settings.clear();
    for (size_t i = 2; i < all.size(); i++) {
        if (all[i].find('=') == std::string::npos) return false;
        record.settings += (i > 2 ? " " : "") + all[i];
    }
    return true;
}

std::pair<std::string, std::string> firstDifference(const std::string& settings, const std::string& other)
{
    const std::vector<std::string> a = words(settings), b = words(other);
    for (size_t i = 0; i < std::max(a.size(), b.size()); i++) {
        const std::string x = i < a.size() ? a[i] : "(none)", y = i < b.size() ? b[i] : "(none)";
        if (x != y) return {x, y};
    }
    return {"", ""};
}
