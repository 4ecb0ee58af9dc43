#include "options/option_values.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

void OptionValues::usageError(const std::string& message) const
{
    std::fprintf(stderr, "%s: %s\n%s", program, message.c_str(), usage);
    std::exit(2);
}

void OptionValues::answerHelp(const std::string& arg) const
{
    if (arg != "--help" && arg != "-h") return;
    if (std::fputs(usage, stdout) < 0 || std::fflush(stdout) != 0) std::exit(1);
    std::exit(0);
}

long OptionValues::integer(const std::string& text, long lo, long hi, const char* what) const
{
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < lo || value > hi)
        usageError(std::string("bad ") + what + " '" + text + "' (expected " + std::to_string(lo) + " to " +
                   std::to_string(hi) + ")");
    return value;
}

double OptionValues::seconds(const std::string& text, double latest) const
{
    char* end = nullptr;
    double t = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(t) || t < 0 || t > latest) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "(expected seconds from 0 to %g)", latest);
        usageError("bad time '" + text + "' " + expected);
    }
    return t;
}

std::vector<double> OptionValues::secondsList(const std::string& text, double latest) const
{
    std::vector<double> list;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        list.push_back(seconds(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                               latest));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return list;
}

void OptionValues::size(const std::string& text, int& width, int& height) const
{
    size_t x = text.find('x');
    if (x == std::string::npos) usageError("bad size '" + text + "' (expected WxH, e.g. 640x400)");
    width = integer(text.substr(0, x), smallestSide, largestSide, "width");
    height = integer(text.substr(x + 1), smallestSide, largestSide, "height");
}

size_t OptionValues::choice(const std::string& text, const std::vector<std::string>& names, const char* what) const
{
    for (size_t i = 0; i < names.size(); i++)
        if (text == names[i]) return i;
    std::string expected;
    for (size_t i = 0; i < names.size(); i++)
        expected += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    usageError(std::string("unknown ") + what + " '" + text + "' (expected " + expected + ")");
}
