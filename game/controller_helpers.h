#pragma once
// Small helpers the controller's subsystems share.
#include <string>

#include "platform/core/world.h"

namespace th {
class Text;
}

namespace game {

void show(const th::Ref<th::Node>& n, bool on);   // a missing object is skipped
bool shown(const th::Ref<th::Node>& n);           // active with all ancestors; false when missing
th::Text* firstText(th::Node* n);                 // the first text label in n or its descendants
void setText(th::Node* n, const std::string& s);  // sets firstText(n), when there is one
// Switches a component found by its type name (components of other subsystems, such as the player's
// controller, are reached without depending on their headers).
void setComponentEnabled(th::Node* n, const char* typeName, bool on);

}  // namespace game
