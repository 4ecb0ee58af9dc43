// Counts luminance flashes in a sequence of frames by the broadcast rule for
// general flashes. A transition is a change of at least 0.1 in relative
// luminance over at least a quarter of the picture, with the darker state
// below 0.8; a flash is a pair of opposing transitions. More than six
// transitions in any second fail, four or more warn.
//
// The picture is judged as a whole, frame against frame: the change of a
// frame is the change of the picture's mean relative luminance, counted
// only when at least the rule's area of pixels changed at all. Successive
// changes in one direction add up, so a rise over several frames is one
// transition, counted in the frame where the sum first reaches the
// threshold; a change of direction, or a frame without change, starts a new
// sum. The darker state is the darker of the picture where the sum began
// and the picture now.
#pragma once
#include <string>
#include <vector>

struct FlashRule {
    double transition = 0.1;  // relative luminance change that makes a transition, 0..1
    double darkLimit = 0.8;   // the darker state of a transition lies below this, 0..1
    double area = 0.25;       // share of the picture that must change, 0..1
    int warnAt = 4;           // transitions in a second from which it warns
    int failAbove = 6;        // transitions in a second above which it fails
};

enum class FlashVerdict { Pass, Warning, Failure };

// What one frame shows, against the frame before it.
struct FlashFrame {
    double meanLuminance = 0;  // relative luminance averaged over the picture, 0..1
    double changedShare = 0;   // share of pixels whose luminance changed, 0..1
    double change = 0;         // change of meanLuminance, -1..1; 0 when less than the rule's area changed
    double redShare = 0;       // share of saturated red pixels (red at least 80 % of R+G+B), 0..1
    bool transition = false;   // a transition completes in this frame
    int transitions = 0;       // transitions in the trailing second: this frame and the fps - 1 before it
    FlashVerdict verdict = FlashVerdict::Pass;  // of `transitions`
};

// One second of the show: its frames at times [second, second + 1).
struct FlashSecond {
    int second = 0;       // of show time
    int transitions = 0;  // the most in any trailing second that ends in this one
    FlashVerdict verdict = FlashVerdict::Pass;
};

class FlashCounter {
public:
    // `fps` frames make a second; frames are width x height pixels.
    FlashCounter(int width, int height, int fps, const FlashRule& rule = FlashRule());

    // Judges the next frame: width * height pixels of three sRGB bytes
    // (red, green, blue), rows in any order as long as every frame keeps it.
    const FlashFrame& add(const unsigned char* rgb);

    const std::vector<FlashFrame>& frames() const { return frameList; }

    // Every second of the show begun so far, in order, when the first frame
    // added is frame `firstFrame` of the show.
    std::vector<FlashSecond> seconds(long firstFrame = 0) const;

    // The index of the frame with the most transitions in its trailing
    // second (the first of them), or -1 before the first frame.
    long worstFrame() const;

    FlashVerdict verdictOf(int transitions) const;

    int framesPerSecond() const { return fps; }
    const FlashRule& flashRule() const { return rule; }

private:
    void measure(const unsigned char* rgb, FlashFrame& frame);
    void track(FlashFrame& frame);

    int pixels, fps;
    FlashRule rule;
    std::vector<float> luminance;  // of the previous frame, per pixel
    std::vector<FlashFrame> frameList;
    double runningChange = 0;      // summed change since the direction last turned
    double runStartLuminance = 0;  // mean luminance where that run began
};

const char* flashVerdictName(FlashVerdict verdict);

// The report of the frames counted, the first of them frame `firstFrame` of
// the show: the rule, every second's transitions and result, the seconds
// that warn or fail, the worst second with its count and time, the share
// of saturated red, and the verdict on the last line.
std::string flashReport(const FlashCounter& counter, long firstFrame);
