/*
 * Puts a picture on a given node, or a text on a new child node, and returns the new component so
 * that the caller can go on setting it.
 */
#include "game/code_ui.h"

#include "platform/render/texture.h"
#include "platform/widgets/ui_rect.h"

namespace game::ui {

th::UiImage* image(th::Node* n, th::Color c, const char* sprite, float border) {
    auto* img = n->addComponent<th::UiImage>();
    img->setColor(c);
    if (sprite) img->setSprite(th::ResourceRef<th::Texture>(sprite));
    // The same border width for all four sides.
    img->sliced = th::Vec4(border);
    return img;
}

th::Text* label(th::Node* parent, const char* name, th::Vec2 pos, th::Vec2 size, float fontSize, th::Color c,
                th::TextAlign align, bool bold) {
    auto* t = th::createUiNode(*parent, name, pos, size)->addComponent<th::Text>();
    t->setFontSize(fontSize);
    t->setColor(c);
    t->setAlignment(align);
    t->setBold(bold);
    return t;
}

}  // namespace game::ui
