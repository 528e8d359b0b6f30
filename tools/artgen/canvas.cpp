/*
 * Turns coverage masks into pictures: masks are combined, blurred, shifted or grown, then act as
 * stencils through which straight colours are composited into a premultiplied float image. Growing
 * goes through a signed distance field and blurring through running sums, so the cost per pixel
 * does not rise with the radius. A Canvas works on an image ss times larger in each direction, and
 * averaging its blocks gives the final picture. Colours are divided by alpha again when a pixel is
 * read back or encoded as PNG. Masks combined with each other or painted into an image must match
 * in size, as those loops index without a check.
 */
#include "tools/artgen/canvas.h"

#include <stb_image_write.h>

#include <limits>

namespace th::artgen {

// Each byte is divided by 255, so 0xff8000 becomes r = 1, g = 128/255 (about 0.502) and b = 0.
Colour hex(uint32_t rgb, float alpha) {
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, alpha};
}

// Alpha is interpolated like the other channels, on straight colours. t is not clamped here, so a
// value outside 0..1 extrapolates.
Colour mix(Colour a, Colour b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

Colour withAlpha(Colour c, float alpha) {
    c.a = alpha;
    return c;
}

// Clamping per channel can change the hue: (0.8, 0.4, 0.2) at factor 1.5 gives (1, 0.6, 0.3),
// because red has no room left.
Colour shade(Colour c, float factor) {
    return {clamp01(c.r * factor), clamp01(c.g * factor), clamp01(c.b * factor), c.a};
}

// The width is widened to size_t before multiplying, so the pixel count is not computed in int.
Mask::Mask(int width, int height, float fill)
    : w_(width), h_(height), v_(static_cast<size_t>(width) * height, fill) {}

namespace {

// Walks both masks by flat index and takes the size from a, so b must have the same dimensions.
template <class Op>
Mask combine(const Mask& a, const Mask& b, Op op) {
    Mask r(a.width(), a.height());
    for (size_t i = 0; i < r.values().size(); ++i) r.values()[i] = op(a.values()[i], b.values()[i]);
    return r;
}

// Box filter of half-width k along one row, treating everything outside as zero.
void boxRow(const float* src, float* dst, int n, int k) {
    // The divisor stays 2k + 1 even where the window hangs over an end. That is what makes outside
    // values count as zero and lets the result fade towards the borders.
    float inv = 1.0f / static_cast<float>(2 * k + 1);
    float sum = 0;
    // Primes the sum with the window around pixel 0, which is src[0..k], or the whole row if that
    // is shorter.
    for (int i = 0; i <= std::min(k, n - 1); ++i) sum += src[i];
    for (int i = 0; i < n; ++i) {
        dst[i] = sum * inv;
        // Slides the window from i to i + 1 by adding the entering sample and dropping the leaving
        // one. src[i - k] is read after dst[i - k] was written, so src and dst must be different
        // buffers.
        if (i + k + 1 < n) sum += src[i + k + 1];
        if (i - k >= 0) sum -= src[i - k];
    }
}

// Three box passes along every row of a w x h field; rows that are all zero stay zero.
void blurRows(std::vector<float>& v, int w, int h, int k) {
    std::vector<float> a(w), b(w);
    for (int y = 0; y < h; ++y) {
        float* row = &v[static_cast<size_t>(y) * w];
        // Skipping empty rows changes nothing in the output and saves much work on masks with a
        // small shape.
        if (std::all_of(row, row + w, [](float x) { return x == 0.0f; })) continue;
        // The passes go row to a, a to b, b back to row, so no pass reads the buffer it writes.
        boxRow(row, a.data(), w, k);
        boxRow(a.data(), b.data(), w, k);
        boxRow(b.data(), row, w, k);
    }
}

// Turns columns into rows, so blurRows can serve both directions over contiguous memory. The
// result is h wide and w tall.
std::vector<float> transposed(const std::vector<float>& v, int w, int h) {
    std::vector<float> t(v.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t[static_cast<size_t>(x) * h + y] = v[static_cast<size_t>(y) * w + x];
    return t;
}

// Felzenszwalb's exact 1-D squared distance transform.
void edt1d(const float* f, float* d, int* v, float* z, int n) {
    // Each sample p stands for a parabola (x - p)^2 + f[p], and the answer is the lower envelope
    // of them all. v[0..k] holds the positions of the parabolas on the envelope, and z[k]..z[k +
    // 1] is the stretch where parabola k is lowest, so z needs n + 1 entries.
    const float inf = std::numeric_limits<float>::infinity();
    // The x where the parabolas of q and p cross. Values in f must be finite, since infinity minus
    // infinity would give NaN.
    auto meet = [&](int q, int p) {
        return ((f[q] + static_cast<float>(q) * q) - (f[p] + static_cast<float>(p) * p)) / (2.0f * (q - p));
    };
    int k = 0;
    v[0] = 0;
    z[0] = -inf;
    z[1] = inf;
    for (int q = 1; q < n; ++q) {
        float s = meet(q, v[k]);
        // A crossing at or before the start of the last stretch means that parabola is hidden, so
        // it is popped. With finite f the loop stops at k = 0, because z[0] is minus infinity.
        while (s <= z[k]) {
            --k;
            s = meet(q, v[k]);
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = inf;
    }
    // Second sweep reads the envelope from left to right. For f = {0, 1e20, 0} the middle parabola
    // was popped, positions 0 and 2 meet at x = 1, and d becomes {0, 1, 0}.
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        float dq = static_cast<float>(q - v[k]);
        d[q] = dq * dq + f[v[k]];
    }
}

// Squared distance from every pixel to the nearest pixel where seed is true.
std::vector<float> squaredDistance(const std::vector<char>& seed, int w, int h) {
    // A huge finite number marks pixels without a seed, which keeps the crossing arithmetic in
    // edt1d defined. If there is no seed at all, the results stay near 1e20.
    const float inf = 1e20f;
    std::vector<float> g(seed.size());
    for (size_t i = 0; i < seed.size(); ++i) g[i] = seed[i] ? 0.0f : inf;
    // The scratch buffers serve both passes, so they are sized for the longer side.
    int n = std::max(w, h);
    std::vector<float> f(n), d(n), z(n + 1);
    std::vector<int> v(n);
    // Columns first, then rows over the column results: squared distances add up along the axes,
    // so two 1-D passes give the exact 2-D value.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) f[y] = g[static_cast<size_t>(y) * w + x];
        edt1d(f.data(), d.data(), v.data(), z.data(), h);
        for (int y = 0; y < h; ++y) g[static_cast<size_t>(y) * w + x] = d[y];
    }
    for (int y = 0; y < h; ++y) {
        float* row = &g[static_cast<size_t>(y) * w];
        std::copy(row, row + w, f.begin());
        edt1d(f.data(), d.data(), v.data(), z.data(), w);
        std::copy(d.begin(), d.begin() + w, row);
    }
    return g;
}

// Callback for stb_image_write. context is the output vector, and bytes are appended because the
// data may arrive in several pieces.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    auto* bytes = static_cast<uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

Mask maskMax(const Mask& a, const Mask& b) {
    return combine(a, b, [](float x, float y) { return std::max(x, y); });
}
Mask maskMin(const Mask& a, const Mask& b) {
    return combine(a, b, [](float x, float y) { return std::min(x, y); });
}
// Multiplying keeps soft edges soft: a = 0.8 with b = 0.25 leaves 0.6.
Mask maskCut(const Mask& a, const Mask& b) {
    return combine(a, b, [](float x, float y) { return x * (1.0f - y); });
}
Mask maskScaled(const Mask& a, float factor) {
    Mask r = a;
    for (float& v : r.values()) v *= factor;
    return r;
}

// Pulls each target pixel from (x - dx, y - dy), so positive offsets move the content right and
// down. Content pushed over a border is lost.
Mask maskShifted(const Mask& m, int dx, int dy) {
    Mask r(m.width(), m.height());
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x) r.at(x, y) = m.get(x - dx, y - dy);
    return r;
}

// A box of half-width k has variance k(k + 1)/3, so three passes give k(k + 1). Solving k(k + 1) =
// radius^2 for k and rounding makes radius the approximate standard deviation: radius 2 gives
// 1.56, so k = 2. Below about 0.87 k is 0 and the mask comes back unchanged.
Mask maskBlurred(const Mask& m, float radius) {
    int k = static_cast<int>(std::lround(std::sqrt(radius * radius + 0.25f) - 0.5f));
    if (k <= 0) return m;
    std::vector<float> v = m.values();
    blurRows(v, m.width(), m.height(), k);
    std::vector<float> t = transposed(v, m.width(), m.height());
    blurRows(t, m.height(), m.width(), k);
    Mask r(m.width(), m.height());
    r.values() = transposed(t, m.height(), m.width());
    return r;
}

Mask distanceField(const Mask& m) {
    int w = m.width(), h = m.height();
    std::vector<char> inside(m.values().size()), outside(m.values().size());
    for (size_t i = 0; i < inside.size(); ++i) {
        inside[i] = m.values()[i] >= 0.5f;
        outside[i] = !inside[i];
    }
    // Distances run between pixel centres while the edge lies between two pixels, hence the half
    // pixel taken off below: neighbours on either side of a straight edge get -0.5 and 0.5.
    std::vector<float> toInside = squaredDistance(inside, w, h);
    std::vector<float> toOutside = squaredDistance(outside, w, h);
    Mask r(w, h);
    for (size_t i = 0; i < inside.size(); ++i) {
        // Coverage refines the half-pixel step at the edge itself.
        float edge = 0.5f - m.values()[i];
        r.values()[i] = inside[i] ? std::min(-(std::sqrt(toOutside[i]) - 0.5f), edge)
                                  : std::max(std::sqrt(toInside[i]) - 0.5f, edge);
    }
    return r;
}

Mask maskGrown(const Mask& m, float r) { return grownFromDistance(distanceField(m), r); }

// Puts the new edge where the distance equals r, with a ramp one pixel wide. For r = 2, distances
// 1.5, 2 and 2.5 give coverage 1, 0.5 and 0.
Mask grownFromDistance(const Mask& distance, float r) {
    Mask d = distance;
    for (float& v : d.values()) v = clamp01(r - v + 0.5f);
    return d;
}

Image::Image(int width, int height)
    : w_(width), h_(height), v_(static_cast<size_t>(width) * height * 4, 0.0f) {}

// The straight colour is multiplied by its effective alpha on the way in, and what is already
// there keeps the share 1 - a. x and y must lie inside the image.
void Image::blend(int x, int y, Colour c, float coverage) {
    float a = clamp01(c.a * coverage);
    if (a <= 0.0f) return;
    float* p = px(x, y);
    float k = 1.0f - a;
    p[0] = c.r * a + p[0] * k;
    p[1] = c.g * a + p[1] * k;
    p[2] = c.b * a + p[2] * k;
    p[3] = a + p[3] * k;
}

// Replaces the pixel instead of compositing over it, still storing premultiplied values.
void Image::set(int x, int y, Colour c) {
    float* p = px(x, y);
    p[0] = c.r * c.a;
    p[1] = c.g * c.a;
    p[2] = c.b * c.a;
    p[3] = c.a;
}

// Undoes the premultiplication. A fully transparent pixel has no colour to recover, so it returns
// zeros instead of dividing by zero.
Colour Image::get(int x, int y) const {
    const float* p = px(x, y);
    if (p[3] <= 0.0f) return {0, 0, 0, 0};
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

void fill(Image& img, const Mask& m, Colour c) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            float cov = m.at(x, y);
            if (cov > 0.0f) img.blend(x, y, c, cov);
        }
}

