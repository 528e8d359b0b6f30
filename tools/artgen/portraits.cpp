/*
 * Draws ten sender portraits as 128x128 sprites from one shared routine. Each Look row supplies
 * colours, a hair style and accessories, and portrait paints them from back to front: background,
 * rear hair, body, head, beard, front hair and facial features. Later fills cover earlier ones, so
 * the order of the steps decides what is visible. Shapes are signed distances, negative inside,
 * which lets std::min join them and a subtraction enlarge them.
 */
#include "tools/artgen/sprite_kit.h"

namespace th::artgen {

namespace {

enum class Hair { Short, Long, Bun, Curly, Bald, Bob, Spiky, Ponytail, Afro, SidePart };

// The colours are packed values handed to hex() when drawing.
struct Look {
    uint32_t background, skin, hair, shirt;
    Hair style;
    bool glasses, beard, earrings;
};

// The row index is the number in the resource name, so reordering rows gives existing senders new
// faces.
const Look kLooks[10] = {
    {0xffb4a2, 0xf9d3b4, 0x3b2a20, 0x4d96ff, Hair::Short, false, false, false},
    {0xa0c4ff, 0xe0ac69, 0x15141a, 0xff6b6b, Hair::Long, false, false, true},
    {0xb9fbc0, 0x8d5524, 0x1b1513, 0xffb84d, Hair::Bun, false, false, false},
    {0xffd6a5, 0xffdbac, 0xb5562c, 0x6bcb77, Hair::Curly, true, false, false},
    {0xcdb4db, 0xc68642, 0x3a2a22, 0x2c73d2, Hair::Bald, false, true, false},
    {0x9bf6ff, 0xf1c27d, 0xe3b04b, 0xc34a36, Hair::Bob, false, false, true},
    {0xfdf0a0, 0xa86b45, 0x222222, 0x00b39a, Hair::Spiky, false, false, false},
    {0xffc6ff, 0xf3cfb3, 0x6b3e26, 0x845ec2, Hair::Ponytail, false, false, false},
    {0xcaffbf, 0x6f4425, 0x1c1c1c, 0xff9671, Hair::Afro, false, false, true},
    {0xbdb2ff, 0xe8b48f, 0xd9d2c5, 0x4b6584, Hair::SidePart, true, true, false},
};

void portrait(Canvas& c, const Look& l) {
    // line is the skin darkened, used for the outline round the head and ears.
    const Colour skin = hex(l.skin), hair = hex(l.hair), line = shade(hex(l.skin), 0.72f);
    // A disc of radius 62 in a canvas of 128, which leaves a margin of two units. Parts that may
    // reach beyond it go through inClip.
    Mask clip = c.shape([](float x, float y) { return sd::circle(x, y, 64, 64, 62); });
    auto inClip = [&](const Mask& m) { return maskMin(m, clip); };
    // Half-planes: everything above the row y0, and everything below it.
    auto upTo = [&](float y0) { return c.shape([=](float, float y) { return y - y0; }); };
    // y grows downwards, so y0 - y is negative, and therefore inside, below the row; upTo is the
    // reverse.
    auto from = [&](float y0) { return c.shape([=](float, float y) { return y0 - y; }); };

    c.fillWith(clip, [&](float x, float y) {
        // The light sits up and to the left: brightest at (50, 40) and darkest from 90 units away,
        // for instance at (104, 112).
        float d = len2d(x - 50, y - 40) / 90;
        return mix(shade(hex(l.background), 1.08f), shade(hex(l.background), 0.9f), clamp01(d));
    });

    // Hair that falls behind the head.
    Mask back = c.empty();
    if (l.style == Hair::Long)
        back = c.shape([](float x, float y) { return sd::box(x, y, 64, 80, 37, 36, 20); });
    if (l.style == Hair::Bob)
        back = maskMin(c.shape([](float x, float y) { return sd::box(x, y, 64, 64, 38, 30, 22); }), upTo(94));
    if (l.style == Hair::Afro) back = c.shape([](float x, float y) { return sd::circle(x, y, 64, 50, 45); });
    if (l.style == Hair::Ponytail)
        back = c.shape([](float x, float y) { return sd::ellipse(x, y, 99, 74, 11, 24); });
    if (l.style == Hair::Bun) back = c.shape([](float x, float y) { return sd::circle(x, y, 64, 22, 14); });
    // Outlines are made by filling a slightly grown copy in a darker shade and then the shape
    // itself on top, leaving a rim of 1.5 units. The same pair of fills recurs for the body, face
    // and front hair.
    c.fill(inClip(c.grown(back, 1.5f)), shade(hair, 0.7f));
    c.fill(inClip(back), hair);

    // The ellipse's centre lies below the canvas, so only its upper part shows, as shoulders
    // starting at y = 100, where the gradient begins too.
    Mask body = c.shape([](float x, float y) { return sd::ellipse(x, y, 64, 142, 54, 42); });
    c.fill(inClip(c.grown(body, 1.5f)), shade(hex(l.shirt), 0.7f));
    c.fillVertical(inClip(body), hex(l.shirt), shade(hex(l.shirt), 0.85f), 100, 128);
    Mask neck = c.shape([](float x, float y) { return sd::box(x, y, 64, 96, 11, 14, 5); });
    c.fill(inClip(neck), shade(skin, 0.88f));
    // Corner points as x, y pairs: a triangle pointing down. Subtracting 1 from its distance
    // enlarges it by a unit and softens the corners.
    std::vector<float> collar = {52, 104, 76, 104, 64, 118};
    c.fill(inClip(c.shape([&](float x, float y) { return sd::polygon(x, y, collar) - 1; })),
           shade(skin, 0.88f));

    Mask ears = c.shape(
        [](float x, float y) { return std::min(sd::circle(x, y, 34, 64, 7), sd::circle(x, y, 94, 64, 7)); });
    Mask head = c.shape([](float x, float y) { return sd::ellipse(x, y, 64, 60, 30, 34); });
    // Head and ears are merged before outlining, so no line runs between them.
    Mask face = maskMax(head, ears);
    c.fill(c.grown(face, 1.5f), line);
    c.fill(face, skin);
    if (l.earrings)
        c.fill(c.shape([](float x, float y) {
            return std::min(sd::circle(x, y, 34, 73, 3), sd::circle(x, y, 94, 73, 3));
        }),
               hex(0xffcf40));

    if (l.beard) {
        // The lower part of an ellipse, cut off above y = 66, with an opening at (64, 77) for the
        // mouth. The smile drawn later spans about y = 74 to 80 and so falls inside that opening.
        Mask beard = maskCut(
            maskMin(c.shape([](float x, float y) { return sd::ellipse(x, y, 64, 76, 30, 20); }), from(66)),
            c.shape([](float x, float y) { return sd::ellipse(x, y, 64, 77, 9, 4); }));
        // Limiting it to head keeps the beard off the ears and within the face.
        c.fill(maskMin(beard, head), hair);
    }

    // Hair on top of the head.
    Mask front = c.empty();
    // Each style has a case, and there is no default: a new Hair value without one would leave
    // front empty.
    switch (l.style) {
        case Hair::Short:
        case Hair::Ponytail:
        case Hair::Bun:
            // A cap of hair cut straight at y = 52 keeps the forehead and eyes free; two small
            // boxes at the temples then join it to the sides.
            front = maskMin(c.shape([](float x, float y) { return sd::ellipse(x, y, 64, 42, 33, 21); }),
                            upTo(52));
            front = maskMax(front, c.shape([](float x, float y) {
                return std::min(sd::box(x, y, 35, 52, 4, 9, 3), sd::box(x, y, 93, 52, 4, 9, 3));
            }));
            break;
        case Hair::Long:
            front = maskMin(c.shape([](float x, float y) {
                return std::min(sd::ellipse(x, y, 64, 40, 34, 20), sd::ellipse(x, y, 48, 48, 18, 10));
            }),
                            upTo(56));
            break;
        case Hair::Curly:
            front = c.shape([](float x, float y) {
                float d = 1e9f;
                for (int i = 0; i <= 8; ++i) {
                    // Nine circles along the upper half of an ellipse, from angle pi to two pi.
                    // Sine is negative there, which is up on the canvas: i = 0 gives (34, 52), i =
                    // 4 about (64, 26) and i = 8 (94, 52).
                    float a = 3.14159f * (1.0f + i / 8.0f);
                    d = std::min(d, sd::circle(x, y, 64 + 30 * std::cos(a), 52 + 26 * std::sin(a), 10));
                }
                return std::min(d, sd::ellipse(x, y, 64, 36, 26, 12));
            });
            break;
        case Hair::Bald:
            // Only two patches beside the head, at x = 36 and 92; the crown stays bare.
            front = c.shape([](float x, float y) {
                return std::min(sd::ellipse(x, y, 36, 54, 3.5f, 7), sd::ellipse(x, y, 92, 54, 3.5f, 7));
            });
            break;
        case Hair::Bob:
            front = maskMin(c.shape([](float x, float y) {
                return std::min(sd::ellipse(x, y, 64, 40, 34, 20), sd::box(x, y, 64, 46, 31, 6, 3));
            }),
                            upTo(53));
            break;
        case Hair::Spiky: {
            // Nine x, y pairs: four tips at y = 22, 16, 14 and 20 with valleys between them,
            // closed along y = 50. The cap joined below fills in the hair under the spikes.
            std::vector<float> spikes = {30, 50, 34, 22, 44, 36, 52, 16, 62,
                                         32, 72, 14, 80, 32, 92, 20, 96, 50};
            front =
                maskMax(c.shape([&](float x, float y) { return sd::polygon(x, y, spikes) - 2; }),
                        maskMin(c.shape([](float x, float y) { return sd::ellipse(x, y, 64, 44, 32, 18); }),
                                upTo(50)));
            break;
        }
        case Hair::Afro:
            front = maskMin(c.shape([](float x, float y) { return sd::ellipse(x, y, 64, 34, 30, 12); }),
                            upTo(44));
            break;
        case Hair::SidePart:
            // Two unequal ellipses, the large one left of centre and the small one on the right,
            // make the parting off-centre.
            front = maskMin(c.shape([](float x, float y) {
                return std::min(sd::ellipse(x, y, 58, 41, 34, 19), sd::ellipse(x, y, 84, 46, 16, 10));
            }),
                            upTo(54));
            break;
    }
    c.fill(inClip(c.grown(front, 1.5f)), shade(hair, 0.7f));
    c.fill(inClip(front), hair);
    // A thin sheen along the top of the hair.
    Mask sheen = maskMin(front, c.shape([](float x, float y) { return sd::ring(x, y, 64, 58, 30, 2.5f); }));
    // x - 64 is negative on the left half, so the sheen shows on that side alone. It is a narrow
    // ring intersected with front, so it cannot spill onto skin.
    c.fill(inClip(maskMin(sheen, c.shape([](float x, float) { return x - 64; }))), hex(0xffffff, 0.22f));

    // The face: brows, eyes with a glint, rosy cheeks, a smile.
    Colour brow = shade(hair, l.style == Hair::SidePart ? 0.8f : 0.9f);
    c.fill(c.shape([](float x, float y) {
        return std::min(sd::capsule(x, y, 46, 53, 56, 51.5f, 1.7f),
                        sd::capsule(x, y, 72, 51.5f, 82, 53, 1.7f));
    }),
           brow);
    Mask eyes = c.shape([](float x, float y) {
        return std::min(sd::ellipse(x, y, 52, 62, 3.6f, 4.6f), sd::ellipse(x, y, 76, 62, 3.6f, 4.6f));
    });
    c.fill(eyes, hex(0x2b2530));
    // Both glints are shifted the same way from their eye's centre, up and to the right, as from a
    // single light.
    c.fill(c.shape([](float x, float y) {
        return std::min(sd::circle(x, y, 53.3f, 60.6f, 1.3f), sd::circle(x, y, 77.3f, 60.6f, 1.3f));
    }),
           hex(0xffffff));
    if (l.glasses) {
        // The rings share the eyes' centres, and with radius 9 their inner edges lie at x = 61 and
        // 67, exactly where the bridge starts and ends.
        c.fill(c.shape([](float x, float y) {
            return std::min({sd::ring(x, y, 52, 62, 9, 1.6f), sd::ring(x, y, 76, 62, 9, 1.6f),
                             sd::capsule(x, y, 61, 61, 67, 61, 1.4f)});
        }),
               hex(0x2b2530));
    }
    // Blurring the discs before filling them translucently gives the blush a soft edge.
    c.fill(c.blurred(c.shape([](float x, float y) {
        return std::min(sd::circle(x, y, 45, 73, 5.5f), sd::circle(x, y, 83, 73, 5.5f));
    }),
                     2),
           hex(0xff7a8a, 0.35f));
    c.fill(c.shape([](float x, float y) { return sd::capsule(x, y, 64, 66, 63, 70, 1.6f); }),
           shade(skin, 0.82f));
    // The part of a circle below y = 74 gives an upturned arc. It comes after the beard, which
    // would otherwise be painted over its ends.
    Mask smile = maskMin(c.shape([](float x, float y) { return sd::ring(x, y, 64, 70, 9, 1.8f); }), from(74));
    c.fill(smile, hex(0x8a3540));
}

}  // namespace

void addPortraits(std::vector<Resource>& out) {
    // The bound must match the size of kLooks. i is captured by value because the drawing lambda
    // is stored and may run after the loop has ended.
    for (int i = 0; i < 10; ++i)
        out.push_back(spriteResource("Senders/" + std::to_string(i), 128, 128,
                                     [i](Canvas& c) { portrait(c, kLooks[i]); }));
}

}  // namespace th::artgen
