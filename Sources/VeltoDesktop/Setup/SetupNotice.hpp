#pragma once

#include "VeltoDesktop/Presentation/Tint.hpp"
#include "VeltoDevice/LoginItem/LoginItemAnswer.hpp"

#include <QString>
#include <QVariantMap>
#include <optional>
#include <string>

namespace velto {

/// The line under a step's points that tells what came of the user's last choice.
struct SetupNotice {
    QString text;
    Tint tint = Tint::red;

    /// A step whose choice ended with an error: its sentence, in red.
    static std::optional<SetupNotice> failure(const std::optional<std::string>& sentence);
    /// The open-at-login step: nothing for no answer or finished; the approval request in orange; a
    /// refusal's message in red.
    static std::optional<SetupNotice> openAtLogin(const std::optional<LoginItemAnswer>& answer);
    /// The notice as the views read it ("text", "tint"); empty for none.
    static QVariantMap map(const std::optional<SetupNotice>& notice);

    friend bool operator==(const SetupNotice&, const SetupNotice&) = default;
};

} // namespace velto
