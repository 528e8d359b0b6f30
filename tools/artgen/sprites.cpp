/*
 * Builds the game's flat 2D art in code: every entry pairs a path with a function that paints on a
 * Canvas and yields PNG bytes when it is run. Shapes are signed distance functions, negative
 * inside, which a Canvas turns into masks; std::min of two distances joins shapes and std::max
 * intersects them. Painting goes from back to front, so the order of fills decides what stays
 * visible. UI parts are white or pale so that they can be tinted, while objects such as the coin
 * or the mop carry their own colours, outline and shadow. Coordinates are design pixels with y
 * growing downwards.
 */
#include "tools/artgen/sprite_kit.h"

namespace th::artgen {

// Nothing is drawn here. The lambda copies the size, the factor and `draw`, so the resource owns
// all it needs when it runs later. Since [=] captures just the names used in the body, the
// moved-from `path` is not among them.
Resource spriteResource(std::string path, int width, int height, std::function<void(Canvas&)> draw, int ss) {
    return {std::move(path), Kind::Png, [=] {
                Canvas c(width, height, ss);
                draw(c);
                return encodePng(c.result());
            }};
}

void cartoon(Canvas& c, const Mask& shape, Colour top, Colour bottom, float y0, float y1, Colour outline,
             float outlineWidth) {
    // The shadow is cast by the grown shape, as one cast by `shape` itself would lie mostly under
    // the outline. The fill then covers the middle of the outline colour and leaves a band
    // outlineWidth wide. With a width of 4 the shadow drops by 4 * 0.9 + 1.5 = 5.1 px, so a sprite
    // needs that much room below its outline.
    Mask outer = c.grown(shape, outlineWidth);
    c.shadow(outer, 0, outlineWidth * 0.9f + 1.5f, 2.5f, hex(0x000000, 0.28f));
    c.fill(outer, outline);
    c.fillVertical(shape, top, bottom, y0, y1);
}

void gloss(Canvas& c, const Mask& shape, float y0, float y1, float strength) {
    // Full strength down to y0, then a smooth fall to nothing at y1. For the star, 0.45 at y = 20
    // becomes 0.225 at y = 44 and 0 at y = 68.
    c.fillWith(shape,
               [&](float, float y) { return hex(0xffffff, strength * (1.0f - smoothstep(y0, y1, y))); });
}

Mask checkMark(const Canvas& c, float x0, float y0, float x1, float y1, float thickness) {
    float w = x1 - x0, h = y1 - y0;
    // The three points are fractions of the box: start, low corner, long upper end. For the box
    // (14, 18)-(114, 110) they are (20, 68.6), (52, 97.1) and (108, 32.7). `thickness` is the
    // radius of the strokes, so they are twice as wide and their round ends go past these points:
    // with 11 the right end reaches x = 119, which the canvas must have room for.
    float ax = x0 + 0.06f * w, ay = y0 + 0.55f * h;
    float bx = x0 + 0.38f * w, by = y0 + 0.86f * h;
    float cx = x0 + 0.94f * w, cy = y0 + 0.16f * h;
    return c.shape([&](float x, float y) {
        return std::min(sd::capsule(x, y, ax, ay, bx, by, thickness),
                        sd::capsule(x, y, bx, by, cx, cy, thickness));
    });
}

namespace {

const Colour kWhite = hex(0xffffff);

// A white icon from the icon font, for the UI to tint.
Resource whiteIcon(const std::string& path, int codepoint) {
    // The codepoint is captured by value because the drawing runs after whiteIcon has returned.
    // The glyph's box leaves a 12 px margin on each side of the 128 px sprite.
    return spriteResource(path, 128, 128, [codepoint](Canvas& c) {
        c.fill(glyphMask(c, codepoint, 12, 12, 116, 116), kWhite);
    });
}

void panel(Canvas& c) {
    // The box takes its centre, half extents and corner radius, so this one fills the whole 128 px
    // canvas with corners of 36 px.
    c.fill(c.shape([](float x, float y) { return sd::box(x, y, 64, 64, 64, 64, 36); }), kWhite);
}

// A white pill with a slightly darker lip along its bottom, which keeps its look when tinted.
void button(Canvas& c) {
    float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    Mask lip = c.shape([&](float x, float y) { return sd::box(x, y, w / 2, h / 2, w / 2, h / 2, 44); });
    // Moving the centre up by 4 and cutting the half height by 4 keeps the top edge in place and
    // lifts the bottom by 8. At 256 x 112 the face covers y = 0 to 104, and the lip shows in the
    // last 8 px.
    Mask face =
        c.shape([&](float x, float y) { return sd::box(x, y, w / 2, h / 2 - 4, w / 2, h / 2 - 4, 44); });
    c.fill(lip, hex(0xbdbdbd));
    c.fillVertical(face, kWhite, hex(0xeeeeee), 0, h - 8);
}

void circle(Canvas& c) {
    // Radius 63 rather than 64 leaves a pixel for the smoothed edge, which would otherwise be cut
    // flat at the border.
    c.fill(c.shape([](float x, float y) { return sd::circle(x, y, 64, 64, 63); }), kWhite);
}

void joystickBase(Canvas& c) {
    c.fill(c.shape([](float x, float y) { return sd::circle(x, y, 128, 128, 124); }), hex(0xffffff, 0.22f));
    c.fill(c.shape([](float x, float y) { return sd::ring(x, y, 128, 128, 120, 4); }), hex(0xffffff, 0.75f));
    c.fill(c.shape([](float x, float y) { return sd::ring(x, y, 128, 128, 60, 2); }), hex(0xffffff, 0.3f));
    // A chevron towards each of the four directions.
    for (int k = 0; k < 4; ++k) {
        // Quarter turns starting at the right; with y downwards, k = 1 points down. (dx, dy) is
        // the direction and (px, py) is 14 px at right angles to it. For k = 1 the tip is (128,
        // 228) and the arms end at (114, 210) and (142, 210).
        float ang = k * 1.5707963f;
        float dx = std::cos(ang), dy = std::sin(ang);
        float tipX = 128 + dx * 100, tipY = 128 + dy * 100;
        float baseX = 128 + dx * 82, baseY = 128 + dy * 82;
        float px = -dy * 14, py = dx * 14;
        c.fill(c.shape([&](float x, float y) {
            return std::min(sd::capsule(x, y, tipX, tipY, baseX + px, baseY + py, 4.5f),
                            sd::capsule(x, y, tipX, tipY, baseX - px, baseY - py, 4.5f));
        }),
               hex(0xffffff, 0.8f));
    }
}

void joystickHandle(Canvas& c) {
    // The centre sits at y = 62, not 64, to leave room for the shadow: the disc ends at 116 and
    // its shadow is shifted 4 px further down.
    Mask disc = c.shape([](float x, float y) { return sd::circle(x, y, 64, 62, 54); });
    c.shadow(disc, 0, 4, 5, hex(0x000000, 0.3f));
    c.fillVertical(disc, kWhite, hex(0xdcdcdc), 8, 116);
    c.fill(c.shape([](float x, float y) { return sd::ring(x, y, 64, 62, 38, 2.5f); }), hex(0xc8c8c8, 0.8f));
    gloss(c, c.shape([](float x, float y) { return sd::ellipse(x, y, 64, 36, 34, 18); }), 18, 54, 0.6f);
}

void coin(Canvas& c) {
    Mask rim = c.shape([](float x, float y) { return sd::circle(x, y, 64, 62, 54); });
    cartoon(c, rim, hex(0xffc93c), hex(0xe08e0b), 8, 116, hex(0x9a5b06), 4);
    Mask face = c.shape([](float x, float y) { return sd::circle(x, y, 64, 62, 44); });
    // The gradient is centred up and to the left of the coin's middle, which puts the highlight
    // there. The farthest point of the face is about 15.6 + 44 = 59.6 px from that centre, so
    // dividing by 60 just spans both colours.
    c.fillWith(face, [](float x, float y) {
        float d = len2d(x - 54, y - 50) / 60;
        return mix(hex(0xffe98a), hex(0xf5b52a), clamp01(d));
    });
    c.fill(c.shape([](float x, float y) { return sd::ring(x, y, 64, 62, 44, 1.6f); }), hex(0xd98f14));
    auto starPts = sd::starPoints(64, 64, 25, 11, 5);
    // Taking 2 off the distance widens the star by 2 px and rounds its points.
    Mask star = c.shape([&](float x, float y) { return sd::polygon(x, y, starPts) - 2; });
    // The dark copy below and the light copy above go down first; the star then hides all but a
    // sliver of each, which makes it look raised.
    c.fill(c.shifted(c.grown(star, 1), 0, 2.5f), hex(0xb86e08));
    c.fill(c.shifted(star, 0, -1.5f), hex(0xfff6c8));
    c.fillVertical(star, hex(0xffd65a), hex(0xf0a020), 40, 88);
    gloss(c, c.shape([](float x, float y) { return sd::ellipse(x, y, 50, 34, 24, 12); }), 22, 46, 0.5f);
}

Mask starShape(const Canvas& c, float cx, float cy, float r) {
    // The points stop at 0.9 r and the rounding adds 0.1 r, so the tips reach r. For r = 56 that
    // is 50.4 + 5.6.
    auto pts = sd::starPoints(cx, cy, r * 0.9f, r * 0.46f, 5);
    return c.shape([&](float x, float y) { return sd::polygon(x, y, pts) - r * 0.1f; });
}

void star(Canvas& c) {
    Mask s = starShape(c, 64, 68, 56);
    cartoon(c, s, hex(0xffe45c), hex(0xffa41b), 12, 116, hex(0xc46a00), 4);
    // The gloss is cut to the star, or the ellipse would also whiten the gaps between its arms.
    Mask inner = maskMin(s, c.shape([](float x, float y) { return sd::ellipse(x, y, 64, 46, 40, 26); }));
    gloss(c, inner, 20, 68, 0.45f);
}

void starEmpty(Canvas& c) {
    // Same shape and place as in star(), so the empty and the full star line up when one replaces
    // the other.
    Mask s = starShape(c, 64, 68, 56);
    cartoon(c, s, hex(0xeae6df), hex(0xcfc8be), 12, 116, hex(0x9c948a), 4);
    // A negative growth shrinks the star by 9 px. The darker copy, raised by 2, stays visible
    // along the upper edges and makes the middle look sunken, the reverse of the coin's star.
    Mask inner = c.grown(s, -9);
    c.fill(c.shifted(inner, 0, -2), hex(0xb9b1a6, 0.5f));
    c.fillVertical(inner, hex(0xdcd6cd), hex(0xe8e3dc), 20, 110);
}

void check(Canvas& c) { c.fill(checkMark(c, 14, 18, 114, 110, 11), kWhite); }

void taskRow(Canvas& c) {
    float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    c.fill(c.shape([&](float x, float y) { return sd::box(x, y, w / 2, h / 2, w / 2, h / 2, 22); }),
           hex(0xd6d6d6));
    // At a height of 88 the white part covers y = 0 to 84, leaving a 4 px grey lip at the bottom.
    c.fill(c.shape([&](float x, float y) { return sd::box(x, y, w / 2, h / 2 - 2, w / 2, h / 2 - 2, 22); }),
           kWhite);
}

void taskDone(Canvas& c) {
    float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    c.fill(c.shape([&](float x, float y) { return sd::box(x, y, w / 2, h / 2, w / 2, h / 2, 22); }),
           hex(0x5cbf76));
    // At 480 x 64 the pale face covers x = 4 to 476 and y = 4 to 58, so the green behind it shows
    // as a border of 4 px, and 6 px at the bottom.
    c.fillVertical(
        c.shape([&](float x, float y) { return sd::box(x, y, w / 2, h / 2 - 1, w / 2 - 4, h / 2 - 5, 19); }),
        hex(0xeefbf0), hex(0xd7f3dc), 0, h);
    // The tick sits at the right end, clear of the count, and as tall as the row drawn from this sprite
    // (64 px, as tall as the sprite: the sliced middle does not squash it into an ellipse).
    float cx = w - 42, cy = h / 2, r = 21;
    // The disc spans x = 417 to 459 and y = 11 to 53 on the 480 px sprite, inside the pale face.
    // Its place is measured from the right edge, so it follows a change of width.
    Mask disc = c.shape([&](float x, float y) { return sd::circle(x, y, cx, cy, r); });
    c.shadow(disc, 0, 2, 2, hex(0x1f7a3a, 0.35f));
    c.fillVertical(disc, hex(0x6fd68a), hex(0x3da85a), cy - r, cy + r);
    c.fill(checkMark(c, cx - 12, cy - 11, cx + 12, cy + 11, 4.0f), kWhite);
}

void hand(Canvas& c) {
    // The glyph serves as an ordinary mask here. Its box stops short of the borders to make room
    // for the 4 px outline and the shadow under it.
    Mask m = glyphMask(c, icon::kBackHand, 18, 14, 110, 112);
    cartoon(c, m, hex(0xffdcc0), hex(0xf1ac80), 14, 112, hex(0xa85d36), 4);
    gloss(c, m, 14, 70, 0.25f);
}

// A string mop: a wooden handle into a blue socket, with soft cotton strands hanging from it.
void mop(Canvas& c) {
    Mask handle = c.shape([](float x, float y) { return sd::capsule(x, y, 100, 10, 62, 70, 5.5f); });
    Mask socket = c.shape([](float x, float y) { return sd::box(x, y, 58, 78, 20, 9, 6); });
    struct Strand {
        // A strand runs from (x0, 84) to (x1, y1) through a midpoint pushed sideways by `bend`.
        float x0, x1, y1, bend;
    };
    std::vector<Strand> strands;
    for (int k = 0; k < 9; ++k) {
        float x0 = 42 + k * 4.0f;
        float spread = (k - 4) * 6.5f;
        // The strands fan out and the middle one hangs lowest. k = 0 goes from x = 42 to x = 32
        // and ends at y = 110; k = 4 drops straight from 58 to y = 116. Alternating the bend keeps
        // neighbours from running parallel.
        strands.push_back({x0, 58 + spread, 116 - std::fabs(k - 4.0f) * 1.5f, (k % 2 ? 3.0f : -3.0f)});
    }
    auto strandShape = [&](const Strand& s, float r) {
        float mx = (s.x0 + s.x1) / 2 + s.bend, my = (86 + s.y1) / 2;
        return c.shape([&, mx, my](float x, float y) {
            return std::min(sd::capsule(x, y, s.x0, 84, mx, my, r), sd::capsule(x, y, mx, my, s.x1, s.y1, r));
        });
    };
    Mask head = c.empty();
    for (const Strand& s : strands) head = maskMax(head, strandShape(s, 5.5f));
    Mask all = maskMax(maskMax(handle, socket), head);
    // One outline is grown around the union of the parts. Calling cartoon() for each part would
    // draw dark lines where they join.
    Mask outer = c.grown(all, 3.5f);
    c.shadow(outer, 0, 4, 2.5f, hex(0x000000, 0.28f));
    c.fill(outer, hex(0x3f5a72));
    c.fillVertical(handle, hex(0xe0aa70), hex(0xb97c45), 10, 80);
    c.fill(c.shape([](float x, float y) { return sd::capsule(x, y, 97, 12, 66, 62, 1.5f); }),
           hex(0xffffff, 0.45f));
    c.fill(head, hex(0x3f5a72));
    // The cores are thinner than the 5.5 px head, which leaves a dark rim around it. They are
    // still 8.6 px wide with tips only 6.5 px apart, so they overlap, and the two alternating
    // tints tell them apart.
    for (size_t k = 0; k < strands.size(); ++k)
        c.fillVertical(strandShape(strands[k], 4.3f), hex(0xf7fbfd), k % 2 ? hex(0xbcd4e6) : hex(0xcfe0ec),
                       84, 118);
    // Painted after the handle and the strands because it covers y = 69 to 87 and so hides the
    // handle's lower end and the strands' roots.
    c.fillVertical(socket, hex(0x8fd0ff), hex(0x3d8fd1), 68, 88);
    c.fill(c.shape([](float x, float y) { return sd::capsule(x, y, 44, 73, 72, 73, 1.5f); }),
           hex(0xffffff, 0.5f));
    // Drops of water.
    for (auto [dx, dy] : {std::pair{20.0f, 104.0f}, std::pair{106.0f, 110.0f}, std::pair{96.0f, 92.0f}}) {
        Mask drop = c.shape([&](float x, float y) {
            // A round drop with a pointed top. The 1.5 comes off the capsule alone, giving it a
            // radius of 2.5: for the drop at (20, 104) the circle covers y = 99.5 to 108.5 and the
            // tip reaches 93.5.
            return std::min(sd::circle(x, y, dx, dy, 4.5f),
                            sd::capsule(x, y, dx, dy - 8, dx, dy - 2, 1.0f) - 1.5f);
        });
        c.fill(c.grown(drop, 1.5f), hex(0x2f78b5));
        c.fill(drop, hex(0x8fd0ff));
    }
}

void trowel(Canvas& c) {
    // Corners as a flat list of x, y pairs, in order around the outline.
    std::vector<float> blade = {14, 90, 92, 70, 114, 92, 36, 114};
    Mask bladeM = c.shape([&](float x, float y) { return sd::polygon(x, y, blade) - 3; });
    Mask post = c.shape([](float x, float y) { return sd::capsule(x, y, 64, 88, 68, 56, 4); });
    Mask grip = c.shape([](float x, float y) { return sd::capsule(x, y, 38, 56, 98, 40, 10); });
    Mask all = maskMax(maskMax(bladeM, post), grip);
    Mask outer = c.grown(all, 3.5f);
    c.shadow(outer, 0, 4, 2.5f, hex(0x000000, 0.28f));
    c.fill(outer, hex(0x36414c));
    c.fillVertical(bladeM, hex(0xf4f8fb), hex(0x9eb0be), 70, 114);
    c.fill(c.shape([&](float x, float y) { return sd::capsule(x, y, 24, 92, 88, 76, 1.6f); }),
           hex(0xffffff, 0.6f));
    // A dab of fresh plaster on the blade.
    Mask dab = c.shape([](float x, float y) {
        return std::min(sd::ellipse(x, y, 78, 90, 16, 8), sd::ellipse(x, y, 90, 94, 10, 6));
    });
    c.fill(c.grown(dab, 1.5f), hex(0xb8ab97));
    c.fillVertical(dab, hex(0xfbf6ec), hex(0xe4d9c7), 82, 100);
    c.fill(post, hex(0x7c8893));
    // The grip comes last to cover the top of the post, which ends inside it.
    c.fillVertical(grip, hex(0xff9a5c), hex(0xe0602a), 30, 66);
    c.fill(c.shape([](float x, float y) { return sd::capsule(x, y, 44, 50, 92, 37, 2.2f); }),
           hex(0xffffff, 0.45f));
}

void bucket(Canvas& c) {
    std::vector<float> body = {26, 46, 102, 46, 92, 116, 36, 116};
    Mask bodyM = c.shape([&](float x, float y) { return sd::polygon(x, y, body) - 3; });
    Mask rim = c.shape([](float x, float y) { return sd::box(x, y, 64, 46, 42, 7, 7); });
    // The second distance, y - 46, is negative above that line, so the intersection keeps only the
    // upper arc of the ring as the handle.
    Mask handleM = maskMin(c.shape([](float x, float y) { return sd::ring(x, y, 64, 48, 36, 3.2f); }),
                           c.shape([](float, float y) { return y - 46; }));
    Mask all = maskMax(maskMax(bodyM, rim), handleM);
    Mask outer = c.grown(all, 3.5f);
    c.shadow(outer, 0, 4, 2.5f, hex(0x000000, 0.28f));
    c.fill(outer, hex(0x1e4a72));
    c.fill(handleM, hex(0xb4c0cc));
    c.fillWith(bodyM, [](float x, float) {
        // Runs from light at x = 30 to dark at x = 98, so the flat body reads as round.
        float t = clamp01((x - 30) / 68);
        return mix(hex(0x7cc4f7), hex(0x2f7fc4), t);
    });
    for (float y0 : {64.0f, 98.0f})
        c.fill(c.shape([&](float x, float y) {
            // The hoop's box is wider than the bucket; intersecting it with the body's polygon
            // makes its ends follow the slanted sides.
            return std::max(sd::box(x, y, 64, y0, 50, 2.5f), sd::polygon(x, y, body));
        }),
               hex(0x2a6aa6, 0.6f));
    // Drawn over the handle's cut ends at y = 46, since the rim covers y = 39 to 53. The plaster
    // ellipse after it is smaller, so a lip of the rim stays visible.
    c.fill(rim, hex(0x9fd6fb));
    Mask plaster = c.shape([](float x, float y) { return sd::ellipse(x, y, 64, 45, 35, 4.5f); });
    c.fill(plaster, hex(0xf6f0e4));
    c.fill(c.shape([](float x, float y) { return sd::capsule(x, y, 34, 66, 38, 104, 2.5f); }),
           hex(0xffffff, 0.4f));
}

void badge(Canvas& c) {
    Mask outer = c.shape([](float x, float y) { return sd::circle(x, y, 32, 31, 28); });
    c.shadow(outer, 0, 2, 2, hex(0x000000, 0.3f));
    c.fill(outer, kWhite);
    // Radius 23 inside 28 leaves a white ring 5 px wide.
    Mask inner = c.shape([](float x, float y) { return sd::circle(x, y, 32, 31, 23); });
    c.fillVertical(inner, hex(0xff7b7b), hex(0xe5383b), 8, 54);
    gloss(c, maskMin(inner, c.shape([](float x, float y) { return sd::ellipse(x, y, 32, 20, 16, 9); })), 10,
          30, 0.4f);
}

void checkbox(Canvas& c) {
    c.fill(c.shape([](float x, float y) {
        // Outer box minus inner box: negating a distance swaps inside and outside. The result is a
        // frame 44 - 35 = 9 px thick with a transparent middle.
        return std::max(sd::box(x, y, 48, 48, 44, 44, 16), -sd::box(x, y, 48, 48, 35, 35, 9));
    }),
           kWhite);
}

void bar(Canvas& c) {
    float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    // A corner radius of half the height turns the ends into half circles, 16 px for the 32 px
    // bar.
    c.fill(c.shape([&](float x, float y) { return sd::box(x, y, w / 2, h / 2, w / 2, h / 2, h / 2); }),
           kWhite);
}

void sparkle(Canvas& c) {
    Mask glow = c.shape([](float x, float y) { return sd::circle(x, y, 32, 32, 12); });
    // The blurred glow goes under the star so that the crisp points stay sharp on top of it.
    c.fill(c.blurred(glow, 7), hex(0xffffff, 0.9f));
    auto pts = sd::starPoints(32, 32, 31, 6, 4);
    c.fill(c.shape([&](float x, float y) { return sd::polygon(x, y, pts) - 1.0f; }), kWhite);
    c.fill(c.shape([](float x, float y) { return sd::circle(x, y, 32, 32, 6); }), kWhite);
}

}  // namespace

void addSprites(std::vector<Resource>& out) {
    // The sizes belong to the drawing functions: only button, taskRow, taskDone and bar read the
    // canvas size, and the others use fixed coordinates. Changing a size here without changing
    // those would crop the picture or leave it off centre.
    out.push_back(spriteResource("Sprites/Hand", 128, 128, hand));
    out.push_back(spriteResource("Sprites/Mop", 128, 128, mop));
    out.push_back(spriteResource("Sprites/Trowel", 128, 128, trowel));
    out.push_back(spriteResource("Sprites/Bucket", 128, 128, bucket));
    out.push_back(spriteResource("Sprites/Coin", 128, 128, coin));
    out.push_back(spriteResource("Sprites/Star", 128, 128, star));
    out.push_back(spriteResource("Sprites/Star Empty", 128, 128, starEmpty));
    out.push_back(spriteResource("Sprites/Check", 128, 128, check));
    out.push_back(spriteResource("Sprites/Task Done", 480, 64, taskDone));
    out.push_back(spriteResource("Sprites/Task Row", 480, 88, taskRow));
    out.push_back(spriteResource("Sprites/Panel", 128, 128, panel));
    out.push_back(spriteResource("Sprites/Button", 256, 112, button));
    out.push_back(spriteResource("Sprites/Circle", 128, 128, circle));
    out.push_back(spriteResource("Sprites/Joystick Base", 256, 256, joystickBase));
    out.push_back(spriteResource("Sprites/Joystick Handle", 128, 128, joystickHandle));
    out.push_back(whiteIcon("Sprites/Pause", icon::kPause));
    out.push_back(whiteIcon("Sprites/Settings", icon::kSettings));
    out.push_back(whiteIcon("Sprites/Mail", icon::kMail));
    out.push_back(whiteIcon("Sprites/Home", icon::kHome));
    out.push_back(whiteIcon("Sprites/List", icon::kChecklist));
    out.push_back(whiteIcon("Sprites/Share", icon::kShare));
    out.push_back(whiteIcon("Sprites/Exit", icon::kLogout));
    out.push_back(whiteIcon("Sprites/Arrow", icon::kArrowForward));
    out.push_back(whiteIcon("Sprites/Rotate Left", icon::kRotateLeft));
    out.push_back(whiteIcon("Sprites/Rotate Right", icon::kRotateRight));
    out.push_back(whiteIcon("Sprites/Cancel", icon::kClose));
    out.push_back(spriteResource("Sprites/Badge", 64, 64, badge));
    out.push_back(whiteIcon("Sprites/Play", icon::kPlay));
    out.push_back(whiteIcon("Sprites/Back", icon::kArrowBack));
    out.push_back(whiteIcon("Sprites/Sound On", icon::kVolumeUp));
    out.push_back(whiteIcon("Sprites/Sound Off", icon::kVolumeOff));
    out.push_back(whiteIcon("Sprites/Music", icon::kMusicNote));
    out.push_back(whiteIcon("Sprites/Music Off", icon::kMusicOff));
    out.push_back(spriteResource("Sprites/Checkbox", 96, 96, checkbox));
    out.push_back(spriteResource("Sprites/Bar", 256, 32, bar));
    out.push_back(spriteResource("Sprites/Sparkle", 64, 64, sparkle));
    addSpriteArt(out);
}

}  // namespace th::artgen