// Clips per pixel, so negative offsets and overhanging sources are fine. Both images are
// premultiplied, which is why one formula serves colour and alpha alike.
void drawImage(Image& dst, const Image& src, int ox, int oy, float opacity) {
    for (int y = 0; y < src.height(); ++y) {
        int ty = oy + y;
        if (ty < 0 || ty >= dst.height()) continue;
        for (int x = 0; x < src.width(); ++x) {
            int tx = ox + x;
            if (tx < 0 || tx >= dst.width()) continue;
            const float* s = src.px(x, y);
            float* d = dst.px(tx, ty);
            float k = 1.0f - s[3] * opacity;
            for (int i = 0; i < 4; ++i) d[i] = s[i] * opacity + d[i] * k;
        }
    }
}

// Averaging premultiplied values keeps transparent pixels from tinting the edges. Sizes divide as
// integers, so a width of 7 at factor 2 gives 3 and the last column is dropped.
Image downsample(const Image& img, int factor) {
    if (factor <= 1) return img;
    Image r(img.width() / factor, img.height() / factor);
    float inv = 1.0f / static_cast<float>(factor * factor);
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i) {
                    const float* p = img.px(x * factor + i, y * factor + j);
                    for (int c = 0; c < 4; ++c) acc[c] += p[c];
                }
            float* d = r.px(x, y);
            for (int c = 0; c < 4; ++c) d[c] = acc[c] * inv;
        }
    return r;
}

