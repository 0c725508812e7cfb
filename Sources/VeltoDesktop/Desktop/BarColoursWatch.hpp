#pragma once

#include "VeltoDesktop/Support/SingleShotTimer.hpp"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

namespace velto {

/// Says when the bars' colours may have changed while the agent runs: xfce4-panel's appearance (its dark
/// mode, its background) or xfce's theme changed in their settings, or the desktop's colour scheme did.
/// A StatusNotifier host that recoloured the named icon when it was handed over keeps that ink until it
/// is handed another name (xfce4-panel's does): `changing` comes at once, and `settled` once `settle` has
/// passed since the last change, when the host has taken up its new colours itself. Main thread.
class BarColoursWatch final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds settle{1000};

    /// `timer` times the settling (a Qt timer when none is given).
    explicit BarColoursWatch(QDBusConnection bus, std::unique_ptr<SingleShotTimer> timer = nullptr,
                             QObject* parent = nullptr);
    ~BarColoursWatch() override;

    /// Whether a change of that property of xfce's settings (channel and property) concerns the bars'
    /// colours.
    static bool isPanelAppearance(const QString& channel, const QString& property);

Q_SIGNALS:
    void changing();
    void settled();

private Q_SLOTS:
    void xfconfPropertyChanged(const QString& channel, const QString& property, const QDBusVariant& value);
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void colorsChanged();

    std::unique_ptr<SingleShotTimer> timer_;
};

} // namespace velto
