#pragma once

#include <boost/asio/awaitable.hpp>

#include <QObject>
#include <QVariantMap>
#include <optional>
#include <string>

namespace velto {

class SetupModel;

/// The command-line tool step: whether it is offered, the install, and the model's refusal as the
/// step's notice with the command that installs it by hand. Main thread only.
class CommandLineToolPresenter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap notice READ notice NOTIFY noticeChanged)
    /// What the user can run in a terminal instead, while a failed install shows; else empty.
    Q_PROPERTY(QString byHand READ byHand NOTIFY noticeChanged)

public:
    explicit CommandLineToolPresenter(SetupModel& model, QObject* parent = nullptr);

    /// Reads the command's link afresh.
    void refresh();
    /// Whether the step is walked: only for a link that is not installed or is taken.
    bool isOffered() const;
    bool isInstalling() const;
    /// Whether an install from this step went through: the step says so, and waits to be left.
    bool hasInstalled() const { return hasInstalled_; }
    /// Installs the command; true only when it was installed. A refusal stays with the model, which
    /// the notice shows. A failure that ends it is the notice (while the presenter lives) and is
    /// thrown on, for the task's log line; a cancellation is only thrown on.
    boost::asio::awaitable<bool> install();

    QVariantMap notice() const;
    QString byHand() const;

Q_SIGNALS:
    void noticeChanged();
    void isInstallingChanged();

private:
    void setFailure(std::optional<std::string> sentence);
    std::optional<std::string> shownFailure() const;

    SetupModel& model_;
    std::optional<std::string> failure_;
    bool hasInstalled_ = false;
};

} // namespace velto
