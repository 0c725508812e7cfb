#include "VeltoDesktop/System/Hostname1Naming.hpp"

#include "VeltoDevice/Support/UTF8.hpp"

#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <climits>
#include <unistd.h>

namespace velto {

namespace {

/// Names longer than this are not a name a person gave.
constexpr qsizetype longestName = 256;

/// The name without the blanks around it, as the server is sent it: nothing when it is empty, too long,
/// or holds a control character or a line break, which no name a person gave holds either.
std::optional<std::string> sendable(const QString& text) {
    auto name = text.trimmed();
    if (name.isEmpty() || name.size() > longestName)
        return std::nullopt;
    for (QChar c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return std::nullopt;
    }
    return name.toStdString();
}

} // namespace

std::optional<std::string> Hostname1Naming::prettyName() {
    if (!bus_.isConnected())
        return std::nullopt;
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
    QDBusReply<QDBusVariant> reply = bus_.call(call, QDBus::Block, 2000);
    if (!reply.isValid())
        return std::nullopt;
    return prettyNameFrom(reply.value().variant().toString());
}

std::optional<std::string> Hostname1Naming::hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return std::nullopt;
    return hostNameFrom(name);
}

std::optional<std::string> Hostname1Naming::prettyNameFrom(const QString& property) {
    return sendable(property);
}

std::optional<std::string> Hostname1Naming::hostNameFrom(std::string_view kernelName) {
    // The kernel takes any bytes; the enroll request's JSON takes only UTF-8.
    if (!utf8::isValid(kernelName))
        return std::nullopt;
    return sendable(QString::fromUtf8(kernelName.data(), static_cast<qsizetype>(kernelName.size())));
}

} // namespace velto
