// The zoom blur drawn at the detail its source holds: the layers are added
// into an intermediate target a few times the source's size, and the sum is
// stretched once over the viewport. The picture agrees with the exact
// drawing within 50 dB; what is left is mostly the exact drawing's own
// rounding, which every layer adds at every window pixel. It saves
// fragments where the viewport is much larger than the intermediate.
#pragma once

// How many times the source's size, in each dimension, the intermediate
// target is (1088 pixels for the scenes' 256): in steps of a quarter, the
// smallest that kept the blurred moments of the golden frames within 50 dB
// of the exact drawing at 1280 x 800, 1920 x 1080 and 3840 x 2160 (the
// stripes at 80 s need it: 49.9 dB at 4, 50.1 dB at 4.25 at 3840 x 2160).
constexpr float sourceDetailScale = 4.25f;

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
