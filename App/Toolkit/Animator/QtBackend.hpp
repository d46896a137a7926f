// The program's animation backend: each basic animation is a QVariantAnimation
// whose frames the layer shows, with Core Animation's timing curves as cubic
// Bézier easing curves and stop reports posted to the main event loop.
#pragma once

#include <QEasingCurve>

#include <memory>

#include "Toolkit/Animator/Backend.hpp"

namespace Main::Ui::Animator {

std::shared_ptr<Backend> MakeQtBackend();

// The easing curve that stands for a timing curve (values above 4 ease like Default).
QEasingCurve EasingCurveFor(Curve curve);

// The loop count of QVariantAnimation for a repeat count: 1 for 0 (one play),
// -1 (forever) for positive infinity, else the count rounded up.
int LoopCountFor(float repeatCount);

}  // namespace Main::Ui::Animator
