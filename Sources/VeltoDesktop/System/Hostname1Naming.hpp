#pragma once

#include "VeltoDesktop/System/MachineNaming.hpp"

#include <QDBusConnection>
#include <QString>
#include <string_view>

namespace velto {

/// The machine's names from systemd-hostnamed (its PrettyHostname) and the kernel (the host name).
class Hostname1Naming final : public MachineNaming {
public:
    /// `bus` is the system bus (tests give a private one).
    explicit Hostname1Naming(QDBusConnection bus = QDBusConnection::systemBus()) : bus_(std::move(bus)) {}

    std::optional<std::string> prettyName() override;
    std::optional<std::string> hostName() override;

    /// The name in hostnamed's PrettyHostname property, without the blanks around it: nothing when it is
    /// empty, longer than 256 UTF-16 code units, or holds a control character or a line break.
    static std::optional<std::string> prettyNameFrom(const QString& property);
    /// The kernel's host name (the bytes before its NUL), as the pretty name: nothing also when it is
    /// not UTF-8.
    static std::optional<std::string> hostNameFrom(std::string_view kernelName);

private:
    QDBusConnection bus_;
};

} // namespace velto
