// The zoom blur drawn at the detail its source holds: the layers are added
// into an intermediate target a few times the source's size, and the sum is
// stretched once over the viewport. It saves fragments where the viewport
// is much larger than the intermediate. The exact drawing rounds every
// layer to a level at every window pixel, the intermediate at its own
// pixels, so the two cannot agree to the level; they agree as closely as a
// viewer can tell, and more closely than an encoded video of the exact
// drawing does (45 to 50 dB from it).
#pragma once

// How many times the source's size, in each dimension, the intermediate
// target is (640 pixels for the scenes' 256): in steps of a quarter, the
// smallest that keeps the show's blurred moments at 1280 x 720, 1920 x 1080
// and 3840 x 2160 within a viewer's bound of the exact drawing: 45 dB, no
// channel more than 16 levels off, no channel's mean more than a quarter
// of a level. At 2.25 the stripes at 90 and 96.5 s are 17 to 19 levels off
// in a few pixels; at 2.5 the worst is 14 levels and 47.6 dB.
constexpr float sourceDetailScale = 2.5f;

struct DetailSize {
    int width, height;  // pixels, at least 1
};

// The intermediate's size for a source of width x height pixels shown on a
// viewport of viewportWidth x viewportHeight: `scale` times the source,
// rounded up, but never more than the viewport in either dimension.
DetailSize sourceDetailSize(int width, int height, int viewportWidth, int viewportHeight,
                            float scale = sourceDetailScale);

// How the intermediate is made. The defaults are the tools' drawing; the
// benchmarks try other sizes and depths to show what each would cost and
// how far its picture would lie from the exact drawing.
struct DetailOptions {
    float scale = sourceDetailScale;  // times the source's size, above 0
    bool halfFloat = false;  // 16-bit float channels: the layers add without rounding
};

// The layers of renderBlur (same count, spread, weights and order, sampling
// the bound rectangle texture of width x height pixels) added into the
// intermediate target, then their sum added once over the current viewport
// of the current framebuffer with the same filter; where the intermediate
// is as large as the viewport, that is a copy. Leaves the state as
// renderBlur does, with the source still bound, and the framebuffer and
// the viewport as found.
void renderBlurAtSourceDetail(int count, float spread, int width, int height);
// The same through an intermediate made as `options` say.
void renderBlurAtSourceDetail(int count, float spread, int width, int height, DetailOptions options);
