/*
 * Turns pictures and labels into draw commands appended to the target's batch. Both draw() methods
 * read the node's rect and the tinted colour, return early when nothing would show, and send their
 * quads through push(): one or up to nine for a picture, one per glyph quad for a label.
 * Text::layout() feeds Text::draw() from two chained caches, first the baked font, then the lines
 * laid out with it, so a new font pointer also forces a new layout. The awake() methods request
 * the texture or font ahead of the first draw.
 */
#include "platform/widgets/graphic.h"

#include <algorithm>

#include "platform/core/world.h"

namespace th {

namespace {

// Indexed by the numeric value of TextAlign, so the order here must match the enum: 5 is
// "MiddleRight".
constexpr const char* kAlignNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                       "MiddleLeft", "MiddleCenter", "MiddleRight",
                                       "LowerLeft",  "LowerCenter",  "LowerRight"};

// The clip is taken from t as it stands at the call, and commands stay in the order they were
// pushed.
void push(UiDrawTarget& t, const std::shared_ptr<const Image>& img, Rect r, Vec2 uvMin, Vec2 uvMax, Color c,
          bool alphaMask = false) {
    UiDrawCmd cmd;
    cmd.image = img;
    cmd.rect = r;
    cmd.uvMin = uvMin;
    cmd.uvMax = uvMax;
    cmd.color = c;
    cmd.clip = t.clip;
    cmd.alphaMask = alphaMask;
    t.batch.cmds.push_back(std::move(cmd));
}

}  // namespace

void FieldCodec<TextAlign>::read(TextAlign& v, const Json& j, ReadContext&) {
    if (j.is_number_integer()) {
        long long n = j.get<long long>();
        if (n < 0 || n > 8) throw FieldError("alignment out of range 0..8: " + j.dump());
        v = static_cast<TextAlign>(n);
        return;
    }
    if (j.is_string())
        for (int i = 0; i < 9; ++i)
            if (j.get<std::string>() == kAlignNames[i]) {
                v = static_cast<TextAlign>(i);
                return;
            }
    // Reached by anything else, such as 4.0 or a name in other letter case; v is still unchanged
    // here.
    codec_detail::expected("an alignment (UpperLeft ... LowerRight)", j);
}

// Writes the name even if the value was read as a number: 4 becomes "MiddleCenter". The value must
// lie in 0..8, as it indexes the table directly.
std::string FieldCodec<TextAlign>::format(const TextAlign& v) { return quoteString(kAlignNames[int(v)]); }

TH_DEFINE_TYPE(Graphic) {
    t.field("color", &Graphic::color_).field("raycastTarget", &Graphic::raycastTarget_);
}

TH_DEFINE_TYPE(UiImage) {
    t.field("sprite", &UiImage::sprite_)
        .field("fillAmount", &UiImage::fillAmount_)
        .field("sliced", &UiImage::sliced)
        .field("preserveAspect", &UiImage::preserveAspect)
        .field("cover", &UiImage::cover);
}

void UiImage::setFillAmount(float f) { fillAmount_ = std::clamp(f, 0.0f, 1.0f); }

// A picture that will show is read on another thread meanwhile: the first frame finds it read, and a
// scene's pictures are read side by side.
void UiImage::awake() {
    // The same alpha and fill tests as in draw(), so a picture that starts out invisible is not
    // requested here.
    if (drawColor().a > 0 && fillAmount_ > 0) Texture::prefetch(sprite_.path());
}