Image resized(const Image& img, int width, int height) {
    Image r(width, height);
    // Average whole source blocks when shrinking a lot, then interpolate.
    int factor = std::max(1, std::min(img.width() / std::max(width, 1), img.height() / std::max(height, 1)));
    Image src = factor > 1 ? downsample(img, factor) : img;
    float sx = static_cast<float>(src.width()) / width, sy = static_cast<float>(src.height()) / height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Maps pixel centres to pixel centres and clamps at the borders. Enlarging 2 pixels to
            // 4 samples at 0, 0.25, 0.75 and 1.
            float fx = std::clamp((x + 0.5f) * sx - 0.5f, 0.0f, src.width() - 1.0f);
            float fy = std::clamp((y + 0.5f) * sy - 0.5f, 0.0f, src.height() - 1.0f);
            int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
            int x1 = std::min(x0 + 1, src.width() - 1), y1 = std::min(y0 + 1, src.height() - 1);
            float tx = fx - x0, ty = fy - y0;
            float* d = r.px(x, y);
            for (int c = 0; c < 4; ++c) {
                float top = lerp(src.px(x0, y0)[c], src.px(x1, y0)[c], tx);
                float bottom = lerp(src.px(x0, y1)[c], src.px(x1, y1)[c], tx);
                d[c] = lerp(top, bottom, ty);
            }
        }
    return r;
}

