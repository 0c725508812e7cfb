#pragma once

#include "VeltoDevice/Harness/HarnessStatus.hpp"

#include <QString>
#include <string>
#include <string_view>

namespace velto {

/// The tone of a label-and-value row's value.
enum class VersionTone { normal, attention, muted };

/// How one harness shows in the harness list: its value, tone and what "Copy Version" copies.
struct HarnessPresentation {
    std::string value;
    VersionTone tone = VersionTone::normal;
    std::string copyText;

    explicit HarnessPresentation(const HarnessStatus& harness);

    /// Why Velto could not be added to the harness, as the panel and the setup window show it: our
    /// sentence, then the failure's (whose outside values were quoted where it was made), kept in
    /// order.
    static QString addFailure(const QString& harness, std::string_view reason);
};

} // namespace velto
