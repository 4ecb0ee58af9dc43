#include "support/child.h"

#include "base/exit.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

std::string drain(int fd)
{
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, n);
    close(fd);
    return out;
}

int exitStatus(pid_t pid)
{
    int raw = 0;
    waitpid(pid, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

ChildResult runInChild(const std::function<void()>& body)
{
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        std::atexit(shutdown);
        initialize();
        body();
        std::exit(0);
    }
    close(fds[1]);
    ChildResult result;
    result.output = drain(fds[0]);
    result.status = exitStatus(pid);
    return result;
}

namespace {

// Runs the program with its standard output into a pipe that is drained,
// and its standard error left as it is (-1), into the same pipe
// (STDOUT_FILENO) or into the descriptor `errors`.
ChildResult runWithOutputs(const std::string& dir, const std::vector<std::string>& args,
                           const std::vector<std::string>& env, int errors)
{
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        if (errors >= 0) dup2(errors == STDOUT_FILENO ? fds[1] : errors, STDERR_FILENO);
        close(fds[1]);
        if (chdir(dir.c_str()) != 0) _exit(127);
        for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    ChildResult result;
    result.output = drain(fds[0]);
    result.status = exitStatus(pid);
    return result;
}

}  // namespace

ChildResult runProgram(const std::string& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, bool withStderr)
{
    return runWithOutputs(dir, args, env, withStderr ? STDOUT_FILENO : -1);
}

ChildResult runProgramApart(const std::string& dir, const std::vector<std::string>& args)
{
    FILE* errors = std::tmpfile();
    if (!errors) return {};
    ChildResult result = runWithOutputs(dir, args, {}, fileno(errors));
    std::rewind(errors);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, errors)) > 0;) result.errors.append(buffer, n);
    std::fclose(errors);
    return result;
}

std::string commandOutput(const std::string& command)
{
    std::fflush(stdout);
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}
