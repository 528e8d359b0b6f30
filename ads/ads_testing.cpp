/*
 * Copies the positions of the first six children into the line once, at start, so moving the
 * points later does not move the line.
 */
#include "ads/ads_testing.h"

#include "platform/core/log.h"
#include "platform/render/line_renderer.h"

namespace game {

TH_DEFINE_TYPE(AdsTesting) {
    t.field("graphLine", &AdsTesting::graphLine).field("graphPoints", &AdsTesting::graphPoints);
}

void AdsTesting::start() {
    th::LineRenderer* line = graphLine.get();
    th::Node* points = graphPoints.get();
    // Checked before the line is touched, so a faulty setup leaves it as it was.
    if (!line || !points || points->childCount() < kPoints) {
        th::Log::error("AdsTesting on " + node()->path() +
                       ": needs graphLine and graphPoints with six children");
        return;
    }
    line->setPositionCount(kPoints);
    for (int i = 0; i < kPoints; ++i) line->setPosition(i, points->child(std::size_t(i))->position());
}

}  // namespace game