Mask alphaOf(const Image& img) {
    Mask m(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) m.at(x, y) = img.px(x, y)[3];
    return m;
}

std::vector<uint8_t> encodePng(const std::vector<uint8_t>& pixels, int width, int height, int channels) {
    std::vector<uint8_t> out;
    stbi_write_png_to_func(appendBytes, &out, width, height, channels, pixels.data(), width * channels);
    return out;
}

std::vector<uint8_t> encodePng(const Image& img) {
    auto to8 = [](float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); };
    size_t n = static_cast<size_t>(img.width()) * img.height();
    bool opaque = true;
    // Tests the rounded byte, not the float, so an alpha of 0.999 still counts as opaque. The loop
    // ends at the first pixel that is not.
    for (size_t i = 0; i < n && opaque; ++i) opaque = to8(img.px(0, 0)[i * 4 + 3]) == 255;
    // Opaque pictures are stored without an alpha channel.
    int channels = opaque ? 3 : 4;
    std::vector<uint8_t> bytes(n * channels);
    for (size_t i = 0; i < n; ++i) {
        const float* p = img.px(0, 0) + i * 4;
        uint8_t* o = &bytes[i * channels];
        float a = clamp01(p[3]);
        // Avoids dividing by zero below and gives invisible pixels fixed bytes.
        if (a <= 0.0f) {
            std::fill(o, o + channels, uint8_t{0});
            continue;
        }
        o[0] = to8(p[0] / a);
        o[1] = to8(p[1] / a);
        o[2] = to8(p[2] / a);
        if (!opaque) o[3] = to8(a);
    }
    return encodePng(bytes, img.width(), img.height(), channels);
}

namespace sd {

// Keeps the smallest squared distance to any edge and takes one square root at the end. The sign
// flips at each edge crossed by a horizontal ray from the point, so an odd number of crossings
// means inside. The outline closes itself, as j starts at the last point. An empty list yields a
// huge positive distance.
float polygon(float x, float y, const std::vector<float>& pts) {
    size_t n = pts.size() / 2;
    float d = std::numeric_limits<float>::max();
    float s = 1.0f;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        float ax = pts[2 * i], ay = pts[2 * i + 1], bx = pts[2 * j], by = pts[2 * j + 1];
        float ex = bx - ax, ey = by - ay, wx = x - ax, wy = y - ay;
        float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        float qx = wx - ex * t, qy = wy - ey * t;
        d = std::min(d, qx * qx + qy * qy);
        // The edge spans y half-open, including one end and excluding the other, so a vertex
        // shared by two edges is not counted twice. c3 tells on which side of the edge the point
        // lies; its required value depends on whether the edge runs up or down.
        bool c1 = y >= ay, c2 = y<by, c3 = ex * wy> ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// Emits 2n vertices pi / n apart, alternating outer and inner radius; five points give 10 vertices
// at 36 degree steps. Starting at -pi / 2 points up because y grows downwards.
std::vector<float> starPoints(float cx, float cy, float ro, float ri, int n, float rotation) {
    std::vector<float> pts;
    const float pi = 3.14159265358979f;
    for (int i = 0; i < 2 * n; ++i) {
        float ang = rotation - pi / 2 + pi * i / n;
        float r = i % 2 == 0 ? ro : ri;
        pts.push_back(cx + r * std::cos(ang));
        pts.push_back(cy + r * std::sin(ang));
    }
    return pts;
}

}  // namespace sd

Canvas::Canvas(int width, int height, int ss)
    : w_(width), h_(height), ss_(ss), img_(width * ss, height * ss) {}

// Rows above y0 keep the top colour and rows below y1 the bottom one, through the clamp. y0 and y1
// must differ, as their difference is the divisor.
void Canvas::fillVertical(const Mask& m, Colour top, Colour bottom, float y0, float y1) {
    fillWith(m, [&](float, float y) { return mix(top, bottom, clamp01((y - y0) / (y1 - y0))); });
}

// Composites over what is already drawn, so call it before filling the shape itself. The offset is
// rounded to whole image pixels.
void Canvas::shadow(const Mask& m, float dx, float dy, float blur, Colour c) {
    fill(blurred(shifted(m, dx, dy), blur), c);
}

}  // namespace th::artgen
