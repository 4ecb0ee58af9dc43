// The exit message that every way out of the process prints, and FAIL, the
// one error channel of the whole system.
#pragma once

// The show's name and the group that made it, as the title line says them
// and a video's tags name them.
constexpr const char* showName = "VORNE";
constexpr const char* groupName = "DRUMVEX";

// Puts the title line, "VORNE by DRUMVEX.", into the exit message.
void initialize();
// Exit handler: prints the exit message and one newline on standard output.
void shutdown();
// Replaces the exit message with the formatted text (cut to 1023 characters)
// and ends the process with status 255. The text is printed by shutdown().
[[noreturn]] void FAIL(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
