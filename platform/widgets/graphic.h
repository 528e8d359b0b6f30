#pragma once
// What the UI draws: images (sprite, colour, fill, 9-slice) and text labels, each in its node's UiRect.
#include <memory>
#include <string>

#include "platform/core/node.h"
#include "platform/render/image.h"
#include "platform/render/texture.h"
#include "platform/widgets/text_layout.h"
#include "platform/widgets/ui_rect.h"

namespace th {

// Where a graphic draws: the clip of the scroll views around it (empty clip: the whole screen).
struct UiDrawTarget {
    UiBatch& batch;
    Rect clip;
};

class Graphic : public Component {
    TH_COMPONENT(Graphic, Component)
public:
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool on) { raycastTarget_ = on; }
    // A factor on the colour that the widget owning the graphic sets (a button's pressed tint).
    void setTint(Color c) { tint_ = c; }
    Color tint() const { return tint_; }

    Rect rect() const { return uiRectOf(*node()); }
    virtual void draw(UiDrawTarget& target) = 0;

protected:
    Color drawColor() const {
        return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a};
    }
    Color color_;
    bool raycastTarget_ = true;
    Color tint_;
};

// Not "Image": that name is the pixel picture the renderer uploads.
class UiImage : public Graphic {
    TH_COMPONENT(UiImage, Graphic)
public:
    const ResourceRef<Texture>& sprite() const { return sprite_; }
    void setSprite(ResourceRef<Texture> s) { sprite_ = std::move(s); }
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float f);  // clamped to [0, 1]; the image shows from the left up to that part

    Vec4 sliced{0.0f};            // 9-slice border in sprite pixels: left, bottom, right, top; 0 = plain
    bool preserveAspect = false;  // fit the sprite's shape inside the rect, centred
    bool cover = false;           // fill the rect with the sprite's middle in the rect's shape (backgrounds)

    void draw(UiDrawTarget& target) override;
    void awake() override;

private:
    ResourceRef<Texture> sprite_;
    float fillAmount_ = 1;
};

class Text : public Graphic {
    TH_COMPONENT(Text, Graphic)
public:
    Text() { raycastTarget_ = false; }  // labels let touches through unless asked

    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); }
    float fontSize() const { return fontSize_; }
    void setFontSize(float s) { fontSize_ = s; }
    TextAlign alignment() const { return alignment_; }
    void setAlignment(TextAlign a) { alignment_ = a; }
    bool bold() const { return bold_; }
    void setBold(bool b) { bold_ = b; }
    const std::string& font() const { return font_; }
    void setFont(std::string face) {
        font_ = std::move(face);
    }  // "DejaVuSans", "DejaVuSans-Bold", "Comfortaa"
    float lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(float s) { lineSpacing_ = s; }
    bool wrap() const { return wrap_; }  // break lines to fit the rect's width
    void setWrap(bool w) { wrap_ = w; }

    // The laid-out lines for the current rect; null when no font could be found.
    const TextLayout* layout();
    void draw(UiDrawTarget& target) override;
    void awake() override;  // shown: its face is baked while the scene loads

private:
    std::string text_;
    float fontSize_ = 24;
    TextAlign alignment_ = TextAlign::UpperLeft;
    bool bold_ = false;
    std::string font_ = "DejaVuSans";
    float lineSpacing_ = 1;
    bool wrap_ = true;

    // The layout is kept while what it was made from stays the same (fields may also be written by
    // reflection, so the inputs are compared rather than flagged).
    const BakedFont* baked_ = nullptr;
    const FontLibrary* bakedLibrary_ = nullptr;  // baked_ belongs to it
    std::string bakedFace_;
    bool bakedBold_ = false;
    float bakedSize_ = -1;
    float bakedScale_ = -1;
    std::uint64_t bakedGeneration_ = 0;
    TextLayout layout_;
    std::string laidOutText_;
    TextStyle laidOutStyle_;
    Vec2 laidOutSize_{-1.0f};
    const BakedFont* laidOutFont_ = nullptr;
};

// Alignment in files: "UpperLeft" ... "LowerRight", or its number 0 ... 8.
template <>
struct FieldCodec<TextAlign> {
    static void read(TextAlign& v, const Json& j, ReadContext&);
    static std::string format(const TextAlign& v);
    static void remap(TextAlign&, const RemapMap&) {}
};

}  // namespace th
