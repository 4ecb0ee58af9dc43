#include "capture/flash.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

// Linear light of an sRGB byte, 0..1.
double linearOf(int byte)
{
    double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Per byte value: each channel's linear light, and its share of the
// relative luminance (Y = 0.2126 R + 0.7152 G + 0.0722 B).
struct LinearTables {
    float linear[256];
    float red[256], green[256], blue[256];
    LinearTables()
    {
        for (int v = 0; v < 256; v++) {
            linear[v] = static_cast<float>(linearOf(v));
            red[v] = static_cast<float>(0.2126 * linearOf(v));
            green[v] = static_cast<float>(0.7152 * linearOf(v));
            blue[v] = static_cast<float>(0.0722 * linearOf(v));
        }
    }
};
const LinearTables tables;

// Red makes at least 80 % of the pixel's linear light.
bool saturatedRed(const unsigned char* p)
{
    float r = tables.linear[p[0]], sum = r + tables.linear[p[1]] + tables.linear[p[2]];
    return sum > 0 && r >= 0.8f * sum;
}

}  // namespace

FlashCounter::FlashCounter(int width, int height, int fps, const FlashRule& rule)
    : pixels(width * height), fps(fps), rule(rule)
{
    assert(width > 0 && height > 0 && fps > 0);
}

const FlashFrame& FlashCounter::add(const unsigned char* rgb)
{
    FlashFrame frame;
    measure(rgb, frame);
    track(frame);
    frameList.push_back(frame);
    return frameList.back();
}

// Fills the frame's mean luminance, changed share, change and red share,
// and keeps its pixels' luminance for the next frame. The first frame has
// nothing to change from.
void FlashCounter::measure(const unsigned char* rgb, FlashFrame& frame)
{
    const bool first = luminance.empty();
    if (first) luminance.resize(pixels);
    double sum = 0;
    long changed = 0, red = 0;
    for (int i = 0; i < pixels; i++) {
        const unsigned char* p = rgb + 3 * i;
        float y = tables.red[p[0]] + tables.green[p[1]] + tables.blue[p[2]];
        sum += y;
        changed += !first && y != luminance[i];
        red += saturatedRed(p);
        luminance[i] = y;
    }
    frame.meanLuminance = sum / pixels;
    frame.changedShare = static_cast<double>(changed) / pixels;
    frame.redShare = static_cast<double>(red) / pixels;
    if (!first && changed > 0 && frame.changedShare >= rule.area)
        frame.change = frame.meanLuminance - frameList.back().meanLuminance;
}

// Adds the frame's change to the run in its direction (a change of
// direction, or no change, starts a new run) and marks a transition where
// the run first reaches the threshold with its darker end below the limit.
void FlashCounter::track(FlashFrame& frame)
{
    const double previousMean = frameList.empty() ? frame.meanLuminance : frameList.back().meanLuminance;
    const bool sameRun = frame.change * runningChange > 0;
    const double before = sameRun ? runningChange : 0;
    if (sameRun) {
        runningChange += frame.change;
    } else {
        runningChange = frame.change;
        runStartLuminance = previousMean;
    }
    const bool reached = std::fabs(runningChange) >= rule.transition && std::fabs(before) < rule.transition;
    frame.transition = reached && std::min(runStartLuminance, frame.meanLuminance) < rule.darkLimit;

    frame.transitions = frame.transition;
    const long index = static_cast<long>(frameList.size());
    for (long k = std::max(0L, index - fps + 1); k < index; k++) frame.transitions += frameList[k].transition;
    frame.verdict = verdictOf(frame.transitions);
}

FlashVerdict FlashCounter::verdictOf(int transitions) const
{
    if (transitions > rule.failAbove) return FlashVerdict::Failure;
    if (transitions >= rule.warnAt) return FlashVerdict::Warning;
    return FlashVerdict::Pass;
}

