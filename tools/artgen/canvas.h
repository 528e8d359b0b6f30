#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace th::artgen {

// Straight (not premultiplied) colour with components in [0, 1], sRGB-encoded.
struct Colour {
    float r = 0, g = 0, b = 0, a = 1;
};

// 0xRRGGBB to a colour.
Colour hex(uint32_t rgb, float alpha = 1.0f);
Colour mix(Colour a, Colour b, float t);
Colour withAlpha(Colour c, float alpha);
// Multiplies the colour's brightness (alpha untouched).
Colour shade(Colour c, float factor);

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float smoothstep(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
// Length of (x, y); plain sqrt, as the careful std::hypot is slow and its care is not needed here.
inline float len2d(float x, float y) { return std::sqrt(x * x + y * y); }

// A single-channel coverage or height field.
class Mask {
public:
    Mask() = default;
    Mask(int width, int height, float fill = 0.0f);

    int width() const { return w_; }
    int height() const { return h_; }
    float& at(int x, int y) { return v_[static_cast<size_t>(y) * w_ + x]; }
    float at(int x, int y) const { return v_[static_cast<size_t>(y) * w_ + x]; }
    // Zero outside the mask.
    float get(int x, int y) const { return x < 0 || y < 0 || x >= w_ || y >= h_ ? 0.0f : at(x, y); }
    std::vector<float>& values() { return v_; }
    const std::vector<float>& values() const { return v_; }

private:
    int w_ = 0, h_ = 0;
    std::vector<float> v_;
};

Mask maskMax(const Mask& a, const Mask& b);
Mask maskMin(const Mask& a, const Mask& b);
// a without b.
Mask maskCut(const Mask& a, const Mask& b);
Mask maskScaled(const Mask& a, float factor);
// Moves the mask content by whole pixels; what slides in is zero.
Mask maskShifted(const Mask& m, int dx, int dy);
// Gaussian-like blur (three box passes) of the given radius in pixels.
Mask maskBlurred(const Mask& m, float radius);
// Signed distance in pixels to the mask's 0.5 edge, negative inside.
Mask distanceField(const Mask& m);
// The mask grown (positive r) or shrunk (negative r) by r pixels.
Mask maskGrown(const Mask& m, float r);
// The same from a distance field made once, for growing one shape by several amounts.
Mask grownFromDistance(const Mask& distance, float r);

// Premultiplied RGBA float image.
class Image {
public:
    Image() = default;
    Image(int width, int height);

    int width() const { return w_; }
    int height() const { return h_; }
    float* px(int x, int y) { return &v_[(static_cast<size_t>(y) * w_ + x) * 4]; }
    const float* px(int x, int y) const { return &v_[(static_cast<size_t>(y) * w_ + x) * 4]; }
    // Source-over compositing of a straight colour at the given coverage.
    void blend(int x, int y, Colour c, float coverage);
    void set(int x, int y, Colour c);
    Colour get(int x, int y) const;

private:
    int w_ = 0, h_ = 0;
    std::vector<float> v_;
};

void fill(Image& img, const Mask& m, Colour c);
// Fills with a colour that depends on the pixel: paint(x, y) -> Colour, in image pixels.
template <class Paint>
void fillWith(Image& img, const Mask& m, Paint paint) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            float cov = m.at(x, y);
            if (cov > 0.0f) img.blend(x, y, paint(x, y), cov);
        }
}
// Draws src over dst with its top-left at (ox, oy) and an overall opacity.
void drawImage(Image& dst, const Image& src, int ox, int oy, float opacity = 1.0f);
// Box-filtered reduction by an integer factor.
Image downsample(const Image& img, int factor);
// Bilinear resize to any size (for thumbnails).
Image resized(const Image& img, int width, int height);
// The alpha channel as a mask.
Mask alphaOf(const Image& img);

// PNG bytes of the image: 8-bit RGBA with straight alpha, or RGB when every pixel is opaque.
std::vector<uint8_t> encodePng(const Image& img);
// PNG bytes of a plain 8-bit RGBA or RGB buffer.
std::vector<uint8_t> encodePng(const std::vector<uint8_t>& pixels, int width, int height, int channels);

