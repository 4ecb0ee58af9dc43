// Runs a piece of the program in a child process, as the user would see it:
// its standard output and exit status.
#pragma once
#include <functional>
#include <vector>
#include <string>

struct ChildResult {
    int status = -1;     // exit status, or -1 if it did not exit normally
    std::string output;  // everything written to standard output
    std::string errors;  // what it wrote to standard error, where kept apart
};

// Forks; the child installs the exit handler and the title line as start-up
// does, runs `body`, then exits with status 0.
ChildResult runInChild(const std::function<void()>& body);

// Runs a program with arguments, in the working directory `dir`, with extra
// environment entries ("NAME=value"), and collects its standard output (and
// its standard error too, when `withStderr` is set).
ChildResult runProgram(const std::string& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {}, bool withStderr = false);

// The same with standard output and standard error kept apart.
ChildResult runProgramApart(const std::string& dir, const std::vector<std::string>& args);

// Standard output of a shell command, as bytes; empty if it cannot run.
std::string commandOutput(const std::string& command);