std::vector<FlashSecond> FlashCounter::seconds(long firstFrame) const
{
    std::vector<FlashSecond> list;
    for (size_t k = 0; k < frameList.size(); k++) {
        // Frame n of the show is at n / fps seconds; exact in integers.
        int second = static_cast<int>((firstFrame + static_cast<long>(k)) / fps);
        if (list.empty() || list.back().second != second) list.push_back({second, 0, FlashVerdict::Pass});
        list.back().transitions = std::max(list.back().transitions, frameList[k].transitions);
    }
    for (FlashSecond& s : list) s.verdict = verdictOf(s.transitions);
    return list;
}

long FlashCounter::worstFrame() const
{
    long worst = -1;
    for (size_t k = 0; k < frameList.size(); k++)
        if (worst < 0 || frameList[k].transitions > frameList[worst].transitions) worst = static_cast<long>(k);
    return worst;
}

const char* flashVerdictName(FlashVerdict verdict)
{
    switch (verdict) {
    case FlashVerdict::Pass: return "pass";
    case FlashVerdict::Warning: return "warning";
    case FlashVerdict::Failure: return "failure";
    }
    return "?";
}

namespace {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* pattern, ...)
{
    char line[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(line, sizeof line, pattern, args);
    va_end(args);
    return line;
}

const char* overallVerdict(FlashVerdict verdict)
{
    switch (verdict) {
    case FlashVerdict::Pass: return "pass";
    case FlashVerdict::Warning: return "pass with warning";
    case FlashVerdict::Failure: return "fail";
    }
    return "?";
}

std::string ruleLine(const FlashRule& rule)
{
    return format("rule: a transition is a change of at least %.2f in relative luminance over at least %.0f %% of "
                  "the picture with the darker state below %.2f; %d or more transitions in a second warn, "
                  "more than %d fail\n",
                  rule.transition, rule.area * 100, rule.darkLimit, rule.warnAt, rule.failAbove);
}

// The frame with the largest share of saturated red, and what it means for
// the red flash rule, which needs the rule's area of it.
std::string redLine(const FlashCounter& counter, long firstFrame)
{
    const std::vector<FlashFrame>& frames = counter.frames();
    size_t most = 0;
    for (size_t k = 1; k < frames.size(); k++)
        if (frames[k].redShare > frames[most].redShare) most = k;
    const double share = frames[most].redShare, area = counter.flashRule().area;
    const double time = static_cast<double>(firstFrame + static_cast<long>(most)) / counter.framesPerSecond();
    return format("saturated red: at most %.1f %% of the picture (at %.3f s); %s\n", share * 100, time,
                  share < area ? "below the flash area, so no red flash is possible"
                               : "red flashes are NOT checked by this report");
}

}  // namespace

std::string flashReport(const FlashCounter& counter, long firstFrame)
{
    const std::vector<FlashFrame>& frames = counter.frames();
    if (frames.empty()) return "no frames\n";
    const int fps = counter.framesPerSecond();
    std::string text = ruleLine(counter.flashRule());
    text += "second transitions result\n";
    std::string flagged;
    for (const FlashSecond& s : counter.seconds(firstFrame)) {
        text += format("%6d %11d %s\n", s.second, s.transitions, flashVerdictName(s.verdict));
        if (s.verdict != FlashVerdict::Pass)
            flagged += format("%s%d (%d, %s)", flagged.empty() ? "" : ", ", s.second, s.transitions,
                              flashVerdictName(s.verdict));
    }
    text += "seconds that warn or fail: " + (flagged.empty() ? std::string("none") : flagged) + "\n";
    const long worst = counter.worstFrame();
    const FlashFrame& w = frames[worst];
    text += format("worst second: %d transitions in the second up to %.3f s (%s)\n", w.transitions,
                   static_cast<double>(firstFrame + worst) / fps, flashVerdictName(w.verdict));
    text += redLine(counter, firstFrame);
    text += format("verdict: %s\n", overallVerdict(w.verdict));
    return text;
}
