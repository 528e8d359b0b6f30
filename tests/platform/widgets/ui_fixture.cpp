/*
 * Registers both test components, exposing Target's hit and take by name.
 */
#include "ui_fixture.h"

namespace th::test {

TH_DEFINE_TYPE(Recorder) {}
TH_DEFINE_TYPE(Target) { t.method("hit", &Target::hit).method("take", &Target::take); }

}  // namespace th::test
