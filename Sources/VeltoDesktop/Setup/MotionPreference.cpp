/*
 * Works out whether the desktop asks for reduced motion. An override variable set to "1" or "0"
 * fixes the answer, and nothing is read or watched after that. Otherwise a settings portal is read
 * for the GNOME animation switch and the KDE animation speed factor. Each answer, at start or
 * later, goes through take, which keeps one verdict per desktop and reports reduced motion when
 * either desktop asks for it.
 */
#include "VeltoDesktop/Setup/MotionPreference.hpp"

#include "VeltoDesktop/System/SettingsPortal.hpp"

#include <cmath>

namespace velto {

namespace {

const QString gnomeGroup = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeKey = QStringLiteral("enable-animations");
const QString kdeGroup = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kdeKey = QStringLiteral("AnimationDurationFactor");

} // namespace

MotionPreference::MotionPreference(const Environment& environment, QDBusConnection bus, QObject* parent)
    : QObject(parent) {
    // Any other value of the override, or no override at all, falls through to the portal.
    if (auto found = environment.find(overrideVariable); found != environment.end()) {
        if (found->second == "1" || found->second == "0") {
            reduceMotion_ = found->second == "1";
            return;
        }
    }
    auto* portal = new SettingsPortal(std::move(bus), this);
    // Connected before the reads, so an answer to either read reaches take.
    connect(portal, &SettingsPortal::settingChanged, this, &MotionPreference::take);
    portal->read(gnomeGroup, gnomeKey);
    portal->read(kdeGroup, kdeKey);
}

std::optional<bool> MotionPreference::reducesMotion(const QString& group, const QString& key,
                                                    const QVariant& value) {
    const auto setting = SettingsPortal::unwrapped(value);
    if (group == gnomeGroup && key == gnomeKey && setting.metaType() == QMetaType::fromType<bool>())
        return !setting.toBool();
    // A factor of 0 or below means no animation: 0 gives true, 1.0 gives false, and text that is
    // not a number gives nothing.
    if (group == kdeGroup && key == kdeKey) {
        bool ok = false;
        const double factor = setting.toDouble(&ok);
        // "nan" and "inf" read as numbers, but no speed.
        if (ok && std::isfinite(factor))
            return factor <= 0;
    }
    return std::nullopt;
}

void MotionPreference::take(const QString& group, const QString& key, const QVariant& value) {
    auto reduces = reducesMotion(group, key, value);
    if (!reduces)
        return;
    (group == gnomeGroup ? gnomeReduces_ : kdeReduces_) = *reduces;
    const bool reduce = gnomeReduces_ || kdeReduces_;
    // No signal when the combined verdict stays the same, for example when KDE stops reducing
    // while GNOME still reduces.
    if (reduce == reduceMotion_)
        return;
    reduceMotion_ = reduce;
    Q_EMIT reduceMotionChanged();
}

} // namespace velto
