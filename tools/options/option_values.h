// The values of the tools' command-line options, read strictly: the whole
// text is the value, and it lies within its bounds. Each tool keeps its own
// usage text and argument loop, answers --help and reads its values
// through one of these.
#pragma once
#include <string>
#include <vector>

// Window and frame sizes the tools accept, pixels per side.
constexpr int smallestSide = 16, largestSide = 8192;

class OptionValues {
public:
    // `program` names the tool in messages; `usage` is its usage text, whole
    // lines.
    constexpr OptionValues(const char* program, const char* usage) : program(program), usage(usage) {}

    // Prints "PROGRAM: MESSAGE" and the usage on standard error and exits
    // with status 2.
    [[noreturn]] void usageError(const std::string& message) const;
    // For an argument that asks for help (--help or -h): prints the usage
    // on standard output and exits with status 0. Any other is left alone.
    void answerHelp(const std::string& arg) const;

    // A bad value is a usage error saying what was expected:
    // an integer from lo to hi; `what` names it ("frame rate").
    long integer(const std::string& text, long lo, long hi, const char* what) const;
    // Seconds of show time, a decimal number from 0 to `latest`.
    double seconds(const std::string& text, double latest) const;
    // Seconds as above, separated by commas, none empty.
    std::vector<double> secondsList(const std::string& text, double latest) const;
    // WxH, each side an integer from smallestSide to largestSide.
    void size(const std::string& text, int& width, int& height) const;
    // One of `names`, spelled exactly; returns its index. `what` names it
    // ("preset").
    size_t choice(const std::string& text, const std::vector<std::string>& names, const char* what) const;

private:
    const char* program;
    const char* usage;
};
