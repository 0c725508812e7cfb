#pragma once

#include "VeltoDevice/Enrollment/Enrollment.hpp"

#include <QString>
#include <vector>

namespace velto {

/// Names from the server joined into one phrase of ours.
struct ShownNames {
    /// The organizations' names joined by the locale's list formatter, each made safe on its own
    /// (DisplayText::line) first, so that no name can reorder the others or the words between them;
    /// empty for none.
    static QString organizations(const std::vector<Enrollment>& enrollments);
};

} // namespace velto