// Signed distance functions in any unit; negative inside.
namespace sd {
inline float circle(float x, float y, float cx, float cy, float r) { return len2d(x - cx, y - cy) - r; }
inline float box(float x, float y, float cx, float cy, float hw, float hh, float radius = 0) {
    float qx = std::fabs(x - cx) - hw + radius, qy = std::fabs(y - cy) - hh + radius;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return len2d(ox, oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}
// Distance to the segment a-b minus a thickness: a capsule.
inline float capsule(float x, float y, float ax, float ay, float bx, float by, float r) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return len2d(px - dx * t, py - dy * t) - r;
}
// Approximate ellipse distance (good near the edge, which is what coverage needs).
inline float ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    float nx = (x - cx) / rx, ny = (y - cy) / ry;
    float k = len2d(nx, ny);
    if (k < 1e-6f) return -std::min(rx, ry);
    float g = len2d(nx / rx, ny / ry);
    return k * (k - 1) / g;
}
// A ring of radius r and half thickness t.
inline float ring(float x, float y, float cx, float cy, float r, float t) {
    return std::fabs(len2d(x - cx, y - cy) - r) - t;
}
// Polygon given as interleaved x,y pairs.
float polygon(float x, float y, const std::vector<float>& pts);
// Regular star with n points, outer radius ro, inner radius ri, pointing up.
std::vector<float> starPoints(float cx, float cy, float ro, float ri, int n, float rotation = 0);
}  // namespace sd

// A drawing surface in design units that renders at a supersampled resolution.
class Canvas {
public:
    // width x height design pixels, each drawn as ss x ss image pixels.
    Canvas(int width, int height, int ss = 2);

    int width() const { return w_; }
    int height() const { return h_; }
    int ss() const { return ss_; }
    Image& image() { return img_; }

    // Coverage of an SDF given in design units, f(x, y) -> distance, evaluated only inside the box
    // [x0, x1] x [y0, y1]; zero elsewhere.
    template <class F>
    Mask shapeIn(float x0, float y0, float x1, float y1, F f) const {
        Mask m(img_.width(), img_.height());
        float inv = 1.0f / ss_;
        int px0 = std::max(0, static_cast<int>(std::floor(x0 * ss_))),
            py0 = std::max(0, static_cast<int>(std::floor(y0 * ss_)));
        int px1 = std::min(img_.width(), static_cast<int>(std::ceil(x1 * ss_)));
        int py1 = std::min(img_.height(), static_cast<int>(std::ceil(y1 * ss_)));
        for (int y = py0; y < py1; ++y)
            for (int x = px0; x < px1; ++x) {
                float d = f((x + 0.5f) * inv, (y + 0.5f) * inv) * ss_;
                m.at(x, y) = clamp01(0.5f - d);
            }
        return m;
    }
    // The same over the whole canvas.
    template <class F>
    Mask shape(F f) const {
        return shapeIn(0, 0, static_cast<float>(w_), static_cast<float>(h_), f);
    }
    Mask empty() const { return Mask(img_.width(), img_.height()); }
    void fill(const Mask& m, Colour c) { artgen::fill(img_, m, c); }
    // paint(x, y) in design units.
    template <class Paint>
    void fillWith(const Mask& m, Paint paint) {
        float inv = 1.0f / ss_;
        artgen::fillWith(img_, m, [&](int x, int y) { return paint((x + 0.5f) * inv, (y + 0.5f) * inv); });
    }
    // Vertical gradient from top colour to bottom colour between design rows y0 and y1.
    void fillVertical(const Mask& m, Colour top, Colour bottom, float y0, float y1);
    // Soft drop shadow of the mask, offset and blurred in design units.
    void shadow(const Mask& m, float dx, float dy, float blur, Colour c);
    Mask blurred(const Mask& m, float radius) const { return maskBlurred(m, radius * ss_); }
    Mask grown(const Mask& m, float r) const { return maskGrown(m, r * ss_); }
    // Distance field of a mask, for several grown() calls on one shape.
    Mask distance(const Mask& m) const { return distanceField(m); }
    Mask grownFrom(const Mask& distance, float r) const { return grownFromDistance(distance, r * ss_); }
    Mask shifted(const Mask& m, float dx, float dy) const {
        return maskShifted(m, static_cast<int>(std::lround(dx * ss_)),
                           static_cast<int>(std::lround(dy * ss_)));
    }
    // The finished picture at design resolution.
    Image result() const { return downsample(img_, ss_); }

private:
    int w_, h_, ss_;
    Image img_;
};

}  // namespace th::artgen
