#include "capture/timeline_json.h"

#include <cstdio>

namespace {

// A JSON string: quotes, backslashes and control characters escaped.
std::string quoted(const char* text)
{
    std::string out = "\"";
    for (const char* c = text; *c; c++) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u == '"' || u == '\\') {
            out += '\\';
            out += *c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += *c;
        }
    }
    return out + "\"";
}

std::string nameOrNull(const char* text)
{
    return text ? quoted(text) : "null";
}

// Seventeen significant digits read back as the same double, and a float
// widened to double is exactly the table's value.
std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", double(value));
    return text;
}

const char* kindName(const Event& e, const TimelineFunction* f)
{
    if (!e.func) return "end";
    if (!f) return "undeclared";
    return f->kind == FunctionKind::FadeTrigger ? "fadeTrigger" : "sceneRender";
}

}  // namespace

std::string timelineJson(const Show& show)
{
    const Event& last = show.events[show.events.size() - 1];
    std::string json = "{\"length\": " + number(last.time) + ", \"entries\": [\n";
    for (int i = 0; i < show.events.size(); i++) {
        const Event& e = show.events[i];
        const TimelineFunction* f = timelineFunction(show, e.func);
        json += "  {\"time\": " + number(e.time) + ", \"function\": " + nameOrNull(f ? f->name : nullptr) +
                ", \"kind\": \"" + kindName(e, f) + "\", \"chapter\": " + nameOrNull(e.chapter) + "}";
        json += i + 1 < show.events.size() ? ",\n" : "\n";
    }
    return json + "]}\n";
}