void UiImage::draw(UiDrawTarget& t) {
    Rect r = rect();
    Color c = drawColor();
    // Clamped again because the field registration exposes fillAmount_ itself, which bypasses
    // setFillAmount().
    float fill = std::clamp(fillAmount_, 0.0f, 1.0f);
    if (!hasArea(r) || c.a <= 0 || fill <= 0) return;
    std::shared_ptr<const Image> img;
    if (Texture* tex = sprite_.get()) img = tex->constImage();
    bool picture = img && img->width > 0 && img->height > 0;

    // Takes the largest rect of the picture's shape that fits: a square picture in a 200 x 100
    // rect becomes 100 x 100, centred.
    if (picture && preserveAspect) {
        Vec2 size = r.max - r.min;
        float aspect = float(img->width) / float(img->height);
        Vec2 fitted =
            size.x / size.y > aspect ? Vec2(size.y * aspect, size.y) : Vec2(size.x, size.x / aspect);
        Vec2 centre = (r.min + r.max) * 0.5f;
        r = {centre - fitted * 0.5f, centre + fitted * 0.5f};
    }
    // Measured on the fitted rect, so a half fill cuts the picture itself in half, not the space
    // around it.
    float fillX = r.min.x + (r.max.x - r.min.x) * fill;

    // Without a usable picture the rect is still pushed, as one quad in the plain colour, whatever
    // the borders say.
    if (!picture || (sliced.x <= 0 && sliced.y <= 0 && sliced.z <= 0 && sliced.w <= 0)) {
        Rect shown = r;
        shown.max.x = fillX;
        Vec2 uvMin{0, 0}, uvMax{fill, 1};
        if (picture && cover) {  // the middle of the sprite in the rect's shape
            Vec2 size = r.max - r.min;
            float aspect = float(img->width) / float(img->height), want = size.x / size.y;
            // For a square picture in a 200 x 100 rect, aspect is 1 and want is 2, so part is (1,
            // 0.5) and v runs from 0.25 to 0.75. The fill then shortens u alone.
            Vec2 part = want > aspect ? Vec2(1, aspect / want) : Vec2(want / aspect, 1);
            uvMin = (Vec2(1.0f) - part) * 0.5f;
            uvMax = uvMin + Vec2(part.x * fill, part.y);
        }
        push(t, img, shown, uvMin, uvMax, c);
        return;
    }

    // 9-slice: borders keep their pixel size (times the node's scale) and shrink only when the rect
    // is smaller than the two borders together; the middle stretches.
    Vec3 s3 = node()->lossyScale();
    Vec2 s = glm::abs(Vec2(s3.x, s3.y));
    Vec2 size = r.max - r.min;
    float left = sliced.x * s.x, right = sliced.z * s.x, bottom = sliced.y * s.y, top = sliced.w * s.y;
    // Both borders shrink by one factor and keep their ratio: 30 and 10 in a width of 20 become 15
    // and 5, leaving no middle column.
    if (left + right > size.x) {
        float k = size.x / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top > size.y) {
        float k = size.y / (bottom + top);
        bottom *= k;
        top *= k;
    }
    const float xs[4] = {r.min.x, r.min.x + left, r.max.x - right, r.max.x};
    const float ys[4] = {r.min.y, r.min.y + bottom, r.max.y - top, r.max.y};
    // Texture cuts use the unscaled borders: 20 pixels of a 100 pixel wide sprite give 0.2,
    // however large the border is drawn.
    const float us[4] = {0, sliced.x / img->width, 1 - sliced.z / img->width, 1};
    const float vs[4] = {1, 1 - sliced.y / img->height, sliced.w / img->height,
                         0};  // image rows run downwards
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            Rect piece{{xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}};
            // ys climbs while vs falls, so the upper edge of a piece takes its v from j + 1.
            Vec2 uvMin{us[i], vs[j + 1]}, uvMax{us[i + 1], vs[j]};
            if (piece.min.x >= fillX) continue;
            if (piece.max.x > fillX) {
                // Shortens u in step with the width: a piece from 10 to 30 cut at 15 keeps the
                // first quarter of its u range. The checks above put fillX strictly inside the
                // piece, so the divisor is above 0.
                float k = (fillX - piece.min.x) / (piece.max.x - piece.min.x);
                uvMax.x = uvMin.x + (uvMax.x - uvMin.x) * k;
                piece.max.x = fillX;
            }
            if (hasArea(piece)) push(t, img, piece, uvMin, uvMax, c);
        }
}

TH_DEFINE_TYPE(Text) {
    t.field("text", &Text::text_)
        .field("fontSize", &Text::fontSize_)
        .field("alignment", &Text::alignment_)
        .field("bold", &Text::bold_)
        .field("font", &Text::font_)
        .field("lineSpacing", &Text::lineSpacing_)
        .field("wrap", &Text::wrap_);
}

void Text::awake() { world().ensureService<FontLibrary>().prefetch(font_, bold_, fontSize_); }

// Safe to call each frame in cost terms: with unchanged inputs it asks for no font and lays out
// nothing. The returned pointer is to layout_, which a later call may overwrite.
const TextLayout* Text::layout() {
    FontLibrary& fonts = world().ensureService<FontLibrary>();
    // A size baked in the background may replace a stand-in.
    const std::uint64_t generation = fonts.generation();
    // A null baked_ also enters here, so a font that was not found is asked for again on the next
    // call.
    if (!baked_ || bakedLibrary_ != &fonts || bakedFace_ != font_ || bakedBold_ != bold_ ||
        bakedSize_ != fontSize_ || bakedScale_ != fonts.pixelScale() || bakedGeneration_ != generation) {
        baked_ = fonts.get(font_, bold_, fontSize_);
        bakedLibrary_ = &fonts;
        // This is the count read before get(); should get() move it on, the next call asks again.
        bakedGeneration_ = generation;
        bakedScale_ = fonts.pixelScale();
        bakedFace_ = font_;
        bakedBold_ = bold_;
        bakedSize_ = fontSize_;
    }
    if (!baked_) return nullptr;
    const UiRect* r = componentOf<UiRect>(*node());
    Vec2 size = r ? glm::max(r->rectSize(), Vec2(0.0f)) : Vec2(0.0f);
    TextStyle style{fontSize_, alignment_, lineSpacing_, wrap_};
    if (laidOutFont_ != baked_ || laidOutSize_ != size || !(laidOutStyle_ == style) ||
        laidOutText_ != text_) {
        layoutText(*baked_, text_, size, style, layout_);
        laidOutFont_ = baked_;
        laidOutSize_ = size;
        laidOutStyle_ = style;
        laidOutText_ = text_;
    }
    return &layout_;
}

void Text::draw(UiDrawTarget& t) {
    Color c = drawColor();
    // Tested before layout(), so an invisible or empty label requests no font here.
    if (c.a <= 0 || text_.empty()) return;
    const TextLayout* l = layout();
    if (!l || l->quads.empty()) return;
    Rect r = rect();
    Vec3 s3 = node()->lossyScale();
    Vec2 s = glm::abs(Vec2(s3.x, s3.y));
    if (s.x <= 0 || s.y <= 0) return;
    // Quads are unscaled offsets from the rect's lower left corner: with scale 2 and a corner at
    // (100, 50), a quad starting at (10, 5) is drawn from (120, 60).
    for (const GlyphQuad& q : l->quads)
        push(t, baked_->atlas, {r.min + q.rect.min * s, r.min + q.rect.max * s}, q.uvMin, q.uvMax, c, true);
}

}  // namespace th
